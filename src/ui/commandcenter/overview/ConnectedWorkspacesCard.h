#pragma once

#include "ui/commandcenter/overview/DashboardCard.h"
#include "ui/commandcenter/overview/KeyedRows.h"
#include "core/commandcenter/sidebar/WorkspaceRoute.h"

#include <functional>

class QVBoxLayout;

namespace gantrix {

class GantrixLabel;
class GroupDivider;
class OverviewLinkButton;
class WorkspaceRowButton;

// A listed workspace: the divider above it and its row button.
class ConnectedWorkspaceItem : public QWidget
{
    Q_OBJECT
public:
    ConnectedWorkspaceItem(
        const ProjectRow &row, std::function<void(const WorkspaceRoute &)> open, QWidget *parent = nullptr);
    void setRow(const ProjectRow &row);
    WorkspaceRowButton *button() const { return m_button; }

private:
    WorkspaceRowButton *m_button;
};

// "Connected Workspaces": the first three live workspaces, or the store's message, and a link
// into the workspace browser.
class ConnectedWorkspacesCard : public DashboardCard
{
    Q_OBJECT
public:
    static constexpr int rowsShown = 3;

    explicit ConnectedWorkspacesCard(std::function<void(const WorkspaceRoute &)> open, QWidget *parent = nullptr);

    void setProjects(const QList<ProjectRow> &projects, const QString &emptyMessage);

    const QList<ConnectedWorkspaceItem *> &items() const { return m_items.rows(); }
    GantrixLabel *messageLabel() const { return m_message; }
    OverviewLinkButton *viewAllLink() const { return m_viewAll; }

private:
    std::function<void(const WorkspaceRoute &)> m_open;
    OverviewLinkButton *m_viewAll;
    GantrixLabel *m_message;
    QVBoxLayout *m_list;
    KeyedRows<ConnectedWorkspaceItem> m_items;
};

} // namespace gantrix
