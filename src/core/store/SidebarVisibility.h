#pragma once

namespace gantrix {

// The Command Center sidebar's layout flags, held by the store.
struct SidebarVisibility
{
    bool collapsed = false; // folded away in the regular layout
    bool compact = false; // the window is in its compact layout, where the sidebar is an overlay
    bool overlayPresented = false; // the overlay sidebar is open in the compact layout

    bool isShown() const { return compact ? overlayPresented : !collapsed; }

    bool operator==(const SidebarVisibility &) const = default;
};

} // namespace gantrix
