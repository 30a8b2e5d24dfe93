#pragma once

#include "core/hud/HudClock.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QFileSystemWatcher;

namespace gantrix {

namespace platform {
class WakeMonitor;
class NetworkMonitor;
} // namespace platform

// Raises the moments at which model pricing is worth another look: the engine's
// pricing file got a new modification time (debounced), the machine woke from sleep
// ("mac_wake"), or the network came back after being unusable ("network_online").
// It knows nothing of pricing or of the store; every callback runs on the thread
// that owns the monitor (the main thread).
//
// The data directory can be deleted or moved away while the app runs. The monitor notices,
// makes it again and watches the new one; while it cannot be made, it watches the nearest
// folder above it and tries again on each change there.
class PricingEventMonitor : public QObject
{
    Q_OBJECT
public:
    using FileChangedCallback = std::function<void()>;
    using SystemTriggerCallback = std::function<void(const QString &trigger)>;

    static constexpr std::chrono::milliseconds defaultDebounce{220};

    // Stores the directory and callbacks; starts nothing.
    PricingEventMonitor(const QString &dataDirectory, FileChangedCallback onFileChanged,
        SystemTriggerCallback onSystemTrigger, QObject *parent = nullptr);
    ~PricingEventMonitor() override;

    // Creates the directory when missing and starts the file watcher, the wake monitor and
    // the network monitor. A source that cannot start (no directory, no system bus, no
    // network backend) raises nothing, silently. Call once.
    void start();
    // Ends every source and drops a pending debounce. A stopped monitor stays stopped.
    void stop();

    bool isRunning() const { return m_running; }
    QString dataDirectory() const { return m_dataDirectory; }
    QString pricingFilePath() const { return m_pricingFilePath; }

    // How long the pricing file must stay quiet before the change is reported.
    void setDebounceInterval(std::chrono::milliseconds interval) { m_debounce = interval; }
    // What the debounce reads (systemHudClock() unless set). Set before start().
    void setClock(std::shared_ptr<HudClock> clock) { m_clock = std::move(clock); }

    // The pricing file's modification time with nanoseconds; none when it is missing.
    std::optional<QDateTime> currentPricingMtime() const;
    // Modification time in nanoseconds since 1970, none when the file is missing.
    std::optional<qint64> currentPricingMtimeNs() const;

    // Whether the data directory being watched is the one at its path now.
    bool isWatchingDataDirectory() const;

    // Entry points of the three sources, public so the sources' wiring can be driven directly.
    void handleDirectoryEvent();
    void handlePathUpdate(bool satisfied);
    void handleWake();

signals:
    // Something in the data directory changed (an entry created, removed or replaced), or the
    // directory itself was removed and made again: whoever keeps a file there (the approval
    // socket) looks whether it is still in place. Emitted after the directory was made again.
    void dataDirectoryChanged();

private:
    void startFileWatcher();
    void watchDataDirectory();
    // Released later, not deleted: this may run from inside one of its own signals.
    void dropWatcher();
    void startWakeObserver();
    void startNetworkMonitor();
    void rewatchPricingFile();

    QString m_dataDirectory;
    QString m_pricingFilePath;
    FileChangedCallback m_onFileChanged;
    SystemTriggerCallback m_onSystemTrigger;
    std::chrono::milliseconds m_debounce = defaultDebounce;

    QFileSystemWatcher *m_watcher = nullptr;
    // The directory the watcher is on, by identity: a directory made again at the same path
    // is a new one, and the watch on the old one hears nothing of it.
    std::optional<std::pair<quint64, quint64>> m_watchedDirectory;
    std::shared_ptr<HudClock> m_clock = systemHudClock();
    // Reports are debounced once the file watcher has started; the timer's id while it runs.
    bool m_debounces = false;
    HudClock::TimerId m_debounceTimer = 0;
    platform::WakeMonitor *m_wake = nullptr;
    platform::NetworkMonitor *m_network = nullptr;
    std::optional<qint64> m_lastObservedMtimeNs;
    bool m_wasOffline = false;
    bool m_running = false;
    bool m_stopped = false;
};

} // namespace gantrix
