/*
 * Subscribes a slot to logind's sleep signal and passes only the wake half on as woke(). start()
 * makes the subscription and stop() undoes it, with m_listening making repeated calls harmless.
 */
#include "core/platform/WakeMonitor.h"

namespace gantrix::platform {

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSignal = QStringLiteral("PrepareForSleep");
} // namespace

WakeMonitor::WakeMonitor(QObject *parent)
    : WakeMonitor(QDBusConnection::systemBus(), parent)
{ }

WakeMonitor::WakeMonitor(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{ }

WakeMonitor::~WakeMonitor()
{
    stop();
}

bool WakeMonitor::start()
{
    if (m_listening)
        return true;
    if (!m_bus.isConnected())
        return false;
    // The match strings and slot must equal those in stop(), or the disconnect finds nothing to
    // remove.
    m_listening = m_bus.connect(kService, kPath, kInterface, kSignal, this, SLOT(onPrepareForSleep(bool)));
    return m_listening;
}

void WakeMonitor::stop()
{
    if (!m_listening)
        return;
    m_bus.disconnect(kService, kPath, kInterface, kSignal, this, SLOT(onPrepareForSleep(bool)));
    m_listening = false;
}

// The m_listening test keeps a signal delivered after stop() from being passed on.
void WakeMonitor::onPrepareForSleep(bool sleeping)
{
    // logind sends true before suspending and false once the machine is back.
    if (!sleeping && m_listening)
        emit woke();
}

} // namespace gantrix::platform
