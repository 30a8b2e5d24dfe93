#pragma once

#include "ui/commandcenter/overview/KeyedRows.h"
#include "core/engine/AuditRecords.h"
#include "ui/foundation/TactileRow.h"
#include "ui/foundation/TrayCard.h"

#include <functional>

namespace gantrix {

class AgentLogoBadge;
class GantrixLabel;
class GroupDivider;
class QuietSecondaryButton;
class SoftBadge;

// One firewall decision: the agent's logo, the command, who and when, and the verdict's badge.
// A click opens the audit log; the command is the row's tooltip.
class FirewallEventRow : public QWidget
{
    Q_OBJECT
public:
    FirewallEventRow(std::function<void()> open, QWidget *parent = nullptr);
    void setEvent(const AuditEvent &event, bool first, quint64 nowMs);

    TactileRow *tactileRow() const { return m_row; }
    QString commandText() const;
    QString subtitleText() const;
    SoftBadge *badge() const { return m_badge; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_open;
    GroupDivider *m_divider;
    TactileRow *m_row;
    AgentLogoBadge *m_logo = nullptr;
    QString m_client;
    GantrixLabel *m_command;
    GantrixLabel *m_subtitle;
    SoftBadge *m_badge;
};

// "Recent Firewall Activity": the count of all events, the four most urgent as rows, or the
// empty state with "Test Popup".
class RecentFirewallCard : public TrayCard
{
    Q_OBJECT
public:
    // `openAudit` runs for "View all" and the rows, `testPopup` for the empty state's button.
    RecentFirewallCard(std::function<void()> openAudit, std::function<void()> testPopup, QWidget *parent = nullptr);

    // `shown` are the rows to list (already ordered), `total` the count of all events.
    void setEvents(const QList<AuditEvent> &shown, qsizetype total, quint64 nowMs);

    const QList<FirewallEventRow *> &rows() const { return m_rows.rows(); }
    SoftBadge *countBadge() const { return m_count; }
    QWidget *emptyState() const { return m_empty; }
    QuietSecondaryButton *viewAllButton() const { return m_viewAll; }
    QuietSecondaryButton *testPopupButton() const { return m_testPopup; }

private:
    std::function<void()> m_openAudit;
    SoftBadge *m_count;
    QuietSecondaryButton *m_viewAll;
    QWidget *m_empty;
    QuietSecondaryButton *m_testPopup;
    KeyedRows<FirewallEventRow> m_rows;
};

} // namespace gantrix
