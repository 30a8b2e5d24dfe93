#pragma once

#include "core/store/CommandHistory.h"

namespace gantrix {

class AppState;

namespace menubar {

// Opens the Command Center on `tab`: the history first, then the window, so the window finds the
// tab already current. Without an open callback only the history changes.
void openCommandCenterOn(AppState &state, CommandTab tab);

// "Open corvantix": the window as it was, history untouched.
void openCommandCenter(AppState &state);

} // namespace menubar
} // namespace gantrix
