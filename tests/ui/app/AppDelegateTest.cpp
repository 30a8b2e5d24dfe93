/*
 * Drives an AppDelegate through launch, use and termination, and checks what can be seen from
 * outside: replies on the approval socket, tray symbol and tooltip, windows, sounds and preview
 * images. Several tests build the delegate through one helper, over a store without services; two
 * others give the store an engine bridge. Results that need the event loop are awaited with
 * pumpUntil, the launch delay is stepped on a manual clock, and checks made with no pumping in
 * between show that an effect is immediate.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QThread>

#include "core/hud/ManualHudClock.h"
#include "support/ApprovalClient.h"
#include "support/TestSupport.h"
#include "ui/app/AppDelegate.h"
#include "ui/app/CommandCenterWindowController.h"
#include "ui/app/TerminationSignals.h"
#include "core/approval/ApprovalSocketServer.h"
#include "core/store/AppState.h"
#include "core/store/KeyValueStore.h"
#include "core/engine/EngineBridge.h"
#include "core/platform/Paths.h"
#include "ui/platform/SoundPlayer.h"
#include "ui/platform/Tray.h"

#include <csignal>

using namespace gantrix;
using gantrix::test::pumpUntil;
using namespace std::chrono_literals;

namespace {

LaunchOptions liveOptions(bool background = false)
{
    LaunchOptions o;
    o.background = background;
    return o;
}

// A delegate over a store without services: everything of the shell runs (tray, windows,
// the real approval socket), but no engine is started. Given a clock, the store and the open
// delay (left at its length) read it; otherwise the delay is cut short.
std::unique_ptr<AppDelegate> makeDelegate(
    LaunchOptions options = liveOptions(), std::shared_ptr<test::ManualHudClock> clock = {})
{
    // The options are a copy, so the caller's stay as they were. Services are turned off here and
    // in the store alike.
    options.servicesEnabled = false;
    AppStateEnvironment environment;
    environment.clock = clock;
    auto delegate = std::make_unique<AppDelegate>(options, std::make_unique<AppState>(false, environment));
    // With a manual clock the delay keeps its real length, because a test counts its milliseconds.
    // Without one it would pass in real time, so 20 ms keeps the tests short.
    if (!clock)
        delegate->setOpenDelay(20ms);
    // quit() ends in the exit function, so an empty one lets a test go on and check the state
    // after quitting.
    delegate->setExitFunction([] {});
    return delegate;
}

} // namespace

// Four things ask for the end here: a direct quit(), two signals, and the call made when the event
// loop ends. The steps must still run once, and both clients must get their answer.
TEST(AppDelegate, QuitAndSignalsRunTheTerminateStepsOnce)
{
    auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    const QString socket = paths::approvalSocketPath();
    ASSERT_TRUE(pumpUntil([&] { return QFileInfo::exists(socket); }));

    // One shown, one queued behind it.
    test::ApprovalClient first(socket, test::ApprovalClient::requestLine(QStringLiteral("req-1")));
    test::ApprovalClient second(socket, test::ApprovalClient::requestLine(QStringLiteral("req-2")));
    // The active request is not counted in the queue, so a size of 1 means both requests have
    // arrived: one is shown and one waits.
    ASSERT_TRUE(pumpUntil([&] { return delegate->appState().approvalQueue().size() == 1; }));
    EXPECT_EQ(delegate->traySymbol(), QStringLiteral("exclamationmark.shield.fill"));

    TerminationSignals termination;
    // This has to succeed before the signals are raised, since the default action of SIGTERM and
    // SIGINT would end the test process.
    ASSERT_TRUE(termination.install());
    int signalled = 0;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, delegate.get(), [&] {
        ++signalled;
        delegate->quit();
    });
    int terminatedSignals = 0;
    QObject::connect(delegate.get(), &AppDelegate::terminated, [&] { ++terminatedSignals; });

    // Quitting first means that the signals reach a delegate that is already ending, which is the
    // case that could run the steps twice.
    delegate->quit();
    ::raise(SIGTERM);
    ::raise(SIGINT);
    // At least one is enough, so the test does not depend on whether two signals raised back to
    // back arrive as one request or as two.
    ASSERT_TRUE(pumpUntil([&] { return signalled >= 1; }));
    delegate->applicationWillTerminate(); // the end of the event loop
    EXPECT_EQ(delegate->terminateRuns(), 1);
    EXPECT_EQ(terminatedSignals, 1);

    // The shown request and the queued one are both denied. The comparison is byte for byte, so a
    // change to the wording or the key order of the reply fails here.
    for (test::ApprovalClient *client : {&first, &second}) {
        const QByteArray reply = client->reply();
        EXPECT_EQ(reply, QByteArray(R"({"decision":"deny","reason":"corvantix app is quitting"})"));
    }
    EXPECT_FALSE(QFileInfo::exists(socket));
    EXPECT_FALSE(delegate->appState().activeApproval().has_value());
    EXPECT_FALSE(delegate->socketServer()->isRunning());
}

// The data directory is lost twice while the app runs. First it is just deleted, and must come
// back with a working socket. Then a file takes its place, and the socket must stay down, with a
// reason given, until that file is gone.
TEST(AppDelegate, ADeletedDataDirectoryGetsItsApprovalSocketBack)
{
    // The stand-in keeps its state elsewhere, so only the app makes the directory again.
    const QString standinState = test::makeTempDir(QStringLiteral("standin")) + QStringLiteral("/state.json");
    qputenv("GANTRIX_STANDIN_STATE", QFile::encodeName(standinState));
    // The environment carries a plain pointer to the bridge, so the bridge is declared before the
    // delegate and destroyed after it.
    EngineBridge engine(test::standinPath());
    AppStateEnvironment environment;
    environment.engine = &engine;
    environment.settings = std::make_shared<MemoryKeyValueStore>();
    AppDelegate delegate(liveOptions(true), std::make_unique<AppState>(true, environment));
    delegate.setExitFunction([] {});
    delegate.applicationDidFinishLaunching();
    const QString socket = paths::approvalSocketPath();
    ASSERT_TRUE(delegate.socketServer()->isRunning());
    ASSERT_FALSE(delegate.appState().approvalSocketFailure().has_value());

    bool checked = false;
    // The server was running just before the removal, so isRunning() alone could hold at once and
    // prove nothing. The flag makes the wait last until the delegate has checked its socket.
    QObject::connect(&delegate, &AppDelegate::approvalSocketChecked, [&] { checked = true; });
    ASSERT_TRUE(QDir(paths::dataDirectory()).removeRecursively());
    ASSERT_TRUE(pumpUntil([&] { return checked && delegate.socketServer()->isRunning(); }));
    EXPECT_TRUE(QFileInfo(paths::dataDirectory()).isDir());
    EXPECT_FALSE(delegate.appState().approvalSocketFailure().has_value());

    // The path was taken before the deletion, so this shows that clients can go on using the old
    // address. The request then makes the full trip, from the socket to the store and back as a
    // reply.
    test::ApprovalClient client(socket, test::ApprovalClient::requestLine(QStringLiteral("after-rm")));
    ASSERT_TRUE(pumpUntil([&] { return delegate.appState().activeApproval().has_value(); }));
    ApprovalResponse allow;
    allow.decision = ApprovalDecision::allowOnce;
    EXPECT_TRUE(delegate.appState().respondImmediatelyToActive(allow));
    EXPECT_EQ(client.reply(), QByteArray(R"({"decision":"allow_once"})"));

    // A file where the directory belongs: the store says why approvals cannot arrive.
    checked = false;
    // No events are pumped between this removal and the creation of the file, so the app gets no
    // turn to make the directory again first.
    ASSERT_TRUE(QDir(paths::dataDirectory()).removeRecursively());
    QFile blocker(paths::dataDirectory());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(pumpUntil([&] { return delegate.appState().approvalSocketFailure().has_value(); }));
    EXPECT_FALSE(delegate.socketServer()->isRunning());
    EXPECT_FALSE(delegate.appState().approvalSocketFailure()->isEmpty());
    ASSERT_TRUE(QFile::remove(paths::dataDirectory()));
    // Removing the file is all the test does; the delegate has to notice by itself, clear the
    // failure and start the server again.
    ASSERT_TRUE(pumpUntil([&] { return !delegate.appState().approvalSocketFailure().has_value(); }));
    EXPECT_TRUE(delegate.socketServer()->isRunning());

    delegate.applicationWillTerminate();
    qunsetenv("GANTRIX_STANDIN_STATE");
}

TEST(AppDelegate, CommandCenterOpensAfterTheDelayUnlessInBackground)
{
    struct Case
    {
        bool background;
        bool openOnLaunch;
        bool onboarding;
        bool expectOpen;
    };
    // Offscreen there is no tray, which opens the window whenever it is not in the background.
    const bool noTray = !platform::Tray::isSystemTrayAvailable();
    // The first two rows turn on one reason to open at a time, the third has neither and depends
    // on the tray, and the fourth shows that background overrides both reasons.
    const Case cases[] = {
        {false, true, false, true},
        {false, false, true, true},
        {false, false, false, noTray},
        {true, true, true, false},
    };
    for (const Case &c : cases) {
        auto clock = std::make_shared<test::ManualHudClock>();
        auto delegate = makeDelegate(liveOptions(c.background), clock);
        AppPreferences prefs = delegate->appState().preferences();
        // Preferences and onboarding are seeded before the launch, so they are in place when the
        // delay starts.
        prefs.openWindowOnLaunch = c.openOnLaunch;
        delegate->appState().seed().setPreferences(prefs);
        delegate->appState().seed().setShowOnboarding(c.onboarding);
        // Being optional, it tells a delay that is still running (no value) from one that ended
        // with the decision not to open (false).
        std::optional<bool> opened;
        QObject::connect(delegate.get(), &AppDelegate::openDelayElapsed, [&](bool o) { opened = o; });
        delegate->applicationDidFinishLaunching();
        EXPECT_EQ(delegate->commandCenterController()->window(), nullptr) << "nothing opens before the delay";
        // A window that is to open is built while the delay runs, and stays hidden until its end.
        if (c.expectOpen) {
            // Pumping lets real time pass but leaves the manual clock where it is, so the window
            // can be built here without the delay coming to an end.
            ASSERT_TRUE(pumpUntil([&] { return delegate->commandCenterController()->window() != nullptr; }));
        }
        // The delay is 450 ms: at 449 nothing may have happened, and one more millisecond ends it.
        // No events are pumped after the second step, so the decision has to be made within
        // advance() itself.
        clock->advance(449);
        EXPECT_FALSE(opened.has_value()) << "0.45 s after launch, not before";
        QMainWindow *window = delegate->commandCenterController()->window();
        EXPECT_FALSE(window && window->isVisible());
        clock->advance(1);
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(*opened, c.expectOpen);
        window = delegate->commandCenterController()->window();
        EXPECT_EQ(window && window->isVisible(), c.expectOpen);
        delegate->applicationWillTerminate();
    }

    // A delegate gone before the delay leaves no timer behind on the clock it shared.
    auto clock = std::make_shared<test::ManualHudClock>();
    auto delegate = makeDelegate(liveOptions(), clock);
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(clock->pendingTimers(), 1);
    // The delegate is destroyed without applicationWillTerminate, so its destruction alone has to
    // take the timer off. The test holds its own reference to the clock and can still ask it
    // afterwards.
    delegate.reset();
    EXPECT_EQ(clock->pendingTimers(), 0);
}

// The launch is in the background, so it opens no window itself. The window is hidden again before
// openSettings() and before openOnboarding(), so that its being visible is owed to that call.
TEST(AppDelegate, ReopenSettingsCommandAndStoreCallbackShowTheWindow)
{
    auto delegate = makeDelegate(liveOptions(true));
    delegate->applicationDidFinishLaunching();
    EXPECT_TRUE(delegate->applicationShouldHandleReopen());
    ASSERT_NE(delegate->commandCenterController()->window(), nullptr);
    EXPECT_TRUE(delegate->commandCenterController()->window()->isVisible());
    delegate->commandCenterController()->window()->hide();

    delegate->openSettings();
    EXPECT_TRUE(delegate->commandCenterController()->window()->isVisible());
    EXPECT_EQ(delegate->appState().history().current().tab, CommandTab::Settings);
    // Two entries are the starting place and Settings. Asking for Settings while it is current
    // must leave the count at 2.
    EXPECT_EQ(delegate->appState().history().entries.size(), 2);
    delegate->openSettings();
    EXPECT_EQ(delegate->appState().history().entries.size(), 2) << "Settings again adds no entry";

    delegate->commandCenterController()->window()->hide();
    // This call goes to the store, not to the delegate, so the window appears only if the delegate
    // is told by the store.
    delegate->appState().openOnboarding();
    EXPECT_TRUE(delegate->commandCenterController()->window()->isVisible());
    delegate->applicationWillTerminate();
}

// No events are pumped in this test, so each change to the store must have reached the tray by the
// time the call returns.
TEST(AppDelegate, TrayFollowsModeApprovalAndMetricPreference)
{
    auto delegate = makeDelegate(liveOptions(true));
    delegate->applicationDidFinishLaunching();
    AppState &state = delegate->appState();
    EXPECT_EQ(delegate->traySymbol(), QStringLiteral("shield.checkered"));
    EXPECT_EQ(delegate->tray()->toolTip(), QStringLiteral("corvantix"));
    EXPECT_TRUE(delegate->tray()->isVisible()) << "shown even with no tray running";

    AppPreferences prefs = state.preferences();
    prefs.showMenuBarMetric = true;
    state.seed().setPreferences(prefs);
    EXPECT_EQ(delegate->tray()->toolTip(), QStringLiteral("corvantix — Active"));

    GantrixStatusPayload status;
    status.policy.mode = ProtectionMode::readOnly;
    state.seed().setStatus(status);
    EXPECT_EQ(delegate->traySymbol(), QStringLiteral("lock.shield.fill"));
    EXPECT_EQ(delegate->tray()->toolTip(), QStringLiteral("corvantix — Read-Only"));

    // In active mode with tokens saved, the figure takes the place of the mode name: 12345 is
    // shown in thousands with one decimal, as 12.3K.
    status.policy.mode = ProtectionMode::active;
    status.snapshot.totals.estTokensSaved = 12345;
    state.seed().setStatus(status);
    EXPECT_EQ(delegate->tray()->toolTip(), QStringLiteral("corvantix — 12.3K"));

    // A waiting request comes before the metric: the saved tokens are still in the status, yet
    // both the symbol and the tooltip now speak of the approval.
    ApprovalRequest request;
    request.id = QStringLiteral("r1");
    state.enqueueApproval(request, [](const ApprovalResponse &) { return true; });
    EXPECT_EQ(delegate->traySymbol(), QStringLiteral("exclamationmark.shield.fill"));
    EXPECT_EQ(delegate->tray()->toolTip(), QStringLiteral("corvantix — Approve"));
    delegate->applicationWillTerminate();
    // Termination has settled the request, so the symbol is again the one for active mode.
    EXPECT_EQ(delegate->traySymbol(), QStringLiteral("shield.checkered"));
}

TEST(AppDelegate, ThePopoverIsBuiltAfterTheLaunchOrAtItsFirstOpening)
{
    // Counts widgets in the whole process, not through a delegate, so a popover that outlives its
    // delegate is found too. The tests compare with the number at the start, because earlier ones
    // may have left some.
    const auto popovers = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += w->objectName() == QLatin1String("corvantix.popover");
        return n;
    };
    const int before = popovers();
    // Everything the launch queued has run once a call queued after it has.
    const auto passLaunchQueue = [] {
        bool passed = false;
        QMetaObject::invokeMethod(
            qApp, [&passed] { passed = true; }, Qt::QueuedConnection);
        return pumpUntil([&] { return passed; });
    };

    // Left alone, it is built once the launch is over, not during it.
    {
        auto delegate = makeDelegate(liveOptions(true));
        EXPECT_EQ(delegate->popover(), nullptr) << "nothing before the launch";
        delegate->applicationDidFinishLaunching();
        // No event has been processed since the launch, so a popover found here would have been
        // built during it.
        EXPECT_EQ(popovers(), before);
        EXPECT_TRUE(delegate->tray()->isVisible());
        EXPECT_TRUE(delegate->socketServer()->isRunning());
        ASSERT_TRUE(pumpUntil([&] { return popovers() == before + 1; }));
        EXPECT_FALSE(delegate->popover()->isVisible());
        delegate->applicationWillTerminate();
    }
    EXPECT_EQ(popovers(), before);

    // A click on the tray item before then builds it and opens it; a second click closes it.
    {
        auto delegate = makeDelegate(liveOptions(true));
        delegate->applicationDidFinishLaunching();
        // The signal is emitted directly, with a made-up icon rectangle, before any events are
        // pumped. The build queued by the launch has therefore not run, and the click itself must
        // make the popover.
        emit delegate->tray()->triggered(QRect(600, 0, 24, 24));
        ASSERT_EQ(popovers(), before + 1);
        MenuBarPopup *popup = delegate->popover();
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(popup->isVisible());
        emit delegate->tray()->triggered(QRect(600, 0, 24, 24));
        EXPECT_FALSE(popup->isVisible());
        // Now the build queued by the launch gets its turn, and must leave the popover that the
        // click made as the one there is.
        ASSERT_TRUE(passLaunchQueue());
        EXPECT_EQ(popovers(), before + 1) << "built once";
        delegate->applicationWillTerminate();
    }

    // Ended before it was built: none is built afterwards.
    {
        auto delegate = makeDelegate(liveOptions(true));
        delegate->applicationDidFinishLaunching();
        // The end comes while the queued build is still pending, so that build must do nothing
        // when the queue is run below.
        delegate->applicationWillTerminate();
        EXPECT_EQ(delegate->popover(), nullptr);
        ASSERT_TRUE(passLaunchQueue());
        EXPECT_EQ(popovers(), before);
    }
}

TEST(AppDelegate, RenderPreviewsWritesImagesAndOpensNoSocket)
{
    // The temporary directory exists but its "out" subdirectory does not, so rendering has to
    // create it.
    const QString dir = test::makeTempDir(QStringLiteral("previews")) + QStringLiteral("/out");
    LaunchOptions options;
    options.servicesEnabled = false;
    options.previewDirectory = dir;
    AppDelegate delegate(options, std::make_unique<AppState>(false));
    bool exited = false;
    // In this mode the exit function is how the end of rendering shows, so the test waits for it
    // before looking at the images.
    delegate.setExitFunction([&] { exited = true; });
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(pumpUntil([&] { return exited; }));
    EXPECT_FALSE(QFileInfo::exists(paths::approvalSocketPath()));
    EXPECT_EQ(delegate.socketServer(), nullptr);
    EXPECT_EQ(delegate.commandCenterController(), nullptr);
    for (const char *name : {"dark_overview.png", "light_settings.png", "dark_hud.png", "light_stress_empty.png"}) {
        // QImage is null for a file that is missing or cannot be decoded, so this checks more than
        // that the file exists.
        const QImage image(dir + u'/' + QLatin1String(name));
        EXPECT_FALSE(image.isNull()) << name;
    }
}

TEST(AppDelegate, ActiveApprovalPlaysTheChosenSoundOnce)
{
    auto settings = std::make_shared<MemoryKeyValueStore>();
    // The choice is stored before AppState is built on these settings, so it is there from the
    // start.
    settings->setValue(QStringLiteral("gantrix.pref.approvalSound"), QStringLiteral("Glass"));
    EngineBridge engine(test::standinPath());
    AppStateEnvironment environment;
    environment.engine = &engine;
    environment.settings = settings;
    environment.startPricingEventMonitor = false;
    AppDelegate delegate(liveOptions(true), std::make_unique<AppState>(true, environment));
    delegate.setExitFunction([] {});

    ApprovalRequest request;
    request.id = QStringLiteral("s1");
    delegate.appState().enqueueApproval(request, [](const ApprovalResponse &) { return true; });
    request.id = QStringLiteral("s2");
    // The first request is still active, so this one waits behind it and the count of sounds stays
    // at 1.
    delegate.appState().enqueueApproval(request, [](const ApprovalResponse &) { return true; });
    EXPECT_EQ(delegate.soundPlayer()->requestCount(), 1) << "a queued request plays nothing";
    EXPECT_EQ(delegate.soundPlayer()->lastRequested(), QStringLiteral("Glass"));

    // A preview goes through the same player and counts even while a request is active, taking the
    // count from 1 to 2.
    delegate.appState().previewApprovalSound();
    EXPECT_EQ(delegate.soundPlayer()->requestCount(), 2);
    delegate.applicationWillTerminate();
}
