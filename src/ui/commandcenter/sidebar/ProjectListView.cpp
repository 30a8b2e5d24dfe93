/*
 * Turns a ProjectList into the sidebar's project section and keeps the widgets in step with it on
 * later refreshes. ProjectListView::update is the way in: it finds or makes a group for each row,
 * hands it the row's current state, then rearranges the layout and drops the groups whose projects
 * are gone. Clicks go the other way, out through the ProjectListActions callbacks or
 * AppState::togglePin. A click changes nothing in these widgets itself: whether a group is open or
 * pinned comes in as an argument, so the result shows only once update() runs again with the new
 * state.
 */
#include "ui/commandcenter/sidebar/ProjectListView.h"

#include "ui/foundation/GantrixLabel.h"
#include "ui/commandcenter/sidebar/SidebarMetrics.h"
#include "core/store/AppState.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/ThemedMenu.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace gantrix {

namespace {

constexpr struct
{
    int sectionSpacing = 1;
    int sectionPaddingBottom = 4;
    int headingHeight = 22;
    int headingPaddingX = 8;
    int viewAllPaddingTrailing = 8;
    int projectsHeadingPaddingTop = 12; // under the pinned section
    int emptyPaddingX = 8;
    int groupSpacing = 1;
    int lineHeight = 24; // the least height of a project's line and of its links
    int disclosurePaddingLeading = 8;
    int disclosurePaddingTrailing = 8;
    int disclosureFrame = 18;
    double disclosureSymbolSize = 11.5;
    int titleLines = 1;
    int titleLinesOpen = 2; // while searching or expanded
    int titlePaddingY = 3;
    int titlePaddingTrailing = 8;
    int titleHintWidth = 200; // the width the title's size hint is measured at
    // The disclosure button is 8 + 18 + 8 = 34 wide, so this padding starts the link texts where
    // the title starts, and the guide line at 17 runs under the middle of the icon. Change these
    // values together.
    int linkPaddingLeading = 34;
    double guideLineX = 17;
    double guideLineWidth = 1;
    double guideLineOpacity = 0.3;
} kMetrics{};

constexpr TextStyle kHeadingText{11.5, QFont::Medium};
constexpr TextStyle kLinkText{11.5};
constexpr TextStyle kProjectTitleText{12.5, QFont::Light};

// The fixed size policy keeps the button as wide as its text, so the stretch added after it leaves
// the rest of the heading row unclickable.
SidebarRowButton *makeHeadingButton(const QString &text, QWidget *parent)
{
    auto *button = new SidebarRowButton(parent);
    button->setText(text);
    button->setLabelFont(gantrixFont(kHeadingText));
    button->setTextColor(GantrixTheme::sidebarSecondary());
    button->setHighlighted(false);
    button->setFixedHeight(kMetrics.headingHeight);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// For a heading that opens nothing. The accessible description marks the text as a heading, which
// a plain label would not convey to a screen reader.
GantrixLabel *makeHeadingLabel(const QString &text, QWidget *parent)
{
    auto *label = new GantrixLabel(text, GantrixType::body, GantrixTheme::sidebarSecondary(), parent);
    label->setFont(gantrixFont(kHeadingText));
    label->setContentsMargins(kMetrics.headingPaddingX, 0, kMetrics.headingPaddingX, 0);
    label->setFixedHeight(kMetrics.headingHeight);
    label->setAccessibleDescription(QStringLiteral("heading"));
    return label;
}

// The title of a project line: one line, or two while searching or open, cut at the end. The
// whole rectangle opens the workspace.
class ProjectTitleButton : public QAbstractButton
{
public:
    // Takes over a label made without a parent; from here on the button owns it.
    ProjectTitleButton(GantrixLabel *label, QWidget *parent)
        : QAbstractButton(parent)
        , m_label(label)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, kMetrics.titlePaddingY, kMetrics.titlePaddingTrailing, kMetrics.titlePaddingY);
        layout->addWidget(label);
        label->setParent(this);
        // Without this the label would take the mouse events over the text, and only the bare
        // edges of the button would react to a click.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        setMinimumHeight(kMetrics.lineHeight);
        setFocusPolicy(Qt::NoFocus);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // The cached height is keyed by width alone, so a new text or line limit has to clear it
    // before the layout is told to ask again. Any other change that affects the label's height
    // must do the same.
    void setTitle(const QString &title, int lines)
    {
        m_label->setText(title);
        m_label->setMaxLines(lines);
        m_cachedWidth = -1;
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    // Laying the list out asks each title several times for the same width; the text layout
    // behind the answer is the costly part of a refresh.
    int heightForWidth(int width) const override
    {
        if (width != m_cachedWidth) {
            m_cachedWidth = width;
            // The label gets the width less the trailing padding, and at least 1 so that a very
            // narrow button never asks for a zero or negative width. For example, at width 200 it
            // is measured at 192; a text height of 34 gives 34 + 6 = 40, while 15 gives 21, which
            // is raised to the 24 of a line.
            m_cachedHeight = std::max(kMetrics.lineHeight,
                m_label->heightForWidth(std::max(1, width - kMetrics.titlePaddingTrailing))
                    + 2 * kMetrics.titlePaddingY);
        }
        return m_cachedHeight;
    }
    QSize sizeHint() const override
    {
        return {m_label->sizeHint().width() + kMetrics.titlePaddingTrailing, heightForWidth(kMetrics.titleHintWidth)};
    }
    // The zero width lets the row become narrower than its title, which is then cut instead of
    // forcing the sidebar wider.
    QSize minimumSizeHint() const override { return {0, kMetrics.lineHeight}; }

protected:
    // QAbstractButton leaves painting pure virtual, so an override is required; the child label
    // draws the text itself.
    void paintEvent(QPaintEvent *) override { }

private:
    GantrixLabel *m_label;
    // Mutable because the const heightForWidth() fills them in. A width of -1 means nothing is
    // cached, as a layout does not ask for a negative width.
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = kMetrics.lineHeight;
};

// "Usage summary" and "Audit log": indented under the project with a faint guide line.
class ProjectLinkButton : public SidebarRowButton
{
public:
    ProjectLinkButton(const QString &text, QWidget *parent)
        : SidebarRowButton(parent)
    {
        setText(text);
        setLabelFont(gantrixFont(kLinkText));
        setTextColor(GantrixTheme::sidebarSecondary());
        setPadding(kMetrics.linkPaddingLeading, 0);
        setMinimumHeight(kMetrics.lineHeight);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base paints first, so the guide line stays visible on top of whatever the row draws.
        SidebarRowButton::paintEvent(event);
        QPainter p(this);
        p.fillRect(QRectF(kMetrics.guideLineX, 0, kMetrics.guideLineWidth, height()),
            GantrixTheme::sidebarSecondary().opacity(kMetrics.guideLineOpacity).resolve(this));
    }
};

} // namespace

// Makes the headings and the empty text once, but puts none of them in the layout; update()
// decides which are in it. All three callbacks must be set, because they are called without a
// check and an empty std::function throws.
ProjectListView::ProjectListView(AppState &state, ProjectListActions actions, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_actions(std::move(actions))
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, kMetrics.sectionPaddingBottom);
    m_layout->setSpacing(kMetrics.sectionSpacing);
    // Keeps the rows together at the top when the view is taller than they are, instead of
    // spreading them out.
    m_layout->setAlignment(Qt::AlignTop);

    m_pinnedHeader = new QWidget(this);
    auto *pinnedRow = new QHBoxLayout(m_pinnedHeader);
    pinnedRow->setContentsMargins(0, 0, 0, 0);
    pinnedRow->setSpacing(0);
    pinnedRow->addWidget(makeHeadingLabel(QStringLiteral("Pinned"), m_pinnedHeader));
    pinnedRow->addStretch(1);
    m_viewAll = new SidebarRowButton(m_pinnedHeader);
    m_viewAll->setText(QStringLiteral("View all"));
    m_viewAll->setLabelFont(gantrixFont(GantrixType::detail));
    m_viewAll->setTextColor(GantrixTheme::sidebarSecondary());
    m_viewAll->setHighlighted(false);
    m_viewAll->setPadding(0, kMetrics.viewAllPaddingTrailing);
    m_viewAll->setAccessibleName(QStringLiteral("All projects"));
    m_viewAll->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_viewAll->setFixedHeight(kMetrics.headingHeight);
    pinnedRow->addWidget(m_viewAll);
    connect(m_viewAll, &QAbstractButton::clicked, this, [this] { m_actions.open(WorkspaceRoute::all()); });

    m_projectsHeader = new QWidget(this);
    auto *projectsRow = new QHBoxLayout(m_projectsHeader);
    projectsRow->setContentsMargins(0, 0, 0, 0);
    m_projectsButton = makeHeadingButton(QStringLiteral("Projects"), m_projectsHeader);
    m_projectsButton->setAccessibleName(QStringLiteral("Connected projects"));
    m_projectsButton->setToolTip(QStringLiteral("Connected projects and history"));
    projectsRow->addWidget(m_projectsButton);
    projectsRow->addStretch(1);
    connect(m_projectsButton, &QAbstractButton::clicked, this, [this] { m_actions.open(WorkspaceRoute::all()); });

    m_empty = new GantrixLabel(QString(), GantrixType::body, GantrixTheme::sidebarSecondary(), this);
    m_empty->setFont(gantrixFont(GantrixType::detail));
    m_empty->setContentsMargins(kMetrics.emptyPaddingX, 0, kMetrics.emptyPaddingX, 0);
    m_empty->setWordWrap(true);
}

ProjectGroupView *ProjectListView::groupFor(const ProjectRow &row)
{
    // A reference into the hash: an unknown name inserts a null entry, and the assignment below
    // fills that same entry. A new group still shows nothing until its own update() is called.
    ProjectGroupView *&group = m_groups[row.project];
    if (!group)
        group = new ProjectGroupView(row, m_actions, m_state, this);
    return group;
}

// Works in three steps: collect the wanted widgets in order, bring the layout in line with that
// order, then remove the groups that were not listed. Groups are looked up by name, so a project
// found in both the pinned and the visible rows would put one widget into the order twice.
void ProjectListView::update(const ProjectList &list, const SidebarProjects &projects, bool searching)
{
    const std::optional<QString> &audit = m_state.history().current().auditProject;
    const QStringList &pins = m_state.pinnedProjects();

    // The section's widgets in order; groups are matched by project name.
    QList<QWidget *> order;
    QSet<QString> listed;
    const auto addGroups = [&](const QList<ProjectRow> &rows) {
        for (const ProjectRow &row : rows) {
            ProjectGroupView *group = groupFor(row);
            group->update(row, list.title(row), projects.expanded.contains(row.project), pins.contains(row.project),
                searching, audit && *audit == row.project);
            order << group;
            listed.insert(row.project);
        }
    };

    const bool hasPinned = !list.pinned.isEmpty();
    const bool hasVisible = !list.visible.isEmpty();
    // "View all" shows exactly when the "Projects" heading is left out, and both open the same
    // route, so the section has one way to it in every case.
    m_viewAll->setVisible(hasPinned && !hasVisible);
    if (hasPinned) {
        order << m_pinnedHeader;
        addGroups(list.pinned);
    }
    // With pinned rows only, the "Projects" heading is dropped. With both kinds it follows the
    // pinned groups with 12 of space above, making its row 22 + 12 = 34 high. Without pinned rows
    // it comes first and needs no space, even when there is nothing to list.
    if (!(hasPinned && !hasVisible)) {
        m_projectsHeader->setContentsMargins(0, hasPinned ? kMetrics.projectsHeadingPaddingTop : 0, 0, 0);
        order << m_projectsHeader;
    }
    if (!hasPinned && !hasVisible) {
        // An empty list has two reasons: no projects exist at all, where the state's own message
        // explains why, or there are some but none is in the list.
        m_empty->setText(m_state.projects().isEmpty() ? m_state.workspaceMessage() : QStringLiteral("No matches"));
        order << m_empty;
    }
    addGroups(list.visible);

    // Keep the layout's items up to the first difference, so rows that stay in place are not moved
    // (nor repainted).
    int same = 0;
    // For example, with heading, A, B, C in the layout and heading, A, C, B wanted, this stops at
    // 2: B and C are taken out and added again as C, B, while the heading and A stay untouched.
    while (same < m_layout->count() && same < order.size() && m_layout->itemAt(same)->widget() == order[same])
        ++same;
    // takeAt() hands over the layout item only. Deleting it leaves the widget alive as a child of
    // this view, ready to be added again.
    while (m_layout->count() > same)
        delete m_layout->takeAt(same);
    for (int i = same; i < order.size(); ++i)
        m_layout->addWidget(order[i]);
    // A heading taken out of the layout is still a child widget and would go on being drawn at its
    // old place unless hidden.
    for (QWidget *fixed : {m_pinnedHeader, m_projectsHeader, static_cast<QWidget *>(m_empty)})
        fixed->setVisible(order.contains(fixed));
    // A group made after the view was first shown starts hidden, and a layout gives hidden widgets
    // no room, so this must come before the layout is activated below.
    for (QWidget *w : order)
        w->setVisible(true);

    // Groups of projects no longer listed go; a click inside one may still be on the stack.
    for (auto it = m_groups.begin(); it != m_groups.end();) {
        if (listed.contains(it.key())) {
            ++it;
            continue;
        }
        // Deletion waits for the event loop, so the group is hidden now. Its entry goes at once
        // too: if the project returns before then, groupFor() makes a new group rather than
        // reusing a dying one.
        it.value()->hide();
        it.value()->deleteLater();
        it = m_groups.erase(it);
    }
    // Place the rows now, so what is drawn next already has the new order.
    m_layout->activate();
}

QStringList ProjectListView::shownProjects() const
{
    QStringList names;
    for (int i = 0; i < m_layout->count(); ++i) {
        // The headings and the empty text share this layout; the cast skips them, leaving the
        // project names in display order.
        if (auto *group = qobject_cast<ProjectGroupView *>(m_layout->itemAt(i)->widget()))
            names << group->row().project;
    }
    return names;
}

// Builds the project's line only and stores the row; texts, icon and links wait for the first
// update(). The callbacks are copied, so each group holds its own set.
ProjectGroupView::ProjectGroupView(
    const ProjectRow &row, const ProjectListActions &actions, AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_row(row)
    , m_actions(actions)
    , m_state(state)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kMetrics.groupSpacing);

    m_line = new SidebarHighlight(this);
    auto *lineRow = new QHBoxLayout(m_line);
    lineRow->setContentsMargins(0, 0, 0, 0);
    lineRow->setSpacing(0);
    m_disclosure = new SidebarRowButton(m_line);
    m_disclosure->setHighlighted(false);
    m_disclosure->setPadding(kMetrics.disclosurePaddingLeading, kMetrics.disclosurePaddingTrailing);
    m_disclosure->setSymbolColor(GantrixTheme::sidebarSecondary());
    m_disclosure->setFixedSize(
        kMetrics.disclosurePaddingLeading + kMetrics.disclosureFrame + kMetrics.disclosurePaddingTrailing,
        kMetrics.lineHeight);
    // Keeps the icon beside the first line of text when the title grows to two lines.
    lineRow->addWidget(m_disclosure, 0, Qt::AlignTop);
    m_titleLabel = new GantrixLabel(gantrixFont(kProjectTitleText), GantrixTheme::sidebarProjectLabel());
    m_titleLabel->setElideMode(Qt::ElideRight);
    m_titleButton = new ProjectTitleButton(m_titleLabel, m_line);
    lineRow->addWidget(m_titleButton, 1);
    column->addWidget(m_line);

    m_line->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_line, &QWidget::customContextMenuRequested, this, &ProjectGroupView::showMenu);
    for (QWidget *child : {static_cast<QWidget *>(m_disclosure), m_titleButton}) {
        child->setContextMenuPolicy(Qt::CustomContextMenu);
        // Each child reports the position in its own coordinates, while showMenu() expects those
        // of the line. The title begins 34 from the left, so a right-click at x = 10 in it becomes
        // x = 44.
        connect(child, &QWidget::customContextMenuRequested, this,
            [this, child](const QPoint &at) { showMenu(child->mapTo(m_line, at)); });
    }

    // The handlers read m_row when clicked, not when connected, so after a refresh they act on the
    // latest row.
    connect(m_disclosure, &QAbstractButton::clicked, this, [this] { m_actions.toggleExpanded(m_row.project); });
    connect(static_cast<QAbstractButton *>(m_titleButton), &QAbstractButton::clicked, this,
        [this] { m_actions.open(WorkspaceRoute::forProject(m_row)); });
}

void ProjectGroupView::ensureLinks()
{
    // The two links are always made together, so testing one is enough. Once made they are kept,
    // and closing the group only hides them.
    if (m_usage)
        return;
    // Made when the group first opens: most groups stay closed, and a refresh that lists a new
    // project then builds only its line.
    m_usage = new ProjectLinkButton(QStringLiteral("Usage summary"), this);
    m_audit = new ProjectLinkButton(QStringLiteral("Audit log"), this);
    layout()->addWidget(m_usage);
    layout()->addWidget(m_audit);
    connect(m_usage, &QAbstractButton::clicked, this, [this] { m_actions.open(WorkspaceRoute::forProject(m_row)); });
    connect(m_audit, &QAbstractButton::clicked, this, [this] { m_actions.showAudit(m_row); });
}

void ProjectGroupView::update(
    const ProjectRow &row, const QString &title, bool open, bool pinned, bool searching, bool auditSelected)
{
    const int lines = searching || open ? kMetrics.titleLinesOpen : kMetrics.titleLines;
    // Compares the line limit rather than the search flag: starting a search leaves an open group
    // as it is, at two lines, but takes a closed one from one to two. m_shown lets the first call
    // through, since the constructor has already stored a row that may equal the one passed.
    if (m_shown && row == m_row && title == m_title && open == m_open && pinned == m_pinned && lines == m_titleLines
        && auditSelected == m_auditSelected)
        return;
    m_shown = true;
    m_row = row;
    m_title = title;
    m_open = open;
    m_pinned = pinned;

    // Pinning picks the base name and being open adds the suffix: a closed, unpinned project gets
    // "folder", an open, pinned one "pin.fill".
    m_disclosure->setSymbol(
        QString::fromLatin1(pinned ? "pin" : "folder") + (open ? QStringLiteral(".fill") : QString()),
        kMetrics.disclosureSymbolSize, kMetrics.disclosureFrame);
    m_disclosure->setAccessibleName((open ? QStringLiteral("Collapse ") : QStringLiteral("Expand ")) + title);
    m_disclosure->setToolTip(open ? QStringLiteral("Collapse project") : QStringLiteral("Expand project"));

    m_titleLines = lines;
    static_cast<ProjectTitleButton *>(m_titleButton)->setTitle(title, lines);
    // The title may be cut at the end, so the tooltip carries the project's name.
    m_titleButton->setToolTip(plainToolTip(row.project));
    m_titleButton->setAccessibleName(QStringLiteral("Open workspace ") + title);

    m_auditSelected = auditSelected;
    if (open)
        ensureLinks();
    // A group that has never been open has no links to set. The audit selection is remembered
    // above all the same, and opening the group later counts as a change, so the new links get the
    // right state then.
    if (m_usage) {
        m_usage->setVisible(open);
        m_audit->setVisible(open);
        m_audit->setSelected(auditSelected);
        m_audit->setAccessibleDescription(auditSelected ? QStringLiteral("selected") : QString());
    }
}

// triggerMenuItem() picks the action by position in this list, so a change of order or a new item
// has to be made in both places.
QStringList ProjectGroupView::menuItems() const
{
    return {m_pinned ? QStringLiteral("Unpin project") : QStringLiteral("Pin project"),
        m_open ? QStringLiteral("Collapse project") : QStringLiteral("Expand project"),
        QStringLiteral("Show audit log")};
}

void ProjectGroupView::triggerMenuItem(const QString &text)
{
    // The list is built anew and compared with the text chosen. If the group was opened while its
    // menu was up, "Expand project" is no longer among the items, and the choice does nothing.
    const QStringList items = menuItems();
    const ProjectRow row = m_row; // the actions may replace this group's state
    if (text == items[0])
        m_state.togglePin(row.project);
    else if (text == items[1])
        m_actions.toggleExpanded(row.project);
    else if (text == items[2])
        m_actions.showAudit(row);
}

// Takes a position in the line's coordinates. popup() returns at once, so the menu lives on the
// heap and deletes itself when closed; as a child of the group it also goes if the group is
// deleted first.
void ProjectGroupView::showMenu(const QPoint &at)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    themeMenu(menu);
    for (const QString &item : menuItems())
        menu->addAction(item, this, [this, item] { triggerMenuItem(item); });
    menu->popup(m_line->mapToGlobal(at));
}

} // namespace gantrix
