/*
 * Gives protection modes their label, tone and switching text, taking the wording from
 * displayLabel() so that the texts agree.
 */
#include "core/foundation/ModePresentation.h"

namespace gantrix {

QString modeLabel(ProtectionMode mode)
{
    return displayLabel(mode);
}

SoftTone modeTone(ProtectionMode mode)
{
    switch (mode) {
    case ProtectionMode::readOnly:
        return SoftTone::info;
    case ProtectionMode::strict:
        return SoftTone::warning;
    case ProtectionMode::active:
        return SoftTone::success;
    case ProtectionMode::paused:
        return SoftTone::neutral;
    }
    // Reached only by a value outside the four named modes; the switch has no default.
    return SoftTone::neutral;
}

std::optional<QString> modeSwitchingText(std::optional<ProtectionMode> switchingTo)
{
    if (!switchingTo)
        return std::nullopt;
    return QStringLiteral("Switching to ") + displayLabel(*switchingTo) + QStringLiteral("\u2026");
}

} // namespace gantrix
