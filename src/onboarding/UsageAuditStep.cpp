/*
 * Shows the result of the usage scan as one of three pages: placeholders, figures or an empty
 * notice. sync() gathers the outside values in a Key and calls rebuild() only when that key
 * differs from the last one; rebuild() then replaces the whole page with a new widget tree.
 * Controls on a page do not alter it directly: they write to AppState or OnboardingFlowState, and
 * a later sync() picks the change up. The constructor adds no page, so nothing appears before the
 * first sync().
 */
#include "onboarding/UsageAuditStep.h"

#include "core/AppState.h"
#include "onboarding/OnboardingFlowState.h"
#include "onboarding/ToolBreakdownCard.h"
#include "ui/foundation/AffectShimmerText.h"
#include "ui/foundation/AffectSkeletonBlock.h"
#include "ui/foundation/ApertureEmblem.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixFormat.h"
#include "ui/foundation/GantrixMotion.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/SegmentedControls.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/SymbolLabel.h"
#include "ui/foundation/TrayCard.h"
#include "ui/foundation/UsageMetric.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace gantrix {

using namespace Formatters;
using onboarding::formatPct;
using onboarding::roundHalfAway;

namespace {

// The body style only serves to construct the label; setFont() then replaces its font with the
// size, weight and tracking asked for.
GantrixLabel *text(
    const QString &s, double size, QFont::Weight weight, const DynamicColor &color, bool tabular, double tracking = 0)
{
    auto *l = new GantrixLabel(s, GantrixType::body, color);
    l->setFont(systemFont(size, weight, tracking, tabular));
    return l;
}

GantrixLabel *wrapping(const QString &s, GantrixType style)
{
    auto *l = new GantrixLabel(s, style);
    l->setWordWrap(true);
    return l;
}

// A card whose content brings its own padding.
TrayCard *card(QWidget *content)
{
    auto *c = new TrayCard(10, 0);
    c->setContent(content);
    return c;
}

// The children arrive without a parent. Adding them to the layout makes w their parent and owner,
// and they stack in list order.
QWidget *column(int spacing, int padding, std::initializer_list<QWidget *> children)
{
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(padding, padding, padding, padding);
    l->setSpacing(spacing);
    for (QWidget *c : children)
        l->addWidget(c);
    return w;
}

// The hero card of the saved usage: a faint green wash from the top leading corner.
class SavedWash : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QColor start = toneColors(SoftTone::success).fill.resolve(this);
        // Scales the tone's own alpha instead of replacing it: a fill at 0.5 starts the wash at
        // 0.21.
        start.setAlphaF(start.alphaF() * 0.42);
        // Running from corner to corner, the gradient follows the card's proportions at any size.
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, start);
        g.setColorAt(1, Qt::transparent);
        p.fillRect(rect(), g);
    }
};

// Equal stretch factors share the space evenly between both cards, side by side or, when compact,
// one above the other.
QWidget *heroPair(QWidget *a, QWidget *b, bool compact)
{
    auto *w = new QWidget;
    auto *l = new QBoxLayout(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(compact ? 10 : 12);
    l->addWidget(a, 1);
    l->addWidget(b, 1);
    return w;
}

// Three bars stand where a loaded card has its heading, its large figure and its detail line.
QWidget *skeletonHero()
{
    return card(column(10, 12,
        {new AffectSkeletonBlock(125, 10, 6), new AffectSkeletonBlock(155, 30, 8),
            new AffectSkeletonBlock(185, 11, 6)}));
}

} // namespace

// Dims the figures while a rescan runs: the window colour over them at 15 %, as if they were drawn
// at 85 % opacity; clicks pass through.
class FiguresDim : public QWidget
{
public:
    // As a child of the figures the veil is deleted with them. The explicit hide() keeps it from
    // appearing when its parent is shown; only sync() turns it on.
    explicit FiguresDim(QWidget *figures)
        : QWidget(figures)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        figures->installEventFilter(this);
        hide();
    }

protected:
    // No layout manages the veil, so it copies the size of the figures at each resize and raises
    // itself above their other children. Returning false lets the event continue to the figures.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            setGeometry(static_cast<QWidget *>(watched)->rect());
            raise();
        }
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        QColor veil = GantrixTheme::windowBg().resolve(this);
        // Replaces the alpha of the window colour, so 15 % of the veil mixes with 85 % of the
        // figures.
        veil.setAlphaF(0.15);
        QPainter(this).fillRect(rect(), veil);
    }
};

UsageAuditStep::UsageAuditStep(AppState &state, OnboardingFlowState &flow, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_flow(flow)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
}

// Matches the veil: 1 - 0.15 = 0.85. isVisible() also needs visible ancestors, so the result is
// 1.0 while the step itself is hidden.
double UsageAuditStep::figuresOpacity() const
{
    return m_dim && m_dim->isVisible() ? 0.85 : 1.0;
}

// Empty on the scanning page, because rebuild() clears the headline and only loaded() and empty()
// set it.
QString UsageAuditStep::headlineText() const
{
    return m_headline;
}

// Call this after any change to the scan, window, metric, agent status or layout flags. Calls with
// nothing new are cheap, since the page is kept and only the veil is updated.
void UsageAuditStep::sync(bool compact, bool narrow)
{
    const auto &report = m_state.usageScan();
    // The key must hold each outside value the page builders depend on; one left out would stay
    // stale on screen until something else changed.
    Key key{State::empty, report, m_state.onboardingWindow(), m_flow.usageMetric, compact, narrow,
        int(onboarding::detectedAgents(m_state.status()).size())};
    // Scanning is shown only while there is no report. A report with tokens stays loaded through a
    // rescan, and a report with zero tokens gives the empty page, even during a rescan.
    if (m_state.isScanningUsage() && !report)
        key.state = State::scanning;
    else if (report && report->totalTokens > 0)
        key.state = State::loaded;
    // The other two pages show nothing from the report, so a new report without tokens does not
    // rebuild an identical page.
    if (key.state != State::loaded)
        key.report.reset();
    // m_key is unset before the first call, which forces the first build.
    if (!m_key || !(*m_key == key))
        rebuild(key);
    // A rescan keeps the old figures, dimmed until the new report arrives.
    if (m_dim)
        m_dim->setVisible(m_state.isScanningUsage() && !GantrixTheme::isStaticPreview());
}

void UsageAuditStep::rebuild(const Key &key)
{
    m_key = key;
    m_shown = key.state;
    // Both pointers lead into the old page, which is about to be deleted. Only loaded() sets them
    // again; on the other pages they stay null and sync() skips the veil.
    m_figures = nullptr;
    m_dim = nullptr;
    m_headline.clear();
    if (m_content) {
        m_column->removeWidget(m_content);
        // The rebuild may come from a click inside the old content (the window filter).
        m_content->hide();
        // Deletion waits for the event loop, so a control whose click led here survives until its
        // handler has returned. It has already left the layout and the screen by then.
        m_content->deleteLater();
    }
    switch (key.state) {
    case State::scanning:
        m_content = scanning(key.compact);
        break;
    case State::loaded:
        m_content = loaded(*key.report, key);
        break;
    case State::empty:
        m_content = empty(key);
        break;
    }
    m_column->addWidget(m_content);
}

// Used by the loaded and the empty page. A choice goes to AppState only; the window is part of the
// key, so the next sync() rebuilds the page with a new filter showing it.
QWidget *UsageAuditStep::windowFilter()
{
    QList<TraySegmentedOption> options;
    for (OnboardingTimeWindow w : onboarding::allWindows())
        options.append({onboarding::rawValue(w), onboarding::label(w)});
    auto *filter
        = new TraySegmentedControl(options, onboarding::rawValue(onboarding::windowOrAll(m_state.onboardingWindow())),
            22, 9, false, [this](const QString &raw) { m_state.setOnboardingWindow(raw); });
    // Keeps the control at its size hint; a layout would otherwise be free to stretch it.
    filter->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return filter;
}

// Takes no report and leaves the headline empty. The placeholder cards follow the same compact
// rule as the loaded ones, so the arrangement holds when the figures arrive.
QWidget *UsageAuditStep::scanning(bool compact)
{
    auto *lead = new QWidget;
    auto *leadRow = new QHBoxLayout(lead);
    leadRow->setContentsMargins(0, 0, 0, 0);
    leadRow->setSpacing(10);
    leadRow->addWidget(new ApertureEmblem(24, GantrixTheme::info(), true));
    leadRow->addWidget(new AffectShimmerText(
        QStringLiteral("Scanning local Claude Code, Antigravity, Codex, and OpenCode logs..."), 12, QFont::Medium, 2));
    leadRow->addStretch(1);
    auto *list = new QWidget;
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(12, 12, 12, 12);
    listColumn->setSpacing(12);
    listColumn->addWidget(new AffectSkeletonBlock(std::nullopt, 20, 6));
    for (int i = 0; i < 3; ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new AffectSkeletonBlock(24, 24, 6));
        row->addWidget(new AffectSkeletonBlock(130, 12, 6));
        // The stretch pushes the last block to the right edge, leaving the first two together on
        // the left.
        row->addStretch(1);
        row->addWidget(new AffectSkeletonBlock(90, 12, 6));
        listColumn->addLayout(row);
    }
    return column(16, 0,
        {column(6, 0,
             {lead,
                 wrapping(QStringLiteral("Calculating tool-wise token usage, usage share, and recoverable savings "
                                         "locally on this computer."),
                     GantrixType::detail)}),
            heroPair(skeletonHero(), skeletonHero(), compact), card(list)});
}

// Besides returning the page, this sets m_headline, m_figures and m_dim, so it relies on rebuild()
// having cleared them. The report is read only while building; later changes to it reach the
// screen through another rebuild.
QWidget *UsageAuditStep::loaded(const UsageScanReport &r, const Key &key)
{
    const bool compact = key.compact;
    // Status line: the badges and the window filter.
    auto *badges = new QWidget;
    auto *badgeRow = new QHBoxLayout(badges);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->setSpacing(7);
    badgeRow->addWidget(
        new SoftBadge(onboarding::sessionsBadge(r), SoftTone::info, {.size = SoftBadgeSize::sm, .leadingDot = true}));
    // With no detected agents the badge is left out instead of reading "0 detected".
    if (key.detected > 0)
        badgeRow->addWidget(new SoftBadge(QString::number(key.detected) + QStringLiteral(" detected"),
            SoftTone::success, {.size = SoftBadgeSize::sm, .leadingDot = true}));
    badgeRow->addStretch(1);
    auto *status = new QWidget;
    auto *statusLayout = new QBoxLayout(key.narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(key.narrow ? 8 : 10);
    // The badges take the spare width, which moves the filter to the right end of a wide row. In a
    // narrow window the filter sits below them.
    statusLayout->addWidget(badges, 1);
    statusLayout->addWidget(windowFilter(), 0, Qt::AlignLeft);

    m_headline = onboarding::headline(r);
    auto *headlineBlock = column(5, 0,
        {wrapping(m_headline, GantrixType::pageTitle),
            wrapping(onboarding::measuredAcross(r, key.window), GantrixType::detail)});

    // Total usage card.
    auto *totalTop = new QHBoxLayout;
    totalTop->setSpacing(6);
    totalTop->addWidget(
        text(QStringLiteral("TOTAL CODING USAGE"), 10.5, QFont::DemiBold, GantrixTheme::muted(), false, 0.55));
    totalTop->addStretch(1);
    totalTop->addWidget(text(currencyWithCommas(r.estTotalSpendUsd) + QStringLiteral(" API equiv."), 11, QFont::Medium,
        GantrixTheme::muted(), true));
    auto *totalBody = new QWidget;
    auto *totalColumn = new QVBoxLayout(totalBody);
    // Both hero cards share this padding, so their headings and figures line up when the cards
    // stand side by side.
    const int pad = compact ? 14 : 16;
    totalColumn->setContentsMargins(pad, pad, pad, pad);
    totalColumn->setSpacing(6);
    // totalTop was filled before it had a parent; joining the column of totalBody gives its labels
    // their owner.
    totalColumn->addLayout(totalTop);
    totalColumn->addWidget(
        new UsageMetric(compactTokens(r.totalTokens), compact ? 23 : 26, QFont::DemiBold, GantrixTheme::ink()));
    auto *context = text(formatPct(r.contextSharePct) + QStringLiteral("% prompt context \u00b7 ")
            + compactTokens(r.totalCachedReadTokens) + QStringLiteral(" cached"),
        11.5, QFont::Normal, GantrixTheme::muted(), true);
    context->setElideMode(Qt::ElideRight);
    totalColumn->addWidget(context);
    // Takes up the extra height when the neighbouring card is taller, so the lines stay together
    // at the top.
    totalColumn->addStretch(1);

    // Saved usage card.
    auto *savedBody = new SavedWash;
    auto *savedColumn = new QVBoxLayout(savedBody);
    savedColumn->setContentsMargins(pad, pad, pad, pad);
    savedColumn->setSpacing(6);
    auto *savedTop = new QHBoxLayout;
    savedTop->setSpacing(6);
    savedTop->addWidget(text(QStringLiteral("USAGE SAVED BY CORVANTIX"), 10.5, QFont::DemiBold,
        toneColors(SoftTone::success).ink, false, 0.55));
    savedTop->addStretch(1);
    savedTop->addWidget(new SoftBadge(
        QStringLiteral("+") + QString::number(roundHalfAway(r.quotaRunwayGainPct)) + QStringLiteral("% quota runway"),
        SoftTone::success, {.size = SoftBadgeSize::sm}));
    savedColumn->addLayout(savedTop);
    auto *savedFigures = new QHBoxLayout;
    savedFigures->setSpacing(10);
    savedFigures->addWidget(new UsageMetric(formatPct(r.totalUsageSavedPct) + QLatin1Char('%'), compact ? 23 : 26,
        QFont::DemiBold, toneColors(SoftTone::success).ink));
    auto *dollars = text(QStringLiteral("\u00b7 ") + currencyWithCommas(r.estGantrixSavedUsd), compact ? 13 : 14,
        QFont::DemiBold, GantrixTheme::ink(), true);
    // The amount is aligned to the top of the row, and the 5 px margin lowers this smaller text
    // beside the large percentage.
    dollars->setContentsMargins(0, 5, 0, 0);
    savedFigures->addWidget(dollars, 0, Qt::AlignTop);
    savedFigures->addStretch(1);
    savedColumn->addLayout(savedFigures);
    auto *trim = text(compactTokens(r.estGantrixSavedTokens) + QStringLiteral(" tokens trimmed at ")
            + QString::number(roundHalfAway(r.measuredCompressionPct)) + QStringLiteral("% output trim"),
        11.5, QFont::Normal, GantrixTheme::muted(), true);
    trim->setElideMode(Qt::ElideRight);
    savedColumn->addWidget(trim);
    savedColumn->addStretch(1);

    // Usage math card.
    auto *math = new QWidget;
    auto *mathColumn = new QVBoxLayout(math);
    const int mathPad = compact ? 9 : 11;
    mathColumn->setContentsMargins(mathPad, mathPad, mathPad, mathPad);
    mathColumn->setSpacing(10);
    auto *quota = new QBoxLayout(key.narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    quota->setSpacing(key.narrow ? 6 : 10);
    auto *quotaLead = new QHBoxLayout;
    quotaLead->setSpacing(key.narrow ? 8 : 10);
    quotaLead->addWidget(new SymbolLabel(QStringLiteral("bolt.shield.fill"), 12.5, toneColors(SoftTone::success).ink));
    auto *quotaText = text(onboarding::quotaLine(r), 11.5, QFont::Medium, GantrixTheme::ink(), false, -0.08);
    quotaText->setWordWrap(true);
    // The stretch gives the wrapping text the rest of the row, so it breaks only when that width
    // is used up.
    quotaLead->addWidget(quotaText, 1);
    quota->addLayout(quotaLead, 1);
    // Without live savings there is no badge, and the quota line has the row to itself.
    if (r.gantrixAlreadySavedTokens != 0)
        quota->addWidget(new SoftBadge(compactTokens(r.gantrixAlreadySavedTokens) + QStringLiteral(" live saved"),
                             SoftTone::success, {.size = SoftBadgeSize::sm, .leadingDot = true}),
            0, Qt::AlignLeft | Qt::AlignVCenter);
    mathColumn->addLayout(quota);
    auto *mathLine = new GantrixLabel(onboarding::usageMath(r), GantrixType::monoSmall, GantrixTheme::muted());
    mathLine->setFont(monoFont(key.narrow ? 10.5 : 11));
    // A narrow window shows the whole calculation over several lines; a wide one keeps it to one
    // line and cuts the end if needed.
    if (key.narrow)
        mathLine->setWordWrap(true);
    else
        mathLine->setElideMode(Qt::ElideRight);
    mathColumn->addWidget(mathLine);

    auto *figures = new QWidget;
    auto *figuresColumn = new QVBoxLayout(figures);
    figuresColumn->setContentsMargins(0, 0, 0, 0);
    figuresColumn->setSpacing(compact ? 9 : 11);
    figuresColumn->addWidget(heroPair(card(totalBody), card(savedBody), compact));
    figuresColumn->addWidget(card(math));
    // The card reports a new metric here instead of keeping it. Once it is stored in the flow, the
    // next sync() finds a different key and rebuilds the page, this card included.
    figuresColumn->addWidget(new ToolBreakdownCard(r, key.metric, compact, key.narrow, [this](UsageBreakdownMetric m) {
        m_flow.usageMetric = m;
        m_flow.notify();
    }));
    m_figures = figures;
    // Created before the figures are laid out, so their first resize already gives the veil its
    // size.
    m_dim = new FiguresDim(figures);

    // Only the figures lie under the veil; the badges, window filter and headline keep full
    // strength during a rescan.
    return column(compact ? 10 : 12, 0, {status, headlineBlock, figures});
}

// Serves both a missing report and one with zero tokens. The wording depends on the chosen window
// alone.
QWidget *UsageAuditStep::empty(const Key &key)
{
    const onboarding::EmptyAudit e = onboarding::emptyAudit(key.window);
    auto *header = new QWidget;
    auto *headerLayout = new QBoxLayout(key.narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(key.narrow ? 8 : 10);
    headerLayout->addWidget(new SoftBadge(e.badge, SoftTone::neutral, {.size = SoftBadgeSize::sm, .leadingDot = true}),
        0, Qt::AlignLeft | Qt::AlignVCenter);
    // In a row this pushes the filter to the right edge. In the stacked form it would open a
    // vertical gap, so it is left out.
    if (!key.narrow)
        headerLayout->addStretch(1);
    headerLayout->addWidget(windowFilter(), 0, Qt::AlignLeft);

    auto *actions = new QWidget;
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(12, 12, 12, 12);
    actionRow->setSpacing(8);
    actionRow->addStretch(1);
    // The button changes the window in AppState, just as the filter does, and the page follows at
    // the next sync().
    if (e.offersAllTime) {
        auto *all = new BeveledPrimaryButton(QStringLiteral("Show All Time"), {.controlHeight = 25, .cornerRadius = 7});
        connect(all, &QAbstractButton::clicked, this, [this] { m_state.setOnboardingWindow(QStringLiteral("all")); });
        actionRow->addWidget(all);
    }
    auto *rescan = new QuietSecondaryButton(QStringLiteral("Rescan Disk"), {.controlHeight = 25, .cornerRadius = 7});
    // If no report exists while the scan runs, sync() switches to the scanning page; with a report
    // of zero tokens this page stays until the new one arrives.
    connect(rescan, &QAbstractButton::clicked, this, [this] { m_state.runUsageScan(); });
    actionRow->addWidget(rescan);
    m_headline = e.title;
    return column(16, 0,
        {header, wrapping(e.title, GantrixType::pageTitle), wrapping(e.subtitle, GantrixType::detail), card(actions)});
}

} // namespace gantrix
