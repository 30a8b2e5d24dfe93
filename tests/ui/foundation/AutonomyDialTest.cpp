/*
 * Clicks through an autonomy card and two kinds of segmented control with simulated mouse events
 * and checks what they report to their callbacks. The widgets announce a choice but do not apply
 * it: the callbacks here only record into local lists, and the test then plays the host by calling
 * setMode, setPolicy or setSelection itself. Rows are looked up by action id again after the mode
 * changes, because a change builds new row objects. Segment rectangles are first read after show
 * and event processing, once the geometry is settled.
 */
#include "ui/foundation/AutonomyDial.h"
#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/SegmentedControls.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

using namespace gantrix;

namespace {
// Walks the rows in order and gives null when no row has the id. The pointer is of use only until
// the card rebuilds its rows.
AutonomyActionRow *rowFor(AutonomyDialCard &card, const QString &id)
{
    for (auto *r : card.rows())
        if (r->item().id == id)
            return r;
    return nullptr;
}
} // namespace

TEST(AutonomyDialCard, PinsReachTheHostOnlyInActiveMode)
{
    // This setting is static and outlives the card, so the last line of the test puts it back to
    // false.
    GantrixMotion::setAnimationsSettled(true);
    QList<std::pair<AutonomyGuard, bool>> toggles;
    QList<ProtectionMode> modes;
    PolicyConfig policy;
    // One guard starts off and the other keeps its default, so the two pin clicks cover both
    // directions: forcePush reports true, destructiveCommands reports false.
    policy.guardForcePush = false;
    AutonomyDialCard card(
        ProtectionMode::active, policy, [&](ProtectionMode m) { modes.append(m); },
        [&](AutonomyGuard g, bool v) {
            toggles.append({g, v});
        });
    card.resize(520, 700);
    card.show();
    QApplication::processEvents();

    EXPECT_EQ(card.autonomousItems().size(), 4);
    EXPECT_EQ(card.gatedItems().size(), 3);
    // The 4 autonomous and 3 gated items each get one row, 4 + 3 = 7.
    ASSERT_EQ(card.rows().size(), 7);
    auto *force = rowFor(card, "force-push");
    ASSERT_TRUE(force && force->pinButton());
    EXPECT_EQ(force->pinButton()->toolTip(), "Pin guard to always ask first");
    QTest::mouseClick(force->pinButton(), Qt::LeftButton);
    auto *del = rowFor(card, "delete-files");
    QTest::mouseClick(del->pinButton(), Qt::LeftButton);
    ASSERT_EQ(toggles.size(), 2);
    EXPECT_EQ(toggles[0], std::make_pair(AutonomyGuard::forcePush, true));
    EXPECT_EQ(toggles[1], std::make_pair(AutonomyGuard::destructiveCommands, false));
    EXPECT_EQ(rowFor(card, "read-files")->pinButton(), nullptr);

    card.setMode(ProtectionMode::strict);
    QApplication::processEvents();
    // Looked up afresh, since the row found in active mode may be gone after setMode.
    auto *strictDelete = rowFor(card, "delete-files");
    ASSERT_TRUE(strictDelete);
    EXPECT_FALSE(strictDelete->pinButton()->isEnabled());
    EXPECT_EQ(strictDelete->pinButton()->toolTip(), "Switch to Active mode to customize per-action guard pins");
    QTest::mouseClick(strictDelete->pinButton(), Qt::LeftButton);
    // Still the two reports from active mode: a disabled button swallows the click.
    EXPECT_EQ(toggles.size(), 2);

    // Clicking the selected pill reports it again; the card changes nothing by itself.
    auto *pills = static_cast<SegmentedTray *>(card.modePills());
    const auto rects = pills->segmentRects();
    // Segment 1 is strict, which is already selected, and segment 3 is paused.
    QTest::mouseClick(pills, Qt::LeftButton, {}, rects[1].center().toPoint());
    QTest::mouseClick(pills, Qt::LeftButton, {}, rects[3].center().toPoint());
    EXPECT_EQ(modes, (QList<ProtectionMode>{ProtectionMode::strict, ProtectionMode::paused}));
    EXPECT_EQ(card.mode(), ProtectionMode::strict);

    // A poll that repeats the mode and policy keeps the same rows (and so their hover); a real
    // change rebuilds them.
    const QList<AutonomyActionRow *> before = card.rows();
    card.setMode(ProtectionMode::strict);
    card.setPolicy(card.policy());
    EXPECT_EQ(card.rows(), before);
    PolicyConfig changed = card.policy();
    // Inverting the value, rather than setting a fixed one, makes sure the policy differs from the
    // card's.
    changed.guardForcePush = !changed.guardForcePush;
    card.setPolicy(changed);
    // Compares the lists by pointer only; the old rows must not be dereferenced here.
    EXPECT_NE(card.rows(), before);
    GantrixMotion::setAnimationsSettled(false);
}

TEST(SegmentedControls, ClicksReportEveryTimeAndHoverSkipsTheSelection)
{
    QStringList picked;
    TraySegmentedControl control({{"24h", "24h"}, {"7d", "7 days"}, {"all", "All time"}}, "7d", segmented::kCompact,
        [&](const QString &v) { picked.append(v); });
    control.show();
    QApplication::processEvents();
    const auto rects = control.segmentRects();
    ASSERT_EQ(rects.size(), 3);
    const double widthBefore = rects[0].width();
    // Segment 1 is "7d", the current selection, and must be reported all the same.
    QTest::mouseClick(&control, Qt::LeftButton, {}, rects[1].center().toPoint());
    QTest::mouseClick(&control, Qt::LeftButton, {}, rects[2].center().toPoint());
    EXPECT_EQ(picked, (QStringList{"7d", "all"}));
    EXPECT_EQ(control.selection(), "7d") << "the host owns the selection";
    control.setSelection("all");
    EXPECT_EQ(control.segmentRects()[0].width(), widthBefore) << "selection never changes widths";
    // A value that matches no segment leaves nothing selected instead of keeping "all".
    control.setSelection("nothing");
    EXPECT_EQ(control.selectedIndex(), std::nullopt);

    ModeSegmentedControl modes(ProtectionMode::paused, segmented::kModeCompact);
    EXPECT_EQ(modes.selectedIndex(), 3);
    // Both styles add the same 6 to their own height: 24 + 6 = 30 here and 28 + 6 = 34 for the
    // regular one.
    EXPECT_EQ(modes.sizeHint().height(), 24 + 6);
    ModeSegmentedControl regular(ProtectionMode::readOnly, segmented::kMode);
    EXPECT_EQ(regular.selectedIndex(), 0);
    EXPECT_EQ(regular.sizeHint().height(), 28 + 6);
}
