/*
 * Builds a store without services, puts a tab on it, seeds state and reads the outcome back from
 * the widget tree, so nothing changes unless a case seeds the store, presses something or emits a
 * store signal. Labels and badges are matched by their text, buttons by text and visibility. Row
 * pointers taken before a second seed show which rows were kept. Where the tab is never shown,
 * visibility is asked relative to the tab; the transition case shows it and pumps the event loop.
 * The last case leaves the tab aside and drives the width sharing of MetaLine alone.
 */
#include "ui/commandcenter/KeyedRowList.h"
#include "ui/commandcenter/tools/RewindMcpTabView.h"
#include "ui/commandcenter/tools/ToolWidgets.h"
#include "ui/commandcenter/tools/ToolsTestData.h"
#include "core/store/AppState.h"
#include "ui/platform/FileDialogs.h"
#include "support/TestSupport.h"
#include "ui/foundation/Buttons.h"
#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/ProgressSpinner.h"
#include "ui/foundation/SegmentedControls.h"
#include "ui/foundation/SoftBadge.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

using namespace gantrix;
using namespace gantrix::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Compares whole texts and ignores visibility, so a hidden label counts as well. Callers keep the
// answer meaningful by passing a small root, such as the MCP header button.
bool showsText(QWidget *root, const QString &text)
{
    for (GantrixLabel *l : root->findChildren<GantrixLabel *>()) {
        if (l->text() == text)
            return true;
    }
    return false;
}

// Visibility is taken relative to root, which also works in a window that was never shown: a
// button counts unless it, or a widget between it and root, is hidden. Whether root itself is
// hidden makes no difference.
QList<QAbstractButton *> buttonsNamed(QWidget *root, const QString &text)
{
    QList<QAbstractButton *> out;
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
        if (b->text() == text && b->isVisibleTo(root))
            out.append(b);
    }
    return out;
}

} // namespace

TEST(RewindMcpTab, StartsOnCheckpointsWithEmptyStatesAndDefaultPolicy)
{
    AppState state(false);
    RewindMcpTabView tab(state);
    EXPECT_EQ(tab.subTab(), RewindSubTab::rewind);
    // The tab is not shown here, so isVisible() would be false for both cards; isVisibleTo(&tab)
    // tells which card would appear.
    EXPECT_TRUE(tab.checkpointCard()->isVisibleTo(&tab));
    EXPECT_FALSE(tab.mcpCard()->isVisibleTo(&tab));
    // No status: both empty states, and the default policy's snapshot badge.
    const auto badges = tab.checkpointCard()->findChildren<SoftBadge *>();
    bool autoOn = false;
    for (SoftBadge *b : badges)
        autoOn = autoOn || b->displayLabel() == u"Auto-snapshot on"_s;
    EXPECT_TRUE(autoOn);
    // The search starts at the card, which leaves out the header's button with the same text, so
    // the one match is the card's own.
    EXPECT_EQ(buttonsNamed(tab.checkpointCard(), u"Snapshot Folder..."_s).size(), 1);
    EXPECT_TRUE(showsText(tab.mcpHeaderButton(), u"Wrap MCP Servers"_s));
}

TEST(RewindMcpTab, RowsAreKeptByIdAcrossRefreshes)
{
    AppState state(false);
    state.seed().setStatus(toolsStatus());
    RewindMcpTabView tab(state);
    KeyedRowList *list = tab.checkpointList();
    ASSERT_EQ(list->ids(), (QStringList{u"cp-1"_s, u"cp-2"_s, u"cp-3"_s}));
    QWidget *first = list->row(u"cp-1"_s);
    QWidget *second = list->row(u"cp-2"_s);

    // A poll with the same checkpoints, in another order and with one new, keeps every old row.
    GantrixStatusPayload next = toolsStatus();
    // The payload order becomes cp-2, cp-1, cp-3, cp-4, and the list has to follow it by moving
    // rows, not by building them anew.
    next.checkpoints.swapItemsAt(0, 1);
    next.checkpoints.append(checkpoint(u"cp-4"_s, u"docs"_s, 2, 10));
    state.seed().setStatus(next);
    EXPECT_EQ(list->ids(), (QStringList{u"cp-2"_s, u"cp-1"_s, u"cp-3"_s, u"cp-4"_s}));
    EXPECT_EQ(list->row(u"cp-1"_s), first);
    EXPECT_EQ(list->row(u"cp-2"_s), second);
    // rowsCreated counts over the whole life of the list: three rows for the first status and one
    // for cp-4. Rebuilding on the second status would have made it seven.
    EXPECT_EQ(list->rowsCreated(), 4);

    // A gone checkpoint's row goes.
    next.checkpoints.removeFirst();
    // The swap left cp-2 in front, so that is the record just removed, and the other three keep
    // their order.
    state.seed().setStatus(next);
    EXPECT_EQ(list->ids(), (QStringList{u"cp-1"_s, u"cp-3"_s, u"cp-4"_s}));
    EXPECT_EQ(list->row(u"cp-2"_s), nullptr);
}

TEST(RewindMcpTab, RewindButtonsFollowTheRunningRewind)
{
    AppState state(false);
    state.seed().setStatus(toolsStatus());
    RewindMcpTabView tab(state);
    // Two rows can rewind (cp-3 is already rewound and shows a badge instead).
    QList<QAbstractButton *> rewind = buttonsNamed(tab.checkpointCard(), u"Rewind"_s);
    ASSERT_EQ(rewind.size(), 2);
    // Taken while the button still reads Rewind, for comparison with the Working state below.
    const int width = rewind[0]->sizeHint().width();
    for (QAbstractButton *b : rewind)
        EXPECT_TRUE(b->isEnabled());

    // One running rewind locks both rows: the button of cp-1 changes to Working, while that of
    // cp-2 keeps its text, and both are disabled.
    state.seed().setRewindingCheckpointId(u"cp-1"_s);
    // value(0) yields a null pointer for an empty list, so a missing button fails the assertion
    // below instead of indexing out of range.
    QAbstractButton *working = buttonsNamed(tab.checkpointCard(), u"Working"_s).value(0);
    ASSERT_TRUE(working);
    EXPECT_FALSE(working->isEnabled());
    EXPECT_GE(working->minimumWidth(), working->sizeHint().width());
    const QList<QAbstractButton *> others = buttonsNamed(tab.checkpointCard(), u"Rewind"_s);
    ASSERT_EQ(others.size(), 1);
    EXPECT_FALSE(others[0]->isEnabled());
    // The width that counts is the larger of minimum width and size hint. It has to be equal under
    // both texts, or the rest of the row would shift when a rewind starts.
    EXPECT_EQ(
        std::max(working->minimumWidth(), working->sizeHint().width()), std::max(rewind[0]->minimumWidth(), width));

    state.seed().setRewindingCheckpointId(std::nullopt);
    for (QAbstractButton *b : buttonsNamed(tab.checkpointCard(), u"Rewind"_s))
        EXPECT_TRUE(b->isEnabled());
}

TEST(RewindMcpTab, DiffBoxOpensClosesAndStopsWaitingOnFailure)
{
    AppState state(false);
    state.seed().setStatus(toolsStatus());
    RewindMcpTabView tab(state);
    EXPECT_FALSE(tab.isDiffExpanded(u"cp-1"_s));
    // With no engine behind the store nothing answers this request, so the box stays in its
    // waiting state until the test itself supplies a failure or a diff.
    tab.pressDiff(u"cp-1"_s);
    EXPECT_TRUE(tab.isDiffExpanded(u"cp-1"_s));
    // Looks the row up on each call and skips labels hidden inside the tab, so the text of a
    // closed box does not count as shown.
    const auto texts = [&] {
        QStringList out;
        for (GantrixLabel *l : tab.checkpointList()->row(u"cp-1"_s)->findChildren<GantrixLabel *>()) {
            if (l->isVisibleTo(&tab))
                out.append(l->text());
        }
        return out;
    };
    EXPECT_TRUE(texts().contains(u"Comparing workspace against snapshot..."_s));
    // A small busy indicator stands beside the text while it compares.
    const auto spinners = [&] {
        int n = 0;
        for (ProgressSpinner *s : tab.checkpointList()->row(u"cp-1"_s)->findChildren<ProgressSpinner *>())
            n += s->isVisibleTo(&tab) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(spinners(), 1);

    // The store says the load failed: the box says so instead of waiting forever.
    emit state.checkpointDiffFailed(u"cp-1"_s);
    EXPECT_FALSE(texts().contains(u"Comparing workspace against snapshot..."_s));
    EXPECT_TRUE(texts().contains(u"Could not compare the workspace. Close and open Diff to try again."_s));
    EXPECT_EQ(spinners(), 0);

    // A diff arrives: its lines, capped.
    CheckpointDiff diff;
    // Twenty added paths meet a limit of twelve lines: src/file0.ts to src/file11.ts are listed,
    // and the remaining eight are summed up in one line.
    for (int i = 0; i < 20; ++i)
        diff.added.append(u"src/file"_s + QString::number(i) + u".ts"_s);
    diff.unchangedCount = 42;
    // The box is still open and shows the failure text at this point, so an arriving diff has to
    // replace that text without another press.
    state.seed().setCheckpointDiffs({{u"cp-1"_s, diff}});
    const QStringList shown = texts();
    EXPECT_TRUE(shown.contains(u"+ 8 more changed files"_s));
    EXPECT_TRUE(shown.contains(u"42 unchanged"_s));
    EXPECT_TRUE(shown.contains(u"src/file11.ts"_s));
    EXPECT_FALSE(shown.contains(u"src/file12.ts"_s));

    tab.pressDiff(u"cp-1"_s);
    EXPECT_FALSE(tab.isDiffExpanded(u"cp-1"_s));
    // The diff is still in the store after closing; what has to go is its display.
    EXPECT_FALSE(texts().contains(u"42 unchanged"_s));
}

TEST(RewindMcpTab, DiffBoxEntersAndLeavesWithItsTransition)
{
    // The setting is global to the process, so the old value is kept and put back at the end;
    // otherwise later cases would run with live animations.
    const bool settled = GantrixMotion::animationsSettled();
    GantrixMotion::setAnimationsSettled(false);
    AppState state(false);
    state.seed().setStatus(toolsStatus());
    CheckpointDiff diff;
    diff.added = {u"src/app.ts"_s};
    // Seeded before the press, so the box has its diff from the start and no load mixes with the
    // transition.
    state.seed().setCheckpointDiffs({{u"cp-1"_s, diff}});
    RewindMcpTabView tab(state);
    tab.resize(760, 900);
    // The checks below use plain isVisible(), which is true only inside a window that is really
    // shown.
    tab.show();
    // The effect and the hiding apply to the parent of the RecessedBox, not to the box itself. A
    // row that has no box yet gives null.
    const auto holder = [&]() -> QWidget * {
        const auto boxes = tab.checkpointList()->row(u"cp-1"_s)->findChildren<RecessedBox *>();
        return boxes.isEmpty() ? nullptr : boxes.first()->parentWidget();
    };

    tab.pressDiff(u"cp-1"_s);
    ASSERT_NE(holder(), nullptr);
    // Entering: shown at once, drawn through its transition until it has arrived.
    EXPECT_TRUE(holder()->isVisible());
    // A graphics effect on the holder is the sign of a running transition. It has to be gone
    // afterwards, which the pumped wait below checks.
    EXPECT_NE(holder()->graphicsEffect(), nullptr);
    EXPECT_TRUE(pumpUntil([&] { return holder()->graphicsEffect() == nullptr; }));
    EXPECT_TRUE(holder()->isVisible());

    // Leaving: still there while it goes, hidden once it has gone.
    tab.pressDiff(u"cp-1"_s);
    // Closing must not hide the holder at once, or the leaving transition could not be seen;
    // hiding and removal of the effect come at its end.
    EXPECT_TRUE(holder()->isVisible());
    EXPECT_NE(holder()->graphicsEffect(), nullptr);
    EXPECT_TRUE(pumpUntil([&] { return !holder()->isVisible(); }));
    EXPECT_EQ(holder()->graphicsEffect(), nullptr);
    GantrixMotion::setAnimationsSettled(settled);
}

TEST(RewindMcpTab, McpInspectorListsEveryEventWithItsBadges)
{
    AppState state(false);
    GantrixStatusPayload status = toolsStatus();
    for (int i = 0; i < 150; ++i)
        status.mcpEvents.append(mcpEvent(u"x"_s + QString::number(i), u"allowed"_s, 10, 10, 0));
    state.seed().setStatus(status);
    RewindMcpTabView tab(state);
    tab.setSubTab(RewindSubTab::mcpInspector);
    EXPECT_TRUE(tab.mcpCard()->isVisibleTo(&tab));
    EXPECT_FALSE(tab.checkpointCard()->isVisibleTo(&tab));
    // The 150 events added here join the three of toolsStatus(), so the list holds 153 rows and is
    // not cut short.
    EXPECT_EQ(tab.mcpList()->ids().size(), 153);
    // One seeded server has proxied set, so the header button gives a count in place of the offer
    // to wrap servers.
    EXPECT_TRUE(showsText(tab.mcpHeaderButton(), u"1 server proxied"_s));
    QStringList badges;
    for (SoftBadge *b : tab.mcpCard()->findChildren<SoftBadge *>())
        badges.append(b->displayLabel());
    // The count badge stops at 99+ although the list shows all 153 events. The next two labels
    // come from m2, with 2048 raw and 512 sent bytes and 3 secrets scrubbed, and the last from the
    // rate_limited action of m3.
    EXPECT_TRUE(badges.contains(u"99+"_s));
    EXPECT_TRUE(badges.contains(u"2.0 KB \u2192 512 B"_s));
    EXPECT_TRUE(badges.contains(u"3 scrubbed"_s));
    EXPECT_TRUE(badges.contains(u"Rate Limited"_s));
    // The header's "Snapshot Folder..." stays on this sub-tab too.
    EXPECT_EQ(buttonsNamed(&tab, u"Snapshot Folder..."_s).size(), 1);

    // The click navigates through the store's history, so the destination can be read there
    // without a shell around the tab.
    tab.mcpHeaderButton()->click();
    EXPECT_EQ(state.history().current().tab, CommandTab::Agents);
}

TEST(RewindMcpTab, SnapshotFolderGoesThroughTheFolderDialog)
{
    struct Dialogs : platform::FileDialogs
    {
        // Left unset in this case, which is the answer of a cancelled dialog, so the test covers
        // the question asked and nothing after it.
        std::optional<QString> answer;
        QString prompt;
        int asked = 0;
        std::optional<QString> chooseFolder(QWidget *, const QString &, const QString &p, const QString &) override
        {
            ++asked;
            prompt = p;
            return answer;
        }
        std::optional<QString> chooseSaveFile(QWidget *, const QString &, const QString &, const QString &) override
        {
            return std::nullopt;
        }
    } dialogs;
    platform::FileDialogs::install(&dialogs);
    AppState state(false);
    RewindMcpTabView tab(state);
    tab.pickFolderForCheckpoint();
    EXPECT_EQ(dialogs.asked, 1);
    EXPECT_EQ(dialogs.prompt, u"Create Snapshot"_s);
    // The installed pointer refers to a local object, so it has to be withdrawn before the
    // function returns.
    platform::FileDialogs::install(nullptr);
}

TEST(MetaLine, HidesTheTrailingLabelRatherThanSqueezingIt)
{
    MetaLine line;
    auto *project = new GantrixLabel(u"a-project-name-that-is-long"_s, GantrixType::body);
    project->setElideMode(Qt::ElideMiddle);
    auto *files = new GantrixLabel(u"\u00B7 12 files"_s, GantrixType::body);
    auto *size = new GantrixLabel(u"\u00B7 1.5 KB"_s, GantrixType::body);
    // Entries in lastWidths() follow the order of adding: project is 0, files is 1 and size is 2.
    line.addCapped(project, 145, 2);
    line.addFixed(files);
    line.addHideIfNarrow(size, 54, 0);
    line.resize(1000, 20);
    line.show();
    pumpUntil([&] { return line.lastWidths().size() == 3; });
    EXPECT_LE(line.lastWidths()[0], 145);
    EXPECT_GT(line.lastWidths()[2], 0);
    // Leaves at most 30 pixels beyond the first two labels, less than the 54 given with the size
    // label, so that label drops to width 0 instead of being squeezed.
    line.resize(int(line.lastWidths()[0] + files->sizeHint().width() + 30), 20);
    // The fallback of -1 keeps a missing entry from being taken for a hidden label, so the wait
    // ends only on a real width of 0.
    pumpUntil([&] { return line.lastWidths().value(2, -1) == 0; });
    EXPECT_EQ(line.lastWidths()[2], 0);
    EXPECT_EQ(size->width(), 0);
}
