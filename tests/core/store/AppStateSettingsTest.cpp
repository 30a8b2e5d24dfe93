// Start-up from stored preferences, sidebar persistence, the preference setters, the toast,
// the derived values, and the store without services.
#include "support/StoreFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include "core/platform/LoginItem.h"

using namespace gantrix;
using namespace gantrix::test;
using namespace std::chrono_literals;
using Keys = AppPreferences::Keys;

namespace {

// The key constants are plain C strings while the settings store takes QString, so each lookup
// goes through this conversion, which suits Latin-1 text only.
QString key(const char *k)
{
    return QLatin1String(k);
}

// Adds nothing to StoreFixture; it gives these tests a suite name of their own while they share
// its settings, clock and store helpers.
class Settings : public StoreFixture
{
};

} // namespace

// Some values are stored as text on purpose: "false" has to read as a Boolean and "10" as the
// Battery interval, since a settings file can hand back strings.
TEST_F(Settings, StartupReadsPreferencesAndTheSidebarKeys)
{
    settings->setValue(key(Keys::installHooks), QStringLiteral("false"));
    settings->setValue(key(Keys::pollInterval), QStringLiteral("10"));
    settings->setValue(key(Keys::sidebarCollapsed), QStringLiteral("true"));
    settings->setValue(key(Keys::pinnedProjectNames), QStringList{"web", "api"});
    // The store takes its preferences from the settings when it is built, so everything it should
    // find must be written before this call.
    makeStore();
    EXPECT_FALSE(store->preferences().installHooks);
    EXPECT_FALSE(store->installHooks());
    // Nothing is stored for this key here, so its default of true shows beside the stored false of
    // installHooks.
    EXPECT_TRUE(store->installWithRules());
    EXPECT_EQ(store->preferences().pollInterval, PollIntervalOption::Battery);
    EXPECT_TRUE(store->sidebar().collapsed);
    EXPECT_EQ(store->pinnedProjects(), (QStringList{"web", "api"}));
    EXPECT_FALSE(store->showOnboarding());
    EXPECT_EQ(store->launchAtLoginStatus(), LaunchAtLoginStatus::disabled());
    // The checks above run before this wait, which shows that the preferences are in place at once
    // and do not depend on the rest of start-up.
    waitForStartup();
}

// Each row gets a new settings object and a new store, because the stored width is looked at
// during start-up.
TEST_F(Settings, StoredSidebarWidthIsUsedOnlyInRange)
{
    struct Case
    {
        QVariant stored;
        double width;
        // An empty value means that start-up must not write at all, not merely that the width
        // stays as it was.
        std::optional<double> writtenBack;
    };
    // A usable width lies between 168 and 320. Too wide is cut to the limit, so 500 becomes 320,
    // but too narrow is not raised: 150 falls back to the default 208, as does text that is no
    // number.
    const Case cases[] = {
        {150, 208, std::nullopt},
        {168, 168, 168},
        {250.5, 250.5, 250.5},
        {500, 320, 320},
        {QStringLiteral("wide"), 208, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        settings = std::make_shared<MemoryKeyValueStore>();
        // The replacement settings start empty, and an empty store counts onboarding as not
        // completed. Without this line start-up would show onboarding and scan usage in every row.
        settings->setValue(key(Keys::hasCompletedOnboarding), true);
        settings->setValue(key(Keys::sidebarWidth), c.stored);
        // Taken after the two values above are stored, so that the later comparison counts only
        // what the store itself writes.
        const int writesBefore = settings->writeCount();
        makeStore();
        EXPECT_EQ(store->sidebarWidth(), c.width);
        if (c.writtenBack) {
            // The 500 row is the telling one: 320 differs from what was stored, so it can only be
            // there if start-up wrote the corrected width.
            EXPECT_EQ(settings->doubleValue(key(Keys::sidebarWidth)), c.writtenBack);
        } else {
            EXPECT_EQ(settings->writeCount(), writesBefore);
        }
        // Start-up is finished and the store destroyed before the next row replaces the settings,
        // so no work from one row runs into the next.
        waitForStartup();
        store.reset();
    }
}

TEST_F(Settings, SidebarWritesOnlyWhatChanged)
{
    makeStore();
    // Start-up may write for its own reasons, so the counts below are relative to this point. The
    // steps add 1 for collapsing, 2 for the width and 2 for the pins, ending at base + 5.
    const int base = settings->writeCount();
    SidebarVisibility s = store->sidebar();
    s.collapsed = true;
    store->seed().setSidebar(s);
    EXPECT_EQ(settings->writeCount(), base + 1);
    EXPECT_EQ(settings->boolValue(key(Keys::sidebarCollapsed)), true);
    store->seed().setSidebar(s); // already collapsed
    s.compact = true;
    s.overlayPresented = true;
    store->seed().setSidebar(s); // overlay changes are not stored
    store->dismissSidebarOverlay();
    EXPECT_FALSE(store->sidebar().overlayPresented);
    EXPECT_EQ(settings->writeCount(), base + 1);

    // Unlike the collapsed flag, the width is written on each assignment, even an unchanged one:
    // two calls with 240 take the count from base + 1 to base + 3.
    store->seed().setSidebarWidth(240);
    store->seed().setSidebarWidth(240);
    EXPECT_EQ(settings->writeCount(), base + 3);

    // The first call pins and the second unpins the same project, with one write each.
    store->togglePin("web");
    store->togglePin("web");
    EXPECT_TRUE(store->pinnedProjects().isEmpty());
    EXPECT_EQ(settings->writeCount(), base + 5);
    // Removing the last pin stores an empty list; a missing key would not compare equal to it.
    EXPECT_EQ(settings->stringListValue(key(Keys::pinnedProjectNames)), QStringList{});
    waitForStartup();
}

// All rows run in order on one store, so settings made by earlier rows are still in force when a
// later row compares the whole set of preferences.
TEST_F(Settings, SettersSaveAndToast)
{
    struct Case
    {
        const char *name;
        std::function<void(AppState &)> set;
        // Empty means that the setter must show no toast. The accent of such a row is only a
        // filler, since it is compared only when a toast is expected.
        std::optional<QString> toast;
        ToastAccent accent;
        const char *key;
        QVariant stored;
    };
    const Case cases[] = {
        {"appearance", [](AppState &s) { s.setAppearance(AppAppearance::Dark); }, "Theme set to Dark",
            ToastAccent::accent, Keys::appearance, "dark"},
        {"open on launch", [](AppState &s) { s.setOpenWindowOnLaunch(true); }, "Command Center opens on launch",
            ToastAccent::slate, Keys::openWindowOnLaunch, true},
        {"quiet launch", [](AppState &s) { s.setOpenWindowOnLaunch(false); }, "Starts quietly in the menu bar",
            ToastAccent::slate, Keys::openWindowOnLaunch, false},
        {"metric", [](AppState &s) { s.setShowMenuBarMetric(true); }, std::nullopt, ToastAccent::emerald,
            Keys::showMenuBarMetric, true},
        {"cadence", [](AppState &s) { s.setPollInterval(PollIntervalOption::Fast); }, "Refresh cadence set to 2s",
            ToastAccent::slate, Keys::pollInterval, 2},
        {"hud", [](AppState &s) { s.setHudPosition(HudPosition::BottomRight); }, "Approval HUD moved to Bottom Right",
            ToastAccent::accent, Keys::hudPosition, "bottomRight"},
        {"sound", [](AppState &s) { s.setApprovalSound(ApprovalAlertSound::Submarine); }, std::nullopt,
            ToastAccent::emerald, Keys::approvalSound, "Submarine"},
        {"rules", [](AppState &s) { s.setInstallWithRules(false); }, std::nullopt, ToastAccent::emerald,
            Keys::installWithRules, false},
        {"hooks", [](AppState &s) { s.setInstallHooks(false); }, std::nullopt, ToastAccent::emerald, Keys::installHooks,
            false},
    };
    makeStore();
    // The hook appends to this list, so it records how often the appearance is applied as well as
    // which one. The list is checked once, after all rows.
    QList<AppAppearance> applied;
    DesktopHooks hooks;
    hooks.applyAppearance = [&](AppAppearance a) { applied.append(a); };
    store->setDesktopHooks(hooks);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the toast of the row before. Otherwise the "metric" row, which expects none,
        // would still see "Starts quietly in the menu bar".
        store->seed().setToastText(std::nullopt);
        c.set(*store);
        EXPECT_EQ(store->toastText(), c.toast);
        if (c.toast)
            EXPECT_EQ(store->toastAccent(), c.accent);
        const auto stored = settings->value(key(c.key));
        // The value is dereferenced below, so a setter that stored nothing has to end the test
        // here.
        ASSERT_TRUE(stored.has_value());
        // Compared as text so that the type held in the settings does not matter: the number 2 and
        // the string "2" both pass.
        EXPECT_EQ(stored->toString(), c.stored.toString());
        // Loading afresh must give exactly what the store holds in memory, which also catches a
        // setter that changes or saves a second field by mistake.
        EXPECT_EQ(AppPreferences::load(*settings), store->preferences());
    }
    // Exactly one entry: the appearance row calls the hook once, and neither attaching the hooks
    // nor the other setters call it.
    EXPECT_EQ(applied, QList<AppAppearance>{AppAppearance::Dark});
    EXPECT_FALSE(store->installWithRules());
    EXPECT_FALSE(store->installHooks());
    waitForStartup();
}

// A preview follows the user's action, not merely the enabled flag, so each row compares the
// complete list of sounds played by one setter.
TEST_F(Settings, SoundSettersPreviewTheSound)
{
    struct Case
    {
        std::function<void(AppState &)> set;
        QList<ApprovalAlertSound> played;
    };
    makeStore();
    QList<ApprovalAlertSound> played;
    DesktopHooks hooks;
    hooks.playSound = [&](ApprovalAlertSound s) { played.append(s); };
    store->setDesktopHooks(hooks);
    // The order of the rows matters. Switching off is silent; choosing Pop plays it although
    // sounds are now off; switching on plays the chosen sound, which is Pop only because the row
    // before selected it.
    const Case cases[] = {
        {[](AppState &s) { s.setApprovalSoundEnabled(false); }, {}},
        {[](AppState &s) { s.setApprovalSound(ApprovalAlertSound::Pop); }, {ApprovalAlertSound::Pop}},
        {[](AppState &s) { s.setApprovalSoundEnabled(true); }, {ApprovalAlertSound::Pop}},
    };
    for (const Case &c : cases) {
        // Without this, the Pop of the second row would still be in the list when the third is
        // compared.
        played.clear();
        c.set(*store);
        EXPECT_EQ(played, c.played);
    }
    waitForStartup();
}

// Both directions are checked three ways: the reported status, the toast with its accent, and the
// login entry on disk.
TEST_F(Settings, LaunchAtLoginReportsWhatTheDesktopSaysAfterwards)
{
    const auto item
        = std::make_shared<platform::LoginItem>(QStringLiteral("gantrix-store-test"), QStringLiteral("/usr/bin/true"));
    // The login item is shared with the store, so the test can ask the same object where its entry
    // lies.
    makeStore([&](AppStateEnvironment &env) { env.loginItem = item; });
    EXPECT_EQ(store->launchAtLoginStatus(), LaunchAtLoginStatus::disabled());
    store->setLaunchAtLogin(true);
    EXPECT_EQ(store->launchAtLoginStatus(), LaunchAtLoginStatus::enabled());
    EXPECT_EQ(store->toastText(), QStringLiteral("Launch at login enabled"));
    EXPECT_EQ(store->toastAccent(), ToastAccent::emerald);
    // Looks at the file itself, so the reported status is not the only evidence that launch at
    // login was switched on.
    EXPECT_TRUE(QFileInfo::exists(item->entryPath()));
    store->setLaunchAtLogin(false);
    EXPECT_EQ(store->launchAtLoginStatus(), LaunchAtLoginStatus::disabled());
    EXPECT_EQ(store->toastText(), QStringLiteral("Launch at login disabled"));
    EXPECT_EQ(store->toastAccent(), ToastAccent::slate);
    EXPECT_FALSE(QFileInfo::exists(item->entryPath()));
    waitForStartup();
}

TEST_F(Settings, ResetRestoresDefaultsButKeepsPinsAndTheOnboardingScreen)
{
    makeStore();
    store->seed().setSidebarWidth(300);
    // All three flags are set so that the reset can be seen to clear the first and the last while
    // the middle one keeps its value.
    store->seed().setSidebar({true, true, true});
    store->togglePin("web");
    store->setHudPosition(HudPosition::TopLeft);
    store->setInstallHooks(false);
    store->resetPreferences();
    // This comparison covers the fields of AppPreferences only. The width and the sidebar flags
    // are kept outside it and are checked separately below.
    EXPECT_EQ(store->preferences(), AppPreferences{});
    EXPECT_EQ(store->sidebarWidth(), 208);
    EXPECT_EQ(store->sidebar(), (SidebarVisibility{false, true, false}));
    EXPECT_TRUE(store->installHooks());
    // Pins are the user's own choice of projects and not part of AppPreferences, so the reset
    // leaves "web" pinned.
    EXPECT_EQ(store->pinnedProjects(), QStringList{"web"});
    // The reset puts the stored onboarding flag back to false but does not bring the screen up
    // now. Onboarding is decided from that flag at start-up, so it would appear with the next
    // store built on these settings.
    EXPECT_FALSE(store->showOnboarding());
    EXPECT_EQ(settings->boolValue(key(Keys::hasCompletedOnboarding)), false);
    EXPECT_EQ(settings->doubleValue(key(Keys::sidebarWidth)), 208);
    EXPECT_EQ(store->toastText(), QStringLiteral("App preferences reset to defaults"));
    EXPECT_EQ(store->toastAccent(), ToastAccent::slate);
    waitForStartup();
}

TEST_F(Settings, DismissingOnboardingPersistsIt)
{
    // Has to be stored before the store is built, because start-up decides from it whether
    // onboarding is due.
    settings->setValue(key(Keys::hasCompletedOnboarding), false);
    makeStore();
    EXPECT_TRUE(store->showOnboarding());
    // Start-up with onboarding due scans usage for the onboarding window.
    ASSERT_TRUE(pumpUntil([&] { return countRuns("usage-scan") == 1; }));
    // The recorded runs and their command names are parallel lists, so the position of
    // "usage-scan" in one finds its arguments in the other; the scan must cover the "all" window.
    EXPECT_TRUE(runs().at(commandNames().indexOf("usage-scan")).contains("all"));
    store->dismissOnboarding();
    EXPECT_FALSE(store->showOnboarding());
    EXPECT_TRUE(store->preferences().hasCompletedOnboarding);
    EXPECT_EQ(settings->boolValue(key(Keys::hasCompletedOnboarding)), true);
    int opened = 0;
    // Counts how often the store asks for the window. Reopening onboarding must do so exactly
    // once, besides setting the onboarding flag.
    store->onOpenCommandCenter = [&] { ++opened; };
    store->openOnboarding();
    EXPECT_TRUE(store->showOnboarding());
    EXPECT_EQ(opened, 1);
    // Reopening starts a second scan. A logged run is not yet a finished one, so the wait also
    // needs the scanning flag to clear.
    ASSERT_TRUE(pumpUntil([&] { return countRuns("usage-scan") == 2 && !store->isScanningUsage(); }));
    waitForStartup();
}

TEST_F(Settings, CopyAndOpenFolderGoThroughTheDesktopHooks)
{
    makeStore();
    QString copied, opened;
    DesktopHooks hooks;
    hooks.copyText = [&](const QString &t) { copied = t; };
    // Kept outside the hook so that the test can report the failure after
    // openDataDirectoryInFinder has returned, as a desktop that answers late would.
    std::function<void(const QString &)> failOpening;
    hooks.openFolder = [&](const QString &p, std::function<void(const QString &)> failed) {
        opened = p;
        failOpening = std::move(failed);
    };
    store->setDesktopHooks(hooks);
    store->copyToClipboard("{\"mcp\":1}", "MCP config");
    EXPECT_EQ(copied, "{\"mcp\":1}");
    EXPECT_EQ(store->toastText(), QStringLiteral("Copied MCP config"));
    EXPECT_EQ(store->toastAccent(), ToastAccent::accent);
    store->openDataDirectoryInFinder();
    EXPECT_EQ(opened, store->dataDirectory());
    EXPECT_TRUE(QFileInfo(store->dataDirectory()).isDir());
    // Nothing opened it: the user is told, in plain words.
    ASSERT_TRUE(failOpening);
    // The store adds its own opening words to the reason it is given, so the reason is passed as a
    // fragment without a capital or a full stop.
    failOpening("no file manager was found");
    EXPECT_EQ(store->toastText(), QStringLiteral("Couldn't open the data folder: no file manager was found"));
    EXPECT_EQ(store->toastAccent(), ToastAccent::crimson);
    waitForStartup();
}

TEST_F(Settings, ANewerToastKeepsItsFullLife)
{
    // A 1 s life: the second toast comes 0.7 s after the first, which would end it 0.3 s on.
    clock = std::make_shared<ManualHudClock>();
    // Start-up uses the hand-driven clock set above, so toast time passes only when the test
    // advances it.
    makeStore([](AppStateEnvironment &env) { env.timings.toastLifetime = 1000ms; });
    // Start-up is completed first, so that none of its work falls between the timed steps below.
    waitForStartup();
    store->showToast("first", ToastAccent::emerald);
    clock->advance(700);
    store->showToast("second", ToastAccent::amber);
    // The clock goes from 700 to 1699 ms. The first toast's time ran out at 1000, while the
    // second, shown at 700, lasts until 1700; a timer left over from the first would already have
    // hidden it.
    clock->advance(999);
    EXPECT_EQ(store->toastText(), QStringLiteral("second"));
    // Reaches 1700 ms, exactly one lifetime after the second toast, which shows that the limit
    // itself already hides it.
    clock->advance(1);
    EXPECT_FALSE(store->toastText().has_value());
    EXPECT_EQ(store->toastAccent(), ToastAccent::amber) << "the colour stays after the toast hides";
}

// Assigning an equal value still notifies: there is no comparison with the old one, so "x" set
// twice gives two field signals and two general ones. Listeners must cope with repeats.
TEST_F(Settings, EveryAssignmentNotifiesItsFieldAndTheStore)
{
    AppState inert(false);
    QSignalSpy field(&inert, &AppState::redactInputChanged);
    QSignalSpy all(&inert, &AppState::changed);
    inert.seed().setRedactInput("x");
    inert.seed().setRedactInput("x");
    EXPECT_EQ(field.size(), 2);
    EXPECT_EQ(all.size(), 2);
}

TEST(DerivedValues, WorkspaceMessageAndLabels)
{
    // Services are off, so no load is running and the state changes only through the assignments
    // made here.
    AppState inert(false);
    EXPECT_EQ(inert.workspaceMessage(), QStringLiteral("Loading sessions…"));
    inert.seed().setStatusUnavailable(true);
    EXPECT_EQ(inert.workspaceMessage(), QStringLiteral("No connected projects")) << "without services";
    // A status together with an empty workspace list is a finished load that found nothing, which
    // gives the same message as having no status without services.
    inert.seed().setStatus(GantrixStatusPayload{});
    inert.seed().setConnectedWorkspaces(ConnectedWorkspaces{});
    EXPECT_EQ(inert.workspaceMessage(), QStringLiteral("No connected projects"));

    struct Case
    {
        QString window, label;
    };
    for (const Case &c :
        {Case{"24h", "Last 24h"}, Case{"7d", "Last 7d"}, Case{"30d", "All time"}, Case{"all", "All time"}}) {
        inert.seed().setSelectedWindow(c.window);
        EXPECT_EQ(inert.windowLabel(), c.label);
    }
}

TEST(DerivedValues, ProjectsJoinLiveWorkspacesWithUsageRows)
{
    AppState inert(false);
    EXPECT_TRUE(inert.projects().isEmpty());
    EXPECT_EQ(inert.policy(), PolicyConfig::defaultPolicy());
    GantrixStatusPayload status;
    // The usage rows are given with the lower count first, web with 5 and api with 9, so the
    // expected order cannot come from simply keeping the input order.
    ProjectRow web;
    web.project = "web";
    web.commands = 5;
    ProjectRow api;
    api.project = "api";
    api.commands = 9;
    status.snapshot.byProject = {web, api};
    // One agent is detected and configured, the other only detected. Only the first counts as
    // connected, giving 1 connected and 2 detected.
    AgentDetail a;
    a.detected = true;
    a.configured = true;
    AgentDetail b;
    b.detected = true;
    status.agentDetails = {a, b};
    inert.seed().setStatus(status);
    inert.seed().setConnectedWorkspaces(ConnectedWorkspaces{{"web", "zeta", "alpha", "api"}});
    QStringList names;
    for (const ProjectRow &row : inert.projects())
        names.append(row.project);
    // Projects with more commands come first, api with 9 and then web with 5. The workspaces
    // without a usage row follow by name, alpha before zeta, although they were given the other
    // way round.
    EXPECT_EQ(names, (QStringList{"api", "web", "alpha", "zeta"}));
    // Row 2 is alpha, which has no usage row: a live workspace still gets an entry, with zero
    // commands.
    EXPECT_EQ(inert.projects().at(2).commands, 0u);
    EXPECT_EQ(inert.connectedAgentCount(), 1);
    EXPECT_EQ(inert.detectedAgentCount(), 2);
    EXPECT_TRUE(inert.livePricingTools().isEmpty());
}

// A store built without services never runs the engine and never writes a preference,
// whatever is called on it.
TEST_F(Settings, WithoutServicesNothingRunsAndNothingIsWritten)
{
    bridge = std::make_unique<EngineBridge>(standinPath());
    const auto item
        = std::make_shared<platform::LoginItem>(QStringLiteral("gantrix-inert-test"), QStringLiteral("/usr/bin/true"));
    // The environment is complete, with engine, settings, login item and clock, so an absent
    // effect is due to the services being off and not to a missing dependency.
    AppStateEnvironment env;
    env.engine = bridge.get();
    env.settings = settings;
    env.loginItem = item;
    env.dataDirectory = dir() + "/data";
    env.timings.toastLifetime = 20ms;
    env.timings.pollMillisecondsPerSecond = 1;
    // The store gets a clock whose pending timers can be counted, so a timer that was started
    // shows up even before it fires.
    const auto manual = std::make_shared<ManualHudClock>();
    env.clock = manual;
    const int writes = settings->writeCount();
    // This path lies in the home directory of whoever runs the test, and the link may already
    // exist there. Its state is therefore recorded and compared afterwards instead of being
    // expected absent.
    const QString cliLink = QDir::homePath() + "/.local/bin/gantrix";
    const bool cliLinkBefore = QFileInfo(cliLink).isSymLink();
    AppState inert(false, env);
    EXPECT_FALSE(inert.servicesEnabled());
    EXPECT_EQ(inert.preferences(), AppPreferences{}) << "the stored preferences are not read";
    EXPECT_TRUE(inert.cliInstalledOnPath());
    EXPECT_EQ(inert.launchAtLoginStatus(), LaunchAtLoginStatus::disabled());
    EXPECT_FALSE(inert.showOnboarding());

    AgentDetail agent;
    agent.id = "claude-code";
    CheckpointRecord checkpoint;
    checkpoint.id = "cp";
    DiscoveredMcpServer server;
    server.id = "srv";
    // The calls cover the engine commands, both directions of the agent toggle, the preference
    // setters, the sidebar and polling. A new method that runs the engine or saves something
    // belongs in this list, before the checks.
    inert.refresh(false, true);
    inert.startPolling();
    inert.loadLicenses();
    inert.setWindow("7d");
    inert.setMode(ProtectionMode::paused);
    inert.updateToggle(PolicyFlag::guardForcePush, false, "Force push");
    inert.setPricingPreset("all-tools");
    inert.addAllowedRoot("/tmp");
    inert.removeAllowedRoot("/tmp");
    inert.removeAllowRule("r1");
    inert.toggleAgent(agent, true);
    inert.toggleAgent(agent, false);
    inert.runDoctorBenchmark();
    inert.runRedactPlayground();
    // Comes after the playground run and fills the redaction input, which is compared with the
    // sample text at the end.
    inert.loadSampleSecretLeak();
    inert.simulateThreat("rm -rf /", "codex");
    inert.installCliSymlink();
    inert.loadCheckpointDiff("cp");
    inert.rewindCheckpoint(checkpoint);
    inert.createManualCheckpoint("/tmp");
    inert.addVaultSecret("n", "E", "v");
    inert.deleteVaultSecret("n");
    inert.toggleMcpProxy(server, true);
    inert.initRepoPolicy("/tmp");
    inert.triggerPricingSync(true, false, "manual", true);
    inert.setPricingAutoSync(true);
    inert.runUsageScan("7d");
    inert.setOnboardingWindow("30d");
    inert.openOnboarding();
    inert.dismissOnboarding();
    inert.setAppearance(AppAppearance::Light);
    inert.setOpenWindowOnLaunch(false);
    inert.setShowMenuBarMetric(true);
    inert.setPollInterval(PollIntervalOption::Fast);
    inert.setApprovalSoundEnabled(true);
    inert.setApprovalSound(ApprovalAlertSound::Hero);
    inert.setHudPosition(HudPosition::TopLeft);
    inert.setInstallWithRules(false);
    inert.setInstallHooks(false);
    inert.setLaunchAtLogin(true);
    inert.seed().setSidebar({true, false, false});
    inert.seed().setSidebarWidth(250);
    inert.togglePin("web");
    // The last call here that leaves a toast, so its text is the one expected below; a call added
    // after it that shows a toast would change that.
    inert.resetPreferences();
    inert.savePreferences();
    inert.stopPolling();
    // Checked before the clock moves, since advancing would fire a waiting timer and could take it
    // off the count.
    EXPECT_EQ(manual->pendingTimers(), 0) << "a timer was started";
    // Moves a full minute on, far beyond the 20 ms toast lifetime, so that delayed work would have
    // its chance to run before the log and the settings are checked.
    manual->advance(60'000);

    EXPECT_FALSE(logExists()) << "an engine process ran";
    EXPECT_EQ(settings->writeCount(), writes) << "a preference was written";
    EXPECT_FALSE(QFileInfo::exists(item->entryPath()));
    EXPECT_EQ(QFileInfo(cliLink).isSymLink(), cliLinkBefore);
    EXPECT_FALSE(inert.isPolling());
    // In-memory values still follow their setters, and toasts show (without a timer).
    EXPECT_EQ(inert.selectedWindow(), "7d");
    EXPECT_EQ(inert.redactInput(), AppState::sampleSecretLeak());
    EXPECT_EQ(inert.toastText(), QStringLiteral("App preferences reset to defaults"));
    EXPECT_FALSE(inert.isRunningDoctor());
    EXPECT_FALSE(inert.isSyncingPricing());
    EXPECT_FALSE(inert.isScanningUsage());
    EXPECT_EQ(inert.onboardingWindow(), "30d");
}
