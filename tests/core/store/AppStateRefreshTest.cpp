// Refresh, polling and initial load against the stand-in engine as a real child process.
#include "support/StoreFixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>

using namespace gantrix;
using namespace gantrix::test;
using namespace std::chrono_literals;

namespace {

class Refresh : public StoreFixture
{
};

QList<bool> publishedFlags(const QSignalSpy &spy)
{
    QList<bool> out;
    for (const QList<QVariant> &args : spy)
        out.append(args.at(0).toBool());
    return out;
}

} // namespace

TEST_F(Refresh, StartupLoadsStatusThenLicencesThenAStalePricingSync)
{
    makeStore();
    waitForStartup();
    // A sync that changed prices refreshes once more; nothing else runs.
    const QStringList names = commandNames();
    EXPECT_EQ(names.mid(0, 3), (QStringList{"status", "licenses", "pricing sync"}));
    EXPECT_LE(names.size(), 4);
    EXPECT_EQ(names.mid(3), QStringList(names.size() - 3, "status").mid(0, names.size() - 3));
    EXPECT_EQ(runs().at(0), (QStringList{"status", "--window", "all", "--json"}));
    const QStringList sync = runs().at(2);
    EXPECT_TRUE(sync.contains("app_launch"));
    EXPECT_TRUE(sync.contains("--if-stale"));
    EXPECT_FALSE(sync.contains("--force"));
    ASSERT_TRUE(store->status().has_value());
    EXPECT_FALSE(store->statusUnavailable());
    EXPECT_FALSE(store->licenseText().isEmpty());
    // The workspace discovery ran beside the status call and found nothing.
    EXPECT_FALSE(store->connectedWorkspaces().has_value());
    EXPECT_EQ(store->workspaceMessage(), QStringLiteral("Sessions unavailable"));
}

TEST_F(Refresh, CoalescesByKindAndWindow)
{
    struct Case
    {
        const char *name;
        bool firstSilent;
        bool secondSilent;
        bool secondForce;
        bool otherWindow;
        bool secondRuns;
    };
    const Case cases[] = {
        {"silent while one runs is skipped", true, true, false, false, false},
        {"silent for another window is still skipped", false, true, false, true, false},
        {"forced silent runs", true, true, true, false, true},
        {"explicit for the same window is skipped", false, false, false, false, false},
        {"explicit for another window runs", true, false, false, true, true},
    };
    makeStore();
    waitForStartup();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store->seed().setSelectedWindow(QStringLiteral("all"));
        clearLog();
        // The engine runs overlap; the store's in-flight state is its own, set the moment a
        // refresh starts, so the second call meets the first in flight whatever the machine's load.
        StandinKnobs knobs;
        knobs.set("GANTRIX_STANDIN_DELAY_MS", "100").set("GANTRIX_STANDIN_FAULT_ONLY", "status");
        QSignalSpy ended(store.get(), &AppState::refreshEnded);
        QFuture<void> first = store->refresh(c.firstSilent, true);
        ASSERT_TRUE(store->isRefreshInFlight());
        if (c.otherWindow)
            store->seed().setSelectedWindow(QStringLiteral("24h"));
        QFuture<void> second = store->refresh(c.secondSilent, c.secondForce);
        if (!c.secondRuns) {
            EXPECT_TRUE(second.isFinished()) << "a skipped refresh ends at once";
        }
        ASSERT_TRUE(pumpUntil([&] { return first.isFinished() && second.isFinished(); }));
        EXPECT_EQ(countRuns("status"), c.secondRuns ? 2 : 1);
        if (c.secondRuns) {
            // Only the newer refresh publishes.
            ASSERT_EQ(ended.size(), 2);
            EXPECT_EQ(publishedFlags(ended).count(true), 1);
        }
        EXPECT_FALSE(store->isRefreshing());
    }
}

TEST_F(Refresh, ASlowOlderReplyNeverOverwritesANewerOne)
{
    gate = std::make_shared<DiscoveryGate>();
    makeStore();
    waitForStartup();
    const qsizetype baseline = store->status()->audit.size();
    clearLog();
    QSignalSpy ended(store.get(), &AppState::refreshEnded);
    QFuture<void> slow;
    {
        // The older refresh gets a different (padded) status and cannot end before it is let go.
        StandinKnobs knobs;
        knobs.set("GANTRIX_STANDIN_STATUS_PAD", "7").set("GANTRIX_STANDIN_FAULT_ONLY", "status");
        gate->holdNext();
        slow = store->refresh(true, true);
        ASSERT_TRUE(pumpUntil([&] { return countRuns("status") == 1 && gate->holding(); }));
    }
    QFuture<void> fast = store->refresh(true, true);
    ASSERT_TRUE(pumpUntil([&] { return fast.isFinished(); }));
    EXPECT_FALSE(slow.isFinished());
    gate->release();
    ASSERT_TRUE(pumpUntil([&] { return slow.isFinished(); }));
    EXPECT_EQ(countRuns("status"), 2);
    EXPECT_EQ(publishedFlags(ended), (QList<bool>{true, false}));
    EXPECT_EQ(store->status()->audit.size(), baseline);
}

TEST_F(Refresh, AWindowChangeWhileRunningPublishesNothing)
{
    makeStore();
    waitForStartup();
    StandinKnobs knobs;
    knobs.set("GANTRIX_STANDIN_DELAY_MS", "250").set("GANTRIX_STANDIN_FAULT_ONLY", "status");
    knobs.set("GANTRIX_STANDIN_EXIT", "3").set("GANTRIX_STANDIN_STDERR", "boom");
    QSignalSpy statusSpy(store.get(), &AppState::statusChanged);
    QSignalSpy toastSpy(store.get(), &AppState::toastTextChanged);
    QFuture<void> f = store->refresh(false, true);
    store->seed().setSelectedWindow(QStringLiteral("7d"));
    ASSERT_TRUE(pumpUntil([&] { return f.isFinished(); }));
    EXPECT_EQ(statusSpy.size(), 0);
    EXPECT_EQ(toastSpy.size(), 0) << "an overtaken failure shows nothing either";
    EXPECT_FALSE(store->statusUnavailable());
    EXPECT_FALSE(store->isRefreshing());
}

TEST_F(Refresh, FailureKeepsTheLastStatusAndToastsOnlyWhenNotSilent)
{
    struct Case
    {
        const char *name;
        bool silent;
        const char *knob;
        const char *value;
        std::optional<QString> toast; // the whole text, or only its start when `prefixOnly`
        bool prefixOnly;
    };
    const Case cases[] = {
        {"silent failure", true, "GANTRIX_STANDIN_EXIT", "3", std::nullopt, false},
        {"explicit failure", false, "GANTRIX_STANDIN_EXIT", "3", QStringLiteral("Engine error: boom"), false},
        // A malformed reply is a failure too: nothing of it reaches the store.
        {"not JSON", false, "GANTRIX_STANDIN_OUTPUT", "garbage", QStringLiteral("Engine error: "), true},
        {"cut in half", true, "GANTRIX_STANDIN_OUTPUT", "truncated", std::nullopt, false},
        {"wrong shape", false, "GANTRIX_STANDIN_STDOUT", R"({"policy":{"mode":"sideways"}})",
            QStringLiteral("Engine error: "), true},
    };
    // "Engine error: " for a reply that could not be read is said in plain words, whatever the
    // decoder found; the engine's own message stays whole.
    makeStore();
    waitForStartup();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const GantrixStatusPayload before = *store->status();
        store->seed().setToastText(std::nullopt);
        {
            StandinKnobs knobs;
            knobs.set(c.knob, c.value).set("GANTRIX_STANDIN_STDERR", "  boom \n");
            knobs.set("GANTRIX_STANDIN_FAULT_ONLY", "status");
            QFuture<void> f = store->refresh(c.silent, true);
            ASSERT_TRUE(pumpUntil([&] { return f.isFinished(); }));
        }
        EXPECT_TRUE(store->statusUnavailable());
        ASSERT_TRUE(store->status().has_value());
        EXPECT_EQ(*store->status(), before);
        const bool unreadable = QByteArray(c.knob) != "GANTRIX_STANDIN_EXIT";
        EXPECT_EQ(store->statusFailure().unreadable, unreadable);
        if (c.prefixOnly) {
            EXPECT_EQ(store->toastText(), QStringLiteral("Engine error: The engine\u2019s reply could not be read."));
            EXPECT_FALSE(store->statusFailure().detail.isEmpty()) << "the decoder's account is kept for a tooltip";
        } else {
            EXPECT_EQ(store->toastText(), c.toast);
        }
        if (!unreadable) {
            EXPECT_EQ(store->statusFailure().message, QStringLiteral("boom"));
            EXPECT_TRUE(store->statusFailure().detail.isEmpty());
        }
        if (c.toast) {
            EXPECT_EQ(store->toastAccent(), ToastAccent::crimson);
        }
        // The next current success clears the flag.
        QFuture<void> ok = store->refresh(true, true);
        ASSERT_TRUE(pumpUntil([&] { return ok.isFinished(); }));
        EXPECT_FALSE(store->statusUnavailable());
        EXPECT_EQ(store->statusFailure(), StatusFailure{});
    }
}

// One value out of its field's range fails the whole status, as every bad value does (a reply is
// all or nothing), and reads as a reply that could not be read, not as an engine out of reach.
TEST_F(Refresh, AnOutOfRangeFieldReadsAsAnUnreadableReply)
{
    makeStore();
    waitForStartup();
    QFuture<QByteArray> printed = bridge->run({"status", "--window", "all", "--json"}, std::nullopt, 10s);
    ASSERT_TRUE(pumpUntil([&] { return printed.isFinished(); }));
    const QByteArray good = printed.result();
    const QRegularExpression count(QStringLiteral(R"("secret_count"\s*:\s*\d+)"));
    ASSERT_TRUE(count.match(QString::fromUtf8(good)).hasMatch()) << "the demo status lists audit events";
    for (const char *value : {"4294967296", "-1", "1e999"}) {
        SCOPED_TRACE(value);
        const GantrixStatusPayload before = *store->status();
        store->seed().setToastText(std::nullopt);
        QString bad = QString::fromUtf8(good);
        const QRegularExpressionMatch first = count.match(bad);
        bad.replace(first.capturedStart(), first.capturedLength(), QStringLiteral("\"secret_count\":") + value);
        {
            StandinKnobs knobs;
            knobs.set("GANTRIX_STANDIN_STDOUT", bad.toUtf8()).set("GANTRIX_STANDIN_FAULT_ONLY", "status");
            QFuture<void> f = store->refresh(false, true);
            ASSERT_TRUE(pumpUntil([&] { return f.isFinished(); }));
        }
        EXPECT_TRUE(store->statusUnavailable());
        EXPECT_EQ(*store->status(), before) << "nothing of the bad reply is published";
        EXPECT_EQ(store->toastText(), QStringLiteral("Engine error: The engine\u2019s reply could not be read."));
        EXPECT_TRUE(store->statusFailure().unreadable);
        EXPECT_TRUE(store->statusFailure().detail.contains(QStringLiteral("secret_count"))
            || store->statusFailure().detail.contains(QStringLiteral("not valid JSON")))
            << store->statusFailure().detail.toStdString();
        QFuture<void> ok = store->refresh(true, true);
        ASSERT_TRUE(pumpUntil([&] { return ok.isFinished(); }));
        EXPECT_FALSE(store->statusUnavailable());
    }
}

TEST_F(Refresh, OverlappingExplicitRefreshesKeepTheBusyFlagUntilBothEnd)
{
    gate = std::make_shared<DiscoveryGate>();
    makeStore();
    waitForStartup();
    const int discoveries = gate->calls();
    QFuture<void> first = store->refresh(false, true);
    // The first one's discovery has run; the second one's is held until the first has ended.
    ASSERT_TRUE(pumpUntil([&] { return gate->calls() == discoveries + 1; }));
    gate->holdNext();
    QFuture<void> second = store->refresh(false, true);
    ASSERT_TRUE(pumpUntil([&] { return gate->holding(); }));
    EXPECT_TRUE(store->isRefreshing());
    ASSERT_TRUE(pumpUntil([&] { return first.isFinished(); }));
    EXPECT_TRUE(store->isRefreshing());
    gate->release();
    ASSERT_TRUE(pumpUntil([&] { return second.isFinished(); }));
    EXPECT_FALSE(store->isRefreshing());
}

TEST_F(Refresh, AHungEngineEndsAtItsTimeLimitAndRefreshingGoesOn)
{
    timeLimit = 2s; // long enough for a loaded machine's ordinary status, short for a test
    makeStore();
    waitForStartup();
    {
        StandinKnobs knobs;
        knobs.set("GANTRIX_STANDIN_HANG", "1").set("GANTRIX_STANDIN_FAULT_ONLY", "status");
        QFuture<void> hung = store->refresh(false, false);
        EXPECT_TRUE(store->isRefreshing());
        ASSERT_TRUE(pumpUntil([&] { return hung.isFinished(); }, 10s));
    }
    EXPECT_FALSE(store->isRefreshing());
    EXPECT_TRUE(store->statusUnavailable());
    ASSERT_TRUE(store->toastText().has_value());
    EXPECT_TRUE(store->toastText()->startsWith("Engine error: "));
    // Nothing is left in flight: an unforced silent refresh runs again.
    clearLog();
    QFuture<void> next = store->refresh(true, false);
    ASSERT_TRUE(pumpUntil([&] { return next.isFinished(); }));
    EXPECT_EQ(countRuns("status"), 1);
    EXPECT_FALSE(store->statusUnavailable());
}

TEST_F(Refresh, PollingFollowsTheCadencePreference)
{
    struct Case
    {
        PollIntervalOption option;
        int seconds;
    };
    clock = std::make_shared<ManualHudClock>();
    makeStore([](AppStateEnvironment &env) { env.timings.pollMillisecondsPerSecond = 25; });
    for (const Case &c : {Case{PollIntervalOption::Fast, 2}, Case{PollIntervalOption::Balanced, 4},
             Case{PollIntervalOption::Battery, 10}}) {
        store->setPollInterval(c.option);
        EXPECT_EQ(store->pollCadence(), std::chrono::milliseconds(c.seconds * 25));
    }
    store->setPollInterval(PollIntervalOption::Fast);
    waitForStartup();
    clearLog();
    // Each sleep starts when the poll before it has ended, and lasts the whole cadence.
    for (int poll = 1; poll <= 3; ++poll) {
        clock->advance(49);
        EXPECT_FALSE(store->isRefreshInFlight()) << "poll " << poll << " came early";
        clock->advance(1);
        EXPECT_TRUE(store->isRefreshInFlight()) << "poll " << poll << " did not come";
        ASSERT_TRUE(pumpUntil([&] { return !store->isRefreshInFlight(); }));
    }
    EXPECT_EQ(countRuns("status"), 3);
    for (const QStringList &argv : runs())
        EXPECT_EQ(argv, (QStringList{"status", "--window", "all", "--json"}));
    clock->advance(50);
    ASSERT_TRUE(store->isRefreshInFlight());
    store->stopPolling();
    // The poll under way ends; nothing starts after it.
    ASSERT_TRUE(pumpUntil([&] { return !store->isRefreshInFlight(); }));
    clock->advance(10 * 50);
    EXPECT_FALSE(store->isRefreshInFlight());
    EXPECT_FALSE(store->isPolling());
    EXPECT_EQ(countRuns("status"), 4);
}

TEST_F(Refresh, ANewCadenceReplacesTheOldLoopsPendingSleep)
{
    // Fast is 2 s, battery 10 s: after switching, the old loop would poll 2 s on.
    clock = std::make_shared<ManualHudClock>();
    makeStore([](AppStateEnvironment &env) { env.timings.pollMillisecondsPerSecond = 1000; });
    store->setPollInterval(PollIntervalOption::Fast);
    waitForStartup();
    store->setPollInterval(PollIntervalOption::Battery);
    clearLog();
    clock->advance(9'999);
    EXPECT_FALSE(store->isRefreshInFlight()) << "the old loop polled";
    clock->advance(1);
    EXPECT_TRUE(store->isRefreshInFlight());
    ASSERT_TRUE(pumpUntil([&] { return countRuns("status") == 1 && !store->isRefreshInFlight(); }));
}

TEST_F(Refresh, StopPollingCancelsTheInitialLoad)
{
    StandinKnobs knobs;
    knobs.set("GANTRIX_STANDIN_DELAY_MS", "200").set("GANTRIX_STANDIN_FAULT_ONLY", "status");
    makeStore();
    ASSERT_TRUE(pumpUntil([&] { return countRuns("status") == 1; }));
    store->stopPolling();
    ASSERT_TRUE(pumpUntil([&] { return !store->isRefreshInFlight(); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(commandNames(), (QStringList{"status"}));
    EXPECT_FALSE(store->status().has_value()) << "a cancelled refresh publishes nothing";
}

// A reply byte for byte the status shown is not decoded or published again, yet the refresh
// still ends as one that succeeded: the busy flag drops, a failure clears, its waiters go on.
// A forced refresh (after a change) and a status set from elsewhere always get a fresh decode.
TEST_F(Refresh, AnUnchangedReplyEndsTheRefreshWithoutPublishingAgain)
{
    makeStore();
    waitForStartup();
    QProcess once;
    once.start(standinPath(), {"status", "--window", "all", "--json"});
    ASSERT_TRUE(once.waitForFinished(30000));
    const QByteArray reply = once.readAllStandardOutput();
    ASSERT_FALSE(reply.isEmpty());
    StandinKnobs knobs;
    knobs.set("GANTRIX_STANDIN_FAULT_ONLY", "status").set("GANTRIX_STANDIN_STDOUT", reply);
    const auto refreshed = [&](bool silent, bool force) {
        QFuture<void> f = store->refresh(silent, force);
        return pumpUntil([&] { return f.isFinished(); });
    };
    ASSERT_TRUE(refreshed(true, true)); // the status shown is now this reply's
    QSignalSpy statusSpy(store.get(), &AppState::statusChanged);
    QSignalSpy ended(store.get(), &AppState::refreshEnded);

    struct Case
    {
        const char *name;
        bool silent;
        bool force;
        bool failFirst; // a failed refresh before, which the unchanged reply must clear
        bool published;
    };
    const Case cases[] = {
        {"poll", true, false, false, false},
        {"explicit refresh", false, false, false, false},
        {"poll after a failure", true, false, true, false},
        {"forced refresh", true, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.failFirst) {
            {
                StandinKnobs failing;
                failing.set("GANTRIX_STANDIN_FAULT_ONLY", "status").set("GANTRIX_STANDIN_EXIT", "3");
                ASSERT_TRUE(refreshed(true, true));
                ASSERT_TRUE(store->statusUnavailable());
            }
            knobs.set("GANTRIX_STANDIN_FAULT_ONLY", "status").set("GANTRIX_STANDIN_STDOUT", reply);
        }
        statusSpy.clear();
        ended.clear();
        ASSERT_TRUE(refreshed(c.silent, c.force));
        EXPECT_EQ(statusSpy.size(), c.published ? 1 : 0);
        ASSERT_EQ(ended.size(), 1);
        EXPECT_TRUE(ended.at(0).at(0).toBool()) << "current";
        EXPECT_TRUE(ended.at(0).at(1).toBool()) << "succeeded";
        EXPECT_FALSE(store->statusUnavailable());
        EXPECT_EQ(store->statusFailure(), StatusFailure{});
        EXPECT_FALSE(store->isRefreshing());
        EXPECT_FALSE(store->isRefreshInFlight());
    }

    // Other bytes are decoded and published.
    const GantrixStatusPayload before = *store->status();
    {
        StandinKnobs other;
        other.set("GANTRIX_STANDIN_FAULT_ONLY", "status").set("GANTRIX_STANDIN_STATUS_PAD", "3");
        statusSpy.clear();
        ASSERT_TRUE(refreshed(true, false));
        EXPECT_EQ(statusSpy.size(), 1);
        EXPECT_EQ(store->status()->audit.size(), before.audit.size() + 3);
    }

    // A status set from elsewhere is not the reply's: the same bytes replace it again.
    knobs.set("GANTRIX_STANDIN_FAULT_ONLY", "status").set("GANTRIX_STANDIN_STDOUT", reply);
    ASSERT_TRUE(refreshed(true, true));
    store->seed().setStatus(std::nullopt);
    ASSERT_TRUE(refreshed(true, false));
    ASSERT_TRUE(pumpUntil([&] { return store->status().has_value() && !store->isRefreshInFlight(); }));
    EXPECT_EQ(*store->status(), before);
}
