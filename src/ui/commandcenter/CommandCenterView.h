#pragma once

#include "core/commandcenter/CommandCenterRules.h"
#include "ui/commandcenter/CommandTabView.h"
#include "core/commandcenter/sidebar/ProjectListRules.h"
#include "core/commandcenter/sidebar/WorkspaceRoute.h"
#include "core/store/CommandHistory.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;

class QScrollArea;

namespace gantrix {

class AnimatedValue;
class AppState;
class CommandSidebar;

class ProjectSearch;
class SidebarDivider;
class ToastPill;

// The Command Center window's content: the sidebar beside a scrolling pane that holds the current
// place's tab, the toast, the window's keyboard shortcuts and the workspace sheet; or, while
// onboarding is due, the onboarding flow in place of all of it. Its own state (the project list's
// order and open groups, the search, the live divider width, the sheet's route) lives as long as
// the view and survives the switch to onboarding and back.
class CommandCenterView : public QWidget
{
    Q_OBJECT
public:
    explicit CommandCenterView(AppState &state, QWidget *parent = nullptr);
    ~CommandCenterView() override;

    // Builds the tab of a place; CommandTabFactory::makeTab unless replaced (tests put tabs of
    // their own here). Replacing it rebuilds the current tab.
    using TabMaker = std::function<CommandTabView *(AppState &state, const CommandHistory::Location &location,
        std::function<void(const WorkspaceRoute &)> openWorkspace, QWidget *parent)>;
    void setTabMaker(TabMaker maker);

    // Shows the sidebar when it is hidden (the overlay in the compact layout), then opens the
    // project search.
    void findProject();
    // Visits a tab without animation.
    void selectTabInstant(CommandTab tab);
    // Opens the workspace sheet on a route.
    void openWorkspace(const WorkspaceRoute &route);
    // The sheet's "Manage Workspace Fence": closes the sheet, shows the Firewall tab and scrolls
    // it to its fence.
    void openFence();

    CommandCenterGeometry geometryNow() const;
    const SidebarProjects &sidebarProjects() const { return m_sidebarProjects; }
    const std::optional<WorkspaceRoute> &workspaceRoute() const { return m_workspaceRoute; }
    const std::optional<double> &resizedWidth() const { return m_resizedWidth; }

    // The parts, for tests.
    CommandSidebar *sidebar() const { return m_sidebar; }
    QWidget *sidebarColumn() const { return m_sidebarColumn; }
    SidebarDivider *divider() const { return m_divider; }
    QWidget *dimmer() const { return m_dimmer; }
    QWidget *contentPane() const { return m_pane; }
    QScrollArea *scrollArea() const { return m_scroll; }
    CommandTabView *currentTab() const { return m_tab; }
    ToastPill *toast() const { return m_toast; }
    ProjectSearch *projectSearch() const { return m_search; }
    QDialog *workspaceSheet() const { return m_sheet; }
    QWidget *onboarding() const { return m_onboarding; }
    QWidget *shell() const { return m_shell; }
    // The hidden shortcut of a title ("Toggle Sidebar", "Find project", "Dismiss Sidebar",
    // "Overview" … "Settings", "Settings Shortcut", "Back", "Forward", "Refresh").
    QAction *shortcut(const QString &title) const;
    QList<QAction *> shortcuts() const { return m_shortcuts; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildShortcuts();
    void addShortcut(const QString &title, const QKeySequence &key, std::function<void()> action);
    void syncCompact();
    void onSidebarChanged();
    void onHistoryChanged();
    void replaceTab();
    void relayout();
    void layoutContent();
    void revealFenceIfAsked();
    void updateShortcutStates();
    void updateOnboarding();
    void updateToast();
    void setResizedWidth(std::optional<double> width);
    void toggleSidebar();

    AppState &m_state;
    TabMaker m_makeTab;
    SidebarProjects m_sidebarProjects;
    ProjectSearch *m_search;
    std::optional<double> m_resizedWidth;
    std::optional<WorkspaceRoute> m_workspaceRoute;
    bool m_revealFence = false;

    QWidget *m_shell;
    QWidget *m_pane;
    QScrollArea *m_scroll;
    QWidget *m_column; // the scroll area's content: the tab inside its paddings
    QPointer<CommandTabView> m_tab;
    std::optional<CommandHistory::Location> m_tabLocation;
    ToastPill *m_toast;
    QWidget *m_dimmer;
    QWidget *m_sidebarColumn;
    CommandSidebar *m_sidebar;
    SidebarDivider *m_divider;
    AnimatedValue *m_slide; // 1 while the sidebar is shown, 0 hidden
    bool m_sidebarShown = false;
    QPointer<QWidget> m_onboarding;
    QPointer<QDialog> m_sheet;
    QList<QAction *> m_shortcuts;
};

} // namespace gantrix
