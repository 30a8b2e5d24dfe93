/*
 * Raises real SIGTERM and SIGINT in the test process and checks that the installed watcher passes
 * both on as a Qt signal, in order and on the test's own thread.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include "ui/app/TerminationSignals.h"
#include "support/TestSupport.h"

#include <csignal>

using namespace gantrix;

TEST(TerminationSignals, TermAndIntArriveOnTheMainThread)
{
    TerminationSignals watcher;
    ASSERT_TRUE(watcher.install());
    QList<int> received;
    Qt::HANDLE mainThread = QThread::currentThreadId();
    bool onMain = true;
    QObject::connect(&watcher, &TerminationSignals::terminationRequested, [&](int sig) {
        received << sig;
        onMain = onMain && QThread::currentThreadId() == mainThread;
    });
    ::raise(SIGTERM);
    // Waiting for the first signal before raising the second fixes their order.
    EXPECT_TRUE(test::pumpUntil([&] { return !received.isEmpty(); }));
    ::raise(SIGINT);
    EXPECT_TRUE(test::pumpUntil([&] { return received.size() >= 2; }));
    EXPECT_EQ(received, (QList<int>{SIGTERM, SIGINT}));
    EXPECT_TRUE(onMain);
}
