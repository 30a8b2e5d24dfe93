/*
 * Turns the window size, sidebar state and tab into one set of widths and paddings, each later
 * figure building on earlier ones.
 */
#include "core/commandcenter/CommandCenterRules.h"

#include <algorithm>

namespace gantrix {

CommandCenterGeometry commandCenterGeometry(const CommandCenterGeometryInput &in)
{
    using namespace CommandCenterMetrics;
    CommandCenterGeometry g;
    g.compact = in.width < compactBelow;
    // A regular window 800 wide leaves 800 - 584 = 216 for the sidebar; the cap of 320 takes over
    // from 904.
    g.sidebarMaximum = g.compact ? sidebarCap : std::min(in.width - contentReserve, sidebarCap);
    g.sidebarWidth = std::min(g.sidebarMaximum, in.resizedWidth.value_or(in.storedSidebarWidth));
    // Shown follows the store's flags, whose compact flag the shell keeps equal to the layout.
    g.sidebarShown = in.sidebar.isShown();
    // A compact sidebar takes no width from the content, even when shown.
    g.inlineWidth = (!g.compact && g.sidebarShown) ? g.sidebarWidth : 0;
    g.horizontalPad = g.compact ? 14 : 20;
    g.verticalPad = in.height < shortWindowBelow ? 6 : 9;
    g.contentCap = in.tab == CommandTab::Overview ? overviewCap : tabCap;
    g.contentWidth = std::max(std::min(in.width - g.inlineWidth - 2 * g.horizontalPad, g.contentCap), minContentWidth);
    g.toastMaxWidth = std::min(g.contentWidth, toastCap);
    return g;
}

} // namespace gantrix
