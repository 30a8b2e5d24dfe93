#pragma once

#include "core/commandcenter/sidebar/WorkspaceRoute.h"
#include "core/store/CommandHistory.h"

#include <functional>

class QDialog;
class QWidget;

namespace gantrix {

class AppState;
class CommandTabView;

// Builds what the Command Center shows for a place: the tab of a history location, the onboarding
// flow, and the workspace browser sheet.
namespace CommandTabFactory {

// The tab view of `location`, owned by `parent`. `openWorkspace` opens the workspace sheet (the
// Overview's connected-workspaces card uses it).
CommandTabView *makeTab(AppState &state, const CommandHistory::Location &location,
    std::function<void(const WorkspaceRoute &)> openWorkspace, QWidget *parent);

// The first-run setup flow shown in place of the shell.
QWidget *makeOnboarding(AppState &state, QWidget *parent);

// The workspace browser as a sheet (a window-modal dialog) over `parent`, on `route`. It closes
// itself (the dialog finishes); `openFence` is its "Manage Workspace Fence" link.
QDialog *makeWorkspaceSheet(
    AppState &state, const WorkspaceRoute &route, std::function<void()> openFence, QWidget *parent);

} // namespace CommandTabFactory

} // namespace gantrix
