#pragma once

#include "core/store/AppPreferences.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace gantrix::HudPlacement {

constexpr int kMinimumWidth = 524;
constexpr int kMinimumHeight = 340;
constexpr int kHostMargin = 28;
constexpr int kEdgeOverhang = 8;

// The panel's size for content that measures `fitting`: at least 524 x 340, never shorter
// than `currentHeight` (a re-shown panel does not shrink), and no taller than the screen's
// visible height less 40 (but at least 240) when there is a screen.
QSize panelSize(QSize fitting, std::optional<QRect> visibleFrame, int currentHeight = 0);

// Top-left corner of a panel of `size` at the preferred corner of `visibleFrame` (y grows
// downward). At the top and right edges the panel reaches 8 px past the visible frame; its
// transparent margin still keeps the card 20 px inside.
QPoint panelOrigin(HudPosition position, const QRect &visibleFrame, QSize size);

} // namespace gantrix::HudPlacement
