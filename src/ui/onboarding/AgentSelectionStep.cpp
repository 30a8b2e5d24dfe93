/*
 * Lets the user choose which detected agents to connect and whether rules and hooks are installed.
 * The agent list comes from the AppState status and the selection from the shared
 * OnboardingFlowState; this step keeps no copy of either. A click on a row or on the select button
 * changes the selected ids and calls notify(), while the two toggles write straight to AppState.
 * sync() then brings the widgets in line with both sources, reusing the rows by agent id, and has
 * to be run again after a change for the step to show it.
 */
#include "ui/onboarding/AgentSelectionStep.h"

#include "core/store/AppState.h"
#include "ui/onboarding/OnboardingFlowState.h"
#include "ui/onboarding/PermissionToggleRow.h"
#include "core/platform/Paths.h"
#include "ui/foundation/AffectCheckbox.h"
#include "ui/foundation/BrandLogos.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/GroupDivider.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/TrayCard.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace gantrix {

namespace {

// The compact values replace their wide counterparts in DetectedAgentRow::update() and
// AgentSelectionStep::sync(); the other sizes hold at both widths.
constexpr struct
{
    int cardHeaderHorizontalPadding = 10;
    int cardHeaderTopPadding = 6;
    int cardHeaderBottomPadding = 8;
    int cardHeaderSpacing = 8;
    int rowHorizontalPadding = 14;
    int compactRowHorizontalPadding = 12;
    int rowVerticalPadding = 7;
    int rowSpacing = 12;
    int compactRowSpacing = 10;
    int rowTextSpacing = 2; // between the name line and the path
    int nameLineSpacing = 6; // between the name and its kind badge
    int headerSpacing = 5;
    int badgeSpacing = 8;
    int emptyNotePadding = 12;
    int emptyNoteSpacing = 6;
    int footerHorizontalPadding = 10;
    int footerTopPadding = 7;
    int footerBottomPadding = 4;
    int footerSpacing = 6;
    int stepSpacing = 16; // between the header and the cards
    int compactStepSpacing = 14;
} kMetrics;

constexpr TextStyle kFooterNamesText{11, QFont::Medium};
constexpr AgentLogoStyle kLogo{.tileSize = 30};
// update() tells the two logo styles apart by tileSize alone, so they need different sizes for a
// change of width to rebuild the badge.
constexpr AgentLogoStyle kCompactLogo{.tileSize = 28};
constexpr GroupDividerStyle kAgentDivider{.leadingInset = 50}; // between the agent rows, past their logos

// "Select All" beside the list's heading: a ghost the heading's height.
constexpr QuietSecondaryButtonStyle kSelectAllButton{.ghost = true, .controlHeight = 21, .cornerRadius = 6};

// The widget is returned without a parent, so the caller has to pass it on to an owner. With no
// trailing widget the title stands alone at the left.
QWidget *cardHeader(const QString &title, QWidget *trailing = nullptr)
{
    auto *w = new QWidget;
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(kMetrics.cardHeaderHorizontalPadding, kMetrics.cardHeaderTopPadding,
        kMetrics.cardHeaderHorizontalPadding, kMetrics.cardHeaderBottomPadding);
    row->setSpacing(kMetrics.cardHeaderSpacing);
    row->addWidget(new GantrixLabel(title, GantrixType::cardTitle));
    row->addStretch(1);
    if (trailing)
        row->addWidget(trailing);
    return w;
}

void applyBadge(SoftBadge *badge, const onboarding::Badge &look)
{
    badge->setText(look.text);
    badge->setTone(look.tone);
    badge->setLeadingDot(look.dot);
}

} // namespace

// The child widgets are created without a parent and are adopted when they are added to the row's
// layout.
DetectedAgentRow::DetectedAgentRow(const AgentDetail &agent, const QString &home, QWidget *parent)
    : QWidget(parent)
    , m_check(new AffectCheckbox(QString()))
    , m_name(new GantrixLabel(agent.name, GantrixType::bodyMedium))
    , m_kind(new SoftBadge(QString(), SoftTone::neutral, badges::kSmall))
    , m_path(new GantrixLabel(QString(), GantrixType::monoSmall, GantrixTheme::placeholder()))
    , m_status(new SoftBadge(QString(), SoftTone::neutral, badges::kSmall))
{
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kMetrics.rowHorizontalPadding, kMetrics.rowVerticalPadding, kMetrics.rowHorizontalPadding,
        kMetrics.rowVerticalPadding);
    row->addWidget(m_check, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(kMetrics.rowTextSpacing);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(kMetrics.nameLineSpacing);
    m_name->setElideMode(Qt::ElideRight);
    nameLine->addWidget(m_name);
    nameLine->addWidget(m_kind);
    nameLine->addStretch(1);
    texts->addLayout(nameLine);
    m_path->setFont(gantrixFont(GantrixType::monoSmall));
    m_path->setElideMode(Qt::ElideMiddle);
    // The path's own length is ignored, so a long one cannot widen the row; it takes the space
    // that is left and is elided in the middle, which keeps its start and the file name readable.
    m_path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_path);
    row->addLayout(texts, 1);
    row->addWidget(m_status, 0, Qt::AlignVCenter);
    // The checkbox reports its click to the row, which owns the selection.
    connect(m_check, &QAbstractButton::clicked, this, &DetectedAgentRow::toggled);
    // This first update also inserts the logo, so it has to come after the checkbox and the texts
    // are in the layout. The row starts unselected and wide until sync() passes the real values.
    update(agent, false, false, home);
}

void DetectedAgentRow::update(const AgentDetail &agent, bool selected, bool compact, const QString &home)
{
    // The cast holds because the constructor installs a QHBoxLayout on the row.
    auto *row = static_cast<QHBoxLayout *>(layout());
    row->setSpacing(compact ? kMetrics.compactRowSpacing : kMetrics.rowSpacing);
    const int padding = compact ? kMetrics.compactRowHorizontalPadding : kMetrics.rowHorizontalPadding;
    row->setContentsMargins(padding, kMetrics.rowVerticalPadding, padding, kMetrics.rowVerticalPadding);
    // An agent that is already configured shows an active logo even when it is not selected.
    const bool active = agent.configured || selected;
    // The badge is drawn for one size: a change of width class builds it anew.
    const AgentLogoStyle &logoStyle = compact ? kCompactLogo : kLogo;
    if (!m_logo || m_logoId != agent.id || m_logoSize != logoStyle.tileSize) {
        auto *logo = new AgentLogoBadge(agent.id, active, logoStyle);
        if (m_logo) {
            // replaceWidget() hands back the old layout item, which the caller must delete; the
            // old badge is a separate object and is deleted after it.
            delete row->replaceWidget(m_logo, logo);
            delete m_logo;
        } else {
            // Index 1 lies between the checkbox and the texts. This branch runs once, for the
            // first badge.
            row->insertWidget(1, logo, 0, Qt::AlignVCenter);
        }
        m_logo = logo;
        m_logoId = agent.id;
        m_logoSize = logoStyle.tileSize;
    }
    m_logo->setActive(active);
    // The selection decides the tick, whatever the checkbox did on its own click. setChecked()
    // does not emit clicked, so this cannot start another toggle.
    m_check->setChecked(selected);
    m_name->setText(agent.name);
    m_kind->setText(agent.supportsHooks ? QStringLiteral("Native Hooks") : QStringLiteral("MCP"));
    // The label shows the path in its shortened form, while the tooltip keeps the full one.
    const QString shown = paths::abbreviateHome(agent.configPath, home);
    m_path->setText(shown);
    m_path->setToolTip(plainToolTip(agent.configPath));
    applyBadge(m_status, onboarding::agentStatusBadge(agent, selected));
}

QWidget *DetectedAgentRow::logo() const
{
    return m_logo;
}

void DetectedAgentRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The release has to fall inside the row, so dragging off it cancels the click. A click on the
    // checkbox goes to the checkbox and reaches toggled through its own signal.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit toggled();
    // The handler of toggled may have dropped this row by now. sync() uses deleteLater() for that,
    // so the object still exists for this call.
    QWidget::mouseReleaseEvent(event);
}

// The state and the flow are held by reference and used in later clicks and syncs, so both must
// outlive the step.
AgentSelectionStep::AgentSelectionStep(AppState &state, OnboardingFlowState &flow, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_flow(flow)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto *header = new QVBoxLayout;
    header->setSpacing(kMetrics.headerSpacing);
    auto *badges = new QHBoxLayout;
    badges->setSpacing(kMetrics.badgeSpacing);
    // The local layout has the same name as the namespace, but a name before :: is looked up
    // without regard to variables, so this still finds the namespace.
    m_detected = new SoftBadge(QString(), SoftTone::neutral, badges::kSmallDot);
    m_selected = new SoftBadge(QString(), SoftTone::info, badges::kSmall);
    badges->addWidget(m_detected);
    badges->addWidget(m_selected);
    badges->addStretch(1);
    header->addLayout(badges);
    m_title = new GantrixLabel(GantrixType::pageTitle);
    m_title->setWordWrap(true);
    header->addWidget(m_title);
    auto *subtitle = new GantrixLabel(QStringLiteral("Select which agents should route through corvantix. Every "
                                                     "existing config is backed up to .gantrix.bak before editing."),
        GantrixType::detail);
    subtitle->setWordWrap(true);
    header->addWidget(subtitle);
    column->addLayout(header);

    m_selectAll = new QuietSecondaryButton(QStringLiteral("Select All"), kSelectAllButton);
    m_selectAll->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_selectAll, &QAbstractButton::clicked, this, [this] {
        // The selection and the detected agents are read at the moment of the click, so the button
        // acts on the latest status and not on the one the step was built with.
        m_flow.selectedAgentIds
            = onboarding::toggledAll(m_flow.selectedAgentIds, onboarding::detectedAgents(m_state.status()));
        m_flow.notify();
    });
    auto *agents = new TrayCard(cards::kTab);
    agents->setHeader(cardHeader(QStringLiteral("Detected Coding Agents"), m_selectAll));
    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    auto *rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    contentColumn->addWidget(rows);
    // Stands in for the rows when nothing is detected; sync() shows it only at a count of zero.
    m_empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(
        kMetrics.emptyNotePadding, kMetrics.emptyNotePadding, kMetrics.emptyNotePadding, kMetrics.emptyNotePadding);
    emptyColumn->setSpacing(kMetrics.emptyNoteSpacing);
    emptyColumn->addWidget(new GantrixLabel(
        QStringLiteral("No installed coding agent config files detected yet."), GantrixType::bodyMedium));
    auto *emptyDetail = new GantrixLabel(QStringLiteral("Install Claude Code, Cursor, Codex, Antigravity, Windsurf, or "
                                                        "Claude Desktop and connect them anytime from the Agents tab."),
        GantrixType::detail);
    emptyDetail->setWordWrap(true);
    emptyColumn->addWidget(emptyDetail);
    contentColumn->addWidget(m_empty);
    agents->setContent(content);
    m_footer = new QWidget;
    auto *footerRow = new QHBoxLayout(m_footer);
    footerRow->setContentsMargins(kMetrics.footerHorizontalPadding, kMetrics.footerTopPadding,
        kMetrics.footerHorizontalPadding, kMetrics.footerBottomPadding);
    footerRow->setSpacing(kMetrics.footerSpacing);
    auto *also = new GantrixLabel(
        QStringLiteral("Also supported when installed:"), GantrixType::detail, GantrixTheme::placeholder());
    also->setFont(gantrixFont(GantrixType::detail));
    footerRow->addWidget(also);
    m_footerNames = new GantrixLabel(QString(), GantrixType::detail, GantrixTheme::muted());
    m_footerNames->setFont(gantrixFont(kFooterNamesText));
    m_footerNames->setElideMode(Qt::ElideRight);
    // As with a row's path, a long list of names is elided instead of widening the card.
    m_footerNames->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    footerRow->addWidget(m_footerNames, 1);
    agents->setFooter(m_footer);
    column->addWidget(agents);

    auto *integration = new TrayCard(cards::kTab);
    integration->setHeader(cardHeader(QStringLiteral("Integration Depth")));
    auto *integrationContent = new QWidget;
    auto *integrationColumn = new QVBoxLayout(integrationContent);
    integrationColumn->setContentsMargins(0, 0, 0, 0);
    integrationColumn->setSpacing(0);
    // This toggle and the next store their value in AppState at once, without going through the
    // flow state or notify().
    m_rules
        = new PermissionToggleRow(QStringLiteral("doc.text"), QStringLiteral("Install concise corvantix usage rules"),
            QStringLiteral(
                "Instructs agents to batch parallel reads and use zero-spawn built-ins for maximum token savings."),
            [this](bool on) { m_state.setInstallWithRules(on); });
    m_hooks = new PermissionToggleRow(QStringLiteral("point.3.connected.trianglepath.dotted"),
        QStringLiteral("Install native shell enforcement hooks"),
        QStringLiteral("Intercepts native Bash and terminal calls in Claude Code, Cursor, Codex, Antigravity, and "
                       "Windsurf."),
        [this](bool on) { m_state.setInstallHooks(on); });
    m_hooks->setBadge(onboarding::Badge{QStringLiteral("Recommended"), SoftTone::success, true});
    integrationColumn->addWidget(m_rules);
    integrationColumn->addWidget(new GroupDivider(dividers::kPastFormIcon));
    integrationColumn->addWidget(m_hooks);
    integration->setContent(integrationContent);
    column->addWidget(integration);
    // Has to come last, because sync() touches the labels, rows, footer and toggles created above.
    sync(false);
}

// Can be called any number of times: it reads the state afresh and changes only what differs in
// the set of rows. With agents a, b, c on screen and c, a, d detected, b is dropped, d is created,
// and a and c are moved.
void AgentSelectionStep::sync(bool compact)
{
    static_cast<QVBoxLayout *>(layout())->setSpacing(compact ? kMetrics.compactStepSpacing : kMetrics.stepSpacing);
    const QList<AgentDetail> detected = onboarding::detectedAgents(m_state.status());
    const int n = int(detected.size());
    m_detected->setText(QString::number(n) + QStringLiteral(" detected on this computer"));
    m_detected->setTone(n > 0 ? SoftTone::success : SoftTone::neutral);
    // Counts the whole selection, whether or not each selected id is among the detected agents.
    m_selected->setText(QString::number(m_flow.selectedAgentIds.size()) + QStringLiteral(" selected to protect"));
    m_title->setText(onboarding::agentsTitle(n));
    m_selectAll->setVisible(n > 0);
    // The label is worked out from the same selection and agents that the click handler uses, so
    // it tells what the next click will do.
    m_selectAll->setText(onboarding::selectionReadsDeselectAll(m_flow.selectedAgentIds, detected)
            ? QStringLiteral("Deselect All")
            : QStringLiteral("Select All"));
    m_empty->setVisible(n == 0);

    // Rows are kept by agent id, so a refresh moves or updates them instead of rebuilding.
    QStringList order;
    for (const AgentDetail &a : detected)
        order.append(a.id);
    for (const QString &gone : QStringList(m_order)) {
        if (order.contains(gone))
            continue;
        // take() removes the entry from the map as well, so no pointer to the deleted divider is
        // left behind. The divider has no click of its own and can go at once.
        delete m_dividers.take(gone);
        DetectedAgentRow *row = m_rows.take(gone);
        m_rowsLayout->removeWidget(row);
        // A row may go inside its own click (a refresh it caused); it is destroyed later.
        row->hide();
        row->deleteLater();
    }
    // The remaining rows and dividers are only detached from the layout here; they stay alive and
    // are added back below in the new order.
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it)
        m_rowsLayout->removeWidget(it.value());
    for (QWidget *d : std::as_const(m_dividers))
        m_rowsLayout->removeWidget(d);
    for (int i = 0; i < detected.size(); ++i) {
        const AgentDetail &a = detected.at(i);
        DetectedAgentRow *row = m_rows.value(a.id);
        if (!row) {
            row = new DetectedAgentRow(a, m_state.homeDirectory());
            // The id is copied for the handler because a refers into the local list, which is gone
            // when the click comes.
            const QString id = a.id;
            connect(row, &DetectedAgentRow::toggled, this, [this, id] {
                // remove() returns false when the id was not selected, and only then is it
                // inserted, so each click flips the state.
                if (!m_flow.selectedAgentIds.remove(id))
                    m_flow.selectedAgentIds.insert(id);
                m_flow.notify();
            });
            m_rows.insert(a.id, row);
            // Each row gets its own divider under the same id, so the two are created, moved and
            // removed together.
            m_dividers.insert(a.id, new GroupDivider(kAgentDivider));
        }
        QWidget *divider = m_dividers.value(a.id);
        // The divider sits above its row and is hidden for the first one: three agents show two
        // dividers. This is set again on each sync because the first agent may change.
        divider->setVisible(i > 0);
        m_rowsLayout->addWidget(divider);
        m_rowsLayout->addWidget(row);
        // A new row needs this too, since its constructor knows neither the selection nor the
        // width.
        row->update(a, m_flow.selectedAgentIds.contains(a.id), compact, m_state.homeDirectory());
    }
    // Remembered so that the next sync can find the agents that have disappeared.
    m_order = order;

    QStringList undetected;
    for (const AgentDetail &a : onboarding::undetectedAgents(m_state.status()))
        undetected.append(a.name);
    // The whole footer goes when there is no name to list, so its lead-in text never stands alone.
    m_footer->setVisible(!undetected.isEmpty());
    m_footerNames->setText(undetected.join(QStringLiteral(", ")));

    // The toggles are set from the stored settings on each sync, so they also follow a change made
    // elsewhere.
    m_rules->setValue(m_state.installWithRules(), false);
    m_hooks->setValue(m_state.installHooks(), false);
}

} // namespace gantrix
