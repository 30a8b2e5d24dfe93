#pragma once

#include "core/commandcenter/sidebar/ProjectListRules.h"
#include "core/commandcenter/sidebar/WorkspaceRoute.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace gantrix {

class AppState;
class GantrixLabel;
class ProjectGroupView;
class SidebarRowButton;

// What a project group needs from the sidebar around it.
struct ProjectListActions
{
    std::function<void(const WorkspaceRoute &)> open;
    std::function<void(const ProjectRow &)> showAudit;
    // Opens or closes a project's group (the sidebar owns the expanded set).
    std::function<void(const QString &project)> toggleExpanded;
};

// The sidebar's project section: the "Pinned" and "Projects" headings, one group per listed
// project, and the empty text. Groups are kept per project name across updates, so hover and
// open groups survive a refresh; only the order and the texts change.
class ProjectListView : public QWidget
{
    Q_OBJECT
public:
    ProjectListView(AppState &state, ProjectListActions actions, QWidget *parent = nullptr);

    // Shows `list`; `expanded` is the open set, `searching` whether a search is open.
    void update(const ProjectList &list, const SidebarProjects &projects, bool searching);

    // For tests: the group of a project, or null; the headings and the empty text.
    ProjectGroupView *group(const QString &project) const { return m_groups.value(project); }
    QStringList shownProjects() const;
    SidebarRowButton *projectsHeading() const { return m_projectsButton; }
    SidebarRowButton *viewAllButton() const { return m_viewAll; }
    QWidget *pinnedHeading() const { return m_pinnedHeader; }
    GantrixLabel *emptyLabel() const { return m_empty; }

private:
    ProjectGroupView *groupFor(const ProjectRow &row);

    AppState &m_state;
    ProjectListActions m_actions;
    QVBoxLayout *m_layout;
    QWidget *m_pinnedHeader;
    SidebarRowButton *m_viewAll;
    QWidget *m_projectsHeader;
    SidebarRowButton *m_projectsButton;
    GantrixLabel *m_empty;
    QHash<QString, ProjectGroupView *> m_groups;
};

// One project: its line (disclosure icon, title) and, while open, the "Usage summary" and
// "Audit log" links.
class ProjectGroupView : public QWidget
{
    Q_OBJECT
public:
    ProjectGroupView(const ProjectRow &row, const ProjectListActions &actions, AppState &state, QWidget *parent);

    void update(
        const ProjectRow &row, const QString &title, bool open, bool pinned, bool searching, bool auditSelected);

    const ProjectRow &row() const { return m_row; }
    const QString &title() const { return m_title; }
    bool isOpen() const { return m_open; }
    // The title's line limit: two while searching or open, else one.
    int titleLines() const { return m_titleLines; }
    SidebarRowButton *disclosure() const { return m_disclosure; }
    QWidget *titleButton() const { return m_titleButton; }
    GantrixLabel *titleLabel() const { return m_titleLabel; }
    // The two links, null until the group first opens.
    SidebarRowButton *usageLink() const { return m_usage; }
    SidebarRowButton *auditLink() const { return m_audit; }
    QWidget *line() const { return m_line; }
    // The context menu's items, in order, for the current state.
    QStringList menuItems() const;
    void triggerMenuItem(const QString &text);

private:
    void showMenu(const QPoint &at);
    void ensureLinks();

    ProjectRow m_row;
    ProjectListActions m_actions;
    AppState &m_state;
    QString m_title;
    bool m_open = false;
    bool m_pinned = false;
    int m_titleLines = 1;
    bool m_shown = false; // update() has run once
    QWidget *m_line;
    SidebarRowButton *m_disclosure;
    QWidget *m_titleButton;
    GantrixLabel *m_titleLabel;
    SidebarRowButton *m_usage = nullptr;
    SidebarRowButton *m_audit = nullptr;
    bool m_auditSelected = false;
};

} // namespace gantrix
