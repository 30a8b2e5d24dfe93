#pragma once

#include "core/engine/RecordHash.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

namespace gantrix {

// The engine's protection modes; the raw value is also the word passed with "--mode" to "policy set".
enum class ProtectionMode { active, readOnly, strict, paused };

inline constexpr std::array<ProtectionMode, 4> allProtectionModes{
    ProtectionMode::active, ProtectionMode::readOnly, ProtectionMode::strict, ProtectionMode::paused};

// "active", "read_only", "strict", "paused". Also the mode's identity.
QString rawValue(ProtectionMode mode);
// "Active", "Read-Only", "Strict", "Paused": how the app names the mode.
QString displayLabel(ProtectionMode mode);
// Exact, case-sensitive match of the four raw values.
std::optional<ProtectionMode> protectionModeFromRawValue(QStringView raw);

inline size_t qHash(ProtectionMode mode, size_t seed = 0)
{
    return qHashMulti(seed, static_cast<int>(mode));
}

// One allowlist rule of the policy, removed with "policy set --remove-rule <id>".
struct AllowRule
{
    QString id;
    std::optional<QString> scopeProject; // no value: not limited to a project
    QString pattern;
    quint64 createdMs = 0;

    bool operator==(const AllowRule &) const = default;
};

inline size_t qHash(const AllowRule &r, size_t seed = 0)
{
    return detail::RecordHasher(seed).add(r.id).add(r.scopeProject).add(r.pattern).add(r.createdMs).result();
}

// The protection policy the engine enforces. A value-initialised PolicyConfig is the built-in default.
struct PolicyConfig
{
    ProtectionMode mode = ProtectionMode::active;
    bool secretRedaction = true;
    bool promptDestructive = true;
    bool guardForcePush = true;
    bool guardPipeToShell = true;
    bool guardSensitivePaths = true;
    QList<QString> allowedRoots;
    QList<AllowRule> allowRules;
    QString pricingPreset = QStringLiteral("all-tools");
    bool kernelSandbox = true;
    bool requireTouchIdCritical = false;
    bool autoCheckpoint = true;

    // The policy in use while no engine status exists.
    static PolicyConfig defaultPolicy() { return PolicyConfig{}; }

    bool operator==(const PolicyConfig &) const = default;
};

// The policy's switches, each set with "policy set <flag> true|false".
enum class PolicyFlag {
    secretRedaction,
    promptDestructive,
    guardForcePush,
    guardPipeToShell,
    guardSensitivePaths,
    touchIdCritical,
    autoCheckpoint,
    kernelSandbox,
};

// "--prompt-destructive": the flag "policy set" takes for the switch.
QString flagText(PolicyFlag flag);
// "Destructive Prompts": the switch's name in the toast that follows a change.
QString displayLabel(PolicyFlag flag);

// One supported AI coding agent and its installation state.
struct AgentDetail
{
    QString id;
    QString name;
    bool detected = false;
    bool configured = false;
    QString configPath;
    bool rulesInstalled = false;
    bool hooksInstalled = false;
    bool supportsHooks = false;

    bool operator==(const AgentDetail &) const = default;
};

inline size_t qHash(const AgentDetail &a, size_t seed = 0)
{
    return detail::RecordHasher(seed)
        .add(a.id)
        .add(a.name)
        .add(a.detected)
        .add(a.configured)
        .add(a.configPath)
        .add(a.rulesInstalled)
        .add(a.hooksInstalled)
        .add(a.supportsHooks)
        .result();
}

// The repository policy file in force.
struct RepoPolicySummary
{
    QString path;
    std::optional<QString> modeFloor; // free text, not a ProtectionMode
    bool requireTouchIdForCritical = false;
    bool kernelSandbox = false;
    bool autoCheckpoint = false;
    QList<QString> protectedBranches;
    QList<QString> blockedCommands;
    QList<QString> requireApprovalTools;

    bool operator==(const RepoPolicySummary &) const = default;
};

inline size_t qHash(const RepoPolicySummary &r, size_t seed = 0)
{
    return detail::RecordHasher(seed)
        .add(r.path)
        .add(r.modeFloor)
        .add(r.requireTouchIdForCritical)
        .add(r.kernelSandbox)
        .add(r.autoCheckpoint)
        .add(r.protectedBranches)
        .add(r.blockedCommands)
        .add(r.requireApprovalTools)
        .result();
}

} // namespace gantrix
