#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace gantrix::menubar {

// Where the popover opens. The tray icon's rectangle is preferred; some trays report no geometry,
// and then the pointer (which just clicked the icon) stands in for it. `screen` is the full geometry
// of the screen holding the anchor, `available` the part not covered by panels.
//
// The popover opens on the side of the anchor that faces the middle of the screen (below an icon in a
// top panel, above one in a bottom panel, beside one in a side panel), centred on the anchor along
// the panel, and is then clamped into `available`.
QRect popoverPlacement(std::optional<QRect> trayIcon, QPoint pointer, QSize popover, QRect screen, QRect available);

// Under a button in a window (the Command Center's toolbar): below it, centred on it, or above it
// when the screen has no room below; then clamped into `available`.
QRect popoverPlacementBelow(QRect button, QSize popover, QRect available);

// Keeps a popover placed at `placed` clear of another window's frame (the approval panel's, whose
// Approve and Block it must not cover). `placed` when the two do not meet; otherwise the nearest
// place beside, below or above that window that lies in `available` with the screen margin (an edge
// the popover already touched, its panel's, may still be touched); nothing when no such place is
// left.
std::optional<QRect> popoverPlacementClearOf(QRect placed, QRect window, QRect available);

// The gap between the anchor and the popover's edge.
inline constexpr int popoverAnchorGap = 6;
// How far the popover stays from the screen's edges (but the one its panel is on): as far as the
// approval panel's card.
inline constexpr int popoverScreenMargin = 20;

} // namespace gantrix::menubar
