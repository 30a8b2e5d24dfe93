#pragma once

#include "core/engine/PolicyRecords.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace gantrix {

// One engine run as an operation builds it: the argument vector (without the program name),
// standard input (none: the null device; present, even empty: a pipe) and the time limit.
struct EngineInvocation
{
    QStringList args;
    std::optional<QByteArray> stdinData;
    std::chrono::milliseconds timeLimit{0};
    // The command changes the engine's state (a rewind, a vault write, a policy change...).
    // Such a run is never stopped once started: not at its time limit (the caller gets the
    // time-out while the engine finishes on its own) and not when the application quits.
    bool changesState = false;
    // Set when the vector must not be run as built; the run then fails at once with this text.
    // The engine takes every word starting with "-" in a value's place as an option and knows
    // no end-of-options marker, so a value in such a place that starts with "-" is refused, as
    // is any word holding a NUL (the command line would cut it there).
    std::optional<QString> refusal;

    // The command's leading words ("status", "policy set"), for error messages.
    QString commandName() const;

    bool operator==(const EngineInvocation &) const = default;
};

// The leading words of an argument vector that name the command: two for the commands with
// sub-commands ("policy set", "checkpoint diff"), else one ("status", "test-approval").
QString engineCommandName(const QStringList &args);

// Why an argument vector cannot be run as it stands (a word holding a NUL), or nothing.
std::optional<QString> argumentRefusal(const QStringList &args);

// Time limits. A status read is seconds; test-approval waits for a person for up to the approval
// socket's 120 s; the doctor's benchmark, a usage scan and checkpoint copies can take longer.
namespace timeLimits {
using namespace std::chrono_literals;
inline constexpr std::chrono::milliseconds status = 20s;
inline constexpr std::chrono::milliseconds policySet = 20s;
inline constexpr std::chrono::milliseconds agentToggle = 60s;
inline constexpr std::chrono::milliseconds doctor = 180s;
inline constexpr std::chrono::milliseconds redact = 20s;
inline constexpr std::chrono::milliseconds testApproval = 135s;
inline constexpr std::chrono::milliseconds checkpointDiff = 60s;
inline constexpr std::chrono::milliseconds checkpointRewind = 180s;
inline constexpr std::chrono::milliseconds checkpointCreate = 180s;
inline constexpr std::chrono::milliseconds vault = 20s;
inline constexpr std::chrono::milliseconds mcpProxyToggle = 30s;
inline constexpr std::chrono::milliseconds initRepoPolicy = 20s;
inline constexpr std::chrono::milliseconds pricingSync = 90s;
inline constexpr std::chrono::milliseconds pricingSetAuto = 20s;
inline constexpr std::chrono::milliseconds usageScan = 300s;
inline constexpr std::chrono::milliseconds licenses = 20s;
} // namespace timeLimits

// The argument vector, input and limit of every engine operation, built fresh per call.
namespace commands {
EngineInvocation fetchStatus(const QString &window);
EngineInvocation updatePolicy(const QStringList &args);
EngineInvocation enableAgent(const QString &id, bool withRules, bool noHooks, const std::optional<QString> &root);
EngineInvocation disableAgent(const QString &id);
EngineInvocation runDoctor();
EngineInvocation redactText(const QString &text);
EngineInvocation triggerTestApproval(const QString &cmd, const QString &client, const std::optional<QString> &cwd);
EngineInvocation checkpointDiff(const QString &id);
EngineInvocation rewindCheckpoint(const QString &id);
EngineInvocation createCheckpoint(const QString &cwd, const QString &cmd, const QString &client);
EngineInvocation setVaultSecret(const QString &name, const QString &envVar, const QString &value);
EngineInvocation deleteVaultSecret(const QString &name);
EngineInvocation toggleMcpProxy(const QString &agentId, const QString &serverName, bool wrap);
EngineInvocation initRepoPolicy(const QString &cwd);
EngineInvocation syncPricing(bool force, bool ifStale, const QString &trigger);
EngineInvocation setPricingAutoSync(bool enabled);
EngineInvocation fetchUsageScan(const QString &window);
EngineInvocation fetchLicenses();

// How the lenient and text operations read a successful run's standard output. None fails.
QString enableAgentResult(const QByteArray &out, const QString &id);
QString disableAgentResult(const QByteArray &out, const QString &id);
QString testApprovalResult(const QByteArray &out);
bool deleteVaultSecretResult(const QByteArray &out);
QString toggleMcpProxyResult(const QByteArray &out, const QString &serverName, bool wrap);
QString initRepoPolicyResult(const QByteArray &out, const QString &cwd);
// The policy file init-repo creates: cwd (made absolute) followed by "/gantrix.toml".
QString repoPolicyFilePath(const QString &cwd);
QString licensesResult(const QByteArray &out);
} // namespace commands

// The "policy set" vocabulary: flag and value pairs for updatePolicy(args).
namespace policyArgs {
using Toggle = PolicyFlag;
inline QString flag(Toggle toggle)
{
    return flagText(toggle);
}
QStringList mode(ProtectionMode mode); // "--mode", raw value
QStringList toggle(Toggle toggle, bool on); // flag, "true" / "false"
QStringList pricing(const QString &presetId); // "--pricing", id
QStringList addRoot(const QString &path); // "--add-root", path
QStringList removeRoot(const QString &path); // "--remove-root", path
QStringList removeRule(const QString &ruleId); // "--remove-rule", id

// The onboarding flow's single call: mode first, then the seven switches in their fixed order,
// then the kernel sandbox only when the engine reports it available.
QStringList onboarding(ProtectionMode mode, bool secretRedaction, bool promptDestructive, bool guardForcePush,
    bool guardPipeToShell, bool guardSensitivePaths, bool touchIdCritical, bool autoCheckpoint,
    std::optional<bool> kernelSandboxWhenAvailable);
} // namespace policyArgs

// The one engine argument of the MCP configuration the user can copy: command = the engine's
// path, args = ["mcp"].
inline constexpr char kMcpServerArgument[] = "mcp";

} // namespace gantrix
