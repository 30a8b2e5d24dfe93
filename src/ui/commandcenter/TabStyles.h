/*
 * Builds badge and button style values, each starting from the foundation defaults and overriding
 * a few fields, so a field left alone follows the foundation.
 */
#pragma once

#include "ui/foundation/Buttons.h"
#include "ui/foundation/SoftBadge.h"

#include <optional>

namespace gantrix::tabstyles {

// The small badge of cards and rows.
inline SoftBadgeStyle smallBadge(bool leadingDot = false, bool bordered = false, std::optional<int> count = {})
{
    SoftBadgeStyle s;
    s.size = SoftBadgeSize::sm;
    s.leadingDot = leadingDot;
    s.bordered = bordered;
    // An empty count is passed on as empty, which is not the same value as a count of 0.
    s.count = count;
    return s;
}

inline QuietSecondaryButtonStyle quiet(double controlHeight, double cornerRadius)
{
    QuietSecondaryButtonStyle s;
    s.controlHeight = controlHeight;
    s.cornerRadius = cornerRadius;
    return s;
}

// The destructive ghost icon button of list rows.
inline QuietSecondaryButtonStyle quietIcon(double controlHeight, double cornerRadius)
{
    // Height and radius go through quiet(), so the two builders stay alike and differ in these
    // flags.
    QuietSecondaryButtonStyle s = quiet(controlHeight, cornerRadius);
    s.destructive = true;
    s.ghost = true;
    s.iconOnly = true;
    return s;
}

inline BeveledPrimaryButtonStyle primary(double controlHeight, double cornerRadius)
{
    BeveledPrimaryButtonStyle s;
    s.controlHeight = controlHeight;
    s.cornerRadius = cornerRadius;
    return s;
}

} // namespace gantrix::tabstyles
