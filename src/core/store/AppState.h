#pragma once

#include "core/approval/ActiveApproval.h"
#include "core/approval/ApprovalQueue.h"
#include "core/hud/HudClock.h"
#include "core/store/AppPreferences.h"
#include "core/store/CommandHistory.h"
#include "core/workspaces/ConnectedWorkspaces.h"
#include "core/store/LaunchAtLoginStatus.h"
#include "core/store/SidebarVisibility.h"
#include "core/store/ToastAccent.h"
#include "core/engine/EngineRecords.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace gantrix {

class EngineBridge;
struct ReplyDigest;
class KeyValueStore;
class PricingEventMonitor;

namespace platform {
class LoginItem;
}

// What the store does with the desktop. The core links no GUI, so the application fills these
// in; each one left empty does nothing.
struct DesktopHooks
{
    // Plays the named alert sound ("Tink", "Glass", ...); a missing sound plays nothing.
    std::function<void(ApprovalAlertSound sound)> playSound;
    // Sets the application's appearance (system: follow the desktop).
    std::function<void(AppAppearance appearance)> applyAppearance;
    // Replaces the clipboard's content with plain text.
    std::function<void(const QString &text)> copyText;
    // Opens a folder in the file manager; calls `failed` with the reason when nothing opens it.
    std::function<void(const QString &path, std::function<void(const QString &reason)> failed)> openFolder;
};

// Clocks of the store. Tests shrink them; the application uses the defaults.
struct AppStateTimings
{
    std::chrono::milliseconds toastLifetime{3200};
    // The refresh after an approval was answered.
    std::chrono::milliseconds approvalRefreshDelay{200};
    // How long after a new status freed memory goes back to the system (at most once per delay).
    std::chrono::milliseconds memoryTrimDelay{10000};
    // Milliseconds per second of the poll cadence (2, 4 or 10 "seconds").
    int pollMillisecondsPerSecond = 1000;
    // How long quitting waits for the answers given to pending approvals to be written.
    std::chrono::milliseconds shutdownAnswerWait{1000};
    // How long a refresh waits for workspace discovery before it publishes the last known value.
    std::chrono::milliseconds workspaceDiscoveryBound{5000};
};

// Everything a store with services talks to. Left empty, the application's own parts are used.
struct AppStateEnvironment
{
    // Null: EngineBridge::shared(). Must outlive the store.
    EngineBridge *engine = nullptr;
    // Null: the user's settings file.
    std::shared_ptr<KeyValueStore> settings;
    // Null: the desktop's autostart entry for this executable.
    std::shared_ptr<platform::LoginItem> loginItem;
    // Runs on a worker thread beside each status call. Null: ConnectedWorkspaces::load.
    std::function<std::optional<ConnectedWorkspaces>()> workspaceDiscovery;
    // Empty: the data directory and home directory of the platform paths.
    QString dataDirectory;
    QString homeDirectory;
    // Whether services start the pricing event monitor (tests that count engine runs turn it off).
    bool startPricingEventMonitor = true;
    AppStateTimings timings;
    // What every timer of the store (polling, toasts, the refresh after an answer, the pricing
    // file's debounce) reads. Null: systemHudClock().
    std::shared_ptr<HudClock> clock;
};

// Why the last current refresh failed; meaningful while statusUnavailable() is true.
struct StatusFailure
{
    // The engine answered, but its reply could not be read (a decoding error); otherwise it could
    // not be run or failed, timed out, or said why itself.
    bool unreadable = false;
    // The error's description, as the refresh's toast shows it.
    QString message;
    // The decoder's own account of an unreadable reply; empty otherwise.
    QString detail;

    // One plain sentence for the views: "Couldn’t reach the local engine." or "The engine’s reply
    // could not be read."
    QString sentence() const;
    // What a tooltip beside that sentence says: the decoder's account, else the message.
    QString toolTip() const { return detail.isEmpty() ? message : detail; }

    bool operator==(const StatusFailure &) const = default;
};

// The application's one store, bound to the main thread. Every published field has a getter and
// a change signal emitted after every assignment, even of an equal value, and then the general
// changed() signal. Views read the fields and call the actions below; only the store assigns
// its fields (the preview renderer and tests fill them through seed()).
//
// Built without services (AppState(false)) it never runs the engine, starts no timer and
// writes no preference, whatever is called: the preview renderer fills its fields itself.
class AppState : public QObject
{
    Q_OBJECT
public:
    explicit AppState(bool startServices, QObject *parent = nullptr);
    AppState(bool startServices, AppStateEnvironment environment, QObject *parent = nullptr);
    ~AppState() override;

    bool servicesEnabled() const { return m_servicesEnabled; }
    const AppStateTimings &timings() const { return m_timings; }
    // The clock every timer of the store reads; the shell's own delays (the Command Center's open
    // delay) read it too.
    HudClock &clock() const { return *m_clock; }
    const QString &homeDirectory() const { return m_homeDirectory; }
    const QString &dataDirectory() const { return m_dataDirectory; }
    // The runner the store's operations use; null without services.
    EngineBridge *engine() const { return m_servicesEnabled ? m_engine : nullptr; }

    // ---- Published fields ----
    const std::optional<GantrixStatusPayload> &status() const { return m_status; }
    const std::optional<DoctorReport> &doctorReport() const { return m_doctorReport; }
    // "24h", "7d" or "all" (default "all").
    const QString &selectedWindow() const { return m_selectedWindow; }
    const CommandHistory &history() const { return m_history; }
    // The approval queue's head and the requests waiting behind it (a reference, never a
    // copy). activeApprovalChanged fires when the head changes; approvalQueueChanged when only
    // the waiting requests (their count) change. See ApprovalQueue for the order.
    const std::optional<ActiveApproval> &activeApproval() const { return m_approvals->active(); }
    const QList<ActiveApproval> &approvalQueue() const { return m_approvals->waiting(); }
    ApprovalQueue &approvals() const { return *m_approvals; }
    bool isRefreshing() const { return m_isRefreshing; }
    bool statusUnavailable() const { return m_statusUnavailable; }
    const StatusFailure &statusFailure() const { return m_statusFailure; }
    // `collapsed` is stored whenever it changes.
    const SidebarVisibility &sidebar() const { return m_sidebar; }
    // Stored whenever it is assigned (not clamped).
    double sidebarWidth() const { return m_sidebarWidth; }
    const QStringList &pinnedProjects() const { return m_pinnedProjects; }
    const std::optional<ConnectedWorkspaces> &connectedWorkspaces() const { return m_connectedWorkspaces; }
    bool isRunningDoctor() const { return m_isRunningDoctor; }
    const std::optional<QString> &toastText() const { return m_toastText; }
    ToastAccent toastAccent() const { return m_toastAccent; }
    const QString &licenseText() const { return m_licenseText; }
    bool cliInstalledOnPath() const { return m_cliInstalledOnPath; }
    const QString &redactInput() const { return m_redactInput; }
    const std::optional<RedactionReport> &redactReport() const { return m_redactReport; }
    bool installWithRules() const { return m_installWithRules; }
    bool installHooks() const { return m_installHooks; }
    const AppPreferences &preferences() const { return m_preferences; }
    const LaunchAtLoginStatus &launchAtLoginStatus() const { return m_launchAtLoginStatus; }
    // Why this app's approval socket is not listening, in plain words; none while it listens
    // (and in a store that serves no socket). The application reports it from its socket server.
    const std::optional<QString> &approvalSocketFailure() const { return m_approvalSocketFailure; }
    bool showOnboarding() const { return m_showOnboarding; }
    const QString &onboardingWindow() const { return m_onboardingWindow; }
    const std::optional<UsageScanReport> &usageScan() const { return m_usageScan; }
    bool isScanningUsage() const { return m_isScanningUsage; }
    bool isSyncingPricing() const { return m_isSyncingPricing; }
    const QMap<QString, CheckpointDiff> &checkpointDiffs() const { return m_checkpointDiffs; }
    const std::optional<QString> &rewindingCheckpointId() const { return m_rewindingCheckpointId; }
    const std::optional<QString> &busyMcpServerId() const { return m_busyMcpServerId; }
    // The "policy set" changes whose engine run is still going, by flag ("--mode") with the
    // value sent ("strict"); a change stays here until the status that follows it is in.
    const QMap<QString, QString> &policyChangesInFlight() const { return m_policyChangesInFlight; }
    // The mode a "policy set --mode" still running switches to.
    std::optional<ProtectionMode> modeChangeInFlight() const;

    // ---- Callbacks, set once by the application; absent ones do nothing ----
    std::function<void(const ActiveApproval &approval)> onApprovalPresented;
    std::function<void()> onApprovalDismissed;
    std::function<void()> onOpenCommandCenter;
    // Blocks until the answers given so far are written to their sockets, at most the given
    // time; quitting calls it after answering everything pending. The approval server's
    // waitForAnswersWritten fits.
    std::function<bool(std::chrono::milliseconds timeout)> waitForAnswersWritten;

    void setDesktopHooks(DesktopHooks hooks) { m_hooks = std::move(hooks); }
    const DesktopHooks &desktopHooks() const { return m_hooks; }

    // ---- Derived values ----
    // The status's policy, or the default policy without a status.
    PolicyConfig policy() const;
    QList<ProjectRow> projects() const;
    QString workspaceMessage() const;
    QString windowLabel() const;
    int connectedAgentCount() const;
    int detectedAgentCount() const;
    QList<ToolPricingEntry> livePricingTools() const;
    // The poll cadence in milliseconds for the current preference.
    std::chrono::milliseconds pollCadence() const;

    // The preview renderer's and tests' one door to the published fields: each of Seed's
    // setters assigns a field as the store itself would (its signals and what it stores
    // included). The application and its views never use it; they call the actions.
    class Seed;
    Seed seed();

    // ---- Start-up, sidebar, toast ----
    void applyAppearance();
    // Compact: shows or hides the sidebar's overlay; otherwise collapses or expands it.
    void toggleSidebar();
    // Shows a hidden sidebar (the overlay when compact); a shown one stays as it is.
    void revealSidebar();
    // The window crossed its compact width: a change of layout always hides the overlay.
    void setSidebarCompact(bool compact);
    void dismissSidebarOverlay();
    // The divider was dragged; the width is stored (not clamped).
    void resizeSidebar(double width);
    void togglePin(const QString &name);
    void showToast(const QString &text, ToastAccent accent);
    // The toast was clicked away.
    void dismissToast();

    // ---- Navigation (changes history through its setter) ----
    void visit(CommandTab tab, const std::optional<QString> &auditProject = std::nullopt);
    void goBack();
    void goForward();

    // ---- Refresh and polling ----
    // Finishes when the refresh has ended (published, skipped or overtaken). Never fails.
    QFuture<void> refresh(bool silent, bool force);
    void startPolling();
    void stopPolling();
    QFuture<void> loadLicenses();
    bool isPolling() const;
    // Whether a refresh has passed coalescing and not yet ended (its engine run included).
    bool isRefreshInFlight() const { return m_isRefreshInFlight; }

    // ---- Approval queue ----
    void enqueueApproval(const ApprovalRequest &request, ApprovalRespond respond);
    // Answers the active request once. True when the answer callback took this answer;
    // false when nothing is active, the request was already answered, or the server had
    // already timed it out. Whether it then reached the engine whole is approvalAnswerSettled.
    bool respondImmediatelyToActive(const ApprovalResponse &response);
    void advanceQueueAfterResolution(const QString &id);
    // The approval server found requests that can no longer be answered (their peer left or
    // their deadline passed): drops them, and moves past an unanswered dead head.
    void sweepUnanswerableApprovals();
    // Answers every pending request "deny" / "corvantix app is quitting", one answer per queue
    // entry, then waits (bounded) until the answers are written.
    void denyAllPendingOnShutdown();
    static ApprovalResponse quitResponse();
    // Why the approval socket is not listening, or none once it listens again.
    void reportApprovalSocketFailure(std::optional<QString> why);

    // ---- Engine actions ----
    void setWindow(const QString &window);
    void setMode(ProtectionMode mode);
    // The toast names the switch by its label; a view that names it its own way passes that name.
    void updateToggle(PolicyFlag flag, bool value);
    void updateToggle(PolicyFlag flag, bool value, const QString &label);
    void setPricingPreset(const QString &presetId);
    void addAllowedRoot(const QString &path);
    void removeAllowedRoot(const QString &path);
    void removeAllowRule(const QString &ruleId);
    void toggleAgent(const AgentDetail &agent, bool enable);
    // Connects the agent with its hooks, and installs hooks for the rest of this session; the
    // stored default stays as the user set it.
    void addAgentHooks(const AgentDetail &agent);
    void runDoctorBenchmark();
    // The secret scrubber's input was edited.
    void editRedactInput(const QString &text);
    void runRedactPlayground();
    void loadSampleSecretLeak();
    void simulateThreat(const QString &cmd, const QString &client);
    void installCliSymlink();
    void loadCheckpointDiff(const QString &id);
    void rewindCheckpoint(const CheckpointRecord &checkpoint);
    void createManualCheckpoint(const QString &cwd);
    void addVaultSecret(const QString &name, const QString &envVar, const QString &value);
    void deleteVaultSecret(const QString &name);
    void toggleMcpProxy(const DiscoveredMcpServer &server, bool wrap);
    void initRepoPolicy(const QString &cwd);

    // ---- Pricing, usage scan, onboarding ----
    void triggerPricingSync(bool force, bool ifStale, const QString &trigger, bool userInitiated);
    void setPricingAutoSync(bool enabled);
    // No window: the current onboardingWindow.
    void runUsageScan(const std::optional<QString> &window = std::nullopt);
    void setOnboardingWindow(const QString &window);
    void openOnboarding();
    // Completion saved and the flow closed, as finishing does in two steps below.
    void dismissOnboarding();
    // Saves that setup was completed; the flow stays open.
    void markOnboardingCompleted();
    // Closes the flow without saving anything.
    void closeOnboarding();
    PricingEventMonitor *pricingEventMonitor() const { return m_pricingEventMonitor; }

    // ---- Preference setters and settings operations ----
    void setAppearance(AppAppearance value);
    void setOpenWindowOnLaunch(bool value);
    void setShowMenuBarMetric(bool value);
    void setPollInterval(PollIntervalOption value);
    void setApprovalSoundEnabled(bool value);
    void setApprovalSound(ApprovalAlertSound value);
    void setHudPosition(HudPosition value);
    void setInstallWithRules(bool value);
    void setInstallHooks(bool value);
    void previewApprovalSound();
    void setLaunchAtLogin(bool enabled);
    void resetPreferences();
    void copyToClipboard(const QString &text, const QString &label);
    void openDataDirectoryInFinder();
    // Opens `path` in the file manager; a failure toasts "Couldn't open <what>: <reason>".
    void openFolderInFileManager(const QString &path, const QString &what);
    // Saves the whole preferences value (services only); the onboarding flow calls it.
    void savePreferences();
    // Re-reads the login item's state (services only).
    void reloadLaunchAtLoginStatus();

    // ---- Pure rules the actions use ----
    // The secret scrubber's built-in sample: an accidentally pasted environment file.
    static QString sampleSecretLeak();
    // "~" for the home directory itself or a path inside it; anything else unchanged.
    static QString abbreviateHome(const QString &path, const QString &home);
    static QString rewindToast(const QString &project, qint64 restored, qint64 deletedNew);
    static QString checkpointToast(const CheckpointRecord &checkpoint);
    static QString modeTitle(ProtectionMode mode);

signals:
    // After any assignment to any published field.
    void changed();

    void statusChanged();
    void doctorReportChanged();
    void selectedWindowChanged();
    void historyChanged();
    void activeApprovalChanged();
    void approvalQueueChanged();
    // An answer given through respondImmediatelyToActive reached the engine whole (true) or
    // was cut off (false); only for answers sent over the approval socket.
    void approvalAnswerSettled(const QString &id, bool delivered);
    void isRefreshingChanged();
    void statusUnavailableChanged();
    void sidebarChanged();
    void sidebarWidthChanged();
    void pinnedProjectsChanged();
    void connectedWorkspacesChanged();
    void isRunningDoctorChanged();
    void toastTextChanged();
    void toastAccentChanged();
    void licenseTextChanged();
    void cliInstalledOnPathChanged();
    void redactInputChanged();
    void redactReportChanged();
    void installWithRulesChanged();
    void installHooksChanged();
    void preferencesChanged();
    void launchAtLoginStatusChanged();
    void approvalSocketFailureChanged();
    void showOnboardingChanged();
    void onboardingWindowChanged();
    void usageScanChanged();
    void isScanningUsageChanged();
    void isSyncingPricingChanged();
    void checkpointDiffsChanged();
    void rewindingCheckpointIdChanged();
    void busyMcpServerIdChanged();
    void policyChangesInFlightChanged();

    // After each refresh that got past coalescing ended; `published` is false when it was
    // overtaken or cancelled. For tests and benchmarks.
    void refreshEnded(bool published, bool succeeded);
    // The pricing event monitor saw the data directory change, or made it again after it
    // was deleted: the approval socket there may need binding again.
    void dataDirectoryChanged();
    // A diff load failed (nothing was stored for the checkpoint); its box stops waiting.
    void checkpointDiffFailed(const QString &id);

private:
    // ---- Field setters (see seed()) ----
    void setStatus(std::optional<GantrixStatusPayload> value);
    void setDoctorReport(std::optional<DoctorReport> value);
    void setSelectedWindow(const QString &value);
    void setHistory(const CommandHistory &value);
    void setActiveApproval(std::optional<ActiveApproval> value);
    void setApprovalQueue(QList<ActiveApproval> value);
    void setIsRefreshing(bool value);
    // Assigning also records why (statusFailure); clearing the flag clears the reason.
    void setStatusUnavailable(bool value, StatusFailure why = {});
    // Stores `collapsed` when it changed.
    void setSidebar(const SidebarVisibility &value);
    // Stores the width (not clamped).
    void setSidebarWidth(double value);
    void setPinnedProjects(const QStringList &value);
    void setConnectedWorkspaces(std::optional<ConnectedWorkspaces> value);
    void setIsRunningDoctor(bool value);
    void setToastText(std::optional<QString> value);
    void setToastAccent(ToastAccent value);
    void setLicenseText(const QString &value);
    void setCliInstalledOnPath(bool value);
    void setRedactInput(const QString &value);
    void setRedactReport(std::optional<RedactionReport> value);
    void setInstallWithRulesField(bool value);
    void setInstallHooksField(bool value);
    void setPreferences(const AppPreferences &value);
    void setLaunchAtLoginStatus(const LaunchAtLoginStatus &value);
    void setApprovalSocketFailure(std::optional<QString> value);
    void setShowOnboarding(bool value);
    void setOnboardingWindowField(const QString &value);
    void setUsageScan(std::optional<UsageScanReport> value);
    void setIsScanningUsage(bool value);
    void setIsSyncingPricing(bool value);
    void setCheckpointDiffs(const QMap<QString, CheckpointDiff> &value);
    void setRewindingCheckpointId(std::optional<QString> value);
    void setBusyMcpServerId(std::optional<QString> value);
    void setPolicyChangesInFlight(const QMap<QString, QString> &value);

    struct Task;
    using TaskRef = std::shared_ptr<Task>;

    void startServices();
    void runInitialLoad();
    void schedulePoll(quint64 loop);
    // Sleeps the current loop's cadence, then polls.
    void startPollTimer();
    void stopPollTimer();
    void stopToastTimer();
    void refreshThen(bool silent, bool force, TaskRef task, std::function<void()> done);
    // The end of a failed change: `settle` now, or after a refresh when its engine ended late.
    std::function<void(bool late)> settleWhenEnded(std::function<void()> settle);
    void runPolicyAction(const QStringList &args, const QString &busyText, std::function<void()> onSuccess);
    // Whether an action of this kind and target ("agent codex") still runs; when it does the
    // call is refused with a toast saying `busyText`. Otherwise it is marked as running.
    bool refuseWhileRunning(const QString &key, const QString &busyText);
    void startPricingEventMonitor();
    void onPricingFileChanged();
    void persistSidebarCollapsed();
    void persist(const char *key, const QVariant &value);
    // Assigns one preference and saves them all.
    template <typename M> void updatePreference(M AppPreferences::*member, M value);
    template <typename T> void assign(T &field, T value, void (AppState::*signal)());
    void initApprovalQueue();
    void applyApprovalHead(ApprovalQueue::Head head);

    const bool m_servicesEnabled;
    AppStateTimings m_timings;
    EngineBridge *m_engine = nullptr;
    std::shared_ptr<KeyValueStore> m_settings;
    std::shared_ptr<platform::LoginItem> m_loginItem;
    std::function<std::optional<ConnectedWorkspaces>()> m_workspaceDiscovery;
    QString m_dataDirectory;
    QString m_homeDirectory;
    bool m_startMonitor = true;
    DesktopHooks m_hooks;

    std::optional<GantrixStatusPayload> m_status;
    // The digest of the engine reply m_status was decoded from; none when set otherwise.
    std::shared_ptr<const ReplyDigest> m_statusDigest;
    std::optional<DoctorReport> m_doctorReport;
    QString m_selectedWindow = QStringLiteral("all");
    CommandHistory m_history;
    ApprovalQueue *m_approvals = nullptr;
    bool m_isRefreshing = false;
    bool m_statusUnavailable = false;
    StatusFailure m_statusFailure;
    SidebarVisibility m_sidebar;
    double m_sidebarWidth = 208;
    QStringList m_pinnedProjects;
    std::optional<ConnectedWorkspaces> m_connectedWorkspaces;
    bool m_isRunningDoctor = false;
    std::optional<QString> m_toastText;
    ToastAccent m_toastAccent = ToastAccent::emerald;
    QString m_licenseText;
    bool m_cliInstalledOnPath = true;
    QString m_redactInput;
    std::optional<RedactionReport> m_redactReport;
    bool m_installWithRules = true;
    bool m_installHooks = true;
    AppPreferences m_preferences;
    LaunchAtLoginStatus m_launchAtLoginStatus = LaunchAtLoginStatus::disabled();
    std::optional<QString> m_approvalSocketFailure;
    bool m_showOnboarding = false;
    QString m_onboardingWindow = QStringLiteral("all");
    std::optional<UsageScanReport> m_usageScan;
    bool m_isScanningUsage = false;
    bool m_isSyncingPricing = false;
    QMap<QString, CheckpointDiff> m_checkpointDiffs;
    std::optional<QString> m_rewindingCheckpointId;
    std::optional<QString> m_busyMcpServerId;
    QMap<QString, QString> m_policyChangesInFlight;
    // Actions without a published marker whose engine run is still going (see refuseWhileRunning).
    QSet<QString> m_actionsInFlight;

    // Background work; each stored task is cancelled before it is replaced.
    std::shared_ptr<HudClock> m_clock;
    // A timer's id while it runs, 0 otherwise.
    HudClock::TimerId m_pollTimer = 0;
    // The current loop's sleep between polls, read once as the loop starts.
    std::chrono::milliseconds m_pollSleep{0};
    quint64 m_pollLoop = 0;
    TaskRef m_pollTask;
    TaskRef m_initialLoadTask;
    TaskRef m_windowRefreshTask;
    TaskRef m_usageScanTask;
    TaskRef m_pricingSyncTask;
    HudClock::TimerId m_toastTimer = 0;
    // The refreshes after answers still to run; one per answer, as each answer asks for its own.
    QSet<HudClock::TimerId> m_answerRefreshTimers;
    // Returns freed memory to the system a while after a new status.
    HudClock::TimerId m_trimTimer = 0;
    PricingEventMonitor *m_pricingEventMonitor = nullptr;

    bool m_isRefreshInFlight = false;
    std::optional<QString> m_inFlightRefreshWindow;
    quint64 m_refreshGeneration = 0;
    quint64 m_usageScanGeneration = 0;
    quint64 m_pricingSyncGeneration = 0;
    quint64 m_redactGeneration = 0;
    int m_activeExplicitRefreshCount = 0;
};

// See AppState::seed().
class AppState::Seed
{
public:
    explicit Seed(AppState &state)
        : m_state(state)
    { }

    void setStatus(std::optional<GantrixStatusPayload> value) { m_state.setStatus(std::move(value)); }
    void setDoctorReport(std::optional<DoctorReport> value) { m_state.setDoctorReport(std::move(value)); }
    void setSelectedWindow(const QString &value) { m_state.setSelectedWindow(value); }
    void setHistory(const CommandHistory &value) { m_state.setHistory(value); }
    void setActiveApproval(std::optional<ActiveApproval> value) { m_state.setActiveApproval(std::move(value)); }
    void setApprovalQueue(QList<ActiveApproval> value) { m_state.setApprovalQueue(std::move(value)); }
    void setIsRefreshing(bool value) { m_state.setIsRefreshing(value); }
    void setStatusUnavailable(bool value, StatusFailure why = {})
    {
        m_state.setStatusUnavailable(value, std::move(why));
    }
    void setSidebar(const SidebarVisibility &value) { m_state.setSidebar(value); }
    void setSidebarWidth(double value) { m_state.setSidebarWidth(value); }
    void setPinnedProjects(const QStringList &value) { m_state.setPinnedProjects(value); }
    void setConnectedWorkspaces(std::optional<ConnectedWorkspaces> value)
    {
        m_state.setConnectedWorkspaces(std::move(value));
    }
    void setIsRunningDoctor(bool value) { m_state.setIsRunningDoctor(value); }
    void setToastText(std::optional<QString> value) { m_state.setToastText(std::move(value)); }
    void setToastAccent(ToastAccent value) { m_state.setToastAccent(value); }
    void setLicenseText(const QString &value) { m_state.setLicenseText(value); }
    void setCliInstalledOnPath(bool value) { m_state.setCliInstalledOnPath(value); }
    void setRedactInput(const QString &value) { m_state.setRedactInput(value); }
    void setRedactReport(std::optional<RedactionReport> value) { m_state.setRedactReport(std::move(value)); }
    void setInstallWithRulesField(bool value) { m_state.setInstallWithRulesField(value); }
    void setInstallHooksField(bool value) { m_state.setInstallHooksField(value); }
    void setPreferences(const AppPreferences &value) { m_state.setPreferences(value); }
    void setLaunchAtLoginStatus(const LaunchAtLoginStatus &value) { m_state.setLaunchAtLoginStatus(value); }
    void setApprovalSocketFailure(std::optional<QString> value) { m_state.setApprovalSocketFailure(std::move(value)); }
    void setShowOnboarding(bool value) { m_state.setShowOnboarding(value); }
    void setOnboardingWindowField(const QString &value) { m_state.setOnboardingWindowField(value); }
    void setUsageScan(std::optional<UsageScanReport> value) { m_state.setUsageScan(std::move(value)); }
    void setIsScanningUsage(bool value) { m_state.setIsScanningUsage(value); }
    void setIsSyncingPricing(bool value) { m_state.setIsSyncingPricing(value); }
    void setCheckpointDiffs(const QMap<QString, CheckpointDiff> &value) { m_state.setCheckpointDiffs(value); }
    void setRewindingCheckpointId(std::optional<QString> value) { m_state.setRewindingCheckpointId(std::move(value)); }
    void setBusyMcpServerId(std::optional<QString> value) { m_state.setBusyMcpServerId(std::move(value)); }
    void setPolicyChangesInFlight(const QMap<QString, QString> &value) { m_state.setPolicyChangesInFlight(value); }

private:
    AppState &m_state;
};

inline AppState::Seed AppState::seed()
{
    return Seed(*this);
}

} // namespace gantrix
