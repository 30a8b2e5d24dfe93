#include "core/store/AppState.h"

#include "core/commandcenter/firewall/FirewallRules.h"
#include "core/store/AppStateTasks.h"
#include "core/engine/EngineBridge.h"
#include "core/platform/Paths.h"

namespace gantrix {

using namespace detail;

namespace {

QString pluralFiles(qint64 n)
{
    return n == 1 ? QStringLiteral("file") : QStringLiteral("files");
}

} // namespace

// ---- Engine actions ----

QString AppState::modeTitle(ProtectionMode mode)
{
    return displayLabel(mode);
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
        + QStringLiteral(" · ")
        + (checkpoint.apfsCloned ? QStringLiteral("zero-copy clone") : QStringLiteral("snapshot")) + QLatin1Char(')');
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

bool AppState::refuseWhileRunning(const QString &key, const QString &busyText)
{
    if (m_actionsInFlight.contains(key)) {
        showToast(EngineError::busyMessage(busyText), ToastAccent::amber);
        return true;
    }
    m_actionsInFlight.insert(key);
    return false;
}

std::function<void(bool late)> AppState::settleWhenEnded(std::function<void()> settle)
{
    return [this, settle = std::move(settle)](bool late) {
        if (late)
            refreshThen(true, true, nullptr, settle);
        else
            settle();
    };
}

void AppState::runPolicyAction(const QStringList &args, const QString &busyText, std::function<void()> onSuccess)
{
    if (!m_servicesEnabled)
        return;
    // One change per flag at a time: a change whose engine is still going (even past its time
    // limit, where it is never stopped) refuses the next, so clicks cannot pile up engines.
    const QString flag = args.value(0);
    if (m_policyChangesInFlight.contains(flag)) {
        showToast(EngineError::busyMessage(busyText), ToastAccent::amber);
        return;
    }
    QMap<QString, QString> inFlight = m_policyChangesInFlight;
    inFlight.insert(flag, args.value(1));
    setPolicyChangesInFlight(inFlight);
    const auto settle = [this, flag] {
        QMap<QString, QString> left = m_policyChangesInFlight;
        left.remove(flag);
        setPolicyChangesInFlight(left);
    };
    whenFinished(
        m_engine->updatePolicy(args), this,
        [this, onSuccess, settle](const PolicyConfig &) {
            refreshThen(true, true, nullptr, [onSuccess, settle] {
                if (onSuccess)
                    onSuccess();
                settle();
            });
        },
        [this](const QString &error) { showToast(error, ToastAccent::crimson); }, settleWhenEnded(settle));
}

void AppState::setMode(ProtectionMode mode)
{
    runPolicyAction(policyArgs::mode(mode), QStringLiteral("switching the protection mode"),
        [this, mode] { showToast(QStringLiteral("Mode switched to ") + modeTitle(mode), toastAccentForMode(mode)); });
}

void AppState::updateToggle(PolicyFlag flag, bool value)
{
    updateToggle(flag, value, displayLabel(flag));
}

void AppState::updateToggle(PolicyFlag flag, bool value, const QString &label)
{
    runPolicyAction(policyArgs::toggle(flag, value), QStringLiteral("changing ") + label, [this, value, label] {
        if (value)
            showToast(label + QStringLiteral(" enabled"), ToastAccent::emerald);
        else
            showToast(label + QStringLiteral(" disabled"), ToastAccent::slate);
    });
}

void AppState::setPricingPreset(const QString &presetId)
{
    runPolicyAction(policyArgs::pricing(presetId), QStringLiteral("changing the pricing"), {});
}

void AppState::addAllowedRoot(const QString &path)
{
    runPolicyAction(policyArgs::addRoot(path), QStringLiteral("adding a workspace fence root"),
        [this] { showToast(QStringLiteral("Added workspace fence root"), ToastAccent::emerald); });
}

void AppState::removeAllowedRoot(const QString &path)
{
    runPolicyAction(policyArgs::removeRoot(path), QStringLiteral("removing a workspace root"),
        [this] { showToast(QStringLiteral("Removed workspace root"), ToastAccent::slate); });
}

void AppState::removeAllowRule(const QString &ruleId)
{
    runPolicyAction(policyArgs::removeRule(ruleId), QStringLiteral("removing an allowlist rule"),
        [this] { showToast(QStringLiteral("Removed allowlist rule"), ToastAccent::slate); });
}

void AppState::addAgentHooks(const AgentDetail &agent)
{
    setInstallHooksField(true);
    toggleAgent(agent, true);
}

void AppState::toggleAgent(const AgentDetail &agent, bool enable)
{
    if (!m_servicesEnabled)
        return;
    // Rows may change at once, each its own run; the same agent again waits for its last one.
    const QString key = QStringLiteral("agent ") + agent.id;
    const QString name = agent.name;
    if (refuseWhileRunning(key, (enable ? QStringLiteral("connecting ") : QStringLiteral("disconnecting ")) + name))
        return;
    const auto fail
        = [this](const QString &error) { showToast(QStringLiteral("Failed: ") + error, ToastAccent::crimson); };
    const auto ended = [this, key](bool late) {
        m_actionsInFlight.remove(key);
        if (late)
            refreshThen(true, true, nullptr, {});
    };
    if (enable) {
        const QList<QString> roots = policy().allowedRoots;
        const std::optional<QString> root = roots.isEmpty() ? std::nullopt : std::optional<QString>(roots.first());
        whenFinished(
            m_engine->enableAgent(agent.id, m_installWithRules, !m_installHooks, root), this,
            [this, name, key](const QString &) {
                m_actionsInFlight.remove(key);
                showToast(QStringLiteral("Connected ") + name + QStringLiteral(" to corvantix (backup saved)"),
                    ToastAccent::emerald);
                refreshThen(true, true, nullptr, {});
            },
            fail, ended);
    } else {
        whenFinished(
            m_engine->disableAgent(agent.id), this,
            [this, name, key](const QString &) {
                m_actionsInFlight.remove(key);
                showToast(QStringLiteral("Disconnected ") + name, ToastAccent::slate);
                refreshThen(true, true, nullptr, {});
            },
            fail, ended);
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

void AppState::editRedactInput(const QString &text)
{
    setRedactInput(text);
}

void AppState::runRedactPlayground()
{
    if (!m_servicesEnabled)
        return;
    const QString input = m_redactInput;
    // Scrubs may overlap; only the newest input's answer is shown, so an older reply that
    // arrives late never replaces the result of what the user scrubbed last.
    const quint64 generation = ++m_redactGeneration;
    whenFinished(
        m_engine->redactText(input), this,
        [this, generation](const RedactionReport &report) {
            if (generation == m_redactGeneration)
                setRedactReport(report);
        },
        [this, generation](const QString &error) {
            if (generation == m_redactGeneration)
                showToast(error, ToastAccent::crimson);
        });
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
    // The badge and the toast follow the same check the start-up reading makes: a link to an
    // engine that is not an executable file is not an installed command.
    const bool installed = m_engine->isCliInstalledOnPath();
    setCliInstalledOnPath(installed);
    if (installed)
        showToast(report, ToastAccent::emerald);
    else
        showToast(report + QStringLiteral(", but the engine there is not an executable file"), ToastAccent::crimson);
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
        [this, id](const QString &error) {
            showToast(QStringLiteral("Diff failed: ") + error, ToastAccent::crimson);
            emit checkpointDiffFailed(id);
        });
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
        [this](const QString &error) { showToast(QStringLiteral("Rewind failed: ") + error, ToastAccent::crimson); },
        // Busy until the engine has really ended: one still rewinding past its limit is never
        // stopped, and a second rewind beside it would work on a half-restored folder.
        settleWhenEnded([this] { setRewindingCheckpointId(std::nullopt); }));
}

void AppState::createManualCheckpoint(const QString &cwd)
{
    // A blank folder is no folder; any other is passed exactly as chosen ("proj b " and "proj b"
    // are two folders).
    if (cwd.trimmed().isEmpty() || !m_servicesEnabled)
        return;
    const QString key = QStringLiteral("checkpoint create ") + cwd;
    if (refuseWhileRunning(key, QStringLiteral("taking a snapshot of this folder")))
        return;
    whenFinished(
        m_engine->createCheckpoint(cwd, QStringLiteral("Manual snapshot"), QStringLiteral("gantrix-app")), this,
        [this, key](const CheckpointRecord &record) {
            m_actionsInFlight.remove(key);
            refreshThen(
                true, true, nullptr, [this, record] { showToast(checkpointToast(record), ToastAccent::emerald); });
        },
        [this](const QString &error) { showToast(QStringLiteral("Snapshot failed: ") + error, ToastAccent::crimson); },
        [this, key](bool) { m_actionsInFlight.remove(key); });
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
    const QString key = QStringLiteral("vault ") + name;
    if (refuseWhileRunning(key, QStringLiteral("the last change to ") + name))
        return;
    // The value travels only inside the engine call (on the engine's standard input).
    whenFinished(
        m_engine->setVaultSecret(name, envVar, value), this,
        [this, key](const VaultSecretEntry &entry) {
            m_actionsInFlight.remove(key);
            const QString env = entry.envVar;
            refreshThen(true, true, nullptr, [this, env] {
                showToast(QStringLiteral("Saved ") + env + QStringLiteral(" to the keyring"), ToastAccent::emerald);
            });
        },
        [this](const QString &error) { showToast(QStringLiteral("Keyring error: ") + error, ToastAccent::crimson); },
        [this, key](bool) { m_actionsInFlight.remove(key); });
}

void AppState::deleteVaultSecret(const QString &nameArg)
{
    const QString name = nameArg.trimmed();
    if (name.isEmpty() || !m_servicesEnabled)
        return;
    const QString key = QStringLiteral("vault ") + name;
    if (refuseWhileRunning(key, QStringLiteral("the last change to ") + name))
        return;
    whenFinished(
        m_engine->deleteVaultSecret(name), this,
        [this, name, key](bool deleted) {
            m_actionsInFlight.remove(key);
            // The engine's own answer decides the toast: nothing deleted is not "Removed".
            refreshThen(true, true, nullptr, [this, name, deleted] {
                if (deleted)
                    showToast(
                        QStringLiteral("Removed ") + name + QStringLiteral(" from the keyring"), ToastAccent::slate);
                else
                    showToast(name + QStringLiteral(" was not in the keyring"), ToastAccent::amber);
            });
        },
        [this](const QString &error) { showToast(QStringLiteral("Delete failed: ") + error, ToastAccent::crimson); },
        [this, key](bool) { m_actionsInFlight.remove(key); });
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
        [this](const QString &error) { showToast(QStringLiteral("MCP proxy failed: ") + error, ToastAccent::crimson); },
        settleWhenEnded([this] { setBusyMcpServerId(std::nullopt); }));
}

void AppState::initRepoPolicy(const QString &cwd)
{
    // A blank folder is no folder; any other is passed exactly as chosen (a folder name may
    // end in a space).
    if (cwd.trimmed().isEmpty() || !m_servicesEnabled)
        return;
    const QString key = QStringLiteral("policy init-repo ") + cwd;
    if (refuseWhileRunning(key, QStringLiteral("creating this folder's team policy")))
        return;
    whenFinished(
        m_engine->initRepoPolicy(cwd), this,
        [this, key](const QString &path) {
            m_actionsInFlight.remove(key);
            refreshThen(true, true, nullptr, [this, path] {
                showToast(QStringLiteral("Created ") + abbreviateHome(path, m_homeDirectory), ToastAccent::emerald);
            });
        },
        [this](
            const QString &error) { showToast(QStringLiteral("Team policy error: ") + error, ToastAccent::crimson); },
        [this, key](bool) { m_actionsInFlight.remove(key); });
}

} // namespace gantrix
