#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>

#include <optional>

#include "ProcRoutes.h"
#include "core/platform/NetworkMonitor.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

using namespace gantrix;

namespace {

const QString kNmService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kNmPath = QStringLiteral("/org/freedesktop/NetworkManager");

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

// NetworkManager as the monitor sees it: its State property (a variant, as D-Bus gives it; a
// value of another type stands for a malformed answer) and the StateChanged signal.
class NetworkManagerStandin : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
    Q_PROPERTY(QVariant State READ state)
public:
    QVariant value = uint(70);
    int asked = 0;

    QVariant state()
    {
        ++asked;
        return value;
    }
};

namespace {

// A private bus with a NetworkManager on it (when registered) and a monitor's connection.
struct NetworkManagerBus
{
    test::PrivateBus bus;
    QDBusConnection listener{QString()};
    QDBusConnection manager{QString()};
    NetworkManagerStandin standin;

    bool open(bool withManager)
    {
        if (bus.address.isEmpty())
            return false;
        listener = QDBusConnection::connectToBus(bus.address, QStringLiteral("nm-listener"));
        manager = QDBusConnection::connectToBus(bus.address, QStringLiteral("nm-service"));
        if (!listener.isConnected() || !manager.isConnected())
            return false;
        return !withManager
            || (manager.registerService(kNmService)
                && manager.registerObject(kNmPath, &standin, QDBusConnection::ExportAllProperties));
    }
    ~NetworkManagerBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("nm-listener"));
        QDBusConnection::disconnectFromBus(QStringLiteral("nm-service"));
    }

    // NetworkManager's signal, from its own connection (or another's) with any argument.
    void stateChanged(const QVariant &state, QDBusConnection *from = nullptr)
    {
        if (state.metaType() == QMetaType::fromType<uint>())
            standin.value = state;
        QDBusMessage signal = QDBusMessage::createSignal(kNmPath, kNmService, QStringLiteral("StateChanged"));
        signal << state;
        ASSERT_TRUE((from ? *from : manager).send(signal));
    }
};

} // namespace

// The witness hears every StateChanged on the monitor's connection after the monitor does, in
// the order sent: once it has heard one, the monitor has handled every signal before it.
class SignalWitness : public QObject
{
    Q_OBJECT
public:
    int heard = 0;
public slots:
    void onStateChanged(const QDBusMessage &) { ++heard; }
};

TEST(NetworkMonitor, ReportsNetworkManagersStateAndThenEachChangeOnce)
{
    NetworkManagerBus nm;
    if (!nm.open(true))
        GTEST_SKIP() << "no private dbus-daemon here";
    platform::NetworkMonitor monitor(nm.listener);
    QList<bool> updates;
    QObject::connect(&monitor, &platform::NetworkMonitor::pathUpdated, [&](bool s) { updates << s; });
    ASSERT_TRUE(monitor.start());
    SignalWitness witness;
    ASSERT_TRUE(nm.listener.connect(
        QString(), kNmPath, kNmService, QStringLiteral("StateChanged"), &witness, SLOT(onStateChanged(QDBusMessage))));
    EXPECT_TRUE(updates.isEmpty()) << "the first report is queued, not delivered inside start()";
    ASSERT_TRUE(test::pumpUntil([&] { return !updates.isEmpty(); })) << "no report of the state at start";
    EXPECT_EQ(updates, QList<bool>{true});

    // Disconnected, then states that say nothing new (still offline, or cannot tell), a
    // signal with an argument of the wrong type, and back to connected.
    nm.stateChanged(uint(20));
    ASSERT_TRUE(test::pumpUntil([&] { return updates.size() == 2; }));
    for (uint state : {30u, 40u, 50u, 60u, 0u, 10u})
        nm.stateChanged(state);
    nm.stateChanged(QStringLiteral("connected"));
    nm.stateChanged(uint(70));
    ASSERT_TRUE(test::pumpUntil([&] { return witness.heard == 9; }));
    EXPECT_EQ(updates, (QList<bool>{true, false, true}));

    nm.stateChanged(uint(50));
    ASSERT_TRUE(test::pumpUntil([&] { return witness.heard == 10; }));
    EXPECT_EQ(updates, (QList<bool>{true, false, true, false})) << "a local-only connection is offline";

    // Anyone may send a signal on NetworkManager's path; it is only taken as a hint to ask.
    QDBusConnection impostor = QDBusConnection::connectToBus(nm.bus.address, QStringLiteral("nm-impostor"));
    const int askedBefore = nm.standin.asked;
    QDBusMessage fake = QDBusMessage::createSignal(kNmPath, kNmService, QStringLiteral("StateChanged"));
    fake << uint(70);
    ASSERT_TRUE(impostor.send(fake));
    ASSERT_TRUE(test::pumpUntil([&] { return witness.heard == 11 && nm.standin.asked > askedBefore; }));
    EXPECT_EQ(updates.size(), 4) << "another sender's state was taken at its word";
    QDBusConnection::disconnectFromBus(QStringLiteral("nm-impostor"));
    nm.stateChanged(uint(70));
    ASSERT_TRUE(test::pumpUntil([&] { return updates.size() == 5; }));
    EXPECT_TRUE(updates.last());

    monitor.stop();
    nm.stateChanged(uint(20));
    ASSERT_TRUE(test::pumpUntil([&] { return witness.heard == 13; }));
    EXPECT_EQ(updates.size(), 5) << "a stopped monitor is silent";
}

// What NetworkManager says at start that tells nothing (unknown, asleep, connecting, a value of
// the wrong type) brings no report; the first real state afterwards does.
TEST(NetworkMonitor, AStateThatTellsNothingIsNotReported)
{
    const QVariant silent[] = {uint(0), uint(10), uint(40), QStringLiteral("connected-global"), int(70)};
    for (const QVariant &start : silent) {
        SCOPED_TRACE(start.toString().toStdString() + " " + start.typeName());
        NetworkManagerBus nm;
        if (!nm.open(true))
            GTEST_SKIP() << "no private dbus-daemon here";
        nm.standin.value = start;
        platform::NetworkMonitor monitor(nm.listener);
        QList<bool> updates;
        QObject::connect(&monitor, &platform::NetworkMonitor::pathUpdated, [&](bool s) { updates << s; });
        ASSERT_TRUE(monitor.start());
        ASSERT_TRUE(test::pumpUntil([&] { return nm.standin.asked > 0; }));
        nm.stateChanged(uint(60));
        ASSERT_TRUE(test::pumpUntil([&] { return !updates.isEmpty(); }));
        EXPECT_EQ(updates, QList<bool>{false}) << "the first report is the state after it";
        EXPECT_TRUE(monitor.isRunning());
    }
}

// Without NetworkManager on the bus (or without a bus) the routing table answers: starting
// never blocks, a running monitor reports the state at start exactly once, and a stopped one
// is silent.
TEST(NetworkMonitor, WithoutNetworkManagerTheRoutingTableAnswers)
{
    NetworkManagerBus nm;
    const bool haveBus = nm.open(false);
    QDBusConnection none
        = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nm-none"));
    for (QDBusConnection *bus : {haveBus ? &nm.listener : &none, &none}) {
        SCOPED_TRACE(bus == &none ? "no bus" : "a bus without NetworkManager");
        platform::NetworkMonitor monitor(*bus);
        QList<bool> updates;
        QObject::connect(&monitor, &platform::NetworkMonitor::pathUpdated, [&](bool s) { updates << s; });
        QElapsedTimer clock;
        clock.start();
        const bool running = monitor.start();
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(monitor.isRunning(), running);
        EXPECT_TRUE(updates.isEmpty()) << "the first report is queued, not delivered inside start()";

        const std::optional<bool> expected = test::onlineFromRouteTable();
        if (expected) {
            ASSERT_TRUE(running);
            ASSERT_TRUE(test::pumpUntil([&] { return !updates.isEmpty(); })) << "no report of the state at start";
            EXPECT_EQ(updates.first(), *expected);
        }
        runQueuedCalls();
        EXPECT_EQ(updates.size(), expected ? 1 : 0);

        monitor.stop();
        EXPECT_FALSE(monitor.isRunning());
        monitor.start();
        monitor.stop();
        runQueuedCalls();
        EXPECT_EQ(updates.size(), expected ? 1 : 0) << "a report queued before stop() is dropped";
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("nm-none"));
}

#include "NetworkMonitorTest.moc"
