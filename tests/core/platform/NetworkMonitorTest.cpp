#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QNetworkInformation>

#include <optional>

#include "ProcRoutes.h"
#include "core/platform/NetworkMonitor.h"
#include "support/TestSupport.h"

using namespace gantrix;

namespace {

// Runs the event loop until every call queued on this thread before now has run.
void runQueuedCalls()
{
    bool reached = false;
    QObject marker;
    QMetaObject::invokeMethod(
        &marker, [&] { reached = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(gantrix::test::pumpUntil([&] { return reached; }));
}

} // namespace

// Whatever this machine has (NetworkManager, the kernel's routing table, or neither): starting
// never blocks, a running monitor reports the state at start exactly once (unless the backend
// cannot tell), and a stopped one is silent.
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

    const QNetworkInformation *info = QNetworkInformation::instance();
    std::optional<bool> expected;
    if (running && info && info->reachability() != QNetworkInformation::Reachability::Unknown)
        expected = info->reachability() == QNetworkInformation::Reachability::Online;
    else if (running && !info)
        expected = test::onlineFromRouteTable(); // no backend: the routing table answers
    const bool known = expected.has_value();
    if (known) {
        ASSERT_TRUE(test::pumpUntil([&] { return !updates.isEmpty(); })) << "no report of the state at start";
        EXPECT_EQ(updates.first(), *expected);
    }
    runQueuedCalls();
    EXPECT_EQ(updates.size(), known ? 1 : 0);

    monitor.stop();
    EXPECT_FALSE(monitor.isRunning());
    monitor.start();
    monitor.stop();
    runQueuedCalls();
    EXPECT_EQ(updates.size(), known ? 1 : 0) << "a report queued before stop() is dropped";
}
