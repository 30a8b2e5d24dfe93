/*
 * Declares the agents page of setup and the row widget it shows for a detected agent. The row
 * holds no reference to the flow state: its selected flag comes in through update and a click goes
 * out through toggled. The page works on the AppState and OnboardingFlowState it is given, and its
 * owner calls sync with the current compact flag to bring the widgets up to date.
 */
#pragma once

#include <QHash>
#include <QWidget>

class QVBoxLayout;

namespace gantrix {

class AffectCheckbox;
class AgentLogoBadge;
class AppState;
class GantrixLabel;
class OnboardingFlowState;
class PermissionToggleRow;
class QuietSecondaryButton;
class SoftBadge;
struct AgentDetail;

// One detected agent: checkbox, logo, name with its integration kind, configuration path and
// what finishing will do with it. A click anywhere toggles it.
class DetectedAgentRow : public QWidget
{
    Q_OBJECT
public:
    DetectedAgentRow(const AgentDetail &agent, const QString &home, QWidget *parent = nullptr);
    // This hides the QWidget::update overloads, so a plain repaint of a row has to be asked for as
    // QWidget::update().
    void update(const AgentDetail &agent, bool selected, bool compact, const QString &home);
    AffectCheckbox *checkbox() const { return m_check; }
    SoftBadge *statusBadge() const { return m_status; }
    QWidget *logo() const;

signals:
    void toggled();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    AffectCheckbox *m_check;
    AgentLogoBadge *m_logo = nullptr;
    QString m_logoId;
    double m_logoSize = 0;
    GantrixLabel *m_name;
    SoftBadge *m_kind;
    GantrixLabel *m_path;
    SoftBadge *m_status;
};

// The agents step: which found agents to connect, and the two integration defaults.
class AgentSelectionStep : public QWidget
{
    Q_OBJECT
public:
    AgentSelectionStep(AppState &state, OnboardingFlowState &flow, QWidget *parent = nullptr);
    // The flow view calls this only while the agents step is the current one.
    void sync(bool compact);

    SoftBadge *detectedBadge() const { return m_detected; }
    SoftBadge *selectedBadge() const { return m_selected; }
    GantrixLabel *title() const { return m_title; }
    QuietSecondaryButton *selectAllButton() const { return m_selectAll; }
    // Gives nullptr for an id that has no row, so callers must check.
    DetectedAgentRow *row(const QString &id) const { return m_rows.value(id); }
    GantrixLabel *alsoSupported() const { return m_footerNames; }
    PermissionToggleRow *rulesRow() const { return m_rules; }
    PermissionToggleRow *hooksRow() const { return m_hooks; }

private:
    // Both are references, so the two objects must outlive this widget.
    AppState &m_state;
    OnboardingFlowState &m_flow;
    SoftBadge *m_detected;
    SoftBadge *m_selected;
    GantrixLabel *m_title;
    QuietSecondaryButton *m_selectAll;
    QVBoxLayout *m_rowsLayout;
    QWidget *m_empty;
    QWidget *m_footer;
    GantrixLabel *m_footerNames;
    QHash<QString, DetectedAgentRow *> m_rows;
    QHash<QString, QWidget *> m_dividers;
    QStringList m_order;
    PermissionToggleRow *m_rules;
    PermissionToggleRow *m_hooks;
};

} // namespace gantrix
