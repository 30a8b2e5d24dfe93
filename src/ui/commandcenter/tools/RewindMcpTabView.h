#pragma once

#include "ui/commandcenter/CommandTabView.h"
#include "ui/commandcenter/tools/CheckpointsView.h"
#include "ui/commandcenter/tools/McpInspectorView.h"
#include "core/commandcenter/tools/RewindMcpRules.h"

class QBoxLayout;
class QVBoxLayout;

namespace gantrix {

class AppState;
class QuietSecondaryButton;
class TraySegmentedControl;

// The "Rewind & MCP" tab: workspace checkpoints (snapshot, diff, rewind) and the MCP traffic
// inspector. It reads the store and acts only through its actions.
class RewindMcpTabView : public CommandTabView
{
    Q_OBJECT
public:
    explicit RewindMcpTabView(AppState &state, QWidget *parent = nullptr);

    RewindSubTab subTab() const { return m_subTab; }
    void setSubTab(RewindSubTab tab);
    bool isDiffExpanded(const QString &id) const { return m_checkpoints->isDiffExpanded(id); }
    // What the Diff button of checkpoint `id` does when pressed.
    void pressDiff(const QString &id) { m_checkpoints->pressDiff(id); }
    void pickFolderForCheckpoint() { m_checkpoints->pickFolderForCheckpoint(); }

    // For tests: the lists and the parts that change with the store.
    KeyedRowList *checkpointList() const { return m_checkpoints->list(); }
    KeyedRowList *mcpList() const { return m_mcp->list(); }
    TraySegmentedControl *subTabControl() const { return m_subTabs; }
    QWidget *checkpointCard() const { return m_checkpoints->card(); }
    QWidget *mcpCard() const { return m_mcp->card(); }
    QuietSecondaryButton *mcpHeaderButton() const { return m_mcp->headerButton(); }

protected:
    void contentWidthDidChange(qreal width) override;

private:
    void buildHeader(QVBoxLayout *column);
    // The sub-tab switch, whose segments count what each sub-tab lists.
    void refreshSubTabs();

    AppState &m_state;
    RewindSubTab m_subTab = RewindSubTab::rewind;

    QBoxLayout *m_headerLayout = nullptr;
    QWidget *m_headerSpacer = nullptr;
    QWidget *m_titleBlock = nullptr;
    QuietSecondaryButton *m_snapshotButton = nullptr;
    TraySegmentedControl *m_subTabs = nullptr;
    CheckpointsView *m_checkpoints = nullptr;
    McpInspectorView *m_mcp = nullptr;
};

} // namespace gantrix
