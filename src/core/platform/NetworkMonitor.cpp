#include "core/platform/NetworkMonitor.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

#include "core/platform/RouteWatch.h"

namespace gantrix::platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString kSignal = QStringLiteral("StateChanged");
// NetworkManager answers at once; one that does not within this counts as absent.
constexpr int kReplyTimeoutMs = 5000;

// NetworkManager's NMState values.
enum NMState : uint {
    Unknown = 0,
    Asleep = 10,
    Disconnected = 20,
    Disconnecting = 30,
    Connecting = 40,
    ConnectedLocal = 50,
    ConnectedSite = 60,
    ConnectedGlobal = 70,
};

} // namespace

NetworkMonitor::NetworkMonitor(QObject *parent)
    : NetworkMonitor(QDBusConnection::systemBus(), parent)
{ }

NetworkMonitor::NetworkMonitor(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{ }

NetworkMonitor::~NetworkMonitor()
{
    stop();
}

bool NetworkMonitor::start()
{
    if (m_running)
        return true;
    m_reported = -1;
    m_owner.clear();
    if (!m_bus.isConnected()) {
        startRouteWatch();
        return m_running;
    }
    // Any sender on NetworkManager's path: naming the service here would make Qt look its
    // owner up with a blocking call. Only the owner's signals are taken at their word.
    m_subscribed = m_bus.connect(QString(), kPath, kInterface, kSignal, this, SLOT(onStateChanged(QDBusMessage)));
    m_running = true;
    askState();
    return true;
}

void NetworkMonitor::stop()
{
    if (!m_running)
        return;
    m_running = false;
    if (m_subscribed)
        m_bus.disconnect(QString(), kPath, kInterface, kSignal, this, SLOT(onStateChanged(QDBusMessage)));
    m_subscribed = false;
    if (m_pending) {
        // Its answer is not wanted any more.
        m_pending->disconnect(this);
        m_pending->deleteLater();
        m_pending = nullptr;
    }
    m_askAgain = false;
    if (m_routes)
        m_routes->stop();
}

void NetworkMonitor::askState()
{
    if (m_pending) {
        m_askAgain = true;
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("State");
    // Asking must not start NetworkManager where it is installed but not running.
    get.setAutoStartService(false);
    m_pending = new QDBusPendingCallWatcher(m_bus.asyncCall(get, kReplyTimeoutMs), this);
    connect(m_pending, &QDBusPendingCallWatcher::finished, this, &NetworkMonitor::onStateReply);
}

void NetworkMonitor::onStateReply(QDBusPendingCallWatcher *call)
{
    call->deleteLater();
    if (call != m_pending)
        return;
    m_pending = nullptr;
    if (!m_running)
        return;
    const QDBusMessage reply = call->reply();
    if (reply.type() != QDBusMessage::ReplyMessage) {
        if (m_owner.isEmpty()) {
            // Not on the bus (or not answering): the routing table instead.
            if (m_subscribed)
                m_bus.disconnect(QString(), kPath, kInterface, kSignal, this, SLOT(onStateChanged(QDBusMessage)));
            m_subscribed = false;
            m_running = false;
            startRouteWatch();
        }
        return;
    }
    m_owner = reply.service();
    const QList<QVariant> arguments = reply.arguments();
    // The property's value comes wrapped in a variant; anything else is dropped.
    if (arguments.size() == 1 && arguments.first().canConvert<QDBusVariant>()) {
        const QVariant value = arguments.first().value<QDBusVariant>().variant();
        if (value.metaType() == QMetaType::fromType<uint>())
            report(value.toUInt());
    }
    if (m_askAgain) {
        m_askAgain = false;
        askState();
    }
}

void NetworkMonitor::onStateChanged(const QDBusMessage &message)
{
    if (!m_running)
        return;
    if (m_owner.isEmpty() || message.service() != m_owner) {
        // Before NetworkManager's first answer, or from another sender (NetworkManager
        // restarted, or someone else on its path): ask NetworkManager itself.
        askState();
        return;
    }
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() == 1 && arguments.first().metaType() == QMetaType::fromType<uint>())
        report(arguments.first().toUInt());
}

void NetworkMonitor::startRouteWatch()
{
    // The kernel's routing table, as a desktop's netlink monitor reads it.
    if (!m_routes) {
        m_routes = new RouteWatch(this);
        connect(m_routes, &RouteWatch::onlineChanged, this, &NetworkMonitor::pathUpdated);
    }
    m_running = m_routes->start();
}

void NetworkMonitor::report(uint state)
{
    bool online = false;
    switch (state) {
    case ConnectedGlobal:
        online = true;
        break;
    case Disconnected:
    case Disconnecting:
    case ConnectedLocal:
    case ConnectedSite:
        online = false;
        break;
    case Unknown:
    case Asleep:
    case Connecting:
    default:
        // NetworkManager cannot tell: no update rather than a guess.
        return;
    }
    if (m_reported == int(online))
        return;
    m_reported = int(online);
    emit pathUpdated(online);
}

} // namespace gantrix::platform
