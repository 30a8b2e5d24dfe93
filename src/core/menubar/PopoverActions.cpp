/*
 * Opens the Command Center through the callback held by AppState, with or without first recording
 * a tab visit.
 */
#include "core/menubar/PopoverActions.h"

#include "core/store/AppState.h"

namespace gantrix::menubar {

void openCommandCenterOn(AppState &state, CommandTab tab)
{
    state.visit(tab, std::nullopt);
    openCommandCenter(state);
}

void openCommandCenter(AppState &state)
{
    if (state.onOpenCommandCenter)
        state.onOpenCommandCenter();
}

} // namespace gantrix::menubar
