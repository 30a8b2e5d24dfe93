#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "engine/EngineBridge.h"
#include "support/TestSupport.h"

#include <csignal>

using namespace gantrix;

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
