#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QFile>
#include <QThread>

#include "platform/SingleInstance.h"

using namespace gantrix;
using platform::SingleInstance;

namespace {
void spinUntil(const std::function<bool()> &done, int ms = 3000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}
} // namespace

// Within one process: the lock is per open file, so a second object behaves as a second
// launch would. The process-level version (two real app binaries) lives in the app tests.
TEST(SingleInstance, FirstBecomesPrimaryAndSecondAsksItToComeForward)
{
    SingleInstance first(QStringLiteral("single-a"));
    ASSERT_EQ(first.acquire(std::chrono::milliseconds(500)), SingleInstance::Role::Primary);
    EXPECT_TRUE(QFileInfo::exists(first.socketPath()));
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });

    // The second launch blocks in acquire() while the first answers from its event loop,
    // as two processes would; here the first's loop runs in a helper thread's absence, so
    // drive the second from a thread.
    SingleInstance::Role secondRole = SingleInstance::Role::Primary;
    QThread *launcher = QThread::create([&] {
        SingleInstance second(QStringLiteral("single-a"));
        secondRole = second.acquire(std::chrono::milliseconds(1500));
    });
    launcher->start();
    spinUntil([&] { return launcher->isFinished(); });
    launcher->wait();
    delete launcher;
    spinUntil([&] { return activations > 0; }, 1000);
    EXPECT_EQ(secondRole, SingleInstance::Role::Secondary);
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(QFileInfo::exists(first.socketPath())) << "the second launch leaves the first's socket alone";
}

TEST(SingleInstance, StaleSocketOfADeadInstanceIsReplaced)
{
    QString socketPath;
    {
        SingleInstance gone(QStringLiteral("single-b"));
        ASSERT_EQ(gone.acquire(std::chrono::milliseconds(500)), SingleInstance::Role::Primary);
        socketPath = gone.socketPath();
    }
    // Leave a file where the socket was, as a crash would.
    QFile stale(socketPath);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    SingleInstance next(QStringLiteral("single-b"));
    EXPECT_EQ(next.acquire(std::chrono::milliseconds(500)), SingleInstance::Role::Primary);
}

TEST(SingleInstance, KeysThatDifferDoNotMeet)
{
    SingleInstance a(QStringLiteral("single-c1"));
    SingleInstance b(QStringLiteral("single-c2"));
    EXPECT_NE(a.socketPath(), b.socketPath());
    EXPECT_EQ(a.acquire(std::chrono::milliseconds(300)), SingleInstance::Role::Primary);
    EXPECT_EQ(b.acquire(std::chrono::milliseconds(300)), SingleInstance::Role::Primary);
}

TEST(SingleInstance, HeldLockWithoutAnAnsweringServerMakesTheLaunchLeave)
{
    SingleInstance holder(QStringLiteral("single-d"));
    ASSERT_EQ(holder.acquire(std::chrono::milliseconds(300)), SingleInstance::Role::Primary);
    QFile::remove(holder.socketPath()); // the first instance still runs but cannot be reached
    SingleInstance late(QStringLiteral("single-d"));
    QDeadlineTimer took(5000);
    EXPECT_EQ(late.acquire(std::chrono::milliseconds(300)), SingleInstance::Role::Secondary);
    EXPECT_GT(took.remainingTime(), 3000);
}
