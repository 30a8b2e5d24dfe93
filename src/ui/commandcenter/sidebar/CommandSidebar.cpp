/*
 * Builds the sidebar column and keeps it in step with the app state: header, search row, tabs,
 * project list, Settings row and status line. The constructor makes the widgets first, then
 * connects the signals and runs the first refresh. Clicks change AppState, the SidebarProjects
 * record or the search; the refresh methods read these back and update the widgets, skipping the
 * list, tabs or status line when what they show has not changed. SidebarProjects is shared with
 * the owner, so each change made to it here is followed by projectsChanged.
 */
#include "ui/commandcenter/sidebar/CommandSidebar.h"

#include "ui/commandcenter/sidebar/ProjectListView.h"
#include "ui/commandcenter/sidebar/ProjectSearch.h"
#include "ui/commandcenter/sidebar/SidebarMetrics.h"
#include "core/commandcenter/sidebar/SidebarRules.h"
#include "core/store/AppState.h"
#include "ui/platform/Symbols.h"
#include "ui/foundation/ApertureEmblem.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/Painting.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/SymbolLabel.h"
#include "ui/foundation/ThemedMenu.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace gantrix {

namespace {

constexpr struct
{
    int columnPaddingX = 6;
    int tabRowSpacing = 1;
    int projectsPaddingTop = 16;
    int settingsPaddingY = 4;
    int headerHeight = 26;
    int headerPaddingLeading = 7;
    int headerPaddingTrailing = 2;
    int headerPaddingY = 8;
    int headerSpacing = 1;
    int nameSpacing = 6;
    double nameMinimumScale = 0.84;
    double iconButtonSymbolSize = 13;
    int iconButtonWidth = 24;
    int iconButtonHeight = 25;
    int findRowOpenHeight = 31;
    int findRowPaddingX = 3;
    int findRowPaddingBottom = 7;
    int findPillHeight = 24;
    double findPillRadius = 6;
    int findPillPaddingX = 6;
    int findPillSpacing = 4;
    int findFieldHeight = 16;
    double closeSymbolSize = 12;
    int closeButtonSide = 16;
    double tabSymbolSize = 13;
    double tabSymbolFrame = 18;
    int tabRowHeight = 28;
    int badgePaddingTrailing = 8;
    int badgeGap = 8; // between the Firewall row's title room and its badge
    int statusLineHeight = 30;
    int statusPaddingX = 8;
    int statusSpacing = 8;
    int statusIconWidth = 18;
    double statusMinimumScale = 0.9;
} kMetrics{};

constexpr TextStyle kNameText{15, QFont::DemiBold, -0.3};
constexpr ApertureEmblemStyle kEmblem{.size = 18};
constexpr TextStyle kTabRowText{12.5};
constexpr TextStyle kStatusText{11.5};
constexpr SymbolStyle kStatusSymbol{.pointSize = 13, .box = 18};

// The find row's pill: the selection grey behind the field and its close button.
class FindPill : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Paint::fill(
            &p, Paint::rounded(rect(), kMetrics.findPillRadius), GantrixTheme::sidebarSelection().resolve(this));
    }
};

// Padding is zero and the symbol's frame is as wide as the button, so the symbol is centred in the
// full 24 by 25 px click area.
SidebarRowButton *makeIconButton(const QString &symbol, QWidget *parent)
{
    auto *button = new SidebarRowButton(parent);
    button->setSymbol(symbol, kMetrics.iconButtonSymbolSize, kMetrics.iconButtonWidth);
    button->setPadding(0, 0);
    button->setFixedSize(kMetrics.iconButtonWidth, kMetrics.iconButtonHeight);
    return button;
}

} // namespace

// `projects` and `search` are used without a null check and are not owned, so both must outlive
// the sidebar. `open` must hold a callable, as it is invoked unchecked; `findProject` may be
// empty.
CommandSidebar::CommandSidebar(AppState &state, SidebarProjects *projects, ProjectSearch *search,
    std::function<void()> findProject, std::function<void(const WorkspaceRoute &)> open, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_projects(projects)
    , m_search(search)
    , m_findProject(std::move(findProject))
    , m_open(std::move(open))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kMetrics.columnPaddingX, 0, kMetrics.columnPaddingX, 0);
    column->setSpacing(0);

    column->addWidget(buildHeader());
    column->addWidget(buildFindRow());

    auto *tabs = new QVBoxLayout;
    tabs->setSpacing(kMetrics.tabRowSpacing);
    // The primary tabs must include Firewall: buildTabRow creates m_badge only for that tab, and
    // refreshTabs uses the badge without a check. Settings is not built here but below the project
    // list.
    for (CommandTab tab : primaryCommandTabs())
        tabs->addWidget(buildTabRow(tab));
    column->addLayout(tabs);
    column->addSpacing(kMetrics.projectsPaddingTop);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both scroll bars are hidden, yet the list still scrolls with the wheel, and the vertical
    // bar's value is what the query handler resets.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Makes the list follow the viewport's width instead of keeping its own size.
    m_scroll->setWidgetResizable(true);
    ProjectListActions actions;
    // The callbacks capture this, which holds because the list lives inside the sidebar's own
    // scroll area: setWidget takes ownership of it.
    actions.open = [this](const WorkspaceRoute &route) { m_open(route); };
    actions.showAudit = [this](const ProjectRow &row) { showAudit(row); };
    actions.toggleExpanded = [this](const QString &project) { toggleExpanded(project); };
    m_list = new ProjectListView(m_state, actions);
    m_scroll->setWidget(m_list);
    m_list->setAutoFillBackground(false); // setWidget turns it on
    m_scroll->viewport()->setAutoFillBackground(false);
    // The only stretch in the column: the list takes the spare height, which keeps Settings and
    // the status line at the bottom.
    column->addWidget(m_scroll, 1);

    column->addSpacing(kMetrics.settingsPaddingY);
    column->addWidget(buildTabRow(CommandTab::Settings));
    column->addSpacing(kMetrics.settingsPaddingY);
    column->addWidget(buildStatusLine());

    // Expansion comes before the refresh, so the list is built once with the audit's project
    // already open.
    connect(&m_state, &AppState::historyChanged, this, [this] {
        expandAuditProject();
        refresh();
    });
    for (auto signal : {&AppState::connectedWorkspacesChanged, &AppState::statusChanged,
             &AppState::pinnedProjectsChanged, &AppState::statusUnavailableChanged})
        connect(&m_state, signal, this, &CommandSidebar::refresh);
    // An approval changes the Firewall badge and perhaps the status line, but not the project
    // rows, so the list view is left alone. The project list is still built, because refreshTabs
    // needs it to tell whether the location is inside a project.
    for (auto signal : {&AppState::activeApprovalChanged, &AppState::approvalQueueChanged})
        connect(&m_state, signal, this, [this] {
            refreshTabs(projectList());
            refreshStatus();
        });
    connect(m_search, &ProjectSearch::queryChanged, this, [this] {
        // Opens or closes the find row first, then filters the list by the new query.
        refreshSearch();
        refresh();
        m_scroll->verticalScrollBar()->setValue(0); // a new query starts the list at the top
    });

    // Brings everything to the current state once, since the signals above report only later
    // changes. It runs last because refresh touches the order menu, tab rows, badge and status
    // line, which must all exist.
    expandAuditProject();
    refreshSearch();
    refresh();
}

QWidget *CommandSidebar::buildHeader()
{
    auto *header = new QWidget(this);
    // The fixed height holds the content and the padding above and below it: 26 + 2 * 8 = 42 px.
    header->setFixedHeight(kMetrics.headerHeight + 2 * kMetrics.headerPaddingY);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(kMetrics.headerPaddingLeading, kMetrics.headerPaddingY, kMetrics.headerPaddingTrailing,
        kMetrics.headerPaddingY);
    row->setSpacing(kMetrics.headerSpacing);

    auto *name = new QWidget(header);
    name->setAccessibleName(QStringLiteral("corvantix"));
    auto *nameRow = new QHBoxLayout(name);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(kMetrics.nameSpacing);
    auto *emblem = new ApertureEmblem(kEmblem, GantrixTheme::accent(), false, name);
    emblem->setAccessibleName(QString());
    nameRow->addWidget(emblem);
    auto *title = new GantrixLabel(QStringLiteral("corvantix"), GantrixType::body, std::nullopt, name);
    title->setFont(gantrixFont(kNameText));
    title->setColor(GantrixTheme::sidebarForeground());
    title->setElideMode(Qt::ElideRight);
    title->setMinimumScale(kMetrics.nameMinimumScale);
    nameRow->addWidget(title);
    row->addWidget(name);
    row->addStretch(1);

    m_orderButton = makeIconButton(QStringLiteral("line.3.horizontal.decrease"), header);
    m_orderButton->setToolTip(QStringLiteral("Sort projects"));
    m_orderButton->setAccessibleName(QStringLiteral("Sort projects"));
    m_orderMenu = new QMenu(m_orderButton);
    themeMenu(m_orderMenu);
    m_orderMenu->addSection(QStringLiteral("Sort projects by"));
    // The exclusive group lets just one order carry the check mark.
    auto *group = new QActionGroup(m_orderMenu);
    group->setExclusive(true);
    for (ProjectOrder order : allProjectOrders()) {
        QAction *action = m_orderMenu->addAction(rawValue(order));
        action->setCheckable(true);
        // The order is kept as a number in the action, and refresh compares it with the current
        // order to set the check mark.
        action->setData(int(order));
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, order] { setOrder(order); });
    }
    // Opens the menu at the button's lower left corner. popup returns at once, unlike exec, so no
    // nested event loop runs here.
    connect(m_orderButton, &QAbstractButton::clicked, this,
        [this] { m_orderMenu->popup(m_orderButton->mapToGlobal(QPoint(0, m_orderButton->height()))); });
    row->addWidget(m_orderButton);

    m_findButton = makeIconButton(QStringLiteral("magnifyingglass"), header);
    m_findButton->setToolTip(QStringLiteral("Find project (Ctrl+F)"));
    m_findButton->setAccessibleName(QStringLiteral("Find project"));
    connect(m_findButton, &QAbstractButton::clicked, this, [this] {
        if (m_findProject)
            m_findProject();
    });
    row->addWidget(m_findButton);
    return header;
}

QWidget *CommandSidebar::buildFindRow()
{
    m_findRow = new QWidget(this);
    auto *outer = new QHBoxLayout(m_findRow);
    // The 24 px pill and the 7 px below it add up to the 31 px that refreshSearch gives the open
    // row; change one and the others must follow.
    outer->setContentsMargins(kMetrics.findRowPaddingX, 0, kMetrics.findRowPaddingX, kMetrics.findRowPaddingBottom);
    auto *pill = new FindPill(m_findRow);
    pill->setFixedHeight(kMetrics.findPillHeight);
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(kMetrics.findPillPaddingX, 0, kMetrics.findPillPaddingX, 0);
    row->setSpacing(kMetrics.findPillSpacing);
    // Return in the field ends up in submitSearch, which opens the first match.
    m_searchHost = new ProjectSearchField(
        m_search, [this] { submitSearch(); }, pill);
    m_searchHost->setFixedHeight(kMetrics.findFieldHeight);
    row->addWidget(m_searchHost, 1);
    auto *close = new SidebarRowButton(pill);
    close->setSymbol(QStringLiteral("xmark.circle.fill"), kMetrics.closeSymbolSize, kMetrics.closeButtonSide);
    close->setSymbolColor(GantrixTheme::sidebarSecondary());
    close->setHighlighted(false);
    close->setPadding(0, 0);
    close->setFixedSize(kMetrics.closeButtonSide, kMetrics.closeButtonSide);
    close->setAccessibleName(QStringLiteral("Close search"));
    // Ends the search and nothing more: the row's height and the buttons follow in refreshSearch,
    // which runs on queryChanged.
    connect(close, &QAbstractButton::clicked, this, [this] { m_search->end(); });
    m_closeSearch = close;
    row->addWidget(close);
    outer->addWidget(pill);
    return m_findRow;
}

SidebarRowButton *CommandSidebar::buildTabRow(CommandTab tab)
{
    auto *button = new SidebarRowButton(this);
    button->setText(rawValue(tab));
    button->setSymbol(tabSymbol(tab), kMetrics.tabSymbolSize, kMetrics.tabSymbolFrame);
    button->setLabelFont(gantrixFont(kTabRowText));
    button->setFixedHeight(kMetrics.tabRowHeight);
    button->setToolTip(rawValue(tab));
    button->setAccessibleName(rawValue(tab));
    // The click does not mark the row itself. The selection comes from the history's current
    // location in refreshTabs, so it is also right when something else navigates.
    connect(button, &QAbstractButton::clicked, this, [this, tab] {
        m_state.visit(tab);
        m_state.dismissSidebarOverlay();
    });
    if (tab == CommandTab::Firewall) {
        m_badge = new SoftBadge(QString(), SoftTone::warning, badges::kSmall, button);
        // The badge lies on top of the button, so without this a click on the count would miss the
        // row.
        m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *row = new QHBoxLayout(button);
        row->setContentsMargins(0, 0, kMetrics.badgePaddingTrailing, 0);
        // Pushes the badge to the trailing edge. The layout holds nothing but the badge; room for
        // it beside the title is reserved separately by setTrailingRoom in refreshTabs.
        row->addStretch(1);
        row->addWidget(m_badge, 0, Qt::AlignVCenter);
    }
    // refreshTabs walks this map to set the selection, so a row that is not entered here would
    // never be marked.
    m_tabRows.insert(tab, button);
    return button;
}

// The text starts empty and the icon is a placeholder; refreshStatus fills in both, along with the
// tooltip.
QWidget *CommandSidebar::buildStatusLine()
{
    m_statusLine = new QWidget(this);
    m_statusLine->setFixedHeight(kMetrics.statusLineHeight);
    auto *row = new QHBoxLayout(m_statusLine);
    row->setContentsMargins(kMetrics.statusPaddingX, 0, kMetrics.statusPaddingX, 0);
    row->setSpacing(kMetrics.statusSpacing);
    m_statusIcon = new SymbolLabel(
        QStringLiteral("checkmark.shield"), kStatusSymbol, GantrixTheme::sidebarSecondary(), m_statusLine);
    m_statusIcon->setFixedWidth(kMetrics.statusIconWidth);
    row->addWidget(m_statusIcon);
    m_statusText = new GantrixLabel(QString(), GantrixType::body, GantrixTheme::sidebarForeground(), m_statusLine);
    m_statusText->setFont(gantrixFont(kStatusText));
    m_statusText->setElideMode(Qt::ElideRight);
    m_statusText->setMinimumScale(kMetrics.statusMinimumScale);
    row->addWidget(m_statusText, 1);
    return m_statusLine;
}

ProjectList CommandSidebar::projectList() const
{
    return ProjectList::build(m_state.projects(), m_state.pinnedProjects(), *m_projects, m_search->query());
}

void CommandSidebar::refresh()
{
    const QList<ProjectRow> rows = m_state.projects();
    const ProjectList list = ProjectList::build(rows, m_state.pinnedProjects(), *m_projects, m_search->query());
    // Collects what the list's look depends on, to compare it with the last state shown. Pins, the
    // audit's project and the message are not passed to update, yet a change in one of them must
    // still trigger it. With no projects at all the message comes from the workspace; with
    // projects that the query filters out it is "No matches".
    ShownList shown{list, *m_projects, m_search->query().has_value(), m_state.pinnedProjects(),
        m_state.history().current().auditProject,
        rows.isEmpty() ? m_state.workspaceMessage() : QStringLiteral("No matches")};
    if (shown != m_shownList) {
        // Skipped when nothing differs, so the frequent status signals do not rebuild the rows.
        m_list->update(list, *m_projects, shown.searching);
        m_shownList = std::move(shown);
    }
    refreshTabs(list);
    refreshStatus();
    // The menu's section title is not checkable and is passed over. setChecked does not emit
    // triggered, so this cannot call setOrder again.
    for (QAction *action : m_orderMenu->actions()) {
        if (action->isCheckable())
            action->setChecked(action->data().toInt() == int(m_projects->order));
    }
}

void CommandSidebar::refreshTabs(const ProjectList &list)
{
    const CommandHistory::Location &location = m_state.history().current();
    // True when the location belongs to a project in the list. That project then stands for the
    // location, and the primary tab gives up its selection so that two rows are not marked at
    // once.
    const bool inProject = isInProject(location, *m_projects, list);
    const int pending = pendingApprovalCount(m_state);
    const auto tabs = std::make_pair(location, inProject);
    // The location, its project state and the pending count are all this method shows, so it stops
    // when the three are unchanged.
    if (tabs == m_shownTabs && pending == m_shownPending)
        return;
    m_shownTabs = tabs;
    m_shownPending = pending;
    for (auto it = m_tabRows.cbegin(); it != m_tabRows.cend(); ++it) {
        // The Settings row never stands for a project's audit log.
        const bool selected = it.key() == location.tab && (it.key() == CommandTab::Settings || !inProject);
        it.value()->setSelected(selected);
        it.value()->setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    }
    // The count must be set before the width is read below, because the size hint depends on the
    // digits shown.
    m_badge->setCount(pending);
    m_badge->setVisible(pending > 0);
    // Keeps the title clear of the badge: a 20 px wide badge reserves 20 + 8 = 28 px. With nothing
    // pending the badge is hidden and the title gets the room back.
    m_tabRows.value(CommandTab::Firewall)
        ->setTrailingRoom(pending > 0 ? m_badge->sizeHint().width() + kMetrics.badgeGap : 0);
}

void CommandSidebar::refreshStatus()
{
    const SidebarStatusLine line = sidebarStatusLine(sidebarStatusInput(m_state));
    if (line == m_shownStatus)
        return;
    m_shownStatus = line;
    m_statusText->setText(line.text);
    m_statusIcon->setName(line.symbol);
    // A line without a tone of its own gets the sidebar's quiet icon colour; otherwise the icon
    // takes the ink of that tone.
    m_statusIcon->setColor(line.iconTone ? toneColors(*line.iconTone).ink : GantrixTheme::sidebarSecondary());
    m_statusLine->setToolTip(plainToolTip(line.toolTip));
    m_statusLine->setAccessibleName(line.text);
}

void CommandSidebar::refreshSearch()
{
    // Whether the optional holds a query decides, not its text, so the row is open as soon as a
    // search begins and before anything is typed.
    const bool open = m_search->query().has_value();
    // Closed, the row takes no room and no clicks, but keeps the field's host in the window.
    m_findRow->setFixedHeight(open ? kMetrics.findRowOpenHeight : 0);
    m_findRow->setAttribute(Qt::WA_TransparentForMouseEvents, !open);
    m_closeSearch->setVisible(open);
    m_findButton->setSelected(open);
}

// Opens the project whose audit log is being shown, so that its row is visible in the list. It
// does not refresh by itself; the callers do that afterwards.
void CommandSidebar::expandAuditProject()
{
    const std::optional<QString> &audit = m_state.history().current().auditProject;
    const bool changed = audit != m_lastAuditProject;
    m_lastAuditProject = audit;
    // Nothing to open when there was no audit project before and there is none now.
    if (!changed && !audit)
        return;
    // Reports a change only if the project was closed. A project the user has collapsed opens
    // again at the next history change while its audit log is still the current location.
    if (audit && !m_projects->expanded.contains(*audit)) {
        m_projects->expanded.insert(*audit);
        emit projectsChanged();
    }
}

void CommandSidebar::setOrder(ProjectOrder order)
{
    // Choosing the order already in use neither notifies the owner nor rebuilds anything.
    if (m_projects->order == order)
        return;
    m_projects->order = order;
    // Emitted after the change, so a listener that reads the shared record sees the new order.
    emit projectsChanged();
    refresh();
}

void CommandSidebar::toggleExpanded(const QString &project)
{
    // remove tells whether the project was in the set: if it was, it is now collapsed, and if not,
    // it is added and so expanded.
    if (!m_projects->expanded.remove(project))
        m_projects->expanded.insert(project);
    emit projectsChanged();
    refresh();
}

void CommandSidebar::showAudit(const ProjectRow &row)
{
    // Expanded before the visit, so if that changes the history, expandAuditProject finds the
    // project open and does not announce it twice. Inserting a project that is already there has
    // no effect.
    m_projects->expanded.insert(row.project);
    emit projectsChanged();
    m_state.visit(CommandTab::Vault, row.project);
    m_state.dismissSidebarOverlay();
    // Shows the expansion even if the visit leads to the location already shown and no history
    // signal follows.
    refresh();
}

void CommandSidebar::submitSearch()
{
    // Built afresh from the current query, so Return acts on what was typed last.
    const ProjectList list = projectList();
    // With no match Return does nothing and the search stays as it is.
    if (list.visible.isEmpty())
        return;
    m_open(WorkspaceRoute::forProject(list.visible.first()));
}

} // namespace gantrix
