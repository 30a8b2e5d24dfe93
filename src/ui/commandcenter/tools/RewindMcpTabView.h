#pragma once

#include "ui/commandcenter/CommandTabView.h"
#include "core/commandcenter/tools/RewindMcpRules.h"

#include <QHash>
#include <QSet>

class QBoxLayout;
class QVBoxLayout;

namespace gantrix {

class AppState;
class GantrixLabel;
class KeyedRowList;
class QuietSecondaryButton;
class SoftBadge;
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
    bool isDiffExpanded(const QString &id) const;
    // What the Diff button of checkpoint `id` does when pressed.
    void pressDiff(const QString &id);
    void pickFolderForCheckpoint();

    // For tests: the lists and the parts that change with the store.
    KeyedRowList *checkpointList() const { return m_checkpointList; }
    KeyedRowList *mcpList() const { return m_mcpList; }
    TraySegmentedControl *subTabControl() const { return m_subTabs; }
    QWidget *checkpointCard() const { return m_checkpointCard; }
    QWidget *mcpCard() const { return m_mcpCard; }
    QuietSecondaryButton *mcpHeaderButton() const { return m_mcpHeaderButton; }

protected:
    void contentWidthDidChange(qreal width) override;

private:
    void buildHeader(QVBoxLayout *column);
    void buildCheckpointCard();
    void buildMcpCard();
    void refreshFromStore();
    void refreshCheckpoints();
    void refreshMcp();
    // The two cards' empty titles, which say so while the engine has never answered.
    void refreshEmptyNotes();
    void openAgents();

    AppState &m_state;
    RewindSubTab m_subTab = RewindSubTab::rewind;
    QHash<QString, bool> m_userToggledDiffs;
    // Checkpoints whose last diff load failed; cleared when a new load starts.
    QSet<QString> m_failedDiffs;

    QBoxLayout *m_headerLayout = nullptr;
    QWidget *m_headerSpacer = nullptr;
    QWidget *m_titleBlock = nullptr;
    QuietSecondaryButton *m_snapshotButton = nullptr;
    TraySegmentedControl *m_subTabs = nullptr;

    QWidget *m_checkpointCard = nullptr;
    SoftBadge *m_checkpointCount = nullptr;
    SoftBadge *m_snapshotMode = nullptr;
    QWidget *m_checkpointEmpty = nullptr;
    GantrixLabel *m_checkpointEmptyTitle = nullptr;
    KeyedRowList *m_checkpointList = nullptr;

    QWidget *m_mcpCard = nullptr;
    SoftBadge *m_mcpCount = nullptr;
    QuietSecondaryButton *m_mcpHeaderButton = nullptr;
    GantrixLabel *m_mcpHeaderButtonText = nullptr;
    QWidget *m_mcpEmpty = nullptr;
    GantrixLabel *m_mcpEmptyTitle = nullptr;
    KeyedRowList *m_mcpList = nullptr;
};

} // namespace gantrix
