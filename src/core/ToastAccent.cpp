/*
 * Turns a protection mode into an accent and an accent into its token text. Each accent
 * toastAccentForMode() returns is one isToneDot() accepts, and tokenName() gives those without the
 * Dot suffix: strict becomes warningDot, then "warning".
 */
#include "core/ToastAccent.h"

#include "engine/PolicyRecords.h"

namespace gantrix {

QString tokenName(ToastAccent accent)
{
    switch (accent) {
    case ToastAccent::emerald:
        return QStringLiteral("emerald");
    case ToastAccent::slate:
        return QStringLiteral("slate");
    case ToastAccent::amber:
        return QStringLiteral("amber");
    case ToastAccent::accent:
        return QStringLiteral("accent");
    case ToastAccent::crimson:
        return QStringLiteral("crimson");
    case ToastAccent::successDot:
        return QStringLiteral("success");
    case ToastAccent::infoDot:
        return QStringLiteral("info");
    case ToastAccent::warningDot:
        return QStringLiteral("warning");
    case ToastAccent::neutralDot:
        return QStringLiteral("neutral");
    }
    // A value that matches no case gives a null string, so callers can test for it with isEmpty().
    return {};
}

bool isToneDot(ToastAccent accent)
{
    switch (accent) {
    case ToastAccent::successDot:
    case ToastAccent::infoDot:
    case ToastAccent::warningDot:
    case ToastAccent::neutralDot:
        return true;
    // An accent added later counts as no tone dot until it is listed above.
    default:
        return false;
    }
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
    // A mode outside the cases looks the same as paused.
    return ToastAccent::neutralDot;
}

} // namespace gantrix
