#pragma once

#include "core/store/CommandHistory.h"
#include "core/store/SidebarVisibility.h"

#include <optional>

namespace gantrix {

// The Command Center's window geometry: when the layout turns compact, how wide the sidebar may
// be, and how wide the tab content grows. Every tab's breakpoints compare against `contentWidth`.
namespace CommandCenterMetrics {

constexpr double compactBelow = 768; // window widths below this are the compact layout
constexpr double contentReserve = 584; // what the regular layout keeps for the content beside the sidebar
constexpr double sidebarCap = 320;
constexpr double overviewCap = 1120;
constexpr double tabCap = 760;
constexpr double minContentWidth = 320;
constexpr double shortWindowBelow = 560; // heights below this get the tighter top padding
constexpr double bottomPad = 22;
constexpr double contentSpacing = 12;
constexpr double minWindowWidth = 560;
constexpr double minWindowHeight = 460;
constexpr double toastCap = 420;
constexpr double toastMargin = 18;

} // namespace CommandCenterMetrics

struct CommandCenterGeometryInput
{
    double width = 0; // the window's content width W
    double height = 0; // its height H
    SidebarVisibility sidebar; // the store's flags
    double storedSidebarWidth = 208;
    std::optional<double> resizedWidth; // the live width while the divider is dragged
    CommandTab tab = CommandTab::Overview;
};

struct CommandCenterGeometry
{
    bool compact = false;
    double sidebarMaximum = 0; // also the divider's maximum in the regular layout
    double sidebarWidth = 0;
    bool sidebarShown = false;
    double inlineWidth = 0; // what the sidebar takes from the content pane
    double horizontalPad = 0;
    double verticalPad = 0;
    double contentCap = 0;
    double contentWidth = 0;
    double toastMaxWidth = 0;

    bool operator==(const CommandCenterGeometry &) const = default;
};

CommandCenterGeometry commandCenterGeometry(const CommandCenterGeometryInput &input);

} // namespace gantrix
