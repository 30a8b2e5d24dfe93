#include "core/store/AppState.h"

#include "core/store/AppStateTasks.h"
#include "core/store/PricingEventMonitor.h"
#include "core/engine/EngineBridge.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace gantrix {

using namespace detail;

QString StatusFailure::sentence() const
{
    return unreadable ? EngineError::unreadableReplyMessage() : QStringLiteral("Couldn\u2019t reach the local engine.");
}

namespace {

// A status run's outcome with why it failed: a reply that could not be read reads differently
// from an engine that could not be reached.
struct StatusReply
{
    std::optional<StatusFetch> fetch;
    StatusFailure failure;
};

QFuture<StatusReply> statusReply(QFuture<StatusFetch> run)
{
    return run.then(QtFuture::Launch::Sync, [](QFuture<StatusFetch> done) {
        StatusReply reply;
        try {
            done.waitForFinished(); // rethrows the run's error
            // result(), not takeResult(): taking resets the run's state, and its promise would
            // then run this continuation a second time as it goes.
            if (done.resultCount() > 0)
                reply.fetch = done.result();
            else
                reply.failure.message = cancelledMessage();
        } catch (const EngineError &e) {
            reply.failure = {e.kind == EngineError::Kind::Decode, e.message, e.detail};
        } catch (...) {
            reply.failure.message = describe(std::current_exception());
        }
        return reply;
    });
}

} // namespace

// ---- Refresh, polling, initial load ----

QFuture<void> AppState::refresh(bool silent, bool force)
{
    if (!m_servicesEnabled)
        return finishedFuture();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    refreshThen(silent, force, nullptr, [promise] { promise->finish(); });
    return future;
}

void AppState::refreshThen(bool silent, bool force, TaskRef task, std::function<void()> done)
{
    const auto finish = [done] {
        if (done)
            done();
    };
    if (!m_servicesEnabled) {
        finish();
        return;
    }
    const QString window = m_selectedWindow;
    if (m_isRefreshInFlight && !force) {
        if (silent || m_inFlightRefreshWindow == window) {
            finish();
            return;
        }
    }
    const quint64 generation = ++m_refreshGeneration;
    m_isRefreshInFlight = true;
    m_inFlightRefreshWindow = window;
    if (!silent) {
        ++m_activeExplicitRefreshCount;
        setIsRefreshing(true);
    }
    // Checked at every refresh and seldom changed: only a change is assigned, so an unchanged
    // poll redraws nothing.
    if (const bool installed = m_engine->isCliInstalledOnPath(); installed != m_cliInstalledOnPath)
        setCliInstalledOnPath(installed);

    QFuture<std::optional<ConnectedWorkspaces>> discovery
        = ConnectedWorkspaces::discoverWithin(m_workspaceDiscovery, m_timings.workspaceDiscoveryBound);

    // Both the engine's reply and the discovery are joined here, on the main thread.
    auto join = [this, window, generation, silent, task, finish, discovery](
                    std::optional<StatusFetch> fetch, StatusFailure failure) {
        const auto publish = [this, window, generation, silent, task, finish, fetch, failure](
                                 const std::optional<ConnectedWorkspaces> &workspaces) {
            const bool current
                = !(task && task->cancelled) && m_selectedWindow == window && m_refreshGeneration == generation;
            if (current) {
                // Most refreshes bring the same discovery: assigned only when it changed.
                if (workspaces != m_connectedWorkspaces)
                    setConnectedWorkspaces(workspaces);
                if (fetch) {
                    if (fetch->payload) {
                        setStatus(*fetch->payload);
                        m_statusDigest = std::make_shared<const ReplyDigest>(fetch->digest);
                    } else if (!m_statusDigest || *m_statusDigest != fetch->digest) {
                        // The status shown is no longer the one this reply matched (it was
                        // set from elsewhere meanwhile): read it again, decoded.
                        refreshThen(true, true, nullptr, {});
                    }
                    // Otherwise the reply is byte for byte the status shown: nothing to publish.
                    if (m_statusUnavailable)
                        setStatusUnavailable(false);
                } else {
                    setStatusUnavailable(true, failure);
                    if (!silent)
                        showToast(QStringLiteral("Engine error: ") + failure.message, ToastAccent::crimson);
                }
            }
            if (!silent) {
                m_activeExplicitRefreshCount = std::max(0, m_activeExplicitRefreshCount - 1);
                setIsRefreshing(m_activeExplicitRefreshCount > 0);
            }
            if (m_refreshGeneration == generation) {
                m_isRefreshInFlight = false;
                m_inFlightRefreshWindow.reset();
            }
            emit refreshEnded(current, fetch.has_value());
            finish();
        };
        // Discovery has nearly always finished by the time the reply is here: published now,
        // not after another trip through the event loop. Discovery never fails; should it throw
        // all the same, it counts as finding nothing.
        if (discovery.isFinished()) {
            std::optional<ConnectedWorkspaces> found;
            try {
                if (discovery.resultCount() > 0)
                    found = discovery.result();
            } catch (...) {
                found.reset();
            }
            publish(found);
            return;
        }
        whenFinished(discovery, this, publish, [publish](const QString &) { publish(std::nullopt); });
    };
    // A forced refresh follows a change: it always decodes, so whatever listens for a new status
    // hears one. Any other refresh skips decoding a reply identical to the status shown.
    const std::optional<ReplyDigest> unless = !force && m_statusDigest ? std::optional(*m_statusDigest) : std::nullopt;
    whenFinished(
        statusReply(m_engine->fetchStatusIfChanged(window, unless)), this,
        [join](const StatusReply &reply) { join(reply.fetch, reply.failure); },
        [join](const QString &error) {
            join(std::nullopt, StatusFailure{false, error, QString()});
        });
}

bool AppState::isPolling() const
{
    return m_pollTask && !m_pollTask->cancelled && (m_pollTimer != 0 || m_isRefreshInFlight);
}

void AppState::startPolling()
{
    if (!m_servicesEnabled)
        return;
    if (m_pollTask)
        m_pollTask->cancelled = true;
    m_pollTask = std::make_shared<Task>();
    ++m_pollLoop;
    // The cadence is read once per loop; a new preference restarts the loop.
    m_pollSleep = pollCadence();
    startPollTimer();
}

void AppState::startPollTimer()
{
    stopPollTimer();
    m_pollTimer = m_clock->startTimer(m_pollSleep.count(), [this] {
        m_pollTimer = 0;
        schedulePoll(m_pollLoop);
    });
}

void AppState::stopPollTimer()
{
    m_clock->cancelTimer(m_pollTimer);
    m_pollTimer = 0;
}

void AppState::stopToastTimer()
{
    m_clock->cancelTimer(m_toastTimer);
    m_toastTimer = 0;
}

void AppState::schedulePoll(quint64 loop)
{
    const TaskRef task = m_pollTask;
    if (!task || task->cancelled || loop != m_pollLoop)
        return;
    refreshThen(true, false, task, [this, task, loop] {
        // The next sleep starts when this refresh has ended.
        if (!task->cancelled && loop == m_pollLoop)
            startPollTimer();
    });
}

void AppState::stopPolling()
{
    for (TaskRef *task :
        {&m_pollTask, &m_initialLoadTask, &m_windowRefreshTask, &m_usageScanTask, &m_pricingSyncTask}) {
        if (*task)
            (*task)->cancelled = true;
        task->reset();
    }
    ++m_pollLoop;
    stopPollTimer();
    if (m_pricingEventMonitor) {
        m_pricingEventMonitor->stop();
        m_pricingEventMonitor->deleteLater();
        m_pricingEventMonitor = nullptr;
    }
    stopToastTimer();
}

void AppState::runInitialLoad()
{
    if (m_initialLoadTask)
        m_initialLoadTask->cancelled = true;
    const TaskRef task = std::make_shared<Task>();
    m_initialLoadTask = task;
    refreshThen(false, false, task, [this, task] {
        if (task->cancelled)
            return;
        whenDone(loadLicenses(), this, [this, task] {
            if (task->cancelled)
                return;
            triggerPricingSync(false, true, QStringLiteral("app_launch"), false);
        });
    });
}

QFuture<void> AppState::loadLicenses()
{
    if (!m_servicesEnabled)
        return finishedFuture();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    whenFinished(
        m_engine->fetchLicenses(), this,
        [this, promise](const QString &text) {
            setLicenseText(text);
            promise->finish();
        },
        [promise](const QString &) { promise->finish(); });
    return future;
}

} // namespace gantrix
