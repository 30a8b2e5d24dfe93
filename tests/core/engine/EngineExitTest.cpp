#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "EngineTestSupport.h"
#include "core/engine/EngineBridge.h"
#include "support/TestSupport.h"

#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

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

namespace {

// What the child writes its log messages to, and the engine it waits for at exit.
int g_messages = -1;
qint64 g_enginePid = 0;

void writeMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    const QByteArray line = text.toUtf8() + '\n';
    if (::write(g_messages, line.constData(), size_t(line.size())) < 0) { }
}

// Whether every thread of this process but the calling one is asleep or stopped.
bool otherThreadsAsleep()
{
    const QString self = QString::number(::gettid());
    for (const QString &tid : QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (tid == self)
            continue;
        QFile stat(u"/proc/self/task/"_s + tid + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        if (close > 0 && close + 2 < text.size() && text.at(close + 2) == 'R')
            return false;
    }
    return true;
}

// Runs at exit, after the application object is gone and the exit routine has closed the door:
// holds the process until its engine has exited and been reaped and the thread that reaped it
// has done what it does next.
void holdExitUntilTheEngineEnds()
{
    while (QFileInfo::exists(u"/proc/"_s + QString::number(g_enginePid)))
        ::usleep(1000);
    while (!otherThreadsAsleep())
        ::usleep(1000);
}

} // namespace

// Run only as the child of the test below: starts a change whose engine answers garbage after
// the exit's wait, and lets the process exit before it does.
TEST(EngineExit, DISABLED_ChildExitsBeforeAChangeAnswers)
{
    const QString dir = qEnvironmentVariable("GANTRIX_EXIT_TEST_DIR");
    g_messages = ::open(QFile::encodeName(dir + u"/messages.txt"_s).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_GE(g_messages, 0);
    qInstallMessageHandler(writeMessage);
    std::atexit(holdExitUntilTheEngineEnds);
    EngineBridge bridge(test::standinPath());
    auto change = bridge.updatePolicy(policyArgs::mode(ProtectionMode::strict));
    ASSERT_TRUE(test::pumpUntil([&] {
        for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool isPid = false;
            const qint64 pid = entry.toLongLong(&isPid);
            QFile environ(u"/proc/"_s + entry + u"/environ"_s);
            if (isPid && pid != QCoreApplication::applicationPid() && environ.open(QIODevice::ReadOnly)
                && environ.readAll().contains(standinMarker(dir)))
                g_enginePid = pid;
        }
        return g_enginePid > 0;
    })) << "the engine never started";
    EXPECT_FALSE(change.isFinished());
}

// A change that ends while the process exits is not decoded any more: the decoder's own
// statics may already be gone (it once ended in "pure virtual method called").
TEST(EngineExit, AChangeEndingDuringExitIsNotDecoded)
{
    const QString dir = test::makeTempDir(u"exit-decode"_s);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"GANTRIX_STANDIN_STATE"_s, dir + u"/state.json"_s);
    env.insert(u"GANTRIX_STANDIN_DELAY_MS"_s, u"3000"_s); // longer than the exit's own wait
    env.insert(u"GANTRIX_STANDIN_OUTPUT"_s, u"garbage"_s);
    env.insert(u"GANTRIX_EXIT_TEST_DIR"_s, dir);
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
        {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=EngineExit.DISABLED_ChildExitsBeforeAChangeAnswers"_s});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    EXPECT_FALSE(fileBytes(dir + u"/messages.txt"_s).contains("could not be read"))
        << "the reply was decoded after exit began";
}
