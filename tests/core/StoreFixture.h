#pragma once

// A store on the stand-in engine, with an in-memory settings store and an invocation log, and
// the helpers the store tests share: waiting on the event loop and reading what the engine ran.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>

#include "core/AppState.h"
#include "core/KeyValueStore.h"
#include "engine/EngineBridge.h"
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

// Runs the event loop until `done` holds or the time is up; returns `done()`.
inline bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop for a while (to show that something does NOT happen).
inline void spin(std::chrono::milliseconds time)
{
    QDeadlineTimer deadline(time);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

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
        store.reset();
        StandinKnobs::clear();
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
        if (customize)
            customize(env);
        store = std::make_unique<AppState>(true, std::move(env));
        return *store;
    }

    // Waits for the start-up work (first status, licences, pricing sync) to end.
    void waitForStartup()
    {
        ASSERT_TRUE(waitFor([&] {
            return countRuns(QStringLiteral("pricing sync")) >= 1 && !store->isSyncingPricing();
        })) << "start-up did not finish";
        ASSERT_TRUE(waitFor([&] { return !store->isRefreshing(); }));
        spin(std::chrono::milliseconds(30));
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

    bool logExists() const { return QFile::exists(m_logPath); }
    void clearLog() const { QFile::remove(m_logPath); }
    const QString &dir() const { return m_dir; }

    std::shared_ptr<MemoryKeyValueStore> settings;
    std::optional<std::chrono::milliseconds> timeLimit;
    std::unique_ptr<EngineBridge> bridge;
    std::unique_ptr<AppState> store;

private:
    QString m_dir;
    QString m_logPath;
};

} // namespace gantrix::test
