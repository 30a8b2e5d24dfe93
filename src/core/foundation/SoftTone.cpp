/*
 * Converts a tone to its text through a constant lookup table.
 */
#include "core/foundation/SoftTone.h"

#include "core/engine/EnumTable.h"

namespace gantrix {

namespace {

// The row count in the type matches the six enum values, and both text columns hold the same word.
constexpr EnumTable<SoftTone, const char *, 6> kTones{{
    {SoftTone::neutral, "neutral", "neutral"},
    {SoftTone::info, "info", "info"},
    {SoftTone::success, "success", "success"},
    {SoftTone::warning, "warning", "warning"},
    {SoftTone::danger, "danger", "danger"},
    {SoftTone::purple, "purple", "purple"},
}};

} // namespace

QString rawValue(SoftTone tone)
{
    return enumStoredText(kTones, tone);
}

} // namespace gantrix
