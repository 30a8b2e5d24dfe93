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

} // namespace gantrix
