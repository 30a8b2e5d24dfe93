#include "core/AppState.h"

#include "approval/ApprovalSocketServer.h"
#include "commandcenter/firewall/FirewallRules.h"
#include "core/KeyValueStore.h"
#include "core/PricingEventMonitor.h"
#include "engine/EngineBridge.h"
#include "platform/LoginItem.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>

namespace gantrix {

// A stored piece of background work. Cancelling it is cooperative: work already handed to the
// engine finishes, and the continuation sees the flag and publishes nothing.
struct AppState::Task
{
    bool cancelled = false;
};

namespace {

QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EngineError &e) {
        return e.message;
    } catch (const std::exception &e) {
        const QString what = QString::fromLocal8Bit(e.what());
        return what.isEmpty() ? QStringLiteral("Unknown error") : what;
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// Queues `fn` onto the main thread; dropped when the application is already gone.
template <typename Fn> void postToMainThread(Fn fn)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

const QString &cancelledMessage()
{
    static const QString text = QStringLiteral("The engine run was cancelled");
    return text;
}

// Runs `ok` with the value or `fail` with the error's description on the main thread, and not
// at all once `context` is gone. QFuture::then with a context object asserts in Qt 6.4 when the
// context dies first, so the hop to the main thread is made here. A future that ends cancelled
// skips then() altogether; it counts as a failure, so whatever the caller set (a busy marker,
// the refresh in flight) is cleared all the same.
template <typename T, typename Ok, typename Fail>
void whenFinished(QFuture<T> future, QObject *context, Ok ok, Fail fail)
{
    QPointer<QObject> guard(context);
    const auto deliver = [guard, ok = std::move(ok), fail = std::move(fail)](std::optional<T> value, QString error) {
        postToMainThread([guard, ok, fail, value = std::move(value), error] {
            if (!guard)
                return;
            if (value)
                ok(*value);
            else
                fail(error);
        });
    };
    future
        .then(QtFuture::Launch::Sync,
            [deliver](QFuture<T> done) {
                std::optional<T> value;
                QString error = cancelledMessage();
                try {
                    done.waitForFinished(); // rethrows the run's error
                    if (done.resultCount() > 0)
                        value = done.result();
                } catch (...) {
                    error = describe(std::current_exception());
                }
                deliver(std::move(value), error);
            })
        .onCanceled([deliver] { deliver(std::nullopt, cancelledMessage()); });
}

// The same for a future without a value: `fn` runs however it ended.
template <typename Fn> void whenDone(QFuture<void> future, QObject *context, Fn fn)
{
    QPointer<QObject> guard(context);
    const auto deliver = [guard, fn = std::move(fn)] {
        postToMainThread([guard, fn] {
            if (guard)
                fn();
        });
    };
    future.then(QtFuture::Launch::Sync, [deliver](QFuture<void>) { deliver(); }).onCanceled([deliver] { deliver(); });
}

QFuture<void> finishedFuture()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

QString pluralFiles(qint64 n)
{
    return n == 1 ? QStringLiteral("file") : QStringLiteral("files");
}

} // namespace

AppState::AppState(bool withServices, QObject *parent)
    : AppState(withServices, AppStateEnvironment{}, parent)
{ }

AppState::AppState(bool withServices, AppStateEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_servicesEnabled(withServices)
    , m_timings(environment.timings)
{
    m_homeDirectory = environment.homeDirectory.isEmpty() ? paths::homeDirectory() : environment.homeDirectory;
    m_dataDirectory = environment.dataDirectory.isEmpty() ? paths::dataDirectory() : environment.dataDirectory;
    m_startMonitor = environment.startPricingEventMonitor;

    initApprovalQueue();

    m_toastTimer = new QTimer(this);
    m_toastTimer->setSingleShot(true);
    m_toastTimer->setTimerType(Qt::PreciseTimer);
    connect(m_toastTimer, &QTimer::timeout, this, [this] { setToastText(std::nullopt); });

    m_pollTimer = new QTimer(this);
    m_pollTimer->setSingleShot(true);
    m_pollTimer->setTimerType(Qt::PreciseTimer);
    connect(m_pollTimer, &QTimer::timeout, this, [this] { schedulePoll(m_pollLoop); });

    if (!m_servicesEnabled) {
        // Inert: defaults only, nothing read, nothing started.
        m_preferences = AppPreferences{};
        m_installWithRules = true;
        m_installHooks = true;
        m_launchAtLoginStatus = LaunchAtLoginStatus::disabled();
        m_showOnboarding = false;
        m_cliInstalledOnPath = true;
        return;
    }

    m_engine = environment.engine ? environment.engine : &EngineBridge::shared();
    m_settings = environment.settings ? environment.settings : std::make_shared<SettingsKeyValueStore>();
    m_loginItem = environment.loginItem ? environment.loginItem : std::make_shared<platform::LoginItem>();
    m_workspaceDiscovery = environment.workspaceDiscovery ? std::move(environment.workspaceDiscovery)
                                                          : std::function(&ConnectedWorkspaces::load);
    startServices();
}

AppState::~AppState()
{
    if (m_pricingEventMonitor)
        m_pricingEventMonitor->stop();
}

void AppState::startServices()
{
    m_preferences = AppPreferences::load(*m_settings);
    m_installWithRules = m_preferences.installWithRules;
    m_installHooks = m_preferences.installHooks;
    m_launchAtLoginStatus = LaunchAtLoginStatus::from(*m_loginItem);
    m_showOnboarding = !m_preferences.hasCompletedOnboarding;
    m_cliInstalledOnPath = m_engine->isCliInstalledOnPath();

    SidebarVisibility sidebar = m_sidebar;
    sidebar.collapsed = m_settings->boolValue(QLatin1String(AppPreferences::Keys::sidebarCollapsed)).value_or(false);
    setSidebar(sidebar);
    const double width = m_settings->doubleValue(QLatin1String(AppPreferences::Keys::sidebarWidth)).value_or(0);
    if (width >= 168)
        setSidebarWidth(std::min(width, 320.0));
    setPinnedProjects(
        m_settings->stringListValue(QLatin1String(AppPreferences::Keys::pinnedProjectNames)).value_or(QStringList{}));

    startPolling();
    startPricingEventMonitor();
    runInitialLoad();
    if (m_showOnboarding)
        runUsageScan(std::nullopt);
}

// ---- Field assignment ----

template <typename T> void AppState::assign(T &field, T value, void (AppState::*signal)())
{
    field = std::move(value);
    emit(this->*signal)();
    emit changed();
}

void AppState::setStatus(std::optional<GantrixStatusPayload> value)
{
    // A large status is thousands of small allocations: the replaced one is freed on a worker
    // thread so the main thread only swaps it out.
    std::optional<GantrixStatusPayload> old = std::exchange(m_status, std::move(value));
    emit statusChanged();
    emit changed();
    if (old && m_servicesEnabled)
        QThreadPool::globalInstance()->start([old = std::move(old)]() mutable { old.reset(); });
}
void AppState::setDoctorReport(std::optional<DoctorReport> value)
{
    assign(m_doctorReport, std::move(value), &AppState::doctorReportChanged);
}
void AppState::setSelectedWindow(const QString &value)
{
    assign(m_selectedWindow, value, &AppState::selectedWindowChanged);
}
void AppState::setHistory(const CommandHistory &value)
{
    assign(m_history, value, &AppState::historyChanged);
}
void AppState::setActiveApproval(std::optional<ActiveApproval> value)
{
    m_approvals->setActive(std::move(value));
}
void AppState::setApprovalQueue(QList<ActiveApproval> value)
{
    m_approvals->setWaiting(std::move(value));
}
void AppState::setIsRefreshing(bool value)
{
    assign(m_isRefreshing, value, &AppState::isRefreshingChanged);
}
void AppState::setStatusUnavailable(bool value)
{
    assign(m_statusUnavailable, value, &AppState::statusUnavailableChanged);
}
void AppState::setSidebar(const SidebarVisibility &value)
{
    const bool collapsedBefore = m_sidebar.collapsed;
    assign(m_sidebar, value, &AppState::sidebarChanged);
    if (m_sidebar.collapsed != collapsedBefore)
        persist(AppPreferences::Keys::sidebarCollapsed, m_sidebar.collapsed);
}
void AppState::setSidebarWidth(double value)
{
    assign(m_sidebarWidth, value, &AppState::sidebarWidthChanged);
    persist(AppPreferences::Keys::sidebarWidth, m_sidebarWidth);
}
void AppState::setPinnedProjects(const QStringList &value)
{
    assign(m_pinnedProjects, value, &AppState::pinnedProjectsChanged);
}
void AppState::setConnectedWorkspaces(std::optional<ConnectedWorkspaces> value)
{
    assign(m_connectedWorkspaces, std::move(value), &AppState::connectedWorkspacesChanged);
}
void AppState::setIsRunningDoctor(bool value)
{
    assign(m_isRunningDoctor, value, &AppState::isRunningDoctorChanged);
}
void AppState::setToastText(std::optional<QString> value)
{
    assign(m_toastText, std::move(value), &AppState::toastTextChanged);
}
void AppState::setToastAccent(ToastAccent value)
{
    assign(m_toastAccent, value, &AppState::toastAccentChanged);
}
void AppState::setLicenseText(const QString &value)
{
    assign(m_licenseText, value, &AppState::licenseTextChanged);
}
void AppState::setCliInstalledOnPath(bool value)
{
    assign(m_cliInstalledOnPath, value, &AppState::cliInstalledOnPathChanged);
}
void AppState::setRedactInput(const QString &value)
{
    assign(m_redactInput, value, &AppState::redactInputChanged);
}
void AppState::setRedactReport(std::optional<RedactionReport> value)
{
    assign(m_redactReport, std::move(value), &AppState::redactReportChanged);
}
void AppState::setInstallWithRulesField(bool value)
{
    assign(m_installWithRules, value, &AppState::installWithRulesChanged);
}
void AppState::setInstallHooksField(bool value)
{
    assign(m_installHooks, value, &AppState::installHooksChanged);
}
void AppState::setPreferences(const AppPreferences &value)
{
    assign(m_preferences, value, &AppState::preferencesChanged);
}
void AppState::setLaunchAtLoginStatus(const LaunchAtLoginStatus &value)
{
    assign(m_launchAtLoginStatus, value, &AppState::launchAtLoginStatusChanged);
}
void AppState::setShowOnboarding(bool value)
{
    assign(m_showOnboarding, value, &AppState::showOnboardingChanged);
}
void AppState::setOnboardingWindowField(const QString &value)
{
    assign(m_onboardingWindow, value, &AppState::onboardingWindowChanged);
}
void AppState::setUsageScan(std::optional<UsageScanReport> value)
{
    assign(m_usageScan, std::move(value), &AppState::usageScanChanged);
}
void AppState::setIsScanningUsage(bool value)
{
    assign(m_isScanningUsage, value, &AppState::isScanningUsageChanged);
}
void AppState::setIsSyncingPricing(bool value)
{
    assign(m_isSyncingPricing, value, &AppState::isSyncingPricingChanged);
}
void AppState::setCheckpointDiffs(const QMap<QString, CheckpointDiff> &value)
{
    assign(m_checkpointDiffs, value, &AppState::checkpointDiffsChanged);
}
void AppState::setRewindingCheckpointId(std::optional<QString> value)
{
    assign(m_rewindingCheckpointId, std::move(value), &AppState::rewindingCheckpointIdChanged);
}
void AppState::setBusyMcpServerId(std::optional<QString> value)
{
    assign(m_busyMcpServerId, std::move(value), &AppState::busyMcpServerIdChanged);
}

void AppState::persist(const char *key, const QVariant &value)
{
    if (!m_servicesEnabled || !m_settings)
        return;
    m_settings->setValue(QLatin1String(key), value);
    m_settings->sync();
}

// ---- Derived values ----

PolicyConfig AppState::policy() const
{
    return m_status ? m_status->policy : PolicyConfig::defaultPolicy();
}

QList<ProjectRow> AppState::projects() const
{
    if (!m_connectedWorkspaces)
        return {};
    return m_connectedWorkspaces->rows(m_status ? m_status->snapshot.byProject : QList<ProjectRow>{});
}

QString AppState::workspaceMessage() const
{
    if (!m_status && !m_statusUnavailable)
        return QStringLiteral("Loading sessions…");
    if (m_servicesEnabled && !m_connectedWorkspaces)
        return QStringLiteral("Sessions unavailable");
    return QStringLiteral("No connected projects");
}

QString AppState::windowLabel() const
{
    if (m_selectedWindow == u"24h")
        return QStringLiteral("Last 24h");
    if (m_selectedWindow == u"7d")
        return QStringLiteral("Last 7d");
    return QStringLiteral("All time");
}

int AppState::connectedAgentCount() const
{
    if (!m_status)
        return 0;
    return int(std::count_if(m_status->agentDetails.cbegin(), m_status->agentDetails.cend(),
        [](const AgentDetail &a) { return a.configured; }));
}

int AppState::detectedAgentCount() const
{
    if (!m_status)
        return 0;
    return int(std::count_if(m_status->agentDetails.cbegin(), m_status->agentDetails.cend(),
        [](const AgentDetail &a) { return a.detected; }));
}

QList<ToolPricingEntry> AppState::livePricingTools() const
{
    if (!m_status || !m_status->pricingCatalog)
        return {};
    return m_status->pricingCatalog->tools;
}

std::chrono::milliseconds AppState::pollCadence() const
{
    return std::chrono::milliseconds(
        qint64(pollIntervalSeconds(m_preferences.pollInterval)) * m_timings.pollMillisecondsPerSecond);
}

// ---- Start-up, sidebar, toast, navigation ----

void AppState::applyAppearance()
{
    if (m_servicesEnabled && m_hooks.applyAppearance)
        m_hooks.applyAppearance(m_preferences.appearance);
}

void AppState::dismissSidebarOverlay()
{
    if (!m_sidebar.overlayPresented)
        return;
    SidebarVisibility next = m_sidebar;
    next.overlayPresented = false;
    setSidebar(next);
}

void AppState::togglePin(const QString &name)
{
    QStringList pins = m_pinnedProjects;
    const qsizetype at = pins.indexOf(name);
    if (at >= 0)
        pins.removeAt(at);
    else
        pins.append(name);
    setPinnedProjects(pins);
    persist(AppPreferences::Keys::pinnedProjectNames, pins);
}

void AppState::showToast(const QString &text, ToastAccent accent)
{
    m_toastTimer->stop();
    setToastText(text);
    setToastAccent(accent);
    // A store without services keeps its toast: it runs no timers.
    if (m_servicesEnabled)
        m_toastTimer->start(m_timings.toastLifetime);
}

void AppState::visit(CommandTab tab, const std::optional<QString> &auditProject)
{
    CommandHistory next = m_history;
    next.visit(tab, auditProject);
    if (next != m_history)
        setHistory(next);
}

void AppState::goBack()
{
    CommandHistory next = m_history;
    if (next.goBack())
        setHistory(next);
}

void AppState::goForward()
{
    CommandHistory next = m_history;
    if (next.goForward())
        setHistory(next);
}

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
    setCliInstalledOnPath(m_engine->isCliInstalledOnPath());

    QFuture<std::optional<ConnectedWorkspaces>> discovery = ConnectedWorkspaces::discoverWithin(
        m_workspaceDiscovery, m_connectedWorkspaces, m_timings.workspaceDiscoveryBound);

    // Both the engine's reply and the discovery are joined here, on the main thread.
    auto join = [this, window, generation, silent, task, finish, discovery](
                    std::optional<GantrixStatusPayload> payload, QString error) {
        const auto publish = [this, window, generation, silent, task, finish, payload, error](
                                 const std::optional<ConnectedWorkspaces> &workspaces) {
            const bool current
                = !(task && task->cancelled) && m_selectedWindow == window && m_refreshGeneration == generation;
            if (current) {
                setConnectedWorkspaces(workspaces);
                if (payload) {
                    setStatus(payload);
                    if (m_statusUnavailable)
                        setStatusUnavailable(false);
                } else {
                    setStatusUnavailable(true);
                    if (!silent)
                        showToast(QStringLiteral("Engine error: ") + error, ToastAccent::crimson);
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
            emit refreshEnded(current, payload.has_value());
            finish();
        };
        // Discovery never fails; should it throw all the same, it counts as finding nothing.
        whenFinished(discovery, this, publish, [publish](const QString &) { publish(std::nullopt); });
    };
    whenFinished(
        m_engine->fetchStatus(window), this, [join](const GantrixStatusPayload &payload) { join(payload, QString()); },
        [join](const QString &error) { join(std::nullopt, error); });
}

bool AppState::isPolling() const
{
    return m_pollTask && !m_pollTask->cancelled && (m_pollTimer->isActive() || m_isRefreshInFlight);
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
    m_pollTimer->stop();
    m_pollTimer->setInterval(pollCadence());
    m_pollTimer->start();
}

void AppState::schedulePoll(quint64 loop)
{
    const TaskRef task = m_pollTask;
    if (!task || task->cancelled || loop != m_pollLoop)
        return;
    refreshThen(true, false, task, [this, task, loop] {
        // The next sleep starts when this refresh has ended.
        if (!task->cancelled && loop == m_pollLoop)
            m_pollTimer->start();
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
    m_pollTimer->stop();
    if (m_pricingEventMonitor) {
        m_pricingEventMonitor->stop();
        m_pricingEventMonitor->deleteLater();
        m_pricingEventMonitor = nullptr;
    }
    m_toastTimer->stop();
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

// ---- Approval queue ----

ApprovalResponse AppState::quitResponse()
{
    return ApprovalResponse{ApprovalDecision::deny, std::nullopt, QStringLiteral("corvantix app is quitting")};
}

void AppState::initApprovalQueue()
{
    m_approvals = new ApprovalQueue(this);
    connect(m_approvals, &ApprovalQueue::activeChanged, this, [this] {
        emit activeApprovalChanged();
        emit changed();
    });
    connect(m_approvals, &ApprovalQueue::waitingChanged, this, [this] {
        emit approvalQueueChanged();
        emit changed();
    });
    connect(m_approvals, &ApprovalQueue::answerSettled, this, &AppState::approvalAnswerSettled);
}

void AppState::enqueueApproval(const ApprovalRequest &request, ApprovalRespond respond)
{
    const auto now = std::chrono::steady_clock::now();
    ActiveApproval approval{request, QDateTime::currentDateTimeUtc(), now,
        now + ApprovalSocketServer::clampWait(request.timeoutMs, ApprovalServerTimings{}), std::move(respond), {}, {}};
    if (const auto *responder = approval.respond.target<ApprovalResponder>()) {
        approval.deadline = responder->deadline();
        approval.isOpen = [r = *responder] { return r.isOpen(); };
        approval.whenWritten
            = [r = *responder](std::function<void(bool)> callback) { r.whenWritten(std::move(callback)); };
    }
    if (m_approvals->enqueue(std::move(approval)) != ApprovalQueue::Enqueued::activated)
        return;
    if (m_servicesEnabled && m_preferences.approvalSoundEnabled && m_hooks.playSound)
        m_hooks.playSound(m_preferences.approvalSound);
    if (onApprovalPresented)
        onApprovalPresented(*m_approvals->active());
}

bool AppState::respondImmediatelyToActive(const ApprovalResponse &response)
{
    if (!m_approvals->active() || m_approvals->activeAnswered())
        return false;
    const bool taken = m_approvals->respondToActive(response);
    if (m_servicesEnabled)
        QTimer::singleShot(m_timings.approvalRefreshDelay, this, [this] { refresh(true, true); });
    return taken;
}

void AppState::advanceQueueAfterResolution(const QString &id)
{
    applyApprovalHead(m_approvals->advance(id));
}

void AppState::sweepUnanswerableApprovals()
{
    applyApprovalHead(m_approvals->sweep());
}

void AppState::applyApprovalHead(ApprovalQueue::Head head)
{
    // No sound for a request that waited in the queue.
    if (head == ApprovalQueue::Head::presented && onApprovalPresented)
        onApprovalPresented(*m_approvals->active());
    else if (head == ApprovalQueue::Head::emptied && onApprovalDismissed)
        onApprovalDismissed();
}

void AppState::denyAllPendingOnShutdown()
{
    const bool answeredAny = m_approvals->denyAll(quitResponse());
    if (onApprovalDismissed)
        onApprovalDismissed();
    if (answeredAny && waitForAnswersWritten)
        waitForAnswersWritten(m_timings.shutdownAnswerWait);
}

// ---- Engine actions ----

QString AppState::modeTitle(ProtectionMode mode)
{
    switch (mode) {
    case ProtectionMode::active:
        return QStringLiteral("Active");
    case ProtectionMode::readOnly:
        return QStringLiteral("Read-Only");
    case ProtectionMode::strict:
        return QStringLiteral("Strict");
    case ProtectionMode::paused:
        return QStringLiteral("Paused");
    }
    return {};
}

QString AppState::abbreviateHome(const QString &path, const QString &home)
{
    return paths::abbreviateHome(path, home);
}

QString AppState::rewindToast(const QString &project, qint64 restored, qint64 deletedNew)
{
    const QString noun = pluralFiles(restored);
    if (deletedNew < 1)
        return QStringLiteral("Rewound %1 (%2 %3 restored)").arg(project, QString::number(restored), noun);
    return QStringLiteral("Rewound %1: restored %2 %3, removed %4 new")
        .arg(project, QString::number(restored), noun, QString::number(deletedNew));
}

QString AppState::checkpointToast(const CheckpointRecord &checkpoint)
{
    return QStringLiteral("Captured ") + checkpoint.project + QStringLiteral(" (")
        + QString::number(checkpoint.fileCount) + QLatin1Char(' ') + pluralFiles(checkpoint.fileCount)
        + QStringLiteral(" · ") + (checkpoint.apfsCloned ? QStringLiteral("APFS clone") : QStringLiteral("snapshot"))
        + QLatin1Char(')');
}

QString AppState::sampleSecretLeak()
{
    // Demo values only, each of the form its scanner looks for; none is a real credential.
    return QStringLiteral("# Simulated accidental .env / terminal output\n"
                          "ANTHROPIC_API_KEY=sk-ant-api03-Xq7vT2mRk9LpW4nZs8HdJc3Yb6Fg1A\n"
                          "AWS_ACCESS_KEY_ID=AKIAIOSFODNN7EXAMPLE\n"
                          "GITHUB_TOKEN=ghp_R8kLm2Qx7Vt4Nw9Zp3Hs6Jd1Fc5Yb0Ga8E\n"
                          "DATABASE_URL=postgres://app_user:Pa55w0rd-demo@db.internal:5432/billing\n"
                          "Authorization: Bearer sk_live_51Hx9KqTm4Vr8Lp2Ns6Wd3Zc7Fb\n"
                          "STRIPE_WEBHOOK_SECRET=whsec_9fK2mX7qL4vR8tN3pZ6wH1sD5cJ0bY\n"
                          "-----BEGIN OPENSSH PRIVATE KEY-----\n"
                          "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAAB\n"
                          "-----END OPENSSH PRIVATE KEY-----\n"
                          "// Normal code stays intact:\n"
                          "const endpoint = \"https://api.example.com/health\";");
}

void AppState::setWindow(const QString &window)
{
    setSelectedWindow(window);
    if (m_windowRefreshTask)
        m_windowRefreshTask->cancelled = true;
    m_windowRefreshTask.reset();
    if (!m_servicesEnabled)
        return;
    const TaskRef task = std::make_shared<Task>();
    m_windowRefreshTask = task;
    refreshThen(false, true, task, {});
}

void AppState::runPolicyAction(const QStringList &args, std::function<void()> onSuccess)
{
    if (!m_servicesEnabled)
        return;
    whenFinished(
        m_engine->updatePolicy(args), this,
        [this, onSuccess](const PolicyConfig &) { refreshThen(true, true, nullptr, onSuccess); },
        [this](const QString &error) { showToast(error, ToastAccent::crimson); });
}

void AppState::setMode(ProtectionMode mode)
{
    runPolicyAction(policyArgs::mode(mode),
        [this, mode] { showToast(QStringLiteral("Mode switched to ") + modeTitle(mode), toastAccentForMode(mode)); });
}

void AppState::updateToggle(const QString &flag, bool value, const QString &label)
{
    runPolicyAction({flag, value ? QStringLiteral("true") : QStringLiteral("false")}, [this, value, label] {
        if (value)
            showToast(label + QStringLiteral(" enabled"), ToastAccent::emerald);
        else
            showToast(label + QStringLiteral(" disabled"), ToastAccent::slate);
    });
}

void AppState::setPricingPreset(const QString &presetId)
{
    runPolicyAction(policyArgs::pricing(presetId), {});
}

void AppState::addAllowedRoot(const QString &path)
{
    runPolicyAction(policyArgs::addRoot(path),
        [this] { showToast(QStringLiteral("Added workspace fence root"), ToastAccent::emerald); });
}

void AppState::removeAllowedRoot(const QString &path)
{
    runPolicyAction(policyArgs::removeRoot(path),
        [this] { showToast(QStringLiteral("Removed workspace root"), ToastAccent::slate); });
}

void AppState::removeAllowRule(const QString &ruleId)
{
    runPolicyAction(policyArgs::removeRule(ruleId),
        [this] { showToast(QStringLiteral("Removed allowlist rule"), ToastAccent::slate); });
}

void AppState::toggleAgent(const AgentDetail &agent, bool enable)
{
    if (!m_servicesEnabled)
        return;
    const auto fail
        = [this](const QString &error) { showToast(QStringLiteral("Failed: ") + error, ToastAccent::crimson); };
    const QString name = agent.name;
    if (enable) {
        const QList<QString> roots = policy().allowedRoots;
        const std::optional<QString> root = roots.isEmpty() ? std::nullopt : std::optional<QString>(roots.first());
        whenFinished(
            m_engine->enableAgent(agent.id, m_installWithRules, !m_installHooks, root), this,
            [this, name](const QString &) {
                showToast(QStringLiteral("Connected ") + name + QStringLiteral(" to corvantix (backup saved)"),
                    ToastAccent::emerald);
                refreshThen(true, true, nullptr, {});
            },
            fail);
    } else {
        whenFinished(
            m_engine->disableAgent(agent.id), this,
            [this, name](const QString &) {
                showToast(QStringLiteral("Disconnected ") + name, ToastAccent::slate);
                refreshThen(true, true, nullptr, {});
            },
            fail);
    }
}

void AppState::runDoctorBenchmark()
{
    if (m_isRunningDoctor || !m_servicesEnabled)
        return;
    setIsRunningDoctor(true);
    whenFinished(
        m_engine->runDoctor(), this,
        [this](const DoctorReport &report) {
            setDoctorReport(report);
            showToast(
                QStringLiteral("Benchmark complete in ") + QString::number(report.totalMs) + QStringLiteral(" ms"),
                ToastAccent::emerald);
            setIsRunningDoctor(false);
        },
        [this](const QString &error) {
            showToast(error, ToastAccent::crimson);
            setIsRunningDoctor(false);
        });
}

void AppState::runRedactPlayground()
{
    if (!m_servicesEnabled)
        return;
    const QString input = m_redactInput;
    whenFinished(
        m_engine->redactText(input), this, [this](const RedactionReport &report) { setRedactReport(report); },
        [this](const QString &error) { showToast(error, ToastAccent::crimson); });
}

void AppState::loadSampleSecretLeak()
{
    setRedactInput(sampleSecretLeak());
    runRedactPlayground();
}

void AppState::simulateThreat(const QString &cmd, const QString &client)
{
    if (!m_servicesEnabled)
        return;
    whenFinished(
        m_engine->triggerTestApproval(cmd, client, m_homeDirectory), this,
        [this, cmd](const QString &reply) {
            const bool allowed = firewall::simulationAllowed(reply, cmd);
            refreshThen(true, true, nullptr, [this, cmd, allowed] {
                if (allowed)
                    showToast(QStringLiteral("Simulation allowed: ") + cmd, ToastAccent::emerald);
                else
                    showToast(QStringLiteral("Simulation blocked: ") + cmd, ToastAccent::amber);
            });
        },
        [this](const QString &error) { showToast(error, ToastAccent::crimson); });
}

void AppState::installCliSymlink()
{
    if (!m_servicesEnabled)
        return;
    QString report;
    QString error;
    try {
        report = m_engine->installCliSymlink();
    } catch (...) {
        error = describe(std::current_exception());
        showToast(error, ToastAccent::crimson);
        return;
    }
    setCliInstalledOnPath(true);
    showToast(report, ToastAccent::emerald);
}

void AppState::loadCheckpointDiff(const QString &idArg)
{
    const QString id = idArg.trimmed();
    if (id.isEmpty() || !m_servicesEnabled)
        return;
    whenFinished(
        m_engine->checkpointDiff(id), this,
        [this, id](const CheckpointDiff &diff) {
            QMap<QString, CheckpointDiff> diffs = m_checkpointDiffs;
            diffs.insert(id, diff);
            setCheckpointDiffs(diffs);
        },
        [this](const QString &error) { showToast(QStringLiteral("Diff failed: ") + error, ToastAccent::crimson); });
}

void AppState::rewindCheckpoint(const CheckpointRecord &checkpoint)
{
    if (m_rewindingCheckpointId || !m_servicesEnabled)
        return;
    setRewindingCheckpointId(checkpoint.id);
    const QString id = checkpoint.id;
    const QString project = checkpoint.project;
    whenFinished(
        m_engine->rewindCheckpoint(id), this,
        [this, id, project](const RewindResult &result) {
            if (m_checkpointDiffs.contains(id)) {
                QMap<QString, CheckpointDiff> diffs = m_checkpointDiffs;
                diffs.remove(id);
                setCheckpointDiffs(diffs);
            }
            refreshThen(true, true, nullptr, [this, project, result] {
                showToast(rewindToast(project, result.restoredFiles, result.deletedNewFiles), ToastAccent::emerald);
                setRewindingCheckpointId(std::nullopt);
            });
        },
        [this](const QString &error) {
            showToast(QStringLiteral("Rewind failed: ") + error, ToastAccent::crimson);
            setRewindingCheckpointId(std::nullopt);
        });
}

void AppState::createManualCheckpoint(const QString &cwdArg)
{
    const QString cwd = cwdArg.trimmed();
    if (cwd.isEmpty() || !m_servicesEnabled)
        return;
    whenFinished(
        m_engine->createCheckpoint(cwd, QStringLiteral("Manual snapshot"), QStringLiteral("gantrix-app")), this,
        [this](const CheckpointRecord &record) {
            refreshThen(
                true, true, nullptr, [this, record] { showToast(checkpointToast(record), ToastAccent::emerald); });
        },
        [this](const QString &error) { showToast(QStringLiteral("Snapshot failed: ") + error, ToastAccent::crimson); });
}

void AppState::addVaultSecret(const QString &nameArg, const QString &envVarArg, const QString &value)
{
    const QString name = nameArg.trimmed();
    const QString envVar = envVarArg.trimmed();
    if (name.isEmpty() || envVar.isEmpty() || value.isEmpty()) {
        showToast(QStringLiteral("Name, environment variable, and secret value are required"), ToastAccent::amber);
        return;
    }
    if (!m_servicesEnabled)
        return;
    // The value travels only inside the engine call (on the engine's standard input).
    whenFinished(
        m_engine->setVaultSecret(name, envVar, value), this,
        [this](const VaultSecretEntry &entry) {
            const QString env = entry.envVar;
            refreshThen(true, true, nullptr, [this, env] {
                showToast(QStringLiteral("Saved ") + env + QStringLiteral(" to Keychain"), ToastAccent::emerald);
            });
        },
        [this](const QString &error) { showToast(QStringLiteral("Keychain error: ") + error, ToastAccent::crimson); });
}

void AppState::deleteVaultSecret(const QString &nameArg)
{
    const QString name = nameArg.trimmed();
    if (name.isEmpty() || !m_servicesEnabled)
        return;
    whenFinished(
        m_engine->deleteVaultSecret(name), this,
        [this, name](bool) {
            refreshThen(true, true, nullptr, [this, name] {
                showToast(QStringLiteral("Removed ") + name + QStringLiteral(" from Keychain"), ToastAccent::slate);
            });
        },
        [this](const QString &error) { showToast(QStringLiteral("Delete failed: ") + error, ToastAccent::crimson); });
}

void AppState::toggleMcpProxy(const DiscoveredMcpServer &server, bool wrap)
{
    if (m_busyMcpServerId || !m_servicesEnabled)
        return;
    setBusyMcpServerId(server.id);
    const QString serverName = server.serverName;
    const QString agentName = server.agentName;
    whenFinished(
        m_engine->toggleMcpProxy(server.agentId, serverName, wrap), this,
        [this, serverName, agentName, wrap](const QString &) {
            refreshThen(true, true, nullptr, [this, serverName, agentName, wrap] {
                if (wrap)
                    showToast(QStringLiteral("Proxying ") + serverName + QStringLiteral(" in ") + agentName,
                        ToastAccent::emerald);
                else
                    showToast(QStringLiteral("Unwrapped ") + serverName + QStringLiteral(" in ") + agentName,
                        ToastAccent::slate);
                setBusyMcpServerId(std::nullopt);
            });
        },
        [this](const QString &error) {
            showToast(QStringLiteral("MCP proxy failed: ") + error, ToastAccent::crimson);
            setBusyMcpServerId(std::nullopt);
        });
}

void AppState::initRepoPolicy(const QString &cwd)
{
    // A blank folder is no folder; any other is passed exactly as chosen (a folder name may
    // end in a space).
    if (cwd.trimmed().isEmpty() || !m_servicesEnabled)
        return;
    whenFinished(
        m_engine->initRepoPolicy(cwd), this,
        [this](const QString &path) {
            refreshThen(true, true, nullptr, [this, path] {
                showToast(QStringLiteral("Created ") + abbreviateHome(path, m_homeDirectory), ToastAccent::emerald);
            });
        },
        [this](
            const QString &error) { showToast(QStringLiteral("Team policy error: ") + error, ToastAccent::crimson); });
}

// ---- Pricing sync, usage scan, onboarding ----

void AppState::startPricingEventMonitor()
{
    if (!m_servicesEnabled || !m_startMonitor)
        return;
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
            if (self)
                self->triggerPricingSync(false, true, trigger, false);
        },
        this);
    m_pricingEventMonitor->start();
}

void AppState::onPricingFileChanged()
{
    refreshThen(true, true, nullptr, [this] {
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
    if (m_pricingSyncTask)
        m_pricingSyncTask->cancelled = true;
    const TaskRef task = std::make_shared<Task>();
    m_pricingSyncTask = task;
    // Only the newest sync owns the busy flag: one that a forced sync replaced must not clear
    // it while the newer one still runs.
    const quint64 generation = ++m_pricingSyncGeneration;
    setIsSyncingPricing(true);
    const auto endSync = [this, generation] {
        if (generation == m_pricingSyncGeneration)
            setIsSyncingPricing(false);
    };
    whenFinished(
        m_engine->syncPricing(force, ifStale, trigger), this,
        [this, task, userInitiated, endSync](const PricingSyncResult &result) {
            if (task->cancelled) {
                endSync();
                return;
            }
            const auto afterRefresh = [this, result, userInitiated, endSync] {
                if (result.changed) {
                    if (m_showOnboarding)
                        runUsageScan(m_onboardingWindow);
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
            if (result.changed || userInitiated)
                refreshThen(true, true, task, afterRefresh);
            else
                afterRefresh();
        },
        [this, task, userInitiated, endSync](const QString &error) {
            if (!task->cancelled && userInitiated)
                showToast(QStringLiteral("Pricing sync failed: ") + error, ToastAccent::crimson);
            endSync();
        });
}

void AppState::setPricingAutoSync(bool enabled)
{
    if (!m_servicesEnabled)
        return;
    whenFinished(
        m_engine->setPricingAutoSync(enabled), this,
        [this, enabled](const PricingCatalogSummary &) {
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
            if (task->cancelled || generation != m_usageScanGeneration)
                return;
            setUsageScan(report);
            setIsScanningUsage(false);
            if (report.unknownModelsSeen.isEmpty())
                return;
            const QString model = report.unknownModelsSeen.first();
            const bool autoSyncOn = !m_status || !m_status->pricingCatalog || m_status->pricingCatalog->autoSync;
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
    runUsageScan(std::nullopt);
    refreshThen(true, true, nullptr, {});
}

void AppState::dismissOnboarding()
{
    AppPreferences next = m_preferences;
    next.hasCompletedOnboarding = true;
    setPreferences(next);
    savePreferences();
    setShowOnboarding(false);
}

// ---- Preference setters and settings operations ----

void AppState::savePreferences()
{
    if (!m_servicesEnabled || !m_settings)
        return;
    m_preferences.save(*m_settings);
}

void AppState::setAppearance(AppAppearance value)
{
    AppPreferences next = m_preferences;
    next.appearance = value;
    setPreferences(next);
    savePreferences();
    applyAppearance();
    showToast(QStringLiteral("Theme set to ") + displayLabel(value), ToastAccent::accent);
}

void AppState::setOpenWindowOnLaunch(bool value)
{
    AppPreferences next = m_preferences;
    next.openWindowOnLaunch = value;
    setPreferences(next);
    savePreferences();
    showToast(
        value ? QStringLiteral("Command Center opens on launch") : QStringLiteral("Starts quietly in the menu bar"),
        ToastAccent::slate);
}

void AppState::setShowMenuBarMetric(bool value)
{
    AppPreferences next = m_preferences;
    next.showMenuBarMetric = value;
    setPreferences(next);
    savePreferences();
}

void AppState::setPollInterval(PollIntervalOption value)
{
    AppPreferences next = m_preferences;
    next.pollInterval = value;
    setPreferences(next);
    savePreferences();
    startPolling();
    showToast(QStringLiteral("Refresh cadence set to ") + displayLabel(value), ToastAccent::slate);
}

void AppState::setApprovalSoundEnabled(bool value)
{
    AppPreferences next = m_preferences;
    next.approvalSoundEnabled = value;
    setPreferences(next);
    savePreferences();
    if (value)
        previewApprovalSound();
}

void AppState::setApprovalSound(ApprovalAlertSound value)
{
    AppPreferences next = m_preferences;
    next.approvalSound = value;
    setPreferences(next);
    savePreferences();
    previewApprovalSound();
}

void AppState::setHudPosition(HudPosition value)
{
    AppPreferences next = m_preferences;
    next.hudPosition = value;
    setPreferences(next);
    savePreferences();
    showToast(QStringLiteral("Approval HUD moved to ") + displayLabel(value), ToastAccent::accent);
}

void AppState::setInstallWithRules(bool value)
{
    setInstallWithRulesField(value);
    AppPreferences next = m_preferences;
    next.installWithRules = value;
    setPreferences(next);
    savePreferences();
}

void AppState::setInstallHooks(bool value)
{
    setInstallHooksField(value);
    AppPreferences next = m_preferences;
    next.installHooks = value;
    setPreferences(next);
    savePreferences();
}

void AppState::previewApprovalSound()
{
    if (m_servicesEnabled && m_hooks.playSound)
        m_hooks.playSound(m_preferences.approvalSound);
}

void AppState::reloadLaunchAtLoginStatus()
{
    if (m_servicesEnabled && m_loginItem)
        setLaunchAtLoginStatus(LaunchAtLoginStatus::from(*m_loginItem));
}

void AppState::setLaunchAtLogin(bool enabled)
{
    if (!m_servicesEnabled)
        return;
    if (m_loginItem->executablePath().isEmpty()) {
        setLaunchAtLoginStatus(LaunchAtLoginStatus::unavailable(LaunchAtLoginStatus::notInBundleMessage()));
        showToast(QStringLiteral("Launch corvantix.app to enable launch at login"), ToastAccent::amber);
        return;
    }
    QString error;
    const bool ok = enabled ? m_loginItem->registerItem(&error) : m_loginItem->unregisterItem(&error);
    const LaunchAtLoginStatus now = LaunchAtLoginStatus::from(*m_loginItem);
    setLaunchAtLoginStatus(now);
    if (!ok) {
        showToast(QStringLiteral("Login item error: ") + error, ToastAccent::crimson);
        return;
    }
    switch (now.kind()) {
    case LaunchAtLoginStatus::Kind::Enabled:
        showToast(QStringLiteral("Launch at login enabled"), ToastAccent::emerald);
        break;
    case LaunchAtLoginStatus::Kind::Disabled:
        showToast(QStringLiteral("Launch at login disabled"), ToastAccent::slate);
        break;
    case LaunchAtLoginStatus::Kind::RequiresApproval:
        showToast(QStringLiteral("Approve corvantix in System Settings > Login Items"), ToastAccent::amber);
        break;
    case LaunchAtLoginStatus::Kind::Unavailable:
        showToast(now.message(), ToastAccent::amber);
        break;
    }
}

void AppState::resetPreferences()
{
    SidebarVisibility sidebar = m_sidebar;
    sidebar.collapsed = false;
    setSidebar(sidebar);
    dismissSidebarOverlay();
    setSidebarWidth(208);
    setPreferences(AppPreferences{});
    setInstallWithRulesField(m_preferences.installWithRules);
    setInstallHooksField(m_preferences.installHooks);
    savePreferences();
    applyAppearance();
    startPolling();
    showToast(QStringLiteral("App preferences reset to defaults"), ToastAccent::slate);
}

void AppState::copyToClipboard(const QString &text, const QString &label)
{
    if (m_hooks.copyText)
        m_hooks.copyText(text);
    showToast(QStringLiteral("Copied ") + label, ToastAccent::accent);
}

void AppState::openDataDirectoryInFinder()
{
    if (!QFileInfo::exists(m_dataDirectory))
        QDir().mkpath(m_dataDirectory);
    if (m_hooks.openFolder)
        m_hooks.openFolder(m_dataDirectory);
}

} // namespace gantrix
