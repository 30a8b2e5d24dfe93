#pragma once

// A store on the stand-in engine, with an in-memory settings store and an invocation log, and
// the helpers the store tests share: waiting for the store's start-up and reading what the
// engine ran.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>

#include "core/hud/ManualHudClock.h"
#include "core/store/AppState.h"
#include "core/store/KeyValueStore.h"
#include "core/engine/EngineBridge.h"
#include "support/TestSupport.h"

// Readable failure messages for Qt strings.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace gantrix::test {

// The stand-in's fault knobs are read from the environment of each run; a scope sets some and
// clears every knob again at its end.
class StandinKnobs
{
public:
    StandinKnobs() { clear(); }
    ~StandinKnobs() { clear(); }
    StandinKnobs &set(const char *name, const QByteArray &value)
    {
        qputenv(name, value);
        return *this;
    }
    static void clear()
    {
        for (const char *name : {"GANTRIX_STANDIN_DELAY_MS", "GANTRIX_STANDIN_FAULT_ONLY", "GANTRIX_STANDIN_EXIT",
                 "GANTRIX_STANDIN_STDERR", "GANTRIX_STANDIN_STDOUT", "GANTRIX_STANDIN_OUTPUT", "GANTRIX_STANDIN_HANG",
                 "GANTRIX_STANDIN_STATUS_PAD"})
            qunsetenv(name);
    }
};

// The workspace discovery runs beside every refresh, and a refresh ends only when both its
// engine run and its discovery have. Holding one discovery on its worker thread fixes the order
// in which overlapping refreshes end, with no timing involved. Like the tests' default
// discovery, it finds nothing.
class DiscoveryGate
{
public:
    // The next discovery to start is held until release().
    void holdNext()
    {
        std::lock_guard lock(m_mutex);
        m_armed = true;
        m_released = false;
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
            m_armed = false;
        }
        m_cv.notify_all();
    }
    // A discovery is being held now.
    bool holding() const
    {
        std::lock_guard lock(m_mutex);
        return m_holding;
    }
    int calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

    std::optional<gantrix::ConnectedWorkspaces> discover()
    {
        std::unique_lock lock(m_mutex);
        ++m_calls;
        if (m_armed) {
            m_armed = false;
            m_holding = true;
            m_cv.wait(lock, [this] { return m_released; });
            m_holding = false;
        }
        return std::nullopt;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_armed = false;
    bool m_released = false;
    bool m_holding = false;
    int m_calls = 0;
};

// The engine runs (or any other child processes) of this test process still going.
inline int liveChildren()
{
    int n = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(task) + QStringLiteral("/children"));
        if (f.open(QIODevice::ReadOnly))
            n += int(QString::fromLatin1(f.readAll()).split(u' ', Qt::SkipEmptyParts).size());
    }
    return n;
}

// The pids of this test process's children (engine runs still going, a hung one among them).
inline QList<qint64> childPids()
{
    QList<qint64> pids;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(task) + QStringLiteral("/children"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QString &pid : QString::fromLatin1(f.readAll()).split(u' ', Qt::SkipEmptyParts))
            pids.append(pid.toLongLong());
    }
    return pids;
}

// Ends every child this test process still has (a hung stand-in is never stopped by the app)
// and waits until each has been reaped, so no later test counts or meets them.
inline bool endChildren()
{
    for (const qint64 pid : childPids())
        ::kill(pid_t(pid), SIGKILL);
    return pumpUntil([] { return liveChildren() == 0; }, std::chrono::seconds(30));
}

// Runs the main thread's queued calls until one pass over them runs none but its own marker:
// a call may queue another (a reply's hop to the main thread queues the next step). False
// when the calls keep coming past the limit.
inline bool drainQueuedCalls()
{
    // The store's hops to the main thread are queued calls on the application object.
    struct Counter : QObject
    {
        int calls = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall)
                ++calls;
            return false;
        }
    } counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    QObject marker;
    const bool ok = pumpUntil([&] {
        counter.calls = 0;
        bool passed = false;
        QMetaObject::invokeMethod(
            &marker, [&] { passed = true; }, Qt::QueuedConnection);
        while (!passed)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return counter.calls == 0;
    });
    QCoreApplication::instance()->removeEventFilter(&counter);
    return ok;
}

class StoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StandinKnobs::clear();
        m_dir = makeTempDir(QStringLiteral("store"));
        m_logPath = m_dir + QStringLiteral("/engine-log.jsonl");
        qputenv("GANTRIX_STANDIN_STATE", QFile::encodeName(m_dir + QStringLiteral("/standin-state.json")));
        qputenv("GANTRIX_STANDIN_LOG", QFile::encodeName(m_logPath));
        settings = std::make_shared<MemoryKeyValueStore>();
        // Onboarding done, so start-up runs no usage scan unless a test asks for one.
        settings->setValue(QLatin1String(AppPreferences::Keys::hasCompletedOnboarding), true);
    }

    void TearDown() override
    {
        // A held discovery would keep its worker thread forever.
        if (gate)
            gate->release();
        store.reset();
        StandinKnobs::clear();
        EXPECT_TRUE(endChildren()) << "an engine run outlived its test";
        qunsetenv("GANTRIX_STANDIN_LOG");
        qunsetenv("GANTRIX_STANDIN_STATE");
    }

    // A store with services on the stand-in. Polling is slowed right down unless a test
    // shortens it, so the only engine runs are the ones a test causes.
    AppState &makeStore(std::function<void(AppStateEnvironment &)> customize = {})
    {
        if (!bridge)
            bridge = std::make_unique<EngineBridge>(standinPath(), timeLimit);
        AppStateEnvironment env;
        env.engine = bridge.get();
        env.settings = settings;
        env.dataDirectory = m_dir + QStringLiteral("/data");
        env.startPricingEventMonitor = false;
        env.timings.pollMillisecondsPerSecond = 1000000;
        env.timings.approvalRefreshDelay = std::chrono::milliseconds(20);
        env.clock = clock;
        if (gate) {
            env.workspaceDiscovery = [gate = gate] { return gate->discover(); };
            // A held discovery must hold its refresh, however slow the machine: no bound ends it.
            env.timings.workspaceDiscoveryBound = std::chrono::hours(1);
        }
        if (customize)
            customize(env);
        store = std::make_unique<AppState>(true, std::move(env));
        watchStartup(*store);
        return *store;
    }

    // A store that finds no workspaces, with the test HOME as its home, its start-up over: the
    // store the widget tests drive.
    void startStoreAtTestHome()
    {
        makeStore([](AppStateEnvironment &env) {
            env.workspaceDiscovery = [] { return std::optional<ConnectedWorkspaces>(); };
            env.homeDirectory = testHome();
        });
        waitForStartup();
    }

    // Waits for this store's start-up work (first status, licences, pricing sync) to end. It
    // watches the store itself: the invocation log outlives a store, and a line left there by an
    // earlier one says nothing about this one.
    void waitForStartup()
    {
        ASSERT_TRUE(pumpUntil([&] { return m_startupSyncEnded && !store->isSyncingPricing(); }))
            << "start-up did not finish";
        ASSERT_TRUE(pumpUntil([&] { return !store->isRefreshing() && !store->isRefreshInFlight(); }));
    }

    // Waits until every engine run but `goingOn` (hung ones a test keeps) has handed over, no
    // refresh is in flight and the main thread has run what they queued; looping, since a
    // reply may start the next run. What a test checks after it, nothing more will change.
    bool settle(int goingOn = 0)
    {
        const auto quiet
            = [&] { return EngineBridge::runsInFlight() == goingOn && !(store && store->isRefreshInFlight()); };
        for (;;) {
            if (!pumpUntil(quiet) || !drainQueuedCalls())
                return false;
            if (quiet())
                return true;
        }
    }

    // Every engine run so far, each as its argument vector.
    QList<QStringList> runs() const
    {
        QList<QStringList> out;
        QFile f(m_logPath);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            QStringList argv;
            for (const QJsonValue &v : QJsonDocument::fromJson(line).object().value(QStringLiteral("argv")).toArray())
                argv.append(v.toString());
            out.append(argv);
        }
        return out;
    }

    // The commands run so far, by their leading words ("status", "policy set").
    QStringList commandNames() const
    {
        QStringList out;
        for (const QStringList &argv : runs())
            out.append(engineCommandName(argv));
        return out;
    }

    int countRuns(const QString &command) const { return int(commandNames().count(command)); }

    // The first run of `command` ("test-approval", "policy set"), whatever else ran beside it (a
    // refresh an earlier step scheduled, say); empty when there was none.
    QStringList runOf(const QString &command) const
    {
        for (const QStringList &argv : runs()) {
            if (engineCommandName(argv) == command)
                return argv;
        }
        return {};
    }

    bool logExists() const { return QFile::exists(m_logPath); }
    void clearLog() const { QFile::remove(m_logPath); }
    const QString &dir() const { return m_dir; }

    std::shared_ptr<MemoryKeyValueStore> settings;
    std::optional<std::chrono::milliseconds> timeLimit;
    // Set before makeStore() to route the store's workspace discovery through it.
    std::shared_ptr<DiscoveryGate> gate;
    // Set before makeStore() to move the store's timers by hand; null: the system clock.
    std::shared_ptr<ManualHudClock> clock;
    std::unique_ptr<EngineBridge> bridge;
    std::unique_ptr<AppState> store;

private:
    // Start-up ends with the pricing sync it asks for once the first status and the licences
    // are in: the first time the new store's busy flag for a sync falls again.
    void watchStartup(AppState &watched)
    {
        m_startupSyncEnded = false;
        auto started = std::make_shared<bool>(watched.isSyncingPricing());
        QObject::connect(&watched, &AppState::isSyncingPricingChanged, &watched, [this, &watched, started] {
            if (watched.isSyncingPricing())
                *started = true;
            else if (*started)
                m_startupSyncEnded = true;
        });
    }

    QString m_dir;
    QString m_logPath;
    bool m_startupSyncEnded = false;
};

} // namespace gantrix::test
