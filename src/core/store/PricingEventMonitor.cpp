#include "core/store/PricingEventMonitor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include "core/platform/NetworkMonitor.h"
#include "core/platform/WakeMonitor.h"

#include <sys/stat.h>

namespace gantrix {

PricingEventMonitor::PricingEventMonitor(const QString &dataDirectory, FileChangedCallback onFileChanged,
    SystemTriggerCallback onSystemTrigger, QObject *parent)
    : QObject(parent)
    , m_dataDirectory(QDir::cleanPath(dataDirectory))
    , m_pricingFilePath(QDir::cleanPath(dataDirectory) + QStringLiteral("/pricing.json"))
    , m_onFileChanged(std::move(onFileChanged))
    , m_onSystemTrigger(std::move(onSystemTrigger))
{ }

PricingEventMonitor::~PricingEventMonitor()
{
    stop();
}

void PricingEventMonitor::start()
{
    if (m_running || m_stopped)
        return;
    m_running = true;
    startFileWatcher();
    startWakeObserver();
    startNetworkMonitor();
}

void PricingEventMonitor::stop()
{
    // Sources are released later rather than deleted here: stop() may run from inside one
    // of their own signals.
    m_clock->cancelTimer(m_debounceTimer);
    m_debounceTimer = 0;
    dropWatcher();
    m_watchedDirectory.reset();
    if (m_wake) {
        m_wake->stop();
        m_wake->disconnect(this);
        m_wake->deleteLater();
        m_wake = nullptr;
    }
    if (m_network) {
        m_network->stop();
        m_network->disconnect(this);
        m_network->deleteLater();
        m_network = nullptr;
    }
    if (m_running)
        m_stopped = true;
    m_running = false;
}

std::optional<qint64> PricingEventMonitor::currentPricingMtimeNs() const
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(m_pricingFilePath).constData(), &st) != 0)
        return std::nullopt;
    return qint64(st.st_mtim.tv_sec) * 1000000000LL + qint64(st.st_mtim.tv_nsec);
}

std::optional<QDateTime> PricingEventMonitor::currentPricingMtime() const
{
    const auto ns = currentPricingMtimeNs();
    if (!ns)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ns / 1000000LL, Qt::UTC);
}

namespace {

std::optional<std::pair<quint64, quint64>> directoryIdentity(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return std::pair{quint64(st.st_dev), quint64(st.st_ino)};
}

} // namespace

void PricingEventMonitor::startFileWatcher()
{
    QDir().mkpath(m_dataDirectory);
    m_lastObservedMtimeNs = currentPricingMtimeNs();

    m_debounces = true;
    watchDataDirectory();
}

void PricingEventMonitor::dropWatcher()
{
    if (!m_watcher)
        return;
    m_watcher->disconnect(this);
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    m_watcher->deleteLater();
    m_watcher = nullptr;
}

void PricingEventMonitor::watchDataDirectory()
{
    // A fresh watcher each time: one whose directory was deleted may still list its path,
    // and then refuses to watch the new directory made there.
    dropWatcher();
    m_watchedDirectory = directoryIdentity(m_dataDirectory);
    QString target = m_dataDirectory;
    if (!m_watchedDirectory) {
        // The directory cannot be made (a file in its place, a folder above without write
        // access): watch the nearest folder that exists, and try again when it changes.
        do
            target = QFileInfo(target).absolutePath();
        while (!QFileInfo(target).isDir() && target != QLatin1String("/"));
    }
    m_watcher = new QFileSystemWatcher(this);
    if (!m_watcher->addPath(target)) {
        delete m_watcher;
        m_watcher = nullptr;
        return;
    }
    // The directory reports entries created, removed or moved over (an atomic replace), and
    // its own removal; the file itself, while it exists, reports writes in place (an append or
    // a truncate), which the directory alone never hears of.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &PricingEventMonitor::handleDirectoryEvent);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &PricingEventMonitor::handleDirectoryEvent);
    rewatchPricingFile();
}

bool PricingEventMonitor::isWatchingDataDirectory() const
{
    return m_watcher && m_watchedDirectory && directoryIdentity(m_dataDirectory) == m_watchedDirectory;
}

void PricingEventMonitor::rewatchPricingFile()
{
    if (!m_watcher || !m_watchedDirectory)
        return;
    // A replaced file silently drops its watch; re-adding an existing one is harmless.
    m_watcher->removePath(m_pricingFilePath);
    if (QFileInfo::exists(m_pricingFilePath))
        m_watcher->addPath(m_pricingFilePath);
}

void PricingEventMonitor::handleDirectoryEvent()
{
    if (!m_running)
        return;
    if (!isWatchingDataDirectory()) {
        // Deleted, moved away or replaced: made again, as at start, and watched anew.
        QDir().mkpath(m_dataDirectory);
        watchDataDirectory();
    } else {
        rewatchPricingFile();
    }
    const auto mtime = currentPricingMtimeNs();
    if (mtime != m_lastObservedMtimeNs) {
        m_lastObservedMtimeNs = mtime;
        if (m_debounces) {
            // Each change starts the quiet period again.
            m_clock->cancelTimer(m_debounceTimer);
            m_debounceTimer = m_clock->startTimer(m_debounce.count(), [this] {
                m_debounceTimer = 0;
                if (m_running && m_onFileChanged)
                    m_onFileChanged();
            });
        }
    }
    emit dataDirectoryChanged();
}

void PricingEventMonitor::startWakeObserver()
{
    m_wake = new platform::WakeMonitor(this);
    connect(m_wake, &platform::WakeMonitor::woke, this, &PricingEventMonitor::handleWake);
    m_wake->start();
}

void PricingEventMonitor::startNetworkMonitor()
{
    m_network = new platform::NetworkMonitor(this);
    connect(m_network, &platform::NetworkMonitor::pathUpdated, this, &PricingEventMonitor::handlePathUpdate);
    m_network->start();
}

void PricingEventMonitor::handleWake()
{
    if (m_running && m_onSystemTrigger)
        m_onSystemTrigger(QStringLiteral("mac_wake"));
}

void PricingEventMonitor::handlePathUpdate(bool satisfied)
{
    if (!m_running)
        return;
    if (!satisfied) {
        m_wasOffline = true;
        return;
    }
    if (!m_wasOffline)
        return;
    m_wasOffline = false;
    if (m_onSystemTrigger)
        m_onSystemTrigger(QStringLiteral("network_online"));
}

} // namespace gantrix
