/*
 * Checks WakeMonitor against a private D-Bus daemon, with the test itself playing logind. One
 * connection owns the logind name and emits PrepareForSleep; two monitors share the other and
 * count the resumes they hear. Signals arrive through the event loop, so every count is awaited by
 * pumping before it is compared. A second test gives the monitor a connection that never opened.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QThread>

#include "core/platform/WakeMonitor.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

using namespace gantrix;

TEST(WakeMonitor, LogindResumeRaisesWakeAndSuspendDoesNot)
{
    test::PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available";
    QDBusConnection listener = QDBusConnection::connectToBus(bus.address, QStringLiteral("wake-listener"));
    QDBusConnection logind = QDBusConnection::connectToBus(bus.address, QStringLiteral("wake-logind"));
    ASSERT_TRUE(listener.isConnected());
    // The signals below leave from the connection that owns this name, as they would from the real
    // logind.
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));

    platform::WakeMonitor monitor(listener);
    ASSERT_TRUE(monitor.start());
    int wakes = 0;
    QObject::connect(&monitor, &platform::WakeMonitor::woke, [&] { ++wakes; });
    // A second monitor on the same connection hears each signal when the first does, in the
    // order sent: once it has heard a resume, every signal before it has been handled.
    platform::WakeMonitor witness(listener);
    ASSERT_TRUE(witness.start());
    int witnessed = 0;
    QObject::connect(&witness, &platform::WakeMonitor::woke, [&] { ++witnessed; });

    auto send = [&](bool sleeping) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        ASSERT_TRUE(logind.send(signal));
    };
    send(true);
    send(false);
    ASSERT_TRUE(test::pumpUntil([&] { return wakes >= 1; }));
    send(true);
    send(false);
    // Four signals have gone out, true, false, true, false, so two resumes are due.
    ASSERT_TRUE(test::pumpUntil([&] { return wakes >= 2 && witnessed == 2; }));
    EXPECT_EQ(wakes, 2) << "a suspend raises nothing";

    monitor.stop();
    // Only the witness still listens. Once it reaches 3 the signal has been delivered, so a count
    // still at 2 shows that stop() took effect.
    send(false);
    ASSERT_TRUE(test::pumpUntil([&] { return witnessed == 3; }));
    EXPECT_EQ(wakes, 2);

    QDBusConnection::disconnectFromBus(QStringLiteral("wake-listener"));
    QDBusConnection::disconnectFromBus(QStringLiteral("wake-logind"));
}

TEST(WakeMonitor, NoBusMeansNoEventsAndNoFailure)
{
    QDBusConnection none
        = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("wake-none"));
    platform::WakeMonitor monitor(none);
    // No bus can exist at that path, so start() reports false and the monitor stays idle.
    EXPECT_FALSE(monitor.start());
    EXPECT_FALSE(monitor.isListening());
    QDBusConnection::disconnectFromBus(QStringLiteral("wake-none"));
}
