/*
 * Gives toast accents their stored names and picks the accent for a protection mode. Names come
 * from a single table, while the modes map only to the dot accents, so isToneDot() holds for each
 * result of toastAccentForMode().
 */
#include "core/store/ToastAccent.h"

#include "core/engine/EnumTable.h"
#include "core/engine/PolicyRecords.h"

namespace gantrix {

namespace {

// The stored text is the theme token or SoftTone raw value the views resolve.
constexpr EnumTable<ToastAccent, const char *, 9> kAccents{{
    {ToastAccent::emerald, "emerald", "emerald"},
    {ToastAccent::slate, "slate", "slate"},
    {ToastAccent::amber, "amber", "amber"},
    {ToastAccent::accent, "accent", "accent"},
    {ToastAccent::crimson, "crimson", "crimson"},
    {ToastAccent::successDot, "success", "success"},
    {ToastAccent::infoDot, "info", "info"},
    {ToastAccent::warningDot, "warning", "warning"},
    {ToastAccent::neutralDot, "neutral", "neutral"},
}};

} // namespace

QString tokenName(ToastAccent accent)
{
    return enumStoredText(kAccents, accent);
}

bool isToneDot(ToastAccent accent)
{
    // Goes by declaration order: the dot accents must stay together at the end of the enum, with
    // successDot first. An accent added after them would count as a dot.
    return accent >= ToastAccent::successDot;
}

ToastAccent toastAccentForMode(ProtectionMode mode)
{
    switch (mode) {
    case ProtectionMode::active:
        return ToastAccent::successDot;
    case ProtectionMode::readOnly:
        return ToastAccent::infoDot;
    case ProtectionMode::strict:
        return ToastAccent::warningDot;
    case ProtectionMode::paused:
        return ToastAccent::neutralDot;
    }
    // Reached only when the mode holds a value outside the four cases, for example after a cast
    // from an integer; it then looks the same as paused.
    return ToastAccent::neutralDot;
}

} // namespace gantrix
