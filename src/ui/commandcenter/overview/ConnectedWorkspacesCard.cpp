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

ConnectedWorkspaceItem::ConnectedWorkspaceItem(
    const ProjectRow &row, std::function<void(const WorkspaceRoute &)> open, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new GroupDivider(0, this));
    // The click opens the row as it is now, not as it was when the button was made.
    auto self = std::make_shared<QPointer<WorkspaceRowButton>>();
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
    if (!(m_button->row() == row))
        m_button->setRow(row);
}

ConnectedWorkspacesCard::ConnectedWorkspacesCard(std::function<void(const WorkspaceRoute &)> open, QWidget *parent)
    : DashboardCard(parent)
    , m_open(std::move(open))
    , m_items(nullptr)
{
    setObjectName(QStringLiteral("connectedWorkspacesCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setFixedHeight(22);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(6);
    auto *title = new GantrixLabel(QStringLiteral("Connected Workspaces"), GantrixType::cardTitle);
    title->setElideMode(Qt::ElideRight);
    title->setMinimumScale(0.8);
    title->setToolTip(title->text());
    headerRow->addWidget(title, 1);
    headerRow->addSpacing(2);
    m_viewAll = new OverviewLinkButton(QStringLiteral("View all"), QStringLiteral("arrow.up.right"), header);
    m_viewAll->setObjectName(QStringLiteral("workspacesViewAll"));
    connect(m_viewAll, &QAbstractButton::clicked, this, [this] {
        if (m_open)
            m_open(WorkspaceRoute::all());
    });
    headerRow->addWidget(m_viewAll);
    column->addWidget(header);
    column->addSpacing(5);

    m_message = new GantrixLabel(QString(), GantrixType::detail);
    m_message->setObjectName(QStringLiteral("workspacesMessage"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setMinimumHeight(141);
    column->addWidget(m_message);

    m_list = new QVBoxLayout;
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    column->addLayout(m_list);
    column->addStretch(1);
    m_items = KeyedRows<ConnectedWorkspaceItem>(m_list);
}

void ConnectedWorkspacesCard::setProjects(const QList<ProjectRow> &projects, const QString &emptyMessage)
{
    m_message->setVisible(projects.isEmpty());
    if (projects.isEmpty() && m_message->text() != emptyMessage)
        m_message->setText(emptyMessage);
    m_items.sync(
        projects.mid(0, rowsShown), [](const ProjectRow &r) { return r.project; },
        [this](const ProjectRow &r) { return new ConnectedWorkspaceItem(r, m_open, this); },
        [](ConnectedWorkspaceItem *item, const ProjectRow &r, int) { item->setRow(r); });
}

} // namespace gantrix
