/*
 * Raises SIGTERM and then SIGINT in the test process itself and checks that the watcher reports
 * both, in that order, on the thread that runs the event loop.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include "app/TerminationSignals.h"

#include <csignal>

using namespace gantrix;

TEST(TerminationSignals, TermAndIntArriveOnTheMainThread)
{
    TerminationSignals watcher;
    // Must succeed before the first raise, as the default action of either signal would end the
    // test process.
    ASSERT_TRUE(watcher.install());
    QList<int> received;
    Qt::HANDLE mainThread = QThread::currentThreadId();
    bool onMain = true;
    QObject::connect(&watcher, &TerminationSignals::terminationRequested, [&](int sig) {
        received << sig;
        onMain = onMain && QThread::currentThreadId() == mainThread;
    });
    ::raise(SIGTERM);
    QDeadlineTimer deadline(2000);
    // Waiting for the first report before raising the second signal keeps the order definite.
    while (received.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ::raise(SIGINT);
    deadline = QDeadlineTimer(2000);
    while (received.size() < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(received, (QList<int>{SIGTERM, SIGINT}));
    EXPECT_TRUE(onMain);
}
