#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace gantrix::platform {

class RouteWatch;

// Reports whether the network is usable, from NetworkManager's state on the system bus (its
// "State" property, then its StateChanged signal). When NetworkManager is not on the bus (or
// there is no bus), from the kernel's routing table (a default route on an interface that is
// up); when neither works nothing is ever reported.
class NetworkMonitor : public QObject
{
    Q_OBJECT
public:
    explicit NetworkMonitor(QObject *parent = nullptr);
    // Asks NetworkManager on the given bus instead of the system bus.
    NetworkMonitor(const QDBusConnection &bus, QObject *parent = nullptr);
    ~NetworkMonitor() override;

    // Starts watching and reports the current state once, later (never inside start()), then
    // every change. True when something may report: a bus to ask NetworkManager on (its answer
    // comes later; without it the routing table takes over), or the routing table itself.
    // False when there is neither; then nothing is ever reported. It never blocks on the bus.
    bool start();
    void stop();
    // False once stopped, or once neither NetworkManager nor the routing table answers.
    bool isRunning() const { return m_running; }

signals:
    // satisfied: the internet is reachable now.
    void pathUpdated(bool satisfied);

private slots:
    void onStateChanged(const QDBusMessage &message);

private:
    void askState();
    void onStateReply(QDBusPendingCallWatcher *call);
    void startRouteWatch();
    void report(uint state);

    QDBusConnection m_bus;
    bool m_running = false;
    bool m_subscribed = false;
    QDBusPendingCallWatcher *m_pending = nullptr;
    bool m_askAgain = false; // a change came while the state was being asked for
    QString m_owner; // NetworkManager's unique name on the bus, once it has answered
    int m_reported = -1; // -1 before the first report
    RouteWatch *m_routes = nullptr;
};

} // namespace gantrix::platform
