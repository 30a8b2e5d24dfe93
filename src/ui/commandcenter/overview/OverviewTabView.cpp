/*
 * Builds the tab as one column (header, banner, offline card, loading view, dashboard), then keeps
 * it in step with AppState through signals. Clicks call the store, the store signals a change, and
 * a sync method copies the new values into the widgets. syncSections decides what is visible,
 * syncDashboard fills the cards, and syncPricingPicker swaps the picker. The build methods set the
 * member pointers that the sync methods and applyWidth use unchecked, so they must run first.
 * Width arrives separately, through contentWidthDidChange, and chooses how the two workspace cards
 * sit.
 */
#include "ui/commandcenter/overview/OverviewTabView.h"

#include "ui/commandcenter/overview/AgentSavingsCard.h"
#include "ui/commandcenter/overview/ConnectedWorkspacesCard.h"
#include "ui/commandcenter/overview/ContextSplit.h"
#include "ui/commandcenter/overview/DashboardCard.h"
#include "ui/commandcenter/overview/FitPairLayout.h"
#include "ui/commandcenter/overview/OverviewLoadingView.h"
#include "core/commandcenter/overview/OverviewRules.h"
#include "ui/commandcenter/overview/RecentFirewallCard.h"
#include "ui/commandcenter/overview/SavingsOverview.h"
#include "core/store/AppState.h"
#include "core/foundation/ActivityRules.h"
#include "ui/foundation/ApertureEmblem.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixToolTip.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/PricingModelPicker.h"
#include "ui/foundation/SegmentedControls.h"
#include "ui/foundation/SymbolLabel.h"
#include "ui/foundation/TrayCard.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace gantrix {

namespace {

// The header's time window picker: 20 tall, labels padded 8.
constexpr SegmentedStyle kWindowSegments = [] {
    SegmentedStyle s = segmented::kTray;
    s.segmentHeight = 20;
    s.horizontalPadding = 8;
    return s;
}();

constexpr QuietSecondaryButtonStyle kCardButton{.controlHeight = 25, .cornerRadius = 7};

constexpr struct
{
    int sectionSpacing = 12;
    int controlsSpacing = 8;
    int bannerCopySpacing = 14;
    int bannerTextSpacing = 2;
    int bannerActionsSpacing = 8;
    int bannerPadding = 12;
    // Enters the banner's ideal width, so it has to equal the size in kBannerEmblem, which the
    // emblem is made with; both are 26.
    int emblemSize = 26;
    int offlinePadding = 12;
    int offlineSpacing = 14;
    int offlineTextSpacing = 4;
    int workspacesRowSpacing = 12;
} kMetrics{};

// The header on one line: title, a gap of 12 + at least 8 + 12, the controls; else the
// controls 10 below the title.
constexpr FitPairLayout::Spacing kHeaderFit{.rowGap = 32, .columnSpacing = 10, .firstFills = false};
// The banner on one line: copy, 14, actions; else the actions 12 below the copy.
constexpr FitPairLayout::Spacing kBannerFit{.rowGap = 14, .columnSpacing = 12, .firstFills = true};
// The emblem beside the onboarding banner's copy.
constexpr ApertureEmblemStyle kBannerEmblem{.size = 26};

} // namespace

OverviewTabView::OverviewTabView(
    AppState &state, std::function<void(const WorkspaceRoute &)> openWorkspace, QWidget *parent)
    : CommandTabView(parent)
    , m_state(state)
    , m_openWorkspace(std::move(openWorkspace))
{
    setObjectName(QStringLiteral("overviewTab"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(kMetrics.sectionSpacing);
    m_column->addWidget(buildHeader());
    m_column->addWidget(buildBanner());
    m_column->addWidget(buildOfflineCard());
    m_loading = new OverviewLoadingView(this);
    m_column->addWidget(m_loading);
    m_column->addWidget(buildDashboard());
    m_column->addStretch(1);

    // A new status can change all three: the preset and tool prices, which sections apply, and the
    // dashboard's figures. The other signals rerun just the part that reads their value.
    connect(&m_state, &AppState::statusChanged, this, [this] {
        syncPricingPicker();
        syncSections();
        syncDashboard();
    });
    connect(&m_state, &AppState::statusUnavailableChanged, this, &OverviewTabView::syncSections);
    connect(&m_state, &AppState::isRefreshingChanged, this, &OverviewTabView::syncSections);
    // The control is set from the store as well as by clicks, so a window chosen elsewhere shows
    // here too.
    connect(&m_state, &AppState::selectedWindowChanged, this, [this] {
        m_windowControl->setSelection(m_state.selectedWindow());
        syncDashboard();
    });
    connect(&m_state, &AppState::connectedWorkspacesChanged, this, &OverviewTabView::syncDashboard);

    // The signals report changes from now on, so the state already in the store is applied by hand
    // once. The width is applied here too, because a call made while the base class was
    // constructing could not have reached this class's override.
    applyWidth(contentWidth());
    syncSections();
    syncDashboard();
}

// ---- Header ----

QWidget *OverviewTabView::buildHeader()
{
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("overviewHeader"));
    auto *title = new GantrixLabel(QStringLiteral("Overview"), GantrixType::pageTitle, std::nullopt, m_header);
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_controls = new QWidget(m_header);
    auto *controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(kMetrics.controlsSpacing);
    QList<TraySegmentedOption> options;
    for (const OverviewRules::WindowOption &o : OverviewRules::windowOptions())
        options.append({o.value, o.label});
    // A click writes the choice to the store and nothing else; the dashboard follows when
    // selectedWindowChanged comes back.
    m_windowControl = new TraySegmentedControl(
        options, m_state.selectedWindow(), kWindowSegments,
        [this](const QString &window) { m_state.setWindow(window); }, m_controls);
    m_windowControl->setObjectName(QStringLiteral("windowSegments"));
    controls->addWidget(m_windowControl, 0, Qt::AlignVCenter);
    // Needs m_controls and its row layout, both in place by now. The picker goes in at index 0, so
    // it lands before the window control although it is made after it.
    syncPricingPicker();

    m_headerLayout = new FitPairLayout(title, m_controls, kHeaderFit);
    m_header->setLayout(m_headerLayout);
    return m_header;
}

// Makes the picker on the first call and replaces it when the preset or the tool list differs from
// those it was built with. With both unchanged it returns early, so a status update does not tear
// down a picker that is in use.
void OverviewTabView::syncPricingPicker()
{
    const QString preset = m_state.policy().pricingPreset;
    const QList<ToolPricingEntry> tools = m_state.livePricingTools();
    if (m_picker && preset == m_pickerPreset && tools == m_pickerTools)
        return;
    // The picker shows the tool it was made with: a new tool or rate list makes a new one.
    m_pickerPreset = preset;
    m_pickerTools = tools;
    auto *picker = new PricingModelPicker(
        preset, tools, pricingpickers::kCompact, [this](const QString &id) { m_state.setPricingPreset(id); },
        m_controls);
    picker->setObjectName(QStringLiteral("pricingPicker"));
    auto *row = static_cast<QHBoxLayout *>(m_controls->layout());
    if (m_picker) {
        // replaceWidget hands back the old layout item, which the caller then owns; deleting it
        // frees the item and leaves the old picker widget alone. The new picker takes the same
        // place in the row.
        delete row->replaceWidget(m_picker, picker);
        // Out of the layout, the old picker would stay painted at its last position, so it is
        // hidden at once. Deletion waits for the event loop, since the change may have begun in
        // that picker's own callback, which must still be able to return.
        m_picker->hide();
        m_picker->deleteLater();
    } else {
        row->insertWidget(0, picker, 0, Qt::AlignVCenter);
    }
    m_picker = picker;
}

// ---- First-run banner ----

QWidget *OverviewTabView::buildBanner()
{
    auto *card = new TrayCard(cards::kTab, this);
    card->setObjectName(QStringLiteral("firstRunBanner"));
    m_banner = card;

    auto *copy = new QWidget;
    auto *copyRow = new QHBoxLayout(copy);
    copyRow->setContentsMargins(0, 0, 0, 0);
    copyRow->setSpacing(kMetrics.bannerCopySpacing);
    copyRow->addWidget(new ApertureEmblem(kBannerEmblem, GantrixTheme::accent(), false, copy), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(kMetrics.bannerTextSpacing);
    m_bannerTitle = new GantrixLabel(QString(), GantrixType::cardTitle, std::nullopt, copy);
    m_bannerTitle->setWordWrap(true);
    auto *detail
        = new GantrixLabel(QString::fromUtf8(OverviewRules::bannerDetail), GantrixType::detail, std::nullopt, copy);
    detail->setWordWrap(true);
    texts->addWidget(m_bannerTitle);
    texts->addWidget(detail);
    copyRow->addLayout(texts, 1);

    auto *actions = new QWidget;
    auto *actionsRow = new QHBoxLayout(actions);
    actionsRow->setContentsMargins(0, 0, 0, 0);
    actionsRow->setSpacing(kMetrics.bannerActionsSpacing);
    m_bannerTestPopup = new QuietSecondaryButton(QStringLiteral("Test Popup"), kCardButton, actions);
    m_bannerTestPopup->setObjectName(QStringLiteral("bannerTestPopup"));
    m_bannerTestPopup->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_bannerTestPopup, &QAbstractButton::clicked, this, [this] {
        m_state.simulateThreat(
            QString::fromUtf8(OverviewRules::testPopupCommand), QString::fromUtf8(OverviewRules::testPopupClient));
    });
    m_connectAgents = new BeveledPrimaryButton(QStringLiteral("Connect Agents"), buttons::kPrimary, actions);
    m_connectAgents->setObjectName(QStringLiteral("connectAgents"));
    m_connectAgents->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_connectAgents, &QAbstractButton::clicked, this, [this] { m_state.visit(CommandTab::Agents); });
    actionsRow->addWidget(m_bannerTestPopup);
    actionsRow->addWidget(m_connectAgents);

    auto *content = new QWidget;
    m_bannerLayout = new FitPairLayout(copy, actions, kBannerFit);
    m_bannerLayout->setContentsMargins(
        kMetrics.bannerPadding, kMetrics.bannerPadding, kMetrics.bannerPadding, kMetrics.bannerPadding);
    // The copy's ideal width is its texts on one line each.
    m_bannerLayout->setFirstIdealWidth([this, detail] {
        // Each text is measured in its label's own font as if unwrapped, and the wider one counts.
        // The title is read at call time, so the result stays right after syncSections changes it.
        const double title = QFontMetricsF(m_bannerTitle->font()).horizontalAdvance(m_bannerTitle->text());
        const double text = QFontMetricsF(detail->font()).horizontalAdvance(detail->text());
        // Rounded up, plus one pixel of slack so that a fractional width does not wrap the last
        // word. With a title 150.2 wide and a detail 310.4 wide: 26 + 14 + 310.4 = 350.4, rounded
        // to 351, returned as 352. The layout's own margins are left out.
        return int(std::ceil(kMetrics.emblemSize + kMetrics.bannerCopySpacing + std::max(title, text))) + 1;
    });
    content->setLayout(m_bannerLayout);
    card->setContent(content);
    return card;
}

// ---- Offline card ----

QWidget *OverviewTabView::buildOfflineCard()
{
    auto *card = new DashboardCard(this);
    card->setObjectName(QStringLiteral("offlineCard"));
    m_offline = card;
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(
        kMetrics.offlinePadding, kMetrics.offlinePadding, kMetrics.offlinePadding, kMetrics.offlinePadding);
    row->setSpacing(kMetrics.offlineSpacing);
    row->addWidget(new SymbolLabel(QStringLiteral("exclamationmark.triangle"), symbols::kWarning,
                       toneColors(SoftTone::warning).ink, card),
        0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(kMetrics.offlineTextSpacing);
    texts->addWidget(
        new GantrixLabel(QStringLiteral("Engine unavailable"), GantrixType::cardTitle, std::nullopt, card));
    m_offlineDetail = new GantrixLabel(QString(), GantrixType::detail, std::nullopt, card);
    m_offlineDetail->setWordWrap(true);
    texts->addWidget(m_offlineDetail);
    row->addLayout(texts, 1);
    // Title and enabled state are provisional here: syncSections sets both from isRefreshing
    // before the constructor ends.
    m_retry = new QuietSecondaryButton(OverviewRules::retryTitle(false), kCardButton, card);
    m_retry->setObjectName(QStringLiteral("retryButton"));
    m_retry->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_retry, &QAbstractButton::clicked, this, [this] { m_state.refresh(false, true); });
    row->addWidget(m_retry, 0, Qt::AlignVCenter);
    return card;
}

// ---- Dashboard ----

QWidget *OverviewTabView::buildDashboard()
{
    m_dashboard = new QWidget(this);
    m_dashboard->setObjectName(QStringLiteral("dashboard"));
    auto *column = new QVBoxLayout(m_dashboard);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kMetrics.sectionSpacing);

    m_savings = new SavingsOverview(m_dashboard);
    column->addWidget(m_savings);

    const auto openAudit = [this] { m_state.visit(CommandTab::Vault, std::nullopt); };
    m_workspaces = new ConnectedWorkspacesCard(
        [this](const WorkspaceRoute &route) {
            // The handler may be empty, and calling an empty std::function throws.
            if (m_openWorkspace)
                m_openWorkspace(route);
        },
        m_dashboard);
    m_split = new ContextSplit(openAudit, m_dashboard);
    // The direction is a starting value that applyWidth overrides. The equal stretch factors below
    // give both cards the same claim on the row, or on the height once they are stacked.
    m_workspacesRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_workspacesRow->setSpacing(kMetrics.workspacesRowSpacing);
    m_workspacesRow->addWidget(m_workspaces, 1);
    m_workspacesRow->addWidget(m_split, 1);
    column->addLayout(m_workspacesRow);

    m_agentSavings = new AgentSavingsCard(m_dashboard);
    column->addWidget(m_agentSavings);
    m_firewall = new RecentFirewallCard(
        openAudit,
        [this] {
            m_state.simulateThreat(
                QString::fromUtf8(OverviewRules::testPopupCommand), QString::fromUtf8(OverviewRules::testPopupClient));
        },
        m_dashboard);
    column->addWidget(m_firewall);
    return m_dashboard;
}

// Asks OverviewRules which sections apply, then shows or hides each one. Banner and offline texts
// are refreshed just while their section is due, which is enough because becoming visible goes
// through here as well. Those labels are written when the text differs, so repeated signals cause
// no needless relayout.
void OverviewTabView::syncSections()
{
    const bool hasStatus = m_state.status().has_value();
    const OverviewRules::Sections s
        = OverviewRules::sections(hasStatus, m_state.statusUnavailable(), m_state.connectedAgentCount());
    m_banner->setVisible(s.banner);
    if (s.banner) {
        const QString title = OverviewRules::bannerTitle(m_state.detectedAgentCount());
        if (m_bannerTitle->text() != title) {
            m_bannerTitle->setText(title);
            // The title feeds the ideal width callback, so a longer one can push the actions below
            // the copy; without this the layout could keep an arrangement measured for the old
            // text.
            m_bannerLayout->invalidate();
        }
    }
    m_offline->setVisible(s.offline);
    if (s.offline) {
        const StatusFailure &failure = m_state.statusFailure();
        const QString detail = OverviewRules::offlineDetail(hasStatus, failure);
        if (m_offlineDetail->text() != detail)
            m_offlineDetail->setText(detail);
        // A failure without a tip of its own clears the label's tooltip, so one from an earlier
        // failure does not linger.
        const QString tip = failure.toolTip().isEmpty() ? QString() : plainToolTip(failure.toolTip());
        if (m_offlineDetail->toolTip() != tip)
            m_offlineDetail->setToolTip(tip);
    }
    // Set whether or not the offline card shows, so the button is already right when it appears.
    // Disabled during a refresh, it cannot be clicked to ask for a second one.
    const QString retry = OverviewRules::retryTitle(m_state.isRefreshing());
    m_retry->setText(retry);
    m_retry->setEnabled(!m_state.isRefreshing());
    m_loading->setVisible(s.loading);
    m_dashboard->setVisible(s.dashboard);
}

// Copies the current status into the cards whether or not the dashboard is visible. Without a
// status it returns and the cards keep what they had; hiding them is left to syncSections.
void OverviewTabView::syncDashboard()
{
    const auto &status = m_state.status();
    if (!status)
        return;
    const MeasuredTotals &totals = status->snapshot.totals;
    const QString window = m_state.windowLabel();
    m_savings->setData(totals, OverviewRules::formattedUsd(totals.estUsdSaved), activityPoints(*status), window);
    m_workspaces->setProjects(m_state.projects(), m_state.workspaceMessage());
    m_split->setSlices(OverviewRules::buildTickSlices(totals));

    const QList<ClientRow> agents = OverviewRules::agentSavingsRows(status->snapshot.byClient);
    // No agent savings means no card; the empty list is still passed on, so the hidden card does
    // not keep rows from an earlier status.
    m_agentSavings->setVisible(!agents.isEmpty());
    m_agentSavings->setRows(agents, window);

    // The card gets the most urgent events as rows but the size of the full audit list as its
    // total. A clock set before 1970 gives negative milliseconds, which would wrap in the unsigned
    // cast (-1 becomes 18446744073709551615), hence the floor of 0.
    m_firewall->setEvents(OverviewRules::mostUrgentAuditEvents(status->audit, OverviewRules::firewallRowsShown),
        status->audit.size(), quint64(std::max<qint64>(0, QDateTime::currentMSecsSinceEpoch())));
}

// ---- Width ----

void OverviewTabView::contentWidthDidChange(qreal width)
{
    applyWidth(width);
}

// Reads the layout's own direction, so there is no second flag to keep in step with applyWidth.
bool OverviewTabView::workspacesSideBySide() const
{
    return m_workspacesRow->direction() == QBoxLayout::LeftToRight;
}

void OverviewTabView::applyWidth(double width)
{
    m_savings->setContentWidth(width);
    // The same two cards are rearranged, never remade, so their hover survives the switch.
    const bool side = OverviewRules::workspacesSideBySide(width);
    m_workspacesRow->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

} // namespace gantrix
