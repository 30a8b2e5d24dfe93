#include "core/engine/PolicyRecords.h"

#include "core/engine/EnumTable.h"

namespace gantrix {

namespace {

// The stored value is the engine's word for the mode; the label is what the app shows.
constexpr EnumTable<ProtectionMode, const char *, 4> kModes{{
    {ProtectionMode::active, "active", "Active"},
    {ProtectionMode::readOnly, "read_only", "Read-Only"},
    {ProtectionMode::strict, "strict", "Strict"},
    {ProtectionMode::paused, "paused", "Paused"},
}};

// The stored value is the switch's "policy set" flag; the label is its name in toasts.
constexpr EnumTable<PolicyFlag, const char *, 8> kPolicyFlags{{
    {PolicyFlag::secretRedaction, "--secret-redaction", "Secret Scrubber"},
    {PolicyFlag::promptDestructive, "--prompt-destructive", "Destructive Prompts"},
    {PolicyFlag::guardForcePush, "--guard-force-push", "Force-Push Guard"},
    {PolicyFlag::guardPipeToShell, "--guard-pipe-to-shell", "Pipe-to-Shell Guard"},
    {PolicyFlag::guardSensitivePaths, "--guard-sensitive-paths", "Sensitive Path Guard"},
    {PolicyFlag::touchIdCritical, "--touch-id-critical", "Confirmation for Critical"},
    {PolicyFlag::autoCheckpoint, "--auto-checkpoint", "Auto Checkpoints"},
    {PolicyFlag::kernelSandbox, "--kernel-sandbox", "Kernel Sandbox"},
}};

} // namespace

QString rawValue(ProtectionMode mode)
{
    return enumStoredText(kModes, mode);
}

QString displayLabel(ProtectionMode mode)
{
    return enumLabel(kModes, mode);
}

std::optional<ProtectionMode> protectionModeFromRawValue(QStringView raw)
{
    return enumFromStored(kModes, raw);
}

QString flagText(PolicyFlag flag)
{
    return enumStoredText(kPolicyFlags, flag);
}

QString displayLabel(PolicyFlag flag)
{
    return enumLabel(kPolicyFlags, flag);
}

} // namespace gantrix
