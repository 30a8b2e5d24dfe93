#pragma once

#include <QObject>

namespace gantrix::platform {

// Reports whether the network is usable, from Qt's network-information backend. When the
// default backend does not load (no NetworkManager) the "glib" backend is tried by name;
// with no backend at all nothing is ever reported.
class NetworkMonitor : public QObject
{
    Q_OBJECT
public:
    explicit NetworkMonitor(QObject *parent = nullptr);
    ~NetworkMonitor() override;

    // Loads a backend and reports the current state once (queued), then every change.
    // False when no backend loads.
    bool start();
    void stop();
    bool isRunning() const { return m_running; }

signals:
    // satisfied: the internet is reachable now.
    void pathUpdated(bool satisfied);

private:
    void report();

    bool m_running = false;
};

} // namespace gantrix::platform
