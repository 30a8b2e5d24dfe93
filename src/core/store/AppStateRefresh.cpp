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

// The reply of a finished status run, made up on the run's worker thread.
std::shared_ptr<StatusReply> statusReply(QFuture<StatusFetch> &done)
{
    auto reply = std::make_shared<StatusReply>();
    try {
        done.waitForFinished(); // rethrows the run's error
        // result(), not takeResult(): taking resets the run's state, and its promise would
        // then run this continuation a second time as it goes.
        if (done.resultCount() > 0)
            reply->fetch = done.result();
        else
            reply->failure.message = cancelledMessage();
    } catch (const EngineError &e) {
        reply->failure = {e.kind == EngineError::Kind::Decode, e.message, e.detail};
    } catch (...) {
        reply->failure.message = describe(std::current_exception());
    }
    return reply;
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
    const auto finish = [&done] {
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

    // What the steps after the reply need of this refresh, shared by them rather than copied
    // into each: a poll every few seconds makes every copy count.
    struct Run
    {
        QString window;
        quint64 generation = 0;
        bool silent = false;
        TaskRef task;
        std::function<void()> done;
        std::optional<StatusFetch> fetch;
        StatusFailure failure;
    };
    auto run = std::make_shared<Run>();
    run->window = window;
    run->generation = generation;
    run->silent = silent;
    run->task = std::move(task);
    run->done = std::move(done);
    // Held by the join, not by the run: the discovery's own continuation holds the run.
    QFuture<std::optional<ConnectedWorkspaces>> discovery
        = ConnectedWorkspaces::discoverWithin(m_workspaceDiscovery, m_timings.workspaceDiscoveryBound);

    // Both the engine's reply and the discovery are joined here, on the main thread.
    const auto publish = [this, run](const std::optional<ConnectedWorkspaces> &workspaces) {
        const bool current = !(run->task && run->task->cancelled) && m_selectedWindow == run->window
            && m_refreshGeneration == run->generation;
        const std::optional<StatusFetch> &fetch = run->fetch;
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
                setStatusUnavailable(true, run->failure);
                if (!run->silent)
                    showToast(QStringLiteral("Engine error: ") + run->failure.message, ToastAccent::crimson);
            }
        }
        if (!run->silent) {
            m_activeExplicitRefreshCount = std::max(0, m_activeExplicitRefreshCount - 1);
            setIsRefreshing(m_activeExplicitRefreshCount > 0);
        }
        if (m_refreshGeneration == run->generation) {
            m_isRefreshInFlight = false;
            m_inFlightRefreshWindow.reset();
        }
        emit refreshEnded(current, fetch.has_value());
        // The payload goes with its last holder, off this thread (StatusFetch).
        run->fetch.reset();
        if (run->done)
            run->done();
    };
    const auto join = [this, run, publish, discovery](StatusReply &&reply) {
        run->fetch = std::move(reply.fetch);
        run->failure = std::move(reply.failure);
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
    // One hop from the run's worker to this thread, with the reply made up there.
    const QPointer<AppState> guard(this);
    const auto deliver = [guard, join](std::shared_ptr<StatusReply> reply) {
        postToMainThread([guard, join, reply] {
            if (guard)
                join(std::move(*reply));
        });
    };
    m_engine->fetchStatusIfChanged(window, unless)
        .then(QtFuture::Launch::Sync, [deliver](QFuture<StatusFetch> done) { deliver(statusReply(done)); })
        .onCanceled([deliver] {
            auto reply = std::make_shared<StatusReply>();
            reply->failure.message = cancelledMessage();
            deliver(std::move(reply));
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
