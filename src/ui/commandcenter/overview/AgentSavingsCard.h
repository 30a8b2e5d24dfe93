#pragma once

#include "ui/commandcenter/overview/KeyedRows.h"
#include "core/engine/StatusRecords.h"
#include "ui/foundation/TrayCard.h"

namespace gantrix {

class GantrixLabel;
class GroupDivider;
class SoftBadge;

// One agent's row: its name, the bytes it saved and, when the engine estimated them, dollars.
class AgentSavingsRow : public QWidget
{
    Q_OBJECT
public:
    explicit AgentSavingsRow(QWidget *parent = nullptr);
    void setRow(const ClientRow &row, bool first);

    QString nameText() const;
    QString bytesText() const;
    // Empty when the row has no estimate.
    QString usdText() const;

private:
    GroupDivider *m_divider;
    GantrixLabel *m_name;
    GantrixLabel *m_bytes;
    GantrixLabel *m_usd;
};

// "Estimated savings by agent": one row per agent with events, in the engine's order.
class AgentSavingsCard : public TrayCard
{
    Q_OBJECT
public:
    explicit AgentSavingsCard(QWidget *parent = nullptr);

    void setRows(const QList<ClientRow> &rows, const QString &windowLabel);
    const QList<AgentSavingsRow *> &rows() const { return m_rows.rows(); }
    SoftBadge *windowBadge() const { return m_badge; }

private:
    SoftBadge *m_badge;
    KeyedRows<AgentSavingsRow> m_rows;
};

} // namespace gantrix
