#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "EngineTestSupport.h"
#include "engine/EngineBridge.h"
#include "support/TestSupport.h"

#include <csignal>

using namespace gantrix;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Processes other than this one whose environment carries this marker (the stand-in started
// for one test; the child test process carries it too).
int processesWithEnvironment(const QByteArray &marker)
{
    int count = 0;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || pid == QCoreApplication::applicationPid())
            continue;
        QFile environ(QStringLiteral("/proc/") + entry + QStringLiteral("/environ"));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().contains(marker))
            ++count;
    }
    return count;
}

QByteArray standinMarker(const QString &dir)
{
    return "GANTRIX_STANDIN_STATE=" + QFile::encodeName(dir) + "/state.json";
}

} // namespace

// Run only as the child of the test below: starts an engine run that never ends, then lets the
// process exit with it still going. It fails unless the run really is going at exit.
TEST(EngineExit, DISABLED_ChildLeavesARunGoing)
{
    EngineBridge bridge(test::standinPath());
    auto future = bridge.fetchStatus(QStringLiteral("24h"));
    // The stand-in writes its log line before it hangs.
    ASSERT_TRUE(test::pumpUntil([] { return QFile(qEnvironmentVariable("GANTRIX_STANDIN_LOG")).size() > 0; }))
        << "the engine run never started";
    EXPECT_EQ(processesWithEnvironment(standinMarker(qEnvironmentVariable("GANTRIX_EXIT_TEST_DIR"))), 1)
        << "the hung engine is not running";
    EXPECT_FALSE(future.isFinished());
}

TEST(EngineExit, ARunStillGoingAtExitIsStoppedAndTheProcessExitsCleanly)
{
    const QString dir = test::makeTempDir(QStringLiteral("exit"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GANTRIX_STANDIN_HANG"), QStringLiteral("1"));
    env.insert(QStringLiteral("GANTRIX_STANDIN_LOG"), dir + QStringLiteral("/log.jsonl"));
    env.insert(QStringLiteral("GANTRIX_STANDIN_STATE"), dir + QStringLiteral("/state.json"));
    env.insert(QStringLiteral("GANTRIX_EXIT_TEST_DIR"), dir);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=EngineExit.DISABLED_ChildLeavesARunGoing")});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(30000)) << "a hung engine run held the process at exit";
    const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << "the child's own checks ran and held";
    EXPECT_FALSE(output.contains("pure virtual"));
    // The hung engine went with it, not left behind as an orphan.
    EXPECT_TRUE(test::pumpUntil([&] { return processesWithEnvironment(standinMarker(dir)) == 0; }));
}

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether the state file records the checkpoint as restored.
bool restored(const QString &statePath, const QString &id)
{
    const QJsonArray list = QJsonDocument::fromJson(fileBytes(statePath)).object().value(u"checkpoints"_s).toArray();
    for (const QJsonValue &c : list) {
        if (c.toObject().value(u"id"_s).toString() == id)
            return c.toObject().value(u"restored"_s).toBool();
    }
    return false;
}

} // namespace

// Run only as the child of the test below: starts a rewind, waits until it is half-way (its
// safety snapshot saved), then lets the process exit with it still going.
TEST(EngineExit, DISABLED_ChildQuitsDuringARewind)
{
    EngineBridge bridge(test::standinPath());
    auto rewind = bridge.rewindCheckpoint(qEnvironmentVariable("GANTRIX_TEST_CHECKPOINT"));
    const QString state = qEnvironmentVariable("GANTRIX_STANDIN_STATE");
    ASSERT_TRUE(test::pumpUntil([&] { return fileBytes(state).contains("Safety snapshot before rewind"); }, 20s));
    EXPECT_FALSE(rewind.isFinished());
}

// Quitting in the middle of a rewind neither kills it nor waits for it long: the process exits
// and the engine finishes the rewind on its own.
TEST(EngineExit, ARunThatChangesStateIsLeftToFinishAtExit)
{
    const QString dir = test::makeTempDir(u"exit-change"_s);
    const QString state = dir + u"/state.json"_s;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"GANTRIX_STANDIN_STATE"_s, state);
    {
        // The demo state, with a checkpoint that can be rewound.
        QProcess status;
        status.setProcessEnvironment(env);
        status.start(test::standinPath(), {u"status"_s, u"--window"_s, u"all"_s, u"--json"_s});
        ASSERT_TRUE(status.waitForFinished(30000));
        ASSERT_FALSE(restored(state, u"cp_demo_0003"_s));
    }
    // Longer than the exit's own wait, so the rewind outlives the process.
    env.insert(u"GANTRIX_STANDIN_PAUSE_AFTER_SAVE_MS"_s, u"2500"_s);
    env.insert(u"GANTRIX_TEST_CHECKPOINT"_s, u"cp_demo_0003"_s);
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
        {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=EngineExit.DISABLED_ChildQuitsDuringARewind"_s});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(30000)) << "a rewind held the process at exit";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAllStandardError().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();

    ASSERT_TRUE(test::pumpUntil([&] { return restored(state, u"cp_demo_0003"_s); }, 30s))
        << "the rewind was stopped half-way";
    const QByteArray marker = "GANTRIX_STANDIN_STATE=" + QFile::encodeName(state);
    EXPECT_TRUE(test::pumpUntil([&] { return processesWithEnvironment(marker) == 0; }, 30s));
}

// Past its time limit a run that changes state is not stopped: the caller hears of the delay
// at the limit, and the engine finishes the change.
TEST(EngineExit, ARunThatChangesStateOutlivesItsTimeLimit)
{
    const QString dir = test::makeTempDir(u"limit-change"_s);
    const QString state = dir + u"/state.json"_s;
    test::ScopedEnv stateFile("GANTRIX_STANDIN_STATE", QFile::encodeName(state));
    // The demo state, made under the usual limit (a loaded machine may take more than 300 ms).
    (void)test::await(EngineBridge(test::standinPath()).fetchStatus(u"all"_s));
    EngineBridge bridge(test::standinPath(), 300ms);
    ASSERT_FALSE(restored(state, u"cp_demo_0003"_s));

    test::ScopedEnv pause("GANTRIX_STANDIN_PAUSE_AFTER_SAVE_MS", "1500");
    const EngineError e = test::awaitError(bridge.rewindCheckpoint(u"cp_demo_0003"_s));
    EXPECT_EQ(e.kind, EngineError::Kind::TimedOut);
    EXPECT_EQ(e.message,
        u"The engine has not finished \"checkpoint rewind\" within 300 ms; it goes on and finishes on its own."_s);
    EXPECT_TRUE(test::pumpUntil([&] { return restored(state, u"cp_demo_0003"_s); }, 30s));

    // A read-only run is still stopped at its limit.
    test::ScopedEnv hang("GANTRIX_STANDIN_HANG", "1");
    EXPECT_EQ(test::awaitError(bridge.fetchStatus(u"all"_s)).message,
        u"The engine did not finish \"status\" within 300 ms and was stopped."_s);
}
