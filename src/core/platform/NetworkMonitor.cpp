#include "core/platform/NetworkMonitor.h"

#include <QMetaObject>
#include <QNetworkInformation>

#include "core/platform/RouteWatch.h"

namespace gantrix::platform {

namespace {

QNetworkInformation *loadBackend()
{
    if (auto *info = QNetworkInformation::instance())
        return info;
    if (QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance())
        return QNetworkInformation::instance();
    return nullptr;
}

} // namespace

NetworkMonitor::NetworkMonitor(QObject *parent)
    : QObject(parent)
{ }

NetworkMonitor::~NetworkMonitor()
{
    stop();
}

bool NetworkMonitor::start()
{
    if (m_running)
        return true;
    QNetworkInformation *info = loadBackend();
    if (!info) {
        // No NetworkManager: the kernel's routing table, as a desktop's netlink monitor reads it,
        // without loading GIO for it.
        if (!m_routes) {
            m_routes = new RouteWatch(this);
            connect(m_routes, &RouteWatch::onlineChanged, this, &NetworkMonitor::pathUpdated);
        }
        m_running = m_routes->start();
        return m_running;
    }
    if (!info->supports(QNetworkInformation::Feature::Reachability))
        return false;
    m_running = true;
    connect(info, &QNetworkInformation::reachabilityChanged, this, &NetworkMonitor::report);
    // The first report is the state at start, as a path monitor's first update is.
    QMetaObject::invokeMethod(this, &NetworkMonitor::report, Qt::QueuedConnection);
    return true;
}

void NetworkMonitor::stop()
{
    if (!m_running)
        return;
    m_running = false;
    if (m_routes)
        m_routes->stop();
    if (auto *info = QNetworkInformation::instance())
        disconnect(info, nullptr, this, nullptr);
}

void NetworkMonitor::report()
{
    auto *info = QNetworkInformation::instance();
    if (!m_running || !info)
        return;
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Online:
        emit pathUpdated(true);
        break;
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
        emit pathUpdated(false);
        break;
    case QNetworkInformation::Reachability::Unknown:
        // The backend cannot tell: no update rather than a guess.
        break;
    }
}

} // namespace gantrix::platform
