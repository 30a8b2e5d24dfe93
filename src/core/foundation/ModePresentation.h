#pragma once

#include "core/engine/PolicyRecords.h"
#include "core/foundation/SoftTone.h"

#include <array>
#include <optional>

namespace gantrix {

// How the four protection modes are shown: most restrictive first, each with its label and
// tone. The label comes from the mode itself, never from the engine's raw value.
inline constexpr std::array<ProtectionMode, 4> kModeDisplayOrder{
    ProtectionMode::readOnly, ProtectionMode::strict, ProtectionMode::active, ProtectionMode::paused};

QString modeLabel(ProtectionMode mode);
SoftTone modeTone(ProtectionMode mode);

// What a mode switch still in flight waits for ("Switching to Strict…"); none without one.
std::optional<QString> modeSwitchingText(std::optional<ProtectionMode> switchingTo);

} // namespace gantrix
