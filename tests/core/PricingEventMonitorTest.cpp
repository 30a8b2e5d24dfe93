/*
 * Drives a PricingEventMonitor against real files in a temporary directory and checks what its two
 * callbacks report: a counter for pricing file changes and a list of trigger names. File changes
 * pass through a watcher and a debounce, so those tests touch the disk, run the event loop for a
 * while and then read the counter. Wake and network updates are fed in by calling the handlers
 * directly, and their triggers are read back straight after the call.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "core/PricingEventMonitor.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <chrono>

using namespace gantrix;
using namespace std::chrono_literals;

namespace {

// A monitor over a fresh data directory that counts what it raises.
struct MonitorFixture
{
    // Only a path at this point: the Gantrix level does not exist yet, so a test can check that
    // start() creates it.
    QString dir = test::makeTempDir(QStringLiteral("data")) + QStringLiteral("/Gantrix");
    int fileChanges = 0;
    QStringList triggers;
    // Declared last because its callbacks write to the two members above: they are constructed
    // before the monitor and destroyed after it. The captured this also means that a fixture must
    // stay where it was built.
    PricingEventMonitor monitor{dir, [this] { ++fileChanges; }, [this](const QString &t) { triggers << t; }};

    explicit MonitorFixture(std::chrono::milliseconds debounce = 60ms) { monitor.setDebounceInterval(debounce); }

    QString pricing() const { return dir + QStringLiteral("/pricing.json"); }

    // Runs the event loop for a while; the watcher and the debounce need it.
    static void spin(std::chrono::milliseconds span)
    {
        // Uses up the whole span even when a notice has already come, so a count read afterwards
        // also catches an unwanted second one.
        QDeadlineTimer deadline(span);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
    }

    void writeFile(const QString &path, const QByteArray &data, QIODevice::OpenMode mode = QIODevice::WriteOnly)
    {
        // QFile buffers the write; its destructor closes the file, so the data is out before the
        // caller goes on.
        QFile f(path);
        ASSERT_TRUE(f.open(mode));
        f.write(data);
    }

    // Writes a new file and moves it over the pricing file, as the engine does.
    void atomicReplace(const QByteArray &data)
    {
        const QString tmp = dir + QStringLiteral("/.pricing.json.tmp");
        writeFile(tmp, data);
        ASSERT_EQ(::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(pricing()).constData()), 0);
    }
};

} // namespace

TEST(PricingEventMonitor, StartCreatesMissingDirectoryAndWatchesIt)
{
    MonitorFixture f;
    ASSERT_FALSE(QFileInfo::exists(f.dir));
    f.monitor.start();
    EXPECT_TRUE(QFileInfo(f.dir).isDir());
    f.atomicReplace("{}");
    MonitorFixture::spin(300ms);
    EXPECT_EQ(f.fileChanges, 1);
}

TEST(PricingEventMonitor, ExistingFileAtStartAndUnrelatedFilesRaiseNothing)
{
    MonitorFixture f;
    // start() has not run yet, so the directory must be made here before a file can be written
    // into it.
    QDir().mkpath(f.dir);
    f.writeFile(f.pricing(), "{\"v\":1}");
    f.monitor.start();
    f.writeFile(f.dir + QStringLiteral("/other.json"), "{}");
    f.writeFile(f.dir + QStringLiteral("/approval.sock.tmp"), "x");
    QFile::remove(f.dir + QStringLiteral("/other.json"));
    MonitorFixture::spin(300ms);
    EXPECT_EQ(f.fileChanges, 0);
}

TEST(PricingEventMonitor, BurstOfReplacementsRaisesOnceAfterTheLast)
{
    MonitorFixture f(150ms);
    f.monitor.start();
    QElapsedTimer clock;
    for (int i = 0; i < 3; ++i) {
        f.atomicReplace(QByteArray("{\"v\":") + QByteArray::number(i) + "}");
        MonitorFixture::spin(40ms);
    }
    // Replacements fall at about 0, 40 and 80 ms and the clock starts near 120 ms. A debounce
    // counted from the last one fires at about 230 ms, or 110 on this clock; one counted from the
    // first would fire at 150, or 30 here, and fail the bound of 80.
    clock.start();
    while (f.fileChanges == 0 && clock.elapsed() < 2000)
        MonitorFixture::spin(5ms);
    EXPECT_EQ(f.fileChanges, 1);
    // Quiet for (most of) the debounce after the third replacement, not fired early.
    EXPECT_GE(clock.elapsed(), 80);
    MonitorFixture::spin(300ms);
    EXPECT_EQ(f.fileChanges, 1);
}

TEST(PricingEventMonitor, CreateAppendAndDeleteEachRaiseOnce)
{
    MonitorFixture f;
    f.monitor.start();

    f.writeFile(f.pricing(), "{\"a\":1}");
    MonitorFixture::spin(250ms);
    EXPECT_EQ(f.fileChanges, 1) << "created";

    // Nanosecond times: an append right after the create still counts as a change.
    f.writeFile(f.pricing(), ",\"b\":2}", QIODevice::Append);
    MonitorFixture::spin(250ms);
    EXPECT_EQ(f.fileChanges, 2) << "appended in place";

    f.atomicReplace("{\"c\":3}");
    MonitorFixture::spin(250ms);
    EXPECT_EQ(f.fileChanges, 3) << "replaced";

    ASSERT_TRUE(QFile::remove(f.pricing()));
    MonitorFixture::spin(250ms);
    EXPECT_EQ(f.fileChanges, 4) << "deleted";
}

TEST(PricingEventMonitor, StopDropsPendingDebounceAndLaterEvents)
{
    MonitorFixture f(100ms);
    f.monitor.start();
    f.atomicReplace("{}");
    // 30 ms is well inside the 100 ms debounce, so the notice is still pending when stop() is
    // called.
    MonitorFixture::spin(30ms);
    f.monitor.stop();
    MonitorFixture::spin(250ms);
    f.atomicReplace("{\"x\":1}");
    f.monitor.handleWake();
    f.monitor.handlePathUpdate(false);
    f.monitor.handlePathUpdate(true);
    MonitorFixture::spin(250ms);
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
    // Only a change from unusable to usable counts: false, true, false, true gives two, while
    // repeated values add nothing.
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
        // The total must match as well, so a trigger of another name would fail the row.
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
