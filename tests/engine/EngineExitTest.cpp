#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "engine/EngineBridge.h"
#include "support/TestSupport.h"

#include <csignal>

using namespace gantrix;

namespace {

// Processes whose environment carries this marker (the stand-in started for one test).
int processesWithEnvironment(const QByteArray &marker)
{
    int count = 0;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        entry.toInt(&isPid);
        if (!isPid)
            continue;
        QFile environ(QStringLiteral("/proc/") + entry + QStringLiteral("/environ"));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().contains(marker))
            ++count;
    }
    return count;
}

} // namespace

// Run only as the child of the test below: starts an engine run that never ends, then lets the
// process exit with it still going.
TEST(EngineExit, DISABLED_ChildLeavesARunGoing)
{
    EngineBridge bridge(test::standinPath());
    auto future = bridge.fetchStatus(QStringLiteral("24h"));
    // The stand-in writes its log line before it hangs: wait for it so the run is really going.
    for (int i = 0; i < 500 && QFile(qEnvironmentVariable("GANTRIX_STANDIN_LOG")).size() == 0; ++i)
        QThread::msleep(10);
    SUCCEED();
}

TEST(EngineExit, ARunStillGoingAtExitIsStoppedAndTheProcessExitsCleanly)
{
    const QString dir = test::makeTempDir(QStringLiteral("exit"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GANTRIX_STANDIN_HANG"), QStringLiteral("1"));
    env.insert(QStringLiteral("GANTRIX_STANDIN_LOG"), dir + QStringLiteral("/log.jsonl"));
    env.insert(QStringLiteral("GANTRIX_STANDIN_STATE"), dir + QStringLiteral("/state.json"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=EngineExit.DISABLED_ChildLeavesARunGoing")});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(30000)) << "a hung engine run held the process at exit";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAllStandardError().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    EXPECT_FALSE(child.readAllStandardError().contains("pure virtual"));
    // The hung engine went with it, not left behind as an orphan.
    const QByteArray marker = "GANTRIX_STANDIN_STATE=" + QFile::encodeName(dir) + "/state.json";
    int left = processesWithEnvironment(marker);
    for (int i = 0; i < 100 && left > 0; ++i) {
        QThread::msleep(20);
        left = processesWithEnvironment(marker);
    }
    EXPECT_EQ(left, 0);
}
