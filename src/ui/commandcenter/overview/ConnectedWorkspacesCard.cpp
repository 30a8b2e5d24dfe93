/*
 * Shows a short list of workspaces under a header link, or a message when there are none. The
 * owner passes one open function: the link calls it with the route to all workspaces, and a row's
 * button calls it with the route of its project. setProjects switches between message and list and
 * syncs the items by project, so new data reaches a button through ConnectedWorkspaceItem::setRow.
 */
#include "ui/commandcenter/overview/ConnectedWorkspacesCard.h"

#include "ui/commandcenter/overview/OverviewLinkButton.h"
#include "ui/commandcenter/sidebar/WorkspaceRowButton.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/GroupDivider.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace gantrix {

namespace {

constexpr struct
{
    int headerBottomPadding = 5;
    int messageMinHeight = 141;
} kMetrics{};

} // namespace

ConnectedWorkspaceItem::ConnectedWorkspaceItem(
    const ProjectRow &row, std::function<void(const WorkspaceRoute &)> open, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new GroupDivider(dividers::kFull, this));
    // The click opens the row as it is now, not as it was when the button was made.
    auto self = std::make_shared<QPointer<WorkspaceRowButton>>();
    // The click handler is made before the button it refers to exists, so it captures a shared
    // holder that is filled once the button is constructed. The QPointer inside turns null when
    // the button is destroyed, and the handler then does nothing, as it does with an empty open
    // function.
    m_button = new WorkspaceRowButton(
        row, false,
        [self, open = std::move(open)] {
            if (*self && open)
                open(WorkspaceRoute::forProject((*self)->row()));
        },
        this);
    *self = m_button;
    column->addWidget(m_button);
}

void ConnectedWorkspaceItem::setRow(const ProjectRow &row)
{
    // An equal row is not set again, so a refresh without changes leaves the button alone.
    if (!(m_button->row() == row))
        m_button->setRow(row);
}

ConnectedWorkspacesCard::ConnectedWorkspacesCard(std::function<void(const WorkspaceRoute &)> open, QWidget *parent)
    : DashboardCard(parent)
    , m_open(std::move(open))
    , m_items(nullptr)
{
    setObjectName(QStringLiteral("connectedWorkspacesCard"));
    m_viewAll = new OverviewLinkButton(QStringLiteral("View all"), QStringLiteral("arrow.up.right"), this);
    m_viewAll->setObjectName(QStringLiteral("workspacesViewAll"));
    connect(m_viewAll, &QAbstractButton::clicked, this, [this] {
        if (m_open)
            m_open(WorkspaceRoute::all());
    });
    auto *column = addHeader(QStringLiteral("Connected Workspaces"), m_viewAll);
    column->addSpacing(kMetrics.headerBottomPadding);

    m_message = new GantrixLabel(QString(), GantrixType::detail);
    m_message->setObjectName(QStringLiteral("workspacesMessage"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setMinimumHeight(kMetrics.messageMinHeight);
    column->addWidget(m_message);

    m_list = new QVBoxLayout;
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    column->addLayout(m_list);
    column->addStretch(1);
    // The list can be bound to its layout just now, since m_list did not exist in the initialiser
    // list.
    m_items = KeyedRows<ConnectedWorkspaceItem>(m_list);
}

void ConnectedWorkspacesCard::setProjects(const QList<ProjectRow> &projects, const QString &emptyMessage)
{
    m_message->setVisible(projects.isEmpty());
    // While projects are listed the message is hidden, so its old text may stay until the list is
    // empty again.
    if (projects.isEmpty() && m_message->text() != emptyMessage)
        m_message->setText(emptyMessage);
    // mid copes with short lists: 5 projects give the first 3, and 2 give both. New items receive
    // a copy of m_open.
    m_items.sync(
        projects.mid(0, rowsShown), [](const ProjectRow &r) { return r.project; },
        [this](const ProjectRow &r) { return new ConnectedWorkspaceItem(r, m_open, this); },
        [](ConnectedWorkspaceItem *item, const ProjectRow &r, int) { item->setRow(r); });
}

} // namespace gantrix
