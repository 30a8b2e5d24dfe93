#pragma once

#include <QObject>

namespace gantrix::platform {

class RouteWatch;

// Reports whether the network is usable, from Qt's network-information backend. When the
// default backend does not load (no NetworkManager), from the kernel's routing table (a default
// route on an interface that is up); when neither works nothing is ever reported.
class NetworkMonitor : public QObject
{
    Q_OBJECT
public:
    explicit NetworkMonitor(QObject *parent = nullptr);
    ~NetworkMonitor() override;

    // Loads a backend and reports the current state once (queued), then every change.
    // False when neither a backend nor the routing table is available.
    bool start();
    void stop();
    bool isRunning() const { return m_running; }

signals:
    // satisfied: the internet is reachable now.
    void pathUpdated(bool satisfied);

private:
    void report();

    bool m_running = false;
    RouteWatch *m_routes = nullptr;
};

} // namespace gantrix::platform
