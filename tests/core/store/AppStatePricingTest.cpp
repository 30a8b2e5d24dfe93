// Pricing sync's decision table, its busy flag across replaced syncs, the automatic-sync switch
// and the usage scan, against the stand-in engine (whose reply a test can dictate).
#include "support/StoreFixture.h"

#include <QSignalSpy>

#include <csignal>

#include "core/store/PricingEventMonitor.h"

using namespace gantrix;
using namespace gantrix::test;
using namespace std::chrono_literals;

namespace {

QByteArray syncReply(const char *status, bool changed, bool withChanges, const char *message)
{
    const QByteArray summary
        = R"({"source":"models.dev","source_url":"https://models.dev/api.json","checked_at_ms":1,"updated_at_ms":1,)"
          R"("ttl_hours":24,"auto_sync":true,"stale":false,"last_trigger":"manual","tracked_models":3,"tools":[],)"
          R"("recent_changes":[]})";
    const QByteArray change
        = R"({"ts_ms":5,"trigger":"manual","source":"models.dev","tool_id":"claude-code","tool_name":"Claude Code",)"
          R"("old_usd_per_million":3.0,"new_usd_per_million":2.5})";
    return QByteArray(R"({"status":")") + status + R"(","changed":)" + (changed ? "true" : "false")
        + R"(,"trigger":"manual","source":"models.dev","checked_at_ms":1,"updated_at_ms":1,"tracked_models":3,)"
        + R"("changes":[)" + (withChanges ? change : QByteArray()) + R"(],"message":")" + message + R"(","summary":)"
        + summary + "}";
}

class Pricing : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        makeStore();
        waitForStartup();
    }

    void runSync(bool userInitiated)
    {
        if (userInitiated)
            store->triggerPricingSync(true, false, "manual", true);
        else
            store->triggerPricingSync(false, true, "mac_wake", false);
        EXPECT_TRUE(store->isSyncingPricing());
        ASSERT_TRUE(pumpUntil([&] { return !store->isSyncingPricing(); }));
        ASSERT_TRUE(settle());
    }
};

// The pid of this process's hung "pricing sync" engine run, or 0 while there is none.
qint64 pricingSyncChild()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(task) + QStringLiteral("/children"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QString &pid : QString::fromLatin1(f.readAll()).split(u' ', Qt::SkipEmptyParts)) {
            QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
            if (!cmdline.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> argv = cmdline.readAll().split('\0');
            if (argv.size() > 2 && argv[1] == "pricing" && argv[2] == "sync")
                return pid.toLongLong();
        }
    }
    return 0;
}

} // namespace

TEST_F(Pricing, DecisionTable)
{
    struct Case
    {
        const char *name;
        QByteArray reply; // empty: the engine fails with "boom"
        bool userInitiated;
        bool refreshes;
        std::optional<QString> toast;
        ToastAccent accent;
    };
    const Case cases[] = {
        {"automatic, unchanged", syncReply("ok", false, false, "Prices unchanged"), false, false, std::nullopt,
            ToastAccent::emerald},
        {"user, unchanged", syncReply("ok", false, false, "Prices unchanged"), true, true, "Prices unchanged",
            ToastAccent::accent},
        {"user, engine reports an error", syncReply("error", false, false, "Registry unreachable"), true, true,
            "Registry unreachable", ToastAccent::amber},
        {"automatic, changed without a list", syncReply("ok", true, false, "Updated"), false, true, std::nullopt,
            ToastAccent::emerald},
        {"user, changed without a list", syncReply("ok", true, false, "Updated"), true, true, "Updated",
            ToastAccent::accent},
        {"automatic, changed with changes", syncReply("ok", true, true, "1 price changed"), false, true,
            "1 price changed", ToastAccent::emerald},
        {"user, changed with changes", syncReply("ok", true, true, "1 price changed"), true, true, "1 price changed",
            ToastAccent::emerald},
        {"user, engine fails", {}, true, false, "Pricing sync failed: boom", ToastAccent::crimson},
        {"automatic, engine fails", {}, false, false, std::nullopt, ToastAccent::emerald},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearLog();
        store->seed().setToastText(std::nullopt);
        StandinKnobs knobs;
        knobs.set("GANTRIX_STANDIN_FAULT_ONLY", "pricing sync");
        if (c.reply.isEmpty())
            knobs.set("GANTRIX_STANDIN_EXIT", "1").set("GANTRIX_STANDIN_STDERR", "boom");
        else
            knobs.set("GANTRIX_STANDIN_STDOUT", c.reply);
        runSync(c.userInitiated);
        EXPECT_EQ(countRuns("status"), c.refreshes ? 1 : 0);
        EXPECT_EQ(store->toastText(), c.toast);
        if (c.toast) {
            EXPECT_EQ(store->toastAccent(), c.accent);
        }
    }
}

TEST_F(Pricing, SyncArgumentsFollowTheTrigger)
{
    struct Case
    {
        std::function<void(AppState &)> start;
        QStringList argv;
    };
    const Case cases[] = {
        {[](AppState &s) { s.triggerPricingSync(true, false, "manual", true); },
            {"pricing", "sync", "--trigger", "manual", "--json", "--force"}},
        {[](AppState &s) { s.triggerPricingSync(false, true, "network_online", false); },
            {"pricing", "sync", "--trigger", "network_online", "--json", "--if-stale"}},
    };
    for (const Case &c : cases) {
        clearLog();
        c.start(*store);
        ASSERT_TRUE(pumpUntil([&] { return !store->isSyncingPricing(); }));
        ASSERT_FALSE(runs().isEmpty());
        EXPECT_EQ(runOf(engineCommandName(c.argv)), c.argv);
    }
}

TEST_F(Pricing, AnUnforcedRequestWhileSyncingIsDropped)
{
    clearLog();
    StandinKnobs knobs;
    knobs.set("GANTRIX_STANDIN_DELAY_MS", "200").set("GANTRIX_STANDIN_FAULT_ONLY", "pricing sync");
    store->triggerPricingSync(false, true, "mac_wake", false);
    store->triggerPricingSync(false, true, "network_online", false);
    ASSERT_TRUE(pumpUntil([&] { return !store->isSyncingPricing(); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(countRuns("pricing sync"), 1);
}

// A forced sync replaces a running one; the replaced one's reply must not clear the busy flag
// while the newer sync still runs.
TEST_F(Pricing, AReplacedSyncCannotClearTheBusyFlag)
{
    // The user's sync ends with a refresh, whose discovery is held: the newer sync cannot end
    // until the test lets it, however long the older one's reply takes to come in.
    gate.reset(new DiscoveryGate);
    store.reset();
    makeStore();
    waitForStartup();
    clearLog();
    QList<bool> flags;
    QObject::connect(store.get(), &AppState::isSyncingPricingChanged, [&] { flags.append(store->isSyncingPricing()); });
    qint64 older = 0;
    {
        // The older sync's engine run hangs until the test ends it, so it is still running
        // when the newer one replaces it, however slow the machine.
        StandinKnobs knobs;
        knobs.set("GANTRIX_STANDIN_HANG", "1").set("GANTRIX_STANDIN_FAULT_ONLY", "pricing sync");
        store->triggerPricingSync(false, true, "mac_wake", false);
        ASSERT_TRUE(pumpUntil([&] { return countRuns("pricing sync") == 1 && (older = pricingSyncChild()) > 0; }));
    }
    gate->holdNext();
    store->triggerPricingSync(true, false, "manual", true);
    ASSERT_TRUE(pumpUntil([&] { return gate->holding(); }));
    // The older engine run ends now (its reply on its way) while the newer sync is held: the
    // flag must hold all along, and after the reply has had its time on the main thread.
    ASSERT_EQ(::kill(pid_t(older), SIGKILL), 0);
    ASSERT_TRUE(pumpUntil([&] { return liveChildren() == 0 || !store->isSyncingPricing(); }, 20s));
    // Every engine run has handed over (the held refresh waits on its discovery, not on an
    // engine) and the main thread has run what they queued: the older reply has been handled.
    ASSERT_TRUE(pumpUntil([] { return EngineBridge::runsInFlight() == 0; }));
    ASSERT_TRUE(drainQueuedCalls());
    EXPECT_TRUE(store->isSyncingPricing());
    gate->release();
    ASSERT_TRUE(pumpUntil([&] { return !store->isSyncingPricing(); }));
    EXPECT_EQ(flags, (QList<bool>{true, true, false}));
    ASSERT_TRUE(store->toastText().has_value()) << "the user's sync ends with its toast";
}

// A sync whose engine runs past its time limit is never stopped; until that engine ends the
// store stays syncing, so an unforced request (wake, reconnection) adds no second engine.
TEST_F(Pricing, AHungSyncStaysBusyUntilItsEngineEnds)
{
    store.reset();
    bridge.reset();
    timeLimit = 500ms;
    makeStore();
    waitForStartup();
    clearLog();
    StandinKnobs knobs;
    knobs.set("GANTRIX_STANDIN_HANG", "1").set("GANTRIX_STANDIN_FAULT_ONLY", "pricing sync");
    store->triggerPricingSync(true, false, "manual", true);
    ASSERT_TRUE(pumpUntil([&] { return store->toastText().value_or(QString()).startsWith("Pricing sync failed: "); }));
    EXPECT_TRUE(store->toastText()->endsWith("; it goes on and finishes on its own."))
        << store->toastText()->toStdString();
    EXPECT_TRUE(store->isSyncingPricing());
    store->triggerPricingSync(false, true, "network_online", false);
    EXPECT_TRUE(store->isSyncingPricing());
    EXPECT_EQ(countRuns("pricing sync"), 1);

    ASSERT_TRUE(endChildren());
    ASSERT_TRUE(pumpUntil([&] { return !store->isSyncingPricing(); }));
    EXPECT_EQ(countRuns("pricing sync"), 1);
}

TEST_F(Pricing, AutoSyncSwitchToastsAfterItsRefresh)
{
    struct Case
    {
        bool enabled;
        QString toast;
        ToastAccent accent;
    };
    for (const Case &c : {Case{true, "Automatic event-triggered pricing enabled", ToastAccent::emerald},
             Case{false, "Automatic pricing sync paused", ToastAccent::slate}}) {
        clearLog();
        store->seed().setToastText(std::nullopt);
        store->setPricingAutoSync(c.enabled);
        ASSERT_TRUE(pumpUntil([&] { return store->toastText().has_value(); }));
        EXPECT_EQ(store->toastText(), c.toast);
        EXPECT_EQ(store->toastAccent(), c.accent);
        EXPECT_EQ(commandNames(), (QStringList{"pricing set-auto", "status"}));
    }
    clearLog();
    StandinKnobs knobs;
    knobs.set("GANTRIX_STANDIN_EXIT", "2").set("GANTRIX_STANDIN_STDERR", "boom");
    store->seed().setToastText(std::nullopt);
    store->setPricingAutoSync(true);
    ASSERT_TRUE(pumpUntil([&] { return store->toastText().has_value(); }));
    EXPECT_EQ(store->toastText(), QStringLiteral("Pricing config error: boom"));
    EXPECT_EQ(store->toastAccent(), ToastAccent::crimson);
    EXPECT_EQ(commandNames(), QStringList{"pricing set-auto"});
}

TEST_F(Pricing, OnlyTheNewestUsageScanPublishes)
{
    clearLog();
    QSignalSpy published(store.get(), &AppState::usageScanChanged);
    {
        StandinKnobs knobs;
        knobs.set("GANTRIX_STANDIN_DELAY_MS", "400").set("GANTRIX_STANDIN_FAULT_ONLY", "usage-scan");
        store->setOnboardingWindow("7d");
        ASSERT_TRUE(pumpUntil([&] { return countRuns("usage-scan") == 1; }));
    }
    store->setOnboardingWindow("30d");
    store->setOnboardingWindow("30d"); // the current window again: no scan
    ASSERT_TRUE(pumpUntil([&] { return countRuns("usage-scan") == 2; }));
    ASSERT_TRUE(pumpUntil([&] { return published.size() == 1; }));
    EXPECT_EQ(store->usageScan()->window, "30d");
    ASSERT_TRUE(settle()); // the 7d reply arrives and is dropped
    EXPECT_EQ(published.size(), 1);
    EXPECT_FALSE(store->isScanningUsage());
    EXPECT_EQ(store->onboardingWindow(), "30d");
}

TEST_F(Pricing, AScanThatMeetsAnUnknownModelAsksForOneSync)
{
    struct Case
    {
        const char *name;
        bool catalogueAutoSync;
        int syncs;
    };
    const QByteArray scan = R"({"window":"all","unknown_models_seen":["mystery-1","mystery-2"]})";
    for (const Case &c : {Case{"no status", true, 1}, Case{"auto sync off", false, 0}}) {
        SCOPED_TRACE(c.name);
        if (QString::fromLatin1(c.name) == "no status") {
            store->seed().setStatus(std::nullopt);
        } else {
            GantrixStatusPayload status;
            status.pricingCatalog = PricingCatalogSummary{};
            status.pricingCatalog->autoSync = c.catalogueAutoSync;
            store->seed().setStatus(status);
        }
        clearLog();
        StandinKnobs knobs;
        knobs.set("GANTRIX_STANDIN_FAULT_ONLY", "usage-scan").set("GANTRIX_STANDIN_STDOUT", scan);
        store->runUsageScan();
        ASSERT_TRUE(pumpUntil([&] { return !store->isScanningUsage(); }));
        ASSERT_TRUE(pumpUntil([&] { return !store->isSyncingPricing(); }));
        ASSERT_TRUE(settle());
        EXPECT_EQ(countRuns("pricing sync"), c.syncs);
        if (c.syncs) {
            const QStringList argv = runs().value(commandNames().indexOf("pricing sync"));
            EXPECT_EQ(argv, (QStringList{"pricing", "sync", "--trigger", "unknown_model:mystery-1", "--json"}));
        }
    }
}

TEST_F(Pricing, AFailedCurrentScanToastsAndKeepsTheLastReport)
{
    store->runUsageScan();
    ASSERT_TRUE(pumpUntil([&] { return !store->isScanningUsage(); }));
    const auto before = store->usageScan();
    StandinKnobs knobs;
    knobs.set("GANTRIX_STANDIN_EXIT", "1").set("GANTRIX_STANDIN_STDERR", "boom");
    store->seed().setToastText(std::nullopt);
    store->runUsageScan();
    ASSERT_TRUE(pumpUntil([&] { return !store->isScanningUsage(); }));
    EXPECT_EQ(store->toastText(), QStringLiteral("Usage scan error: boom"));
    EXPECT_EQ(store->toastAccent(), ToastAccent::crimson);
    EXPECT_EQ(store->usageScan(), before);
}

class PricingEvents : public StoreFixture
{
};

TEST_F(PricingEvents, APricingFileChangeRefreshesThenRescansTheOnboardingAudit)
{
    settings->setValue(QLatin1String(AppPreferences::Keys::hasCompletedOnboarding), false);
    makeStore([](AppStateEnvironment &env) { env.startPricingEventMonitor = true; });
    ASSERT_NE(store->pricingEventMonitor(), nullptr);
    waitForStartup();
    // Scans, syncs and refreshes each start the next one synchronously: once none runs, none
    // will, and the log shows only what the file change causes.
    const auto idle
        = [&] { return !store->isScanningUsage() && !store->isSyncingPricing() && !store->isRefreshInFlight(); };
    ASSERT_TRUE(pumpUntil(idle));
    clearLog();
    QFile file(store->dataDirectory() + "/pricing.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
    file.close();
    ASSERT_TRUE(pumpUntil([&] { return countRuns("usage-scan") == 1; }));
    EXPECT_EQ(commandNames().mid(0, 2), (QStringList{"status", "usage-scan"}));

    // While a scan runs, a change only refreshes. (The flag is set by hand: a real scan could
    // end before the refresh on a loaded machine.) Every scan starts by storing its window.
    ASSERT_TRUE(pumpUntil(idle));
    store->seed().setIsScanningUsage(true);
    QSignalSpy scans(store.get(), &AppState::onboardingWindowChanged);
    QSignalSpy refreshed(store.get(), &AppState::refreshEnded);
    QFile::remove(file.fileName());
    ASSERT_TRUE(pumpUntil([&] { return refreshed.size() == 1; }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(scans.size(), 0);
    store->seed().setIsScanningUsage(false);
}

TEST_F(PricingEvents, WakeAndReconnectionAskForAStaleOnlySync)
{
    makeStore([](AppStateEnvironment &env) { env.startPricingEventMonitor = true; });
    waitForStartup();
    clearLog();
    store->pricingEventMonitor()->handleWake();
    ASSERT_TRUE(pumpUntil([&] { return countRuns("pricing sync") == 1 && !store->isSyncingPricing(); }));
    EXPECT_EQ(runOf("pricing sync"), (QStringList{"pricing", "sync", "--trigger", "mac_wake", "--json", "--if-stale"}));
    store->stopPolling();
    EXPECT_EQ(store->pricingEventMonitor(), nullptr);
}
