/*
 * Computes popover rectangles in screen coordinates by pure arithmetic. The two placing functions
 * pick a side of an icon or button and centre on it, then clampStart pulls each axis into the
 * available area. popoverPlacementClearOf works on a rectangle that is already placed and tries
 * four shifts past another window. QRect's right() and bottom() name the last pixel inside, which
 * is why + 1 and - 1 appear around the gaps.
 */
#include "core/menubar/PopoverPlacement.h"

#include <algorithm>
#include <cstdlib>

namespace gantrix::menubar {

namespace {

enum class Edge { Top, Bottom, Left, Right };

// The screen edge the anchor sits nearest to, which is where its panel is.
Edge nearestEdge(QRect anchor, QRect screen)
{
    const int top = anchor.top() - screen.top();
    const int bottom = screen.bottom() - anchor.bottom();
    const int left = anchor.left() - screen.left();
    const int right = screen.right() - anchor.right();
    // Ties go to the first test below, in the order top, bottom, left, right. When the screen has
    // fallen back to the anchor itself, all four distances are 0 and the popover opens below.
    const int least = std::min({top, bottom, left, right});
    if (least == top)
        return Edge::Top;
    if (least == bottom)
        return Edge::Bottom;
    if (least == left)
        return Edge::Left;
    return Edge::Right;
}

// Into [lowest + lowMargin, lowest + extent - highMargin]. A popover longer than that keeps its
// leading edge visible.
int clampStart(int start, int length, int lowest, int extent, int lowMargin = 0, int highMargin = 0)
{
    const int low = lowest + lowMargin;
    const int highest = lowest + extent - highMargin - length;
    // std::clamp needs low <= highest, so the oversized case is split off. For an extent of 1920
    // from 0, margins of 20 and a length of 360, starts run from 20 to 1540.
    return highest < low ? low : std::clamp(start, low, highest);
}

} // namespace

QRect popoverPlacement(std::optional<QRect> trayIcon, QPoint pointer, QSize popover, QRect screen, QRect available)
{
    const QRect anchor = trayIcon && trayIcon->isValid() ? *trayIcon : QRect(pointer, QSize(1, 1));
    if (!screen.isValid())
        screen = anchor;
    if (!available.isValid())
        available = screen;

    // Kept off every screen edge but the panel's own, where it hangs from the icon.
    constexpr int m = popoverScreenMargin;
    QPoint origin;
    struct
    {
        int left, top, right, bottom;
    } margin{m, m, m, m};
    switch (nearestEdge(anchor, screen)) {
    // An icon at y 0 that is 24 high has bottom() 23, so the popover starts at 30, leaving 6 free
    // rows.
    case Edge::Top:
        origin = {anchor.center().x() - popover.width() / 2, anchor.bottom() + 1 + popoverAnchorGap};
        margin.top = 0;
        break;
    case Edge::Bottom:
        origin = {anchor.center().x() - popover.width() / 2, anchor.top() - popoverAnchorGap - popover.height()};
        margin.bottom = 0;
        break;
    case Edge::Left:
        origin = {anchor.right() + 1 + popoverAnchorGap, anchor.center().y() - popover.height() / 2};
        margin.left = 0;
        break;
    case Edge::Right:
        origin = {anchor.left() - popoverAnchorGap - popover.width(), anchor.center().y() - popover.height() / 2};
        margin.right = 0;
        break;
    }
    origin.setX(
        clampStart(origin.x(), popover.width(), available.left(), available.width(), margin.left, margin.right));
    origin.setY(
        clampStart(origin.y(), popover.height(), available.top(), available.height(), margin.top, margin.bottom));
    return {origin, popover};
}

QRect popoverPlacementBelow(QRect button, QSize popover, QRect available)
{
    if (!available.isValid())
        available = button;
    int y = button.bottom() + 1 + popoverAnchorGap;
    // Flips above only if it fits there whole; with no room on either side it stays below, and the
    // clamp may push it over the button.
    if (y + popover.height() > available.bottom() + 1
        && button.top() - popoverAnchorGap - popover.height() >= available.top())
        y = button.top() - popoverAnchorGap - popover.height();
    const QPoint origin(clampStart(button.center().x() - popover.width() / 2, popover.width(), available.left(),
                            available.width(), popoverScreenMargin, popoverScreenMargin),
        clampStart(y, popover.height(), available.top(), available.height()));
    return {origin, popover};
}

std::optional<QRect> popoverPlacementClearOf(QRect placed, QRect window, QRect available)
{
    if (!window.isValid() || !placed.intersects(window))
        return placed;
    // The limits then shrink to `placed` itself, no shifted candidate fits, and the result is
    // nothing.
    if (!available.isValid())
        available = placed;
    constexpr int m = popoverScreenMargin;
    constexpr int gap = popoverAnchorGap;
    // An edge the popover already lies on (its panel's) is allowed; every other keeps the margin.
    const int lowX = std::min(available.left() + m, placed.left());
    const int highX = std::max(available.right() - m, placed.right());
    const int lowY = std::min(available.top() + m, placed.top());
    const int highY = std::max(available.bottom() - m, placed.bottom());
    // A window with left() 1404 and a popover with right() 1500 give a shift of -103 to the left:
    // the new right() is 1397, leaving 6 free columns.
    const QRect candidates[] = {
        placed.translated(window.left() - gap - 1 - placed.right(), 0), // to its left
        placed.translated(window.right() + gap + 1 - placed.left(), 0), // to its right
        placed.translated(0, window.bottom() + gap + 1 - placed.top()), // below it
        placed.translated(0, window.top() - gap - 1 - placed.bottom()), // above it
    };
    std::optional<QRect> best;
    int bestDistance = 0;
    for (const QRect &c : candidates) {
        // Dropped rather than clamped, since pulling it back in could cover the window again.
        if (c.left() < lowX || c.right() > highX || c.top() < lowY || c.bottom() > highY)
            continue;
        const int distance = std::abs(c.left() - placed.left()) + std::abs(c.top() - placed.top());
        // Strictly less, so equal distances keep the earlier candidate.
        if (!best || distance < bestDistance) {
            best = c;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace gantrix::menubar
