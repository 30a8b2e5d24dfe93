/*
 * Owns the observable state of the application and the actions that change it. Construction picks
 * the collaborators, then startServices loads the saved settings and starts polling, the pricing
 * monitor and the first load. Later changes go through setters that emit a signal of their own and
 * then the general changed(); most actions copy a value, alter the copy and hand it to its setter.
 * Approvals live in an ApprovalQueue whose signals are passed on here. Without services the
 * setters still work, but settings writes, timers and hooks are switched off.
 */
#include "core/store/AppState.h"

#include "core/approval/ApprovalSocketServer.h"
#include "core/store/AppStateTasks.h"
#include "core/store/KeyValueStore.h"
#include "core/store/PricingEventMonitor.h"
#include "core/engine/EngineBridge.h"
#include "core/platform/HeapRelease.h"
#include "core/platform/LoginItem.h"
#include "core/platform/Paths.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>

namespace gantrix {

using namespace detail;

AppState::AppState(bool withServices, QObject *parent)
    : AppState(withServices, AppStateEnvironment{}, parent)
{ }

// The environment is taken by value so its parts can be moved out. The clock gets its fallback
// here, before the services are considered, because the destructor uses it in an inert store too.
AppState::AppState(bool withServices, AppStateEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_servicesEnabled(withServices)
    , m_timings(environment.timings)
    , m_clock(environment.clock ? std::move(environment.clock) : systemHudClock())
{
    // An empty directory in the environment means the platform's own.
    m_homeDirectory = environment.homeDirectory.isEmpty() ? paths::homeDirectory() : environment.homeDirectory;
    m_dataDirectory = environment.dataDirectory.isEmpty() ? paths::dataDirectory() : environment.dataDirectory;
    m_startMonitor = environment.startPricingEventMonitor;

    // Has to come before the early return: the approval setters and enqueueApproval use the queue
    // without a null test, in an inert store as well.
    initApprovalQueue();

    if (!m_servicesEnabled) {
        // Inert: defaults only, nothing read, nothing started.
        m_preferences = AppPreferences{};
        // Assigned directly and not through the setters, so nothing is emitted. Neither onboarding
        // nor the command line tool was looked up, so the first counts as done and the second as
        // installed.
        m_installWithRules = true;
        m_installHooks = true;
        m_launchAtLoginStatus = LaunchAtLoginStatus::disabled();
        m_showOnboarding = false;
        m_cliInstalledOnPath = true;
        return;
    }

    // What the environment supplies wins. A default is created only when nothing was supplied, so
    // a replaced settings store or login item is not built at all.
    m_engine = environment.engine ? environment.engine : &EngineBridge::shared();
    m_settings = environment.settings ? environment.settings : std::make_shared<SettingsKeyValueStore>();
    m_loginItem = environment.loginItem ? environment.loginItem : std::make_shared<platform::LoginItem>();
    // The wrapper gives both arms of the conditional a function object, which a bare function
    // pointer would not.
    m_workspaceDiscovery = environment.workspaceDiscovery ? std::move(environment.workspaceDiscovery)
                                                          : std::function(&ConnectedWorkspaces::load);
    // Last, because it reads from the settings, the login item and the engine straight away.
    startServices();
}

AppState::~AppState()
{
    if (m_pricingEventMonitor)
        m_pricingEventMonitor->stop();
    // The clock may outlive the store (a test's); nothing it still holds may call back.
    m_clock->cancelTimer(m_pollTimer);
    m_clock->cancelTimer(m_toastTimer);
    m_clock->cancelTimer(m_trimTimer);
    // Holds only the refreshes still to come, since each timer removes its own id when it fires.
    for (const HudClock::TimerId id : std::as_const(m_answerRefreshTimers))
        m_clock->cancelTimer(id);
}

void AppState::startServices()
{
    // The preferences come first: the install flags, the onboarding flag and the poll cadence are
    // all taken from them.
    m_preferences = AppPreferences::load(*m_settings);
    m_installWithRules = m_preferences.installWithRules;
    m_installHooks = m_preferences.installHooks;
    m_launchAtLoginStatus = LaunchAtLoginStatus::from(*m_loginItem);
    m_showOnboarding = !m_preferences.hasCompletedOnboarding;
    m_cliInstalledOnPath = m_engine->isCliInstalledOnPath();

    // Starts from a copy so that only the collapsed flag is restored; an absent key means not
    // collapsed.
    SidebarVisibility sidebar = m_sidebar;
    sidebar.collapsed = m_settings->boolValue(QLatin1String(AppPreferences::Keys::sidebarCollapsed)).value_or(false);
    setSidebar(sidebar);
    const double width = m_settings->doubleValue(QLatin1String(AppPreferences::Keys::sidebarWidth)).value_or(0);
    // A stored 150 is ignored, as is an absent width, which reads as 0, and the width stays as it
    // was. A stored 400 becomes 320.
    if (width >= 168)
        setSidebarWidth(std::min(width, 320.0));
    // This setter does not write to the settings, so loading the pins does not save them again.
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
    // The field is set before either signal, so listeners read the new value. Equal values are not
    // filtered out: a caller that wants no signal for them has to compare first.
    field = std::move(value);
    emit(this->*signal)();
    emit changed();
}

void AppState::setStatus(std::optional<GantrixStatusPayload> value)
{
    // A large status is thousands of small allocations: the replaced one is freed on a worker
    // thread so the main thread only swaps it out.
    std::optional<GantrixStatusPayload> old = std::exchange(m_status, std::move(value));
    // Dropped before the signals, so that no listener meets a digest left from the replaced
    // status.
    m_statusDigest.reset();
    emit statusChanged();
    emit changed();
    // glibc keeps what a decode and a replaced status free in the arenas of the threads that
    // had it; a while after a new status, with the window built around it, that goes back to
    // the system, off the main thread and at most once per interval however often it changes.
    if (m_servicesEnabled && m_trimTimer == 0)
        m_trimTimer = m_clock->startTimer(m_timings.memoryTrimDelay.count(), [this] {
            // Clearing the id lets the next status start a new timer. A running timer is not
            // restarted by later statuses, since frequent polling could then put the release off
            // for ever.
            m_trimTimer = 0;
            QThreadPool::globalInstance()->start(platform::releaseFreedHeap);
        });
    // Without services no worker is used, and the old status is freed when this function ends.
    if (old && m_servicesEnabled)
        QThreadPool::globalInstance()->start([old = std::move(old)]() mutable {
            // Freed pages stay in the arena of the thread that decoded them, one arena per
            // worker: a large status (tens of MB) is handed back to the system instead.
            const bool large = old->audit.size() > 20000;
            // The size is read above because the payload is gone after this. The release has to
            // follow, as it can hand back only memory that is already free. Exactly 20000 audit
            // entries do not count as large.
            old.reset();
            if (large)
                platform::releaseFreedHeap();
        });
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
    // The queue holds the value and does the signalling; initApprovalQueue connects its signals to
    // this store's own.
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
void AppState::setStatusUnavailable(bool value, StatusFailure why)
{
    // Set before the signal so that listeners find the matching reason. Becoming available again
    // clears it, whatever reason was passed.
    m_statusFailure = value ? std::move(why) : StatusFailure{};
    assign(m_statusUnavailable, value, &AppState::statusUnavailableChanged);
}
void AppState::setSidebar(const SidebarVisibility &value)
{
    // Kept to tell whether the collapsed flag changed. It is the one part that is saved, so
    // switching to compact or opening the overlay writes nothing.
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
    // Changes the field only; togglePin saves the list as well.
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
    // Leaves the saved preference of the same name alone.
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
void AppState::setApprovalSocketFailure(std::optional<QString> value)
{
    assign(m_approvalSocketFailure, std::move(value), &AppState::approvalSocketFailureChanged);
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
void AppState::setPolicyChangesInFlight(const QMap<QString, QString> &value)
{
    assign(m_policyChangesInFlight, value, &AppState::policyChangesInFlightChanged);
}
std::optional<ProtectionMode> AppState::modeChangeInFlight() const
{
    // The map is keyed by option, and the entry for the mode holds the raw value being applied. No
    // entry means that no mode change is under way.
    const auto it = m_policyChangesInFlight.constFind(QStringLiteral("--mode"));
    if (it == m_policyChangesInFlight.cend())
        return std::nullopt;
    return protectionModeFromRawValue(it.value());
}

void AppState::persist(const char *key, const QVariant &value)
{
    // An inert store has no settings to write to, so setters can call this without a test of their
    // own.
    if (!m_servicesEnabled || !m_settings)
        return;
    m_settings->setValue(QLatin1String(key), value);
    m_settings->sync();
}

// ---- Derived values ----

PolicyConfig AppState::policy() const
{
    // Until a status arrives, callers get the default policy and need no empty case.
    return m_status ? m_status->policy : PolicyConfig::defaultPolicy();
}

QList<ProjectRow> AppState::projects() const
{
    if (!m_connectedWorkspaces)
        return {};
    // Without a status the rows are still built, with no usage figures to go with them.
    return m_connectedWorkspaces->rows(m_status ? m_status->snapshot.byProject : QList<ProjectRow>{});
}

QString AppState::workspaceMessage() const
{
    // Loading is reported only while there is neither a status nor a failure. Missing workspaces
    // count as unavailable only with services, because an inert store does not load them.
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
    // Any window other than the two above is labelled this way, not just one particular value.
    return QStringLiteral("All time");
}

int AppState::connectedAgentCount() const
{
    if (!m_status)
        return 0;
    // Tests the configured flag alone. detectedAgentCount tests the other flag, so neither number
    // is derived from the other.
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
    // The seconds are widened before they are multiplied. With a factor of 1000, Balanced gives 4
    // * 1000 = 4000 ms; a smaller factor speeds polling up.
    return std::chrono::milliseconds(
        qint64(pollIntervalSeconds(m_preferences.pollInterval)) * m_timings.pollMillisecondsPerSecond);
}

// ---- Start-up, sidebar, toast, navigation ----

void AppState::applyAppearance()
{
    // The hook may be unset, so it is tested before the call.
    if (m_servicesEnabled && m_hooks.applyAppearance)
        m_hooks.applyAppearance(m_preferences.appearance);
}

void AppState::toggleSidebar()
{
    SidebarVisibility next = m_sidebar;
    // In compact mode only the overlay is toggled. The collapsed flag, which is the saved one,
    // keeps the user's choice for when there is room again.
    if (next.compact)
        next.overlayPresented = !next.overlayPresented;
    else
        next.collapsed = !next.collapsed;
    setSidebar(next);
}

void AppState::revealSidebar()
{
    // Returning here avoids signals when there is nothing to reveal.
    if (m_sidebar.isShown())
        return;
    SidebarVisibility next = m_sidebar;
    if (next.compact)
        next.overlayPresented = true;
    else
        next.collapsed = false;
    setSidebar(next);
}

void AppState::setSidebarCompact(bool compact)
{
    SidebarVisibility next = m_sidebar;
    next.compact = compact;
    // Closed on a change in either direction, so an overlay is not carried over into the other
    // layout.
    next.overlayPresented = false;
    setSidebar(next);
}

void AppState::resizeSidebar(double width)
{
    setSidebarWidth(width);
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
    // Unpinning and pinning again moves a name to the end: with pins a and b, toggling a twice
    // leaves b, a.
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
    // A timer left from an earlier toast would otherwise clear this one too soon.
    stopToastTimer();
    setToastText(text);
    setToastAccent(accent);
    // A store without services keeps its toast: it runs no timers.
    if (m_servicesEnabled) {
        m_toastTimer = m_clock->startTimer(m_timings.toastLifetime.count(), [this] {
            // The timer has fired, so its id must not be kept as if it were still pending.
            m_toastTimer = 0;
            setToastText(std::nullopt);
        });
    }
}

void AppState::dismissToast()
{
    // The timer keeps running and at worst clears a text that is already empty; showToast stops it
    // before a new toast is set.
    setToastText(std::nullopt);
}

void AppState::visit(CommandTab tab, const std::optional<QString> &auditProject)
{
    // Tried out on a copy and compared, because setHistory would signal even when the visit
    // changed nothing.
    CommandHistory next = m_history;
    next.visit(tab, auditProject);
    if (next != m_history)
        setHistory(next);
}

void AppState::goBack()
{
    CommandHistory next = m_history;
    // A false result means there is nowhere to go, and the history is left alone without a signal.
    if (next.goBack())
        setHistory(next);
}

void AppState::goForward()
{
    CommandHistory next = m_history;
    if (next.goForward())
        setHistory(next);
}

// ---- Approval queue ----

ApprovalResponse AppState::quitResponse()
{
    return ApprovalResponse{ApprovalDecision::deny, std::nullopt, QStringLiteral("corvantix app is quitting")};
}

void AppState::initApprovalQueue()
{
    // The store is the queue's parent and so deletes it.
    m_approvals = new ApprovalQueue(this);
    // Passed on in the same order as assign() uses, the specific signal before the general one.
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
    // One steady reading serves as both the arrival and the start of the wait, so the two agree.
    // The deadline does not move when the wall clock is set, unlike the UTC time stored beside it.
    const auto now = std::chrono::steady_clock::now();
    ActiveApproval approval{request, QDateTime::currentDateTimeUtc(), now,
        now + ApprovalSocketServer::clampWait(request.timeoutMs, ApprovalServerTimings{}), std::move(respond), {}, {},
        {}};
    // Yields a pointer only when the callable is itself an ApprovalResponder. It is asked of the
    // approval because the parameter has been moved from. For any other callable the estimated
    // deadline stays and the hooks below stay empty.
    if (const auto *responder = approval.respond.target<ApprovalResponder>()) {
        approval.deadline = responder->deadline();
        // Each callback holds its own copy of the responder, as the pointer is no longer valid
        // once the approval has moved into the queue.
        approval.isOpen = [r = *responder] { return r.isOpen(); };
        approval.whenWritten
            = [r = *responder](std::function<void(bool)> callback) { r.whenWritten(std::move(callback)); };
        approval.holdDeadline = [r = *responder](bool hold) { r.holdDeadline(hold); };
    }
    // A request that did not become active makes no sound and is not presented now; if it waits,
    // applyApprovalHead presents it when its turn comes.
    if (m_approvals->enqueue(std::move(approval)) != ApprovalQueue::Enqueued::activated)
        return;
    if (m_servicesEnabled && m_preferences.approvalSoundEnabled && m_hooks.playSound)
        m_hooks.playSound(m_preferences.approvalSound);
    // Read back from the queue, since the local approval was moved into it.
    if (onApprovalPresented)
        onApprovalPresented(*m_approvals->active());
}

bool AppState::respondImmediatelyToActive(const ApprovalResponse &response)
{
    // An answered request can still be the active one until the queue advances, so a second answer
    // is turned away here.
    if (!m_approvals->active() || m_approvals->activeAnswered())
        return false;
    const bool taken = m_approvals->respondToActive(response);
    if (m_servicesEnabled) {
        // The callback needs its own id, which startTimer returns only after the callback has been
        // made. The shared pointer lets it read the id later.
        auto id = std::make_shared<HudClock::TimerId>();
        *id = m_clock->startTimer(m_timings.approvalRefreshDelay.count(), [this, id] {
            m_answerRefreshTimers.remove(*id);
            refresh(true, true);
        });
        // A set, because answers given in quick succession each have a refresh pending.
        m_answerRefreshTimers.insert(*id);
    }
    return taken;
}

void AppState::advanceQueueAfterResolution(const QString &id)
{
    // Like the sweep below, this leaves the queue to decide what happens to the active request and
    // acts on the outcome it reports.
    applyApprovalHead(m_approvals->advance(id));
}

void AppState::sweepUnanswerableApprovals()
{
    applyApprovalHead(m_approvals->sweep());
}

// Any outcome other than a newly presented head or an emptied queue calls nothing, so a prompt
// already on screen is left as it is.
void AppState::applyApprovalHead(ApprovalQueue::Head head)
{
    // No sound for a request that waited in the queue.
    if (head == ApprovalQueue::Head::presented && onApprovalPresented)
        onApprovalPresented(*m_approvals->active());
    else if (head == ApprovalQueue::Head::emptied && onApprovalDismissed)
        onApprovalDismissed();
}

void AppState::reportApprovalSocketFailure(std::optional<QString> why)
{
    // An empty reason clears the failure again.
    setApprovalSocketFailure(std::move(why));
}

void AppState::denyAllPendingOnShutdown()
{
    // The answers are given before the prompt is dismissed, and the wait for them to be written
    // comes last. With nothing answered the wait is skipped, so quitting is not held up.
    const bool answeredAny = m_approvals->denyAll(quitResponse());
    if (onApprovalDismissed)
        onApprovalDismissed();
    if (answeredAny && waitForAnswersWritten)
        waitForAnswersWritten(m_timings.shutdownAnswerWait);
}

} // namespace gantrix
