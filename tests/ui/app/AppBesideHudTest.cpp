// The popover and the approval panel together, as the application wires them, on a desktop-sized
// screen: the popover is stacked above the panel, so it must never lie on the panel's frame; on a
// screen too small for the two side by side, it goes under the panel.
#include <gtest/gtest.h>

#include "ui/app/AppDelegate.h"
#include "ui/hud/ApprovalHUDPanel.h"
#include "ui/hud/ApprovalHUDWindowController.h"
#include "core/store/AppState.h"
#include "ui/menubar/MenuBarPopup.h"
#include "support/TestSupport.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

using namespace gantrix;
using namespace std::chrono_literals;
using test::pumpUntil;

namespace {

ApprovalRequest request(const QString &id)
{
    ApprovalRequest r;
    r.id = id;
    r.client = QStringLiteral("claude-code");
    r.cmd = QStringLiteral("rm -rf ./build && git push --force origin main");
    r.riskLevel = QStringLiteral("high");
    r.reasons = {QStringLiteral("Recursive file deletion (rm -r/-rf)")};
    r.timeoutMs = 60000;
    return r;
}

std::string describe(const QRect &r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
        + std::to_string(r.height());
}

} // namespace

TEST(AppBesideHud, ThePopoverOpensAndStaysClearOfTheWaitingRequest)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() < 2 || screens[0]->availableGeometry().width() < 1280)
        GTEST_SKIP() << "needs the two screens its test entry gives it";
    const QRect screen = screens[0]->availableGeometry();
    const QRect small = screens[1]->availableGeometry();
    // The panel opens on the screen under the pointer.
    QCursor::setPos(screen.center());
    LaunchOptions options;
    options.servicesEnabled = false;
    options.background = true;
    AppDelegate delegate(options, std::make_unique<AppState>(false));
    delegate.setExitFunction([] {});
    delegate.applicationDidFinishLaunching();
    AppState &state = delegate.appState();
    MenuBarPopup *popup = delegate.popover();
    ASSERT_NE(popup, nullptr);

    const struct
    {
        const char *name;
        QRect icon;
    } trays[] = {
        {"top right", QRect(screen.right() - 30, screen.top() + 2, 24, 24)},
        {"top middle", QRect(screen.center().x(), screen.top() + 2, 24, 24)},
        {"bottom right", QRect(screen.right() - 30, screen.bottom() - 26, 24, 24)},
    };
    int n = 0;
    for (const HudPosition corner :
        {HudPosition::TopRight, HudPosition::TopLeft, HudPosition::TopCenter, HudPosition::BottomRight}) {
        AppPreferences prefs = state.preferences();
        prefs.hudPosition = corner;
        state.seed().setPreferences(prefs);
        state.enqueueApproval(request(QString::number(++n)), [](const ApprovalResponse &) { return true; });
        ApprovalHUDPanel *panel = delegate.hudController()->panel();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return panel->isVisible(); }));
        for (const auto &tray : trays) {
            const std::string where = rawValue(corner).toStdString() + " panel, tray " + tray.name;
            popup->showAt(tray.icon);
            ASSERT_TRUE(pumpUntil([&] { return popup->isVisible(); })) << where;
            EXPECT_FALSE(popup->isUnderKeptClear()) << where;
            EXPECT_FALSE(popup->frameGeometry().intersects(panel->frameGeometry()))
                << where << ": popover " << describe(popup->frameGeometry()) << ", panel "
                << describe(panel->frameGeometry());

            // The panel dragged onto the popover, or grown under it: the popover moves out of its way.
            const QPoint home = panel->pos();
            const auto apart = [&] { return !popup->frameGeometry().intersects(panel->frameGeometry()); };
            panel->move(popup->pos());
            EXPECT_TRUE(pumpUntil(apart)) << where << ", panel moved";
            panel->move(home);
            panel->resize(panel->width(), panel->height() + 120);
            EXPECT_TRUE(pumpUntil(apart)) << where << ", panel grown";
            panel->resize(panel->width(), panel->height() - 120);
            EXPECT_TRUE(popup->isVisible()) << where;
            popup->hide();
        }
        // The request answered and the panel gone, the next corner.
        state.respondImmediatelyToActive(ApprovalResponse{});
        state.advanceQueueAfterResolution(QString::number(n));
        ASSERT_TRUE(pumpUntil([&] { return !delegate.hudController()->panel(); }));
    }

    // A screen with no room beside the panel: the popover lies under it instead of on it.
    QCursor::setPos(small.center());
    AppPreferences prefs = state.preferences();
    prefs.hudPosition = HudPosition::TopCenter;
    state.seed().setPreferences(prefs);
    state.enqueueApproval(request(QStringLiteral("small")), [](const ApprovalResponse &) { return true; });
    ApprovalHUDPanel *panel = delegate.hudController()->panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return panel->isVisible(); }));
    ASSERT_TRUE(small.contains(panel->frameGeometry().center()));
    popup->showAt(QRect(small.center().x(), small.top() + 2, 24, 24));
    ASSERT_TRUE(pumpUntil([&] { return popup->isVisible(); }));
    EXPECT_TRUE(popup->frameGeometry().intersects(panel->frameGeometry())) << "no room: they meet";
    EXPECT_TRUE(popup->isUnderKeptClear());
    popup->hide();
    EXPECT_FALSE(popup->isUnderKeptClear());
    delegate.applicationWillTerminate();
}
