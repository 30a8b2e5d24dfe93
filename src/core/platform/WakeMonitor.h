#pragma once

#include <QDBusConnection>
#include <QObject>

namespace gantrix::platform {

// Tells when the machine has woken from sleep: logind's PrepareForSleep(false) on the
// system bus. Without a bus (or without logind) it simply never fires.
class WakeMonitor : public QObject
{
    Q_OBJECT
public:
    explicit WakeMonitor(QObject *parent = nullptr);
    // Listens on the given bus instead of the system bus.
    WakeMonitor(const QDBusConnection &bus, QObject *parent = nullptr);
    ~WakeMonitor() override;

    // False when the bus is not reachable; nothing fires then.
    bool start();
    void stop();
    bool isListening() const { return m_listening; }

signals:
    void woke();

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    QDBusConnection m_bus;
    bool m_listening = false;
};

} // namespace gantrix::platform
