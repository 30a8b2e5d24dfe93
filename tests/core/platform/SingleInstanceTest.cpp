#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QFile>
#include <QThread>

#include "core/platform/SingleInstance.h"
#include "support/TestSupport.h"

using namespace gantrix;
using platform::SingleInstance;

namespace {
// Lock and socket for a name, as the application derives them from its data directory.
std::unique_ptr<SingleInstance> instance(const QString &name, const QString &socketDir = {})
{
    const QString runtime = socketDir.isEmpty() ? QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")) : socketDir;
    return std::make_unique<SingleInstance>(
        test::testHome() + u'/' + name + QStringLiteral(".lock"), runtime + u'/' + name + QStringLiteral(".sock"));
}
} // namespace

// Within one process: the lock is per open file, so a second object behaves as a second
// launch would. The process-level version (two real app binaries) lives in the app tests.
TEST(SingleInstance, FirstBecomesPrimaryAndSecondAsksItToComeForward)
{
    auto firstOwner = instance(QStringLiteral("single-a"));
    SingleInstance &first = *firstOwner;
    ASSERT_EQ(first.acquire(std::chrono::milliseconds(500)), SingleInstance::Role::Primary);
    EXPECT_TRUE(QFileInfo::exists(first.socketPath()));
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });

    // The second launch blocks in acquire() while the first answers from its event loop,
    // as two processes would; here the first's loop runs in a helper thread's absence, so
    // drive the second from a thread.
    SingleInstance::Role secondRole = SingleInstance::Role::Primary;
    QThread *launcher = QThread::create(
        [&] { secondRole = instance(QStringLiteral("single-a"))->acquire(std::chrono::milliseconds(1500)); });
    launcher->start();
    EXPECT_TRUE(test::pumpUntil([&] { return launcher->isFinished(); }));
    launcher->wait();
    delete launcher;
    EXPECT_TRUE(test::pumpUntil([&] { return activations > 0; }));
    EXPECT_EQ(secondRole, SingleInstance::Role::Secondary);
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(QFileInfo::exists(first.socketPath())) << "the second launch leaves the first's socket alone";
}

TEST(SingleInstance, StaleSocketOfADeadInstanceIsReplaced)
{
    QString socketPath;
    {
        auto gone = instance(QStringLiteral("single-b"));
        ASSERT_EQ(gone->acquire(std::chrono::milliseconds(500)), SingleInstance::Role::Primary);
        socketPath = gone->socketPath();
    }
    // Leave a file where the socket was, as a crash would.
    QFile stale(socketPath);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_EQ(
        instance(QStringLiteral("single-b"))->acquire(std::chrono::milliseconds(500)), SingleInstance::Role::Primary);
}

TEST(SingleInstance, KeysThatDifferDoNotMeet)
{
    auto a = instance(QStringLiteral("single-c1"));
    auto b = instance(QStringLiteral("single-c2"));
    EXPECT_EQ(a->acquire(std::chrono::milliseconds(300)), SingleInstance::Role::Primary);
    EXPECT_EQ(b->acquire(std::chrono::milliseconds(300)), SingleInstance::Role::Primary);
    EXPECT_NE(SingleInstance::defaultSocketPath(QStringLiteral("/home/a/data")),
        SingleInstance::defaultSocketPath(QStringLiteral("/home/b/data")));
}

// A launch with another runtime directory (a terminal without XDG_RUNTIME_DIR beside the
// desktop session) cannot reach the first one's socket, but the lock in the data directory
// still makes it leave rather than start a second server on the same approval socket.
TEST(SingleInstance, HeldLockWithoutAReachableServerMakesTheLaunchLeave)
{
    auto holder = instance(QStringLiteral("single-d"));
    ASSERT_EQ(holder->acquire(std::chrono::milliseconds(300)), SingleInstance::Role::Primary);
    auto late = instance(QStringLiteral("single-d"), test::makeTempDir(QStringLiteral("other-runtime")));
    QDeadlineTimer took(5000);
    EXPECT_EQ(late->acquire(std::chrono::milliseconds(300)), SingleInstance::Role::Secondary);
    EXPECT_GT(took.remainingTime(), 3000);
    EXPECT_TRUE(QFileInfo::exists(holder->socketPath()));
    EXPECT_FALSE(QFileInfo::exists(late->socketPath()));
}
