/*
 * Drives a window controller together with the application state it is bound to and checks that
 * each follows the other: state changes show in the toolbar's actions, texts and visibility, and
 * triggered actions move the history and the sidebar. window() stays null until show() or
 * prepare() builds it, so tests call one of those before using the window. Checks placed directly
 * after a call need the change to be applied synchronously; those that depend on layout, queued
 * calls or the delayed policy reset pump events first. Each test builds its own state and
 * controller, but Appearance is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMainWindow>
#include <QThread>
#include <QToolBar>
#include <QToolButton>

#include "ui/app/CommandCenterWindowController.h"
#include "ui/platform/Appearance.h"
#include "ui/foundation/GantrixTheme.h"
#include "core/store/AppState.h"
#include "support/DemoStatus.h"
#include "support/StoreFixture.h"
#include "support/TestSupport.h"

using namespace gantrix;
using namespace std::chrono_literals;

namespace {

// The state must stay declared before the controller: members are initialised in this order, and
// the controller is constructed from the state. Destruction runs the other way, so the controller
// goes first.
struct ControllerFixture
{
    AppState state{false};
    CommandCenterWindowController controller{state};
};

} // namespace

TEST(CommandCenterWindowController, ToolbarIdentifiersAndItems)
{
    ControllerFixture f;
    const QStringList ids = {QStringLiteral("corvantix.toggleSidebar"), CommandCenterWindowController::flexibleSpaceID,
        QStringLiteral("corvantix.history.back"), QStringLiteral("corvantix.history.forward")};
    EXPECT_EQ(CommandCenterWindowController::toolbarDefaultItemIdentifiers(), ids);
    EXPECT_EQ(CommandCenterWindowController::toolbarAllowedItemIdentifiers(), ids);
    EXPECT_EQ(f.controller.toolbarItem(QStringLiteral("corvantix.history.back")), f.controller.backItem());
    EXPECT_EQ(f.controller.toolbarItem(QStringLiteral("corvantix.history.forward")), f.controller.forwardItem());
    EXPECT_EQ(f.controller.toolbarItem(QStringLiteral("corvantix.toggleSidebar")), f.controller.sidebarItem());
    EXPECT_EQ(f.controller.toolbarItem(QStringLiteral("corvantix.other")), nullptr);
    // The flexible space is a listed identifier without an action behind it, so its lookup gives
    // null just like an unknown identifier.
    EXPECT_EQ(f.controller.toolbarItem(CommandCenterWindowController::flexibleSpaceID), nullptr);
    // Before the window exists the toggle carries its neutral text.
    EXPECT_EQ(f.controller.sidebarItem()->text(), QStringLiteral("Toggle Sidebar"));
    // Asking for items and identifiers must not build the window as a side effect.
    EXPECT_EQ(f.controller.window(), nullptr);
}

TEST(CommandCenterWindowController, WindowIsBuiltOnceWithItsToolbar)
{
    ControllerFixture f;
    f.controller.show();
    QMainWindow *window = f.controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("corvantix"));
    EXPECT_EQ(window->size(), QSize(960, 640));
    EXPECT_EQ(window->minimumSize(), QSize(560, 460));
    EXPECT_TRUE(window->isVisible());
    ASSERT_NE(f.controller.toolbar(), nullptr);
    EXPECT_EQ(f.controller.toolbar()->objectName(), QStringLiteral("corvantix.window"));
    EXPECT_TRUE(f.controller.toolbar()->isVisible());
    // The toggle now names what a press would do: the sidebar starts expanded, so it offers to
    // collapse it.
    EXPECT_EQ(f.controller.sidebarItem()->text(), QStringLiteral("Collapse Sidebar"));
    // The key that works here, not the Mac's.
    EXPECT_EQ(f.controller.sidebarItem()->toolTip(),
        QStringLiteral("Collapse Sidebar (")
            + QKeySequence(Qt::CTRL | Qt::META | Qt::Key_S).toString(QKeySequence::NativeText) + QStringLiteral(")"));
    EXPECT_EQ(f.controller.backItem()->toolTip(), QStringLiteral("Back"));
    EXPECT_EQ(f.controller.forwardItem()->toolTip(), QStringLiteral("Forward"));

    // Minimising first makes the second show() prove two things: it reuses the same window, and it
    // restores it rather than leaving it minimised.
    window->showMinimized();
    f.controller.show();
    EXPECT_EQ(f.controller.window(), window) << "a second show builds nothing new";
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
}

TEST(CommandCenterWindowController, BackAndForwardFollowTheHistory)
{
    ControllerFixture f;
    f.controller.show();
    QAction *back = f.controller.backItem();
    QAction *forward = f.controller.forwardItem();
    // A fresh history holds one entry at index 0, so there is nothing to move to in either
    // direction.
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());

    f.state.visit(CommandTab::Agents);
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());

    back->trigger();
    EXPECT_EQ(f.state.history().index, 0);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(forward->isEnabled());

    // At either end nothing moves.
    f.controller.goBack();
    EXPECT_EQ(f.state.history().index, 0);
    // The first call moves from index 0 to 1; the second finds no later entry and must leave the
    // index there. Moving adds no entries, so the size stays 2.
    f.controller.goForward();
    f.controller.goForward();
    EXPECT_EQ(f.state.history().index, 1);
    EXPECT_EQ(f.state.history().entries.size(), 2);
    EXPECT_EQ(f.state.history().current().tab, CommandTab::Agents);
}

TEST(CommandCenterWindowController, SidebarToggleByLayout)
{
    ControllerFixture f;
    f.controller.show();
    // Regular layout: collapsed flips and the texts follow.
    f.controller.sidebarItem()->trigger();
    EXPECT_TRUE(f.state.sidebar().collapsed);
    EXPECT_EQ(f.controller.sidebarItem()->text(), QStringLiteral("Expand Sidebar"));
    f.controller.toggleSidebar();
    EXPECT_FALSE(f.state.sidebar().collapsed);

    // Compact layout: the overlay opens and closes, collapsed stays.
    f.state.seed().setSidebar({true, true, false});
    // The state was seeded as compact and collapsed with the overlay closed. In this layout the
    // text follows the overlay, not collapsed: below it changes to Collapse Sidebar while
    // collapsed is still true.
    EXPECT_EQ(f.controller.sidebarItem()->text(), QStringLiteral("Expand Sidebar"));
    f.controller.toggleSidebar();
    EXPECT_TRUE(f.state.sidebar().overlayPresented);
    EXPECT_TRUE(f.state.sidebar().collapsed);
    EXPECT_EQ(f.controller.sidebarItem()->text(), QStringLiteral("Collapse Sidebar"));
    f.controller.toggleSidebar();
    EXPECT_FALSE(f.state.sidebar().overlayPresented);
    EXPECT_TRUE(f.state.sidebar().collapsed);
}

TEST(CommandCenterWindowController, ToolbarHidesWhileOnboardingIsDue)
{
    ControllerFixture f;
    f.state.seed().setShowOnboarding(true);
    f.controller.show();
    EXPECT_FALSE(f.controller.toolbar()->isVisible()) << "hidden before the window is first shown";
    f.state.seed().setShowOnboarding(false);
    // No events are pumped between the seed and this check, so the toolbar has to react within the
    // state change itself.
    EXPECT_TRUE(f.controller.toolbar()->isVisible()) << "back without reopening the window";
    f.state.seed().setShowOnboarding(true);
    EXPECT_FALSE(f.controller.toolbar()->isVisible());
}

TEST(CommandCenterWindowController, ClosingReturnsToAccessoryUnlessShownAgain)
{
    ControllerFixture f;
    // A short delay keeps the test quick; the waits below are sized from it.
    f.controller.setPolicyResetDelay(60ms);
    EXPECT_EQ(f.controller.activationPolicy(), ActivationPolicy::Accessory);
    f.controller.show();
    EXPECT_EQ(f.controller.activationPolicy(), ActivationPolicy::Regular);

    // Reopened with the reset still pending (no event loop has run since the close).
    f.controller.window()->close();
    f.controller.show();
    // Waits 180 ms, three times the delay, so a reset left over from the close would have fired by
    // now and turned the policy to Accessory.
    test::pumpFor(3 * 60ms);
    EXPECT_EQ(f.controller.activationPolicy(), ActivationPolicy::Regular) << "reopened before the reset";

    f.controller.window()->close();
    EXPECT_NE(f.controller.window(), nullptr) << "the window is kept";
    EXPECT_EQ(f.controller.activationPolicy(), ActivationPolicy::Regular) << "the reset waits its delay";
    EXPECT_TRUE(test::pumpUntil([&] { return f.controller.activationPolicy() == ActivationPolicy::Accessory; }));
}

TEST(CommandCenterWindowController, PopoverButtonOnlyWithoutATray)
{
    struct Case
    {
        bool openerSet;
        bool trayAvailable;
        bool buttonShown;
    };
    // The first case shows that a missing tray is not enough: without an opener the button stays
    // hidden. The other two keep the opener and change only the tray.
    for (const Case c : {Case{false, false, false}, Case{true, true, false}, Case{true, false, true}}) {
        SCOPED_TRACE(testing::Message() << "opener " << c.openerSet << ", tray " << c.trayAvailable);
        ControllerFixture f;
        QWidget *openedBelow = nullptr;
        if (c.openerSet)
            f.controller.setPopoverOpener(
                [&](QWidget *anchor) { openedBelow = anchor; }, [tray = c.trayAvailable] { return tray; });
        f.controller.show();
        // The toolbar lays its buttons out from posted events.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(f.controller.popoverItem()->isVisible(), c.buttonShown);
        QWidget *button = nullptr;
        // The toolbar makes its own button for an action, so the button is found through its
        // default action. This also passes over other tool buttons the toolbar may own.
        for (QWidget *w : f.controller.toolbar()->findChildren<QWidget *>()) {
            if (auto *tb = qobject_cast<QToolButton *>(w); tb && tb->defaultAction() == f.controller.popoverItem())
                button = tb;
        }
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isVisible(), c.buttonShown);
        if (c.buttonShown) {
            f.controller.popoverItem()->trigger();
            EXPECT_EQ(openedBelow, button) << "the popover opens below the button that asked";
        }
    }
}

// Dimmed means dimmer: a disabled Back is drawn fainter than an enabled one, in dark and light; and
// the window's image carries the window background, not transparency.
TEST(CommandCenterWindowController, DisabledArrowsAreFainterAndImagesCarryTheBackground)
{
    for (const bool dark : {true, false}) {
        ControllerFixture f;
        f.controller.show();
        QWidget *window = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow *>(w) && w->isVisible())
                window = w;
        ASSERT_NE(window, nullptr);
        // The appearance is set before the signal goes out, so whatever reacts to it sees the new
        // value. The icon is fetched only after both.
        Appearance::setWidgetAppearance(window, dark);
        emit Appearance::instance()->changed();

        const QIcon icon = f.controller.backItem()->icon();
        // Gives the strongest alpha in the icon, drawn at 14 by 14 points and ratio 2, so 28 by 28
        // pixels. Taking the peak rather than a sum keeps the arrow's shape and its soft edges out
        // of the comparison.
        const auto inkAlpha = [&](QIcon::Mode mode) {
            const QImage image = icon.pixmap(QSize(14, 14), 2.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
            int most = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    most = std::max(most, qAlpha(image.pixel(x, y)));
            return most;
        };
        // The halving is integer division: with a normal peak of 255 the limit is 127, so the
        // disabled peak may be at most 126.
        EXPECT_LT(inkAlpha(QIcon::Disabled), inkAlpha(QIcon::Normal) / 2) << dark;

        // Twice the window's size with a device pixel ratio of 2, so a 960 by 640 window fills
        // 1920 by 1280 pixels. The transparent fill matters: a spot nobody paints keeps alpha 0
        // and fails the check below.
        QImage image(window->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        // Leaving out DrawWindowBackground keeps Qt from forcing a background into the image, so
        // opaque pixels have to come from what the window and its children paint themselves.
        window->render(&image, {}, {}, QWidget::DrawChildren);
        // Coordinates here are image pixels, not points: for a height of 1280 this reads x 2, y
        // 1277, just inside the bottom left corner.
        const QColor corner = image.pixelColor(2, image.height() - 3);
        EXPECT_EQ(corner.alpha(), 255) << dark;
        // The corner is the sidebar's surface: opaque, and dark only in the dark appearance.
        EXPECT_EQ(corner.lightness() < 128, dark) << dark;
    }
}

TEST(CommandCenterWindowController, APreparedWindowShowsWhatArrivedMeanwhileAsOneBuiltAtOnce)
{
    // One prepared before the status arrives (as at launch), one built with the status there.
    ControllerFixture prepared;
    prepared.controller.prepare();
    ASSERT_NE(prepared.controller.window(), nullptr);
    EXPECT_FALSE(prepared.controller.window()->isVisible());
    prepared.state.seed().setStatus(test::demoStatus());
    // Queued calls caused by the new status must run before settle(), so that the hidden window is
    // laid out with that status.
    ASSERT_TRUE(test::drainQueuedCalls());
    prepared.controller.settle();
    EXPECT_FALSE(prepared.controller.window()->isVisible()) << "laid out, still hidden";

    ControllerFixture direct;
    direct.state.seed().setStatus(test::demoStatus());
    prepared.controller.show();
    direct.controller.show();
    ASSERT_TRUE(test::drainQueuedCalls());
    const QImage a = prepared.controller.window()->grab().toImage();
    const QImage b = direct.controller.window()->grab().toImage();
    // Images of different sizes are unequal anyway; checking the size first tells a layout
    // difference from a drawing one.
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
}
