#pragma once

#include <QString>

namespace gantrix {

enum class ProtectionMode;

// The colour of a toast, named by its theme token so the core stays free of the theme. Views
// resolve it with GantrixTheme (the first five) or SoftTone's dot colour (the mode switch).
enum class ToastAccent : quint8 {
    emerald, // success
    slate, // something switched off or removed
    amber, // a warning: missing input, approval needed, a blocked simulation
    accent, // neutral information
    crimson, // an error
    successDot, // SoftTone "success" dot: mode switched to Active
    infoDot, // SoftTone "info" dot: Read-Only
    warningDot, // SoftTone "warning" dot: Strict
    neutralDot, // SoftTone "neutral" dot: Paused
};

// "emerald", "slate", "amber", "accent", "crimson" for the theme tokens; "success", "info",
// "warning", "neutral" (the SoftTone raw value) for the four dot colours.
QString tokenName(ToastAccent accent);
// True for the four SoftTone dot colours (the last four values).
bool isToneDot(ToastAccent accent);
// The dot colour the mode switch's toast uses.
ToastAccent toastAccentForMode(ProtectionMode mode);

} // namespace gantrix
