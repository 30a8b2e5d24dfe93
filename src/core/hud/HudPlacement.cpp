/*
 * Works out a HUD panel's size and top-left corner with integer arithmetic alone, keeping no
 * state.
 */
#include "core/hud/HudPlacement.h"

#include <algorithm>

namespace gantrix::HudPlacement {

QSize panelSize(QSize fitting, std::optional<QRect> visibleFrame, int currentHeight)
{
    const int width = std::max(fitting.width(), kMinimumWidth);
    int height = std::max({fitting.height(), currentHeight, kMinimumHeight});
    // The screen cap comes after the minimums and so beats them: a visible height of 300 gives
    // 260, below the 340 minimum.
    if (visibleFrame)
        height = std::min(height, std::max(240, visibleFrame->height() - 40));
    return {width, height};
}

QPoint panelOrigin(HudPosition position, const QRect &v, QSize size)
{
    const int rightX = std::max(v.left(), v.left() + v.width() - size.width() + kEdgeOverhang);
    // A panel more than 8 px taller than the frame keeps its bottom edge on screen and runs off
    // the top.
    const int topY = std::min(v.top() - kEdgeOverhang, v.top() + v.height() - size.height());
    switch (position) {
    case HudPosition::TopRight:
        return {rightX, topY};
    case HudPosition::TopLeft:
        return {v.left(), topY};
    case HudPosition::TopCenter:
        return {v.left() + v.width() / 2 - size.width() / 2, topY};
    case HudPosition::BottomRight:
        return {rightX, v.top() + v.height() - size.height()};
    }
    return {rightX, topY};
}

} // namespace gantrix::HudPlacement
