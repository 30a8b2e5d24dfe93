/*
 * Keeps the pricing catalog, the status and the onboarding usage scan in step. The event monitor
 * asks for a sync or reports a changed pricing file; either can lead to a refresh and, while
 * onboarding is shown, to a new scan. A scan that meets an unknown model can in turn ask for a
 * sync. Results arrive later through whenFinished, so each sync or scan carries a Task with a
 * cancelled flag and a generation number that tell a current result from a superseded one.
 */
#include "core/store/AppState.h"

#include "core/store/AppStateTasks.h"
#include "core/store/PricingEventMonitor.h"
#include "core/engine/EngineBridge.h"

namespace gantrix {

using namespace detail;

// ---- Pricing sync, usage scan, onboarding ----

void AppState::startPricingEventMonitor()
{
    if (!m_servicesEnabled || !m_startMonitor)
        return;
    // deleteLater waits for the event loop, so the old monitor is stopped first; otherwise it
    // could still report events beside its replacement.
    if (m_pricingEventMonitor) {
        m_pricingEventMonitor->stop();
        m_pricingEventMonitor->deleteLater();
        m_pricingEventMonitor = nullptr;
    }
    QPointer<AppState> self(this);
    m_pricingEventMonitor = new PricingEventMonitor(
        m_dataDirectory,
        [self] {
            if (self)
                self->onPricingFileChanged();
        },
        [self](const QString &trigger) {
            // Neither forced nor user-initiated: it is dropped while another sync runs, and a
            // failure shows no toast.
            if (self)
                self->triggerPricingSync(false, true, trigger, false);
        },
        this);
    m_pricingEventMonitor->setClock(m_clock);
    connect(m_pricingEventMonitor, &PricingEventMonitor::dataDirectoryChanged, this, &AppState::dataDirectoryChanged);
    m_pricingEventMonitor->start();
}

void AppState::onPricingFileChanged()
{
    // Forced, because an unforced silent refresh would return at once while another is in flight,
    // and the scan would start before the new status was read.
    refreshThen(true, true, nullptr, [this] {
        // runUsageScan cancels the scan before it, so one already running is left to finish.
        if (m_showOnboarding && !m_isScanningUsage)
            runUsageScan(m_onboardingWindow);
    });
}

void AppState::triggerPricingSync(bool force, bool ifStale, const QString &trigger, bool userInitiated)
{
    if (!m_servicesEnabled)
        return;
    if (m_isSyncingPricing && !force)
        return;
    // Only marks the old sync: its engine run goes on, and the flag makes its result be ignored.
    if (m_pricingSyncTask)
        m_pricingSyncTask->cancelled = true;
    const TaskRef task = std::make_shared<Task>();
    m_pricingSyncTask = task;
    // Only the newest sync owns the busy flag: one that a forced sync replaced must not clear
    // it while the newer one still runs.
    const quint64 generation = ++m_pricingSyncGeneration;
    setIsSyncingPricing(true);
    // For example, sync 1 is replaced by forced sync 2: when 1 ends, 1 differs from the current 2
    // and the flag stays set until 2 ends.
    const auto endSync = [this, generation] {
        if (generation == m_pricingSyncGeneration)
            setIsSyncingPricing(false);
    };
    whenFinished(
        m_engine->syncPricing(force, ifStale, trigger), this,
        [this, task, userInitiated, endSync](const PricingSyncResult &result) {
            // stopPolling cancels without raising the generation, so endSync still clears the busy
            // flag in that case.
            if (task->cancelled) {
                endSync();
                return;
            }
            const auto afterRefresh = [this, result, userInitiated, endSync] {
                if (result.changed) {
                    if (m_showOnboarding)
                        runUsageScan(m_onboardingWindow);
                    // Listed changes are announced even for a background sync; without them only a
                    // user who asked gets a toast.
                    if (!result.changes.isEmpty()) {
                        showToast(result.message, ToastAccent::emerald);
                        endSync();
                        return;
                    }
                }
                if (userInitiated)
                    showToast(result.message, result.status == u"error" ? ToastAccent::amber : ToastAccent::accent);
                endSync();
            };
            // The busy flag is held until this refresh is over. A background sync that changed
            // nothing skips the refresh and ends directly.
            if (result.changed || userInitiated)
                refreshThen(true, true, task, afterRefresh);
            else
                afterRefresh();
        },
        [this, task, userInitiated](const QString &error) {
            if (!task->cancelled && userInitiated)
                showToast(QStringLiteral("Pricing sync failed: ") + error, ToastAccent::crimson);
        },
        // A sync still going past its time limit stays busy until its engine ends, so a wake or
        // reconnection meanwhile does not start a second one beside it.
        [endSync](bool) { endSync(); });
}

void AppState::setPricingAutoSync(bool enabled)
{
    if (!m_servicesEnabled)
        return;
    whenFinished(
        m_engine->setPricingAutoSync(enabled), this,
        [this, enabled](const PricingCatalogSummary &) {
            // The toast waits for a forced refresh, which also brings in the status whose autoSync
            // value runUsageScan consults.
            refreshThen(true, true, nullptr, [this, enabled] {
                if (enabled)
                    showToast(QStringLiteral("Automatic event-triggered pricing enabled"), ToastAccent::emerald);
                else
                    showToast(QStringLiteral("Automatic pricing sync paused"), ToastAccent::slate);
            });
        },
        [this](const QString &error) {
            showToast(QStringLiteral("Pricing config error: ") + error, ToastAccent::crimson);
        });
}

void AppState::runUsageScan(const std::optional<QString> &windowArg)
{
    if (!m_servicesEnabled)
        return;
    // No argument means the window chosen last.
    const QString window = windowArg.value_or(m_onboardingWindow);
    setOnboardingWindowField(window);
    if (m_usageScanTask)
        m_usageScanTask->cancelled = true;
    const TaskRef task = std::make_shared<Task>();
    m_usageScanTask = task;
    const quint64 generation = ++m_usageScanGeneration;
    setIsScanningUsage(true);
    whenFinished(
        m_engine->fetchUsageScan(window), this,
        [this, task, generation](const UsageScanReport &report) {
            // A newer scan has set the busy flag for itself, so a superseded one leaves without
            // touching it.
            if (task->cancelled || generation != m_usageScanGeneration)
                return;
            setUsageScan(report);
            setIsScanningUsage(false);
            if (report.unknownModelsSeen.isEmpty())
                return;
            const QString model = report.unknownModelsSeen.first();
            // Counts as on unless a loaded catalog says otherwise: no status yet, or a status
            // without a catalog, gives true.
            const bool autoSyncOn = !m_status || !m_status->pricingCatalog || m_status->pricingCatalog->autoSync;
            // Only the first unknown model is named: a list of "a" and "b" gives the trigger
            // "unknown_model:a". The sync starts another scan only if it changed something while
            // onboarding is shown, so one that changes nothing ends the cycle.
            if (autoSyncOn)
                triggerPricingSync(false, false, QStringLiteral("unknown_model:") + model, false);
        },
        [this, task, generation](const QString &error) {
            if (task->cancelled || generation != m_usageScanGeneration)
                return;
            setIsScanningUsage(false);
            showToast(QStringLiteral("Usage scan error: ") + error, ToastAccent::crimson);
        });
}

void AppState::setOnboardingWindow(const QString &window)
{
    if (window == m_onboardingWindow)
        return;
    // Set here as well because runUsageScan returns before storing the window when services are
    // off.
    setOnboardingWindowField(window);
    runUsageScan(window);
}

void AppState::openOnboarding()
{
    setShowOnboarding(true);
    if (onOpenCommandCenter)
        onOpenCommandCenter();
    if (!m_servicesEnabled)
        return;
    // The scan and the refresh run side by side; neither waits for the other.
    runUsageScan(std::nullopt);
    refreshThen(true, true, nullptr, {});
}

} // namespace gantrix
