#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "core/hud/ManualHudClock.h"
#include "core/store/PricingEventMonitor.h"
#include "core/platform/Paths.h"
#include "support/TestSupport.h"

#include <chrono>

using namespace gantrix;
using namespace std::chrono_literals;

namespace {

// A monitor over a fresh data directory that counts what it raises, its debounce on a clock the
// test moves.
//
// The kernel queues a file's events as the call that changes it returns, and the watcher reads
// all that are queued at once: once the first of them is handled, so are the rest.
struct MonitorFixture
{
    QString dir = test::makeTempDir(QStringLiteral("data")) + QStringLiteral("/Gantrix");
    int fileChanges = 0;
    int directoryEvents = 0;
    QStringList triggers;
    std::shared_ptr<test::ManualHudClock> clock = std::make_shared<test::ManualHudClock>();
    PricingEventMonitor monitor{dir, [this] { ++fileChanges; }, [this](const QString &t) { triggers << t; }};

    explicit MonitorFixture(std::chrono::milliseconds interval = 60ms)
        : debounce(interval)
    {
        monitor.setDebounceInterval(interval);
        monitor.setClock(clock);
        QObject::connect(&monitor, &PricingEventMonitor::dataDirectoryChanged, [this] { ++directoryEvents; });
    }

    QString pricing() const { return dir + QStringLiteral("/pricing.json"); }

    void writeFile(const QString &path, const QByteArray &data, QIODevice::OpenMode mode = QIODevice::WriteOnly)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(mode));
        f.write(data);
    }

    // Writes a new file and moves it over the pricing file, as the engine does. `stamp` gives
    // the new file a modification time of its own (the clock the kernel stamps files with ticks
    // only every few milliseconds, so replacements made in one go could share one).
    void atomicReplace(const QByteArray &data, std::optional<QDateTime> stamp = std::nullopt)
    {
        const QString tmp = dir + QStringLiteral("/.pricing.json.tmp");
        writeFile(tmp, data);
        if (stamp) {
            QFile f(tmp);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(*stamp, QFileDevice::FileModificationTime));
        }
        ASSERT_EQ(::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(pricing()).constData()), 0);
    }

    // Waits for the change to be seen, then runs the debounce out: the n-th report comes at its
    // end, not before, and no other is pending.
    void expectChanges(int n, const char *what)
    {
        ASSERT_TRUE(test::pumpUntil([&] { return clock->pendingTimers() > 0; })) << what << ": not seen";
        clock->advance(debounce.count() - 1);
        EXPECT_EQ(fileChanges, n - 1) << what << ": reported before the file was quiet";
        clock->advance(1);
        EXPECT_EQ(fileChanges, n) << what;
        EXPECT_EQ(clock->pendingTimers(), 0) << what;
    }

    std::chrono::milliseconds debounce;
};

} // namespace

TEST(PricingEventMonitor, StartCreatesMissingDirectoryAndWatchesIt)
{
    MonitorFixture f;
    ASSERT_FALSE(QFileInfo::exists(f.dir));
    f.monitor.start();
    EXPECT_TRUE(QFileInfo(f.dir).isDir());
    f.atomicReplace("{}");
    f.expectChanges(1, "replaced");
}

TEST(PricingEventMonitor, ADeletedDirectoryIsMadeAgainAndWatched)
{
    MonitorFixture f;
    int directoryChanges = 0;
    QObject::connect(&f.monitor, &PricingEventMonitor::dataDirectoryChanged, [&] { ++directoryChanges; });
    f.monitor.start();
    f.atomicReplace("{}");
    f.expectChanges(1, "first pricing file");

    // Deleted with what it holds: made again, and its file's removal counts as a change.
    directoryChanges = 0;
    ASSERT_TRUE(QDir(f.dir).removeRecursively());
    ASSERT_TRUE(test::pumpUntil([&] { return directoryChanges > 0 && f.monitor.isWatchingDataDirectory(); }));
    EXPECT_TRUE(QFileInfo(f.dir).isDir());
    f.expectChanges(2, "pricing file gone with its directory");
    // The new directory is the one watched.
    f.atomicReplace("{\"v\":2}");
    f.expectChanges(3, "pricing file in the new directory");

    // A file in the directory's place: it cannot be made, and the folder above is watched
    // until it can.
    directoryChanges = 0;
    ASSERT_TRUE(QDir(f.dir).removeRecursively());
    f.writeFile(f.dir, "in the way");
    ASSERT_TRUE(test::pumpUntil([&] { return directoryChanges > 0; }));
    EXPECT_FALSE(f.monitor.isWatchingDataDirectory());
    EXPECT_TRUE(QFileInfo(f.dir).isFile());
    directoryChanges = 0;
    ASSERT_TRUE(QFile::remove(f.dir));
    ASSERT_TRUE(test::pumpUntil([&] { return directoryChanges > 0 && f.monitor.isWatchingDataDirectory(); }));
    EXPECT_TRUE(QFileInfo(f.dir).isDir());
}

TEST(PricingEventMonitor, ExistingFileAtStartAndUnrelatedFilesRaiseNothing)
{
    MonitorFixture f;
    QDir().mkpath(f.dir);
    f.writeFile(f.pricing(), "{\"v\":1}");
    f.monitor.start();
    f.writeFile(f.dir + QStringLiteral("/other.json"), "{}");
    f.writeFile(f.dir + QStringLiteral("/approval.sock.tmp"), "x");
    QFile::remove(f.dir + QStringLiteral("/other.json"));
    // Each directory event is read and judged when it arrives; none starts a debounce.
    ASSERT_TRUE(test::pumpUntil([&] { return f.directoryEvents > 0; }));
    EXPECT_EQ(f.clock->pendingTimers(), 0);
    f.clock->advance(5 * f.debounce.count());
    EXPECT_EQ(f.fileChanges, 0);
}

TEST(PricingEventMonitor, BurstOfReplacementsRaisesOnceAfterTheLast)
{
    // The burst is written without running the event loop, each replacement with a time of its
    // own, so every one is seen.
    MonitorFixture f(150ms);
    f.monitor.start();
    const QDateTime base = QDateTime::currentDateTimeUtc().addSecs(-60);
    for (int i = 0; i < 3; ++i)
        f.atomicReplace(QByteArray("{\"v\":") + QByteArray::number(i) + "}", base.addMSecs(i * 10));
    f.expectChanges(1, "one report for the burst");
}

TEST(PricingEventMonitor, CreateAppendAndDeleteEachRaiseOnce)
{
    MonitorFixture f;
    f.monitor.start();

    f.writeFile(f.pricing(), "{\"a\":1}");
    f.expectChanges(1, "created");

    // Nanosecond times: an append right after the create still counts as a change.
    f.writeFile(f.pricing(), ",\"b\":2}", QIODevice::Append);
    f.expectChanges(2, "appended in place");

    f.atomicReplace("{\"c\":3}");
    f.expectChanges(3, "replaced");

    ASSERT_TRUE(QFile::remove(f.pricing()));
    f.expectChanges(4, "deleted");
}

TEST(PricingEventMonitor, StopDropsPendingDebounceAndLaterEvents)
{
    MonitorFixture f(100ms);
    f.monitor.start();
    // The directory event is handed over directly, so the debounce is surely running at stop().
    f.atomicReplace("{}");
    f.monitor.handleDirectoryEvent();
    ASSERT_EQ(f.clock->pendingTimers(), 1);
    f.monitor.stop();
    EXPECT_EQ(f.clock->pendingTimers(), 0);
    f.clock->advance(3 * f.debounce.count());
    f.atomicReplace("{\"x\":1}");
    f.monitor.handleDirectoryEvent();
    f.monitor.handleWake();
    f.monitor.handlePathUpdate(false);
    f.monitor.handlePathUpdate(true);
    EXPECT_EQ(f.clock->pendingTimers(), 0);
    f.clock->advance(3 * f.debounce.count());
    EXPECT_EQ(f.fileChanges, 0);
    EXPECT_TRUE(f.triggers.isEmpty());
    EXPECT_FALSE(f.monitor.isRunning());
    f.monitor.start(); // a stopped monitor stays stopped
    EXPECT_FALSE(f.monitor.isRunning());
}

TEST(PricingEventMonitor, NetworkReturnsAfterBeingUnusable)
{
    struct Case
    {
        std::vector<bool> updates;
        int expected;
    };
    const Case cases[] = {
        {{true, true}, 0},
        {{false, true, true}, 1},
        {{false, true, false, true}, 2},
        {{false, false, true}, 1},
        {{false}, 0},
    };
    for (const Case &c : cases) {
        MonitorFixture f;
        f.monitor.start();
        f.triggers.clear(); // whatever the real backend reported at start
        for (bool satisfied : c.updates)
            f.monitor.handlePathUpdate(satisfied);
        EXPECT_EQ(f.triggers.count(QStringLiteral("network_online")), c.expected);
        EXPECT_EQ(f.triggers.count(), c.expected);
    }
}

TEST(PricingEventMonitor, EveryWakeRaisesMacWake)
{
    MonitorFixture f;
    f.monitor.start();
    f.monitor.handleWake();
    f.monitor.handleWake();
    EXPECT_EQ(f.triggers, (QStringList{QStringLiteral("mac_wake"), QStringLiteral("mac_wake")}));
}
