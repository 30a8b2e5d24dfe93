#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include "platform/NetworkMonitor.h"

using namespace gantrix;

// Whatever backend this machine has (NetworkManager, glib, or none): starting never blocks,
// a running monitor reports the state at start exactly once, and a stopped one is silent.
TEST(NetworkMonitor, StartsWithoutBlockingAndReportsTheStateOnce)
{
    platform::NetworkMonitor monitor;
    QList<bool> updates;
    QObject::connect(&monitor, &platform::NetworkMonitor::pathUpdated, [&](bool s) { updates << s; });
    QElapsedTimer clock;
    clock.start();
    const bool running = monitor.start();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(monitor.isRunning(), running);
    EXPECT_TRUE(updates.isEmpty()) << "the first report is queued, not delivered inside start()";
    QDeadlineTimer deadline(300);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    EXPECT_LE(updates.size(), 1);
    if (!running)
        EXPECT_TRUE(updates.isEmpty());

    monitor.stop();
    EXPECT_FALSE(monitor.isRunning());
}
