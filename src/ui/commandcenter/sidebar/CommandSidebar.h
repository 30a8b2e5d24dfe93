#pragma once

#include "core/commandcenter/sidebar/ProjectListRules.h"
#include "core/commandcenter/sidebar/SidebarRules.h"
#include "core/commandcenter/sidebar/WorkspaceRoute.h"
#include "core/store/CommandHistory.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QMenu;
class QScrollArea;

namespace gantrix {

class AppState;
class GantrixLabel;
class ProjectListView;
class ProjectSearch;
class ProjectSearchField;
class SidebarRowButton;
class SoftBadge;
class SymbolLabel;

// The Command Center's left column: the name with the order menu and the find button, the find
// row while a search is open, the tab rows, the project list, the Settings row and the engine's
// status line. It keeps no data of its own: it shows the store, the Command Center's project
// state and its search, and acts through them and the two callbacks.
class CommandSidebar : public QWidget
{
    Q_OBJECT
public:
    // `projects` is the Command Center's; it must outlive the sidebar.
    CommandSidebar(AppState &state, SidebarProjects *projects, ProjectSearch *search, std::function<void()> findProject,
        std::function<void(const WorkspaceRoute &)> open, QWidget *parent = nullptr);

    // The list as shown now.
    ProjectList projectList() const;
    void showAudit(const ProjectRow &row);

    // For tests and the shell.
    SidebarRowButton *tabRow(CommandTab tab) const { return m_tabRows.value(tab); }
    SoftBadge *firewallBadge() const { return m_badge; }
    SidebarRowButton *orderButton() const { return m_orderButton; }
    QMenu *orderMenu() const { return m_orderMenu; }
    SidebarRowButton *findButton() const { return m_findButton; }
    QWidget *findRow() const { return m_findRow; }
    QWidget *closeSearchButton() const { return m_closeSearch; }
    ProjectSearchField *searchHost() const { return m_searchHost; }
    ProjectListView *projectListView() const { return m_list; }
    QScrollArea *projectScroll() const { return m_scroll; }
    GantrixLabel *statusLabel() const { return m_statusText; }
    SymbolLabel *statusIcon() const { return m_statusIcon; }
    QWidget *statusLine() const { return m_statusLine; }

signals:
    // After the sidebar changed the Command Center's project state (order, expanded set).
    void projectsChanged();

private:
    QWidget *buildHeader();
    QWidget *buildFindRow();
    SidebarRowButton *buildTabRow(CommandTab tab);
    QWidget *buildStatusLine();
    void refresh();
    void refreshTabs(const ProjectList &list);
    void refreshStatus();
    void refreshSearch();
    void expandAuditProject();
    void setOrder(ProjectOrder order);
    void toggleExpanded(const QString &project);
    void submitSearch();

    AppState &m_state;
    SidebarProjects *m_projects;
    ProjectSearch *m_search;
    std::function<void()> m_findProject;
    std::function<void(const WorkspaceRoute &)> m_open;

    SidebarRowButton *m_orderButton = nullptr;
    QMenu *m_orderMenu = nullptr;
    SidebarRowButton *m_findButton = nullptr;
    QWidget *m_findRow = nullptr;
    ProjectSearchField *m_searchHost = nullptr;
    QWidget *m_closeSearch = nullptr;
    QHash<CommandTab, SidebarRowButton *> m_tabRows;
    SoftBadge *m_badge = nullptr;
    QScrollArea *m_scroll = nullptr;
    ProjectListView *m_list = nullptr;
    QWidget *m_statusLine = nullptr;
    SymbolLabel *m_statusIcon = nullptr;
    GantrixLabel *m_statusText = nullptr;
    std::optional<QString> m_lastAuditProject;

    // What the project list last showed: a refresh that changes none of it redraws nothing.
    struct ShownList
    {
        ProjectList list;
        SidebarProjects projects;
        bool searching = false;
        QStringList pins;
        std::optional<QString> auditProject;
        QString emptyText;
        bool operator==(const ShownList &) const = default;
    };
    std::optional<ShownList> m_shownList;
    std::optional<SidebarStatusLine> m_shownStatus;
    std::optional<std::pair<CommandHistory::Location, bool>> m_shownTabs;
    int m_shownPending = -1;
};

} // namespace gantrix
