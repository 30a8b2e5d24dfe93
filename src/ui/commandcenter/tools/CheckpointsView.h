#pragma once

#include <QHash>
#include <QSet>
#include <QWidget>

namespace gantrix {

class AppState;
class GantrixLabel;
class KeyedRowList;
class SoftBadge;

// The Checkpoints sub-tab: one card listing the workspace checkpoints, each with its Diff box
// and Rewind button, and the manual snapshot. Which diffs the user opened or closed lives as
// long as the widget.
class CheckpointsView : public QWidget
{
    Q_OBJECT
public:
    explicit CheckpointsView(AppState &state, QWidget *parent = nullptr);

    bool isDiffExpanded(const QString &id) const;
    // What the Diff button of checkpoint `id` does when pressed.
    void pressDiff(const QString &id);
    void pickFolderForCheckpoint();

    // For tests.
    QWidget *card() const { return m_card; }
    KeyedRowList *list() const { return m_list; }

private:
    void refresh();
    void refreshRows();
    // The empty title, which says so while the engine has never answered.
    void refreshEmptyNote();

    AppState &m_state;
    QHash<QString, bool> m_userToggledDiffs;
    // Checkpoints whose last diff load failed; cleared when a new load starts.
    QSet<QString> m_failedDiffs;

    QWidget *m_card = nullptr;
    SoftBadge *m_count = nullptr;
    SoftBadge *m_snapshotMode = nullptr;
    QWidget *m_empty = nullptr;
    GantrixLabel *m_emptyTitle = nullptr;
    KeyedRowList *m_list = nullptr;
};

} // namespace gantrix
