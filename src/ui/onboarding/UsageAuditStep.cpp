/*
 * Builds the usage audit step and replaces its whole content when something it depends on changes.
 * sync() gathers the inputs from AppState and OnboardingFlowState into a Key, and a Key that
 * differs from the last one makes rebuild() swap m_content for the result of scanning(), loaded()
 * or empty(). The controls inside that content do not edit widgets: they write to the app or flow
 * state, and sync() has to run again for the step to follow. m_figures and m_dim point into the
 * current content, so they live no longer than one build.
 */
#include "ui/onboarding/UsageAuditStep.h"

#include "core/store/AppState.h"
#include "ui/commandcenter/overview/FitPairLayout.h"
#include "ui/onboarding/FitChoiceLayout.h"
#include "ui/onboarding/OnboardingFlowState.h"
#include "ui/onboarding/ToolBreakdownCard.h"
#include "ui/foundation/AffectShimmerText.h"
#include "ui/foundation/AffectSkeletonBlock.h"
#include "ui/foundation/ApertureEmblem.h"
#include "ui/foundation/Buttons.h"
#include "core/foundation/GantrixFormat.h"
#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/SegmentedControls.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/SymbolLabel.h"
#include "ui/foundation/TrayCard.h"
#include "ui/foundation/UsageMetric.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace gantrix {

using namespace Formatters;
using onboarding::formatPct;
using onboarding::roundHalfAway;

namespace {

// Sizes are in Qt's device-independent pixels. Where a compact twin exists, the builders pick one
// of the two by the compact flag, so a change to one usually calls for a look at the other.
constexpr struct
{
    int stepSpacing = 16; // between the scanning or empty step's blocks
    int loadedStepSpacing = 12;
    int compactLoadedStepSpacing = 10;
    int scanningLeadSpacing = 6; // between the scanning line and its note
    int scanningLeadGap = 10; // between the emblem and the scanning line
    int skeletonListPadding = 12;
    int skeletonListSpacing = 12;
    int skeletonRowSpacing = 12;
    int heroSkeletonSpacing = 10;
    int heroSkeletonPadding = 12;
    int heroPairSpacing = 12;
    int compactHeroPairSpacing = 10;
    int badgeSpacing = 7;
    int headlineSpacing = 5; // between the headline and what it measured
    int heroPadding = 16;
    int compactHeroPadding = 14;
    int heroSpacing = 6;
    int heroTopSpacing = 6; // between the eyebrow and what sits beside it
    int savedFiguresSpacing = 10;
    int savedDollarsTopNudge = 5; // sets the dollars on the percentage's cap line
    int mathPadding = 11;
    int compactMathPadding = 9;
    int mathSpacing = 10;
    int quotaLeadGap = 10; // between the bolt and the quota line
    int figuresSpacing = 11;
    int compactFiguresSpacing = 9;
    int actionsPadding = 12;
    int actionsSpacing = 8;
    double savedWashAlpha = 0.42; // of the success fill where the wash starts
    // A veil of 0.15 lets 1 - 0.15 = 0.85 of the figures through, so this and dimmedFiguresOpacity
    // must add up to 1: FiguresDim paints with the first, figuresOpacity() reports the second.
    double dimVeilAlpha = 0.15; // the window colour over the figures while a rescan runs
    double dimmedFiguresOpacity = 0.85; // how the veiled figures read
} kMetrics;

constexpr TextStyle kEyebrowText{10.5, QFont::DemiBold, 0.55};
// The status line: the badges and the window filter side by side when they fit, else stacked.
constexpr FitPairLayout::Spacing kStatusBadges{.rowGap = 30, .columnSpacing = 8, .firstFills = false};
// The two hero figures, the total and the share saved.
constexpr TextStyle kHeroFigureText{26, QFont::DemiBold, 0, true};
constexpr TextStyle kCompactHeroFigureText{23, QFont::DemiBold, 0, true};
constexpr ApertureEmblemStyle kEmblem{.size = 24};
// The scanning line, its band a little slower than the default.
constexpr ShimmerTextStyle kScanningText = [] {
    // Starts from the default style and changes one field, so the other fields follow the
    // defaults.
    ShimmerTextStyle s;
    s.sweepSeconds = 2;
    return s;
}();
constexpr TextStyle kSpendText{11, QFont::Medium, 0, true};
constexpr TextStyle kHeroDetailText{11.5, QFont::Normal, 0, true};
constexpr TextStyle kSavedDollarsText{14, QFont::DemiBold, 0, true};
constexpr TextStyle kCompactSavedDollarsText{13, QFont::DemiBold, 0, true};
constexpr TextStyle kQuotaText{11.5, QFont::Medium, -0.08};
constexpr TextStyle kNarrowMathText{10.5, QFont::Normal, 0, false, true};
constexpr SymbolStyle kBoltSymbol{.pointSize = 12.5};

// The placeholders of a scan in progress: the hero card's three lines, then the list's
// heading and its rows (logo, name, figure).
constexpr SkeletonBlockStyle kHeroEyebrowSkeleton{.width = 125, .height = 10, .cornerRadius = 6};
constexpr SkeletonBlockStyle kHeroFigureSkeleton{.width = 155, .height = 30, .cornerRadius = 8};
constexpr SkeletonBlockStyle kHeroDetailSkeleton{.width = 185, .height = 11, .cornerRadius = 6};
// No width is given here, unlike in the other placeholders, so the style's own default decides it.
constexpr SkeletonBlockStyle kListHeadingSkeleton{.height = 20, .cornerRadius = 6};
constexpr SkeletonBlockStyle kRowLogoSkeleton{.width = 24, .height = 24, .cornerRadius = 6};
constexpr SkeletonBlockStyle kRowNameSkeleton{.width = 130, .height = 12, .cornerRadius = 6};
constexpr SkeletonBlockStyle kRowFigureSkeleton{.width = 90, .height = 12, .cornerRadius = 6};

// The time window filter: 22 tall, labels padded 9.
constexpr SegmentedStyle kWindowSegments = [] {
    SegmentedStyle s = segmented::kTray;
    s.segmentHeight = 22;
    s.horizontalPadding = 9;
    return s;
}();

// For text of unknown length: it grows in height over several lines instead of asking for the
// width of one long line.
GantrixLabel *wrapping(const QString &s, GantrixType style)
{
    auto *l = new GantrixLabel(s, style);
    l->setWordWrap(true);
    return l;
}

// A card whose content brings its own padding.
TrayCard *card(QWidget *content)
{
    auto *c = new TrayCard(cards::kTab);
    c->setContent(content);
    return c;
}

// Stacks the children in list order with the same padding on all four sides. The layout makes them
// children of the new widget, which itself has no parent until the caller places it.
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
        // Resolved at every paint rather than stored, so a repaint is enough to pick up a changed
        // appearance.
        QColor start = toneColors(SoftTone::success).fill.resolve(this);
        // Scales the alpha the fill already has instead of replacing it: a fill at 0.5 would start
        // the wash at 0.5 * 0.42 = 0.21.
        start.setAlphaF(start.alphaF() * kMetrics.savedWashAlpha);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, start);
        // Qt blends gradient stops in premultiplied colour by default, so fading to transparent
        // black does not darken the middle of the wash.
        g.setColorAt(1, Qt::transparent);
        p.fillRect(rect(), g);
    }
};

// Equal stretch factors share the space evenly whatever the text lengths: side by side in 412 of
// width, the gap of 12 leaves 200 for each card, as long as their minimum widths allow it.
QWidget *heroPair(QWidget *a, QWidget *b, bool compact)
{
    auto *w = new QWidget;
    auto *l = new QBoxLayout(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(compact ? kMetrics.compactHeroPairSpacing : kMetrics.heroPairSpacing);
    l->addWidget(a, 1);
    l->addWidget(b, 1);
    return w;
}

// Builds new widgets on every call, because a widget has one parent and the scanning step needs
// two of these cards.
QWidget *skeletonHero()
{
    return card(column(kMetrics.heroSkeletonSpacing, kMetrics.heroSkeletonPadding,
        {new AffectSkeletonBlock(kHeroEyebrowSkeleton), new AffectSkeletonBlock(kHeroFigureSkeleton),
            new AffectSkeletonBlock(kHeroDetailSkeleton)}));
}

} // namespace

// Dims the figures while a rescan runs: a veil of the window colour over them, as if they were drawn
// at a lower opacity; clicks pass through.
class FiguresDim : public QWidget
{
public:
    // The veil is a child of the figures but not part of their layout, so it takes no room and has
    // to follow their size itself, through the event filter. It starts hidden; sync() alone
    // decides when it shows.
    explicit FiguresDim(QWidget *figures)
        : QWidget(figures)
    {
        // Without this the veil would take the clicks meant for the metric control below it during
        // a rescan.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        figures->installEventFilter(this);
        hide();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            // A child's geometry is relative to its parent, so the parent's rect() covers it
            // exactly. The cast relies on the filter being installed on a QWidget and nothing
            // else.
            setGeometry(static_cast<QWidget *>(watched)->rect());
            raise();
        }
        // The event is only observed; returning true would keep the figures from handling their
        // own resize.
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        QColor veil = GantrixTheme::windowBg().resolve(this);
        veil.setAlphaF(kMetrics.dimVeilAlpha);
        QPainter(this).fillRect(rect(), veil);
    }
};

// Starts with an empty column: the content appears with the first sync(), which finds no stored
// key and therefore rebuilds.
UsageAuditStep::UsageAuditStep(AppState &state, OnboardingFlowState &flow, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_flow(flow)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
}

// isVisible() is also false while a parent is hidden, so this gives 1.0 for a step that is not on
// screen, even during a rescan.
double UsageAuditStep::figuresOpacity() const
{
    return m_dim && m_dim->isVisible() ? kMetrics.dimmedFiguresOpacity : 1.0;
}

// The title shown by the loaded or empty step; it is an empty string while scanning, since
// rebuild() clears it and scanning() sets none.
QString UsageAuditStep::headlineText() const
{
    return m_headline;
}

// Can be called as often as the caller likes: equal keys leave the widgets alone. The veil is set
// on every call, outside the key, so a rescan that starts or ends does not by itself rebuild the
// figures.
void UsageAuditStep::sync(bool compact, bool narrow)
{
    const auto &report = m_state.usageScan();
    // Empty is the starting assumption, which stays when there is neither a report nor a scan, or
    // when the report counts zero tokens.
    Key key{State::empty, report, m_state.onboardingWindow(), m_flow.usageMetric, compact, narrow,
        int(onboarding::detectedAgents(m_state.status()).size())};
    // Scanning is shown only while there is nothing older to show. A rescan over a report of 5000
    // tokens stays loaded under the veil, and one over a report of 0 tokens stays empty.
    if (m_state.isScanningUsage() && !report)
        key.state = State::scanning;
    else if (report && report->totalTokens > 0)
        key.state = State::loaded;
    // Only the loaded step reads the report. Dropping it otherwise keeps a new report that still
    // has zero tokens from rebuilding the empty step.
    if (key.state != State::loaded)
        key.report.reset();
    // The comparison covers every field of the key, so anything new that the builders read must be
    // added to Key, or its changes will not show.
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
    // Both belong to the content about to go. Only loaded() sets them again, which is why sync()
    // and figuresOpacity() test m_dim first.
    m_figures = nullptr;
    m_dim = nullptr;
    m_headline.clear();
    if (m_content) {
        m_column->removeWidget(m_content);
        // The rebuild may come from a click inside the old content (the window filter).
        m_content->hide();
        // Deletion waits for the event loop, so a control whose handler is still running outlives
        // that handler; hiding it first keeps old and new content from showing together.
        m_content->deleteLater();
    }
    switch (key.state) {
    case State::scanning:
        m_content = scanning(key.compact);
        break;
    case State::loaded:
        // sync() leaves the report set in this state and no other, so it may be dereferenced here
        // but not in the other cases.
        m_content = loaded(*key.report, key);
        break;
    case State::empty:
        m_content = empty(key);
        break;
    }
    // The builders return widgets without a parent; adding one to the column makes this step its
    // owner.
    m_column->addWidget(m_content);
}

// Each option carries a raw value as its id and a label as its text, and a click stores the raw
// value in the app state. The stored window goes through windowOrAll() and back to a raw value, so
// the initial selection has the same form as the option ids. The loaded and empty steps each make
// their own filter.
QWidget *UsageAuditStep::windowFilter()
{
    QList<TraySegmentedOption> options;
    for (OnboardingTimeWindow w : onboarding::allWindows())
        options.append({onboarding::rawValue(w), onboarding::label(w)});
    auto *filter
        = new TraySegmentedControl(options, onboarding::rawValue(onboarding::windowOrAll(m_state.onboardingWindow())),
            kWindowSegments, [this](const QString &raw) { m_state.setOnboardingWindow(raw); });
    // Fixed both ways, so the filter asks for its size hint and no extra room.
    filter->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return filter;
}

// Reads nothing from the report or the key but the compact flag. The placeholders follow the
// outline of the loaded step, two hero cards and a list, so the page changes less when the figures
// arrive.
QWidget *UsageAuditStep::scanning(bool compact)
{
    auto *lead = new QWidget;
    auto *leadRow = new QHBoxLayout(lead);
    leadRow->setContentsMargins(0, 0, 0, 0);
    leadRow->setSpacing(kMetrics.scanningLeadGap);
    leadRow->addWidget(new ApertureEmblem(kEmblem, GantrixTheme::info(), true));
    leadRow->addWidget(new AffectShimmerText(
        QStringLiteral("Scanning local Claude Code, Antigravity, Codex, and OpenCode logs..."), kScanningText));
    leadRow->addStretch(1);
    auto *list = new QWidget;
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(kMetrics.skeletonListPadding, kMetrics.skeletonListPadding,
        kMetrics.skeletonListPadding, kMetrics.skeletonListPadding);
    listColumn->setSpacing(kMetrics.skeletonListSpacing);
    listColumn->addWidget(new AffectSkeletonBlock(kListHeadingSkeleton));
    // A fixed number of rows, as there is no report yet to say how many tools there will be.
    for (int i = 0; i < 3; ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(kMetrics.skeletonRowSpacing);
        row->addWidget(new AffectSkeletonBlock(kRowLogoSkeleton));
        row->addWidget(new AffectSkeletonBlock(kRowNameSkeleton));
        // Takes the spare width, which holds the logo and name at the left and the figure at the
        // right edge.
        row->addStretch(1);
        row->addWidget(new AffectSkeletonBlock(kRowFigureSkeleton));
        listColumn->addLayout(row);
    }
    return column(kMetrics.stepSpacing, 0,
        {column(kMetrics.scanningLeadSpacing, 0,
             {lead,
                 wrapping(QStringLiteral("Calculating tool-wise token usage, usage share, and recoverable savings "
                                         "locally on this computer."),
                     GantrixType::detail)}),
            heroPair(skeletonHero(), skeletonHero(), compact), card(list)});
}

// Builds three blocks: the status line, the headline and the figures. The report and key are
// references to sync()'s local key and end with that call, so the callbacks made here capture this
// or widgets, never r or key.
QWidget *UsageAuditStep::loaded(const UsageScanReport &r, const Key &key)
{
    const bool compact = key.compact;
    // Status line: the badges and the window filter.
    auto *badges = new QWidget;
    auto *badgeRow = new QHBoxLayout(badges);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->setSpacing(kMetrics.badgeSpacing);
    badgeRow->addWidget(new SoftBadge(onboarding::sessionsBadge(r), SoftTone::info, badges::kSmallDot));
    // With no agent detected the badge is left out rather than reading "0 detected".
    if (key.detected > 0)
        badgeRow->addWidget(new SoftBadge(
            QString::number(key.detected) + QStringLiteral(" detected"), SoftTone::success, badges::kSmallDot));
    // On one line (10, at least 10, 10 apart) when both fit at their ideal widths, else stacked.
    auto *status = new QWidget;
    status->setObjectName(QStringLiteral("statusLine"));
    status->setLayout(new FitPairLayout(badges, windowFilter(), kStatusBadges));

    // Kept as well as shown, so headlineText() returns exactly what the label holds.
    m_headline = onboarding::headline(r);
    auto *headlineBlock = column(kMetrics.headlineSpacing, 0,
        {wrapping(m_headline, GantrixType::pageTitle),
            wrapping(onboarding::measuredAcross(r, key.window), GantrixType::detail)});

    // Total usage card.
    auto *totalTop = new QHBoxLayout;
    totalTop->setSpacing(kMetrics.heroTopSpacing);
    totalTop->addWidget(new GantrixLabel(QStringLiteral("TOTAL CODING USAGE"), kEyebrowText, GantrixTheme::muted()));
    totalTop->addStretch(1);
    totalTop->addWidget(new GantrixLabel(
        currencyWithCommas(r.estTotalSpendUsd) + QStringLiteral(" API equiv."), kSpendText, GantrixTheme::muted()));
    auto *totalBody = new QWidget;
    auto *totalColumn = new QVBoxLayout(totalBody);
    // Both hero cards use this one padding, so their first lines start at the same height when
    // side by side.
    const int pad = compact ? kMetrics.compactHeroPadding : kMetrics.heroPadding;
    totalColumn->setContentsMargins(pad, pad, pad, pad);
    totalColumn->setSpacing(kMetrics.heroSpacing);
    totalColumn->addLayout(totalTop);
    totalColumn->addWidget(new UsageMetric(
        compactTokens(r.totalTokens), compact ? kCompactHeroFigureText : kHeroFigureText, GantrixTheme::ink()));
    auto *context = new GantrixLabel(formatPct(r.contextSharePct) + QStringLiteral("% prompt context \u00b7 ")
            + compactTokens(r.totalCachedReadTokens) + QStringLiteral(" cached"),
        kHeroDetailText, GantrixTheme::muted());
    // Cutting at the right gives up the cached count first and keeps the context share readable.
    context->setElideMode(Qt::ElideRight);
    totalColumn->addWidget(context);
    // When the other card of the pair is taller, the spare height collects here instead of
    // spreading the lines apart.
    totalColumn->addStretch(1);

    // Saved usage card.
    auto *savedBody = new SavedWash;
    // The labels become children of the wash, and Qt paints a parent before its children, so the
    // gradient stays behind the text.
    auto *savedColumn = new QVBoxLayout(savedBody);
    savedColumn->setContentsMargins(pad, pad, pad, pad);
    savedColumn->setSpacing(kMetrics.heroSpacing);
    auto *savedTop = new QHBoxLayout;
    savedTop->setSpacing(kMetrics.heroTopSpacing);
    savedTop->addWidget(
        new GantrixLabel(QStringLiteral("USAGE SAVED BY CORVANTIX"), kEyebrowText, toneColors(SoftTone::success).ink));
    savedTop->addStretch(1);
    savedTop->addWidget(new SoftBadge(
        QStringLiteral("+") + QString::number(roundHalfAway(r.quotaRunwayGainPct)) + QStringLiteral("% quota runway"),
        SoftTone::success, badges::kSmall));
    savedColumn->addLayout(savedTop);
    auto *savedFigures = new QHBoxLayout;
    savedFigures->setSpacing(kMetrics.savedFiguresSpacing);
    savedFigures->addWidget(new UsageMetric(formatPct(r.totalUsageSavedPct) + QLatin1Char('%'),
        compact ? kCompactHeroFigureText : kHeroFigureText, toneColors(SoftTone::success).ink));
    auto *dollars = new GantrixLabel(QStringLiteral("\u00b7 ") + currencyWithCommas(r.estGantrixSavedUsd),
        compact ? kCompactSavedDollarsText : kSavedDollarsText, GantrixTheme::ink());
    dollars->setContentsMargins(0, kMetrics.savedDollarsTopNudge, 0, 0);
    // Top alignment keeps this smaller label at its own height, so the margin above is a fixed
    // offset from the top of the row. Filling the row would leave the offset to the label's
    // vertical alignment.
    savedFigures->addWidget(dollars, 0, Qt::AlignTop);
    savedFigures->addStretch(1);
    savedColumn->addLayout(savedFigures);
    auto *trim = new GantrixLabel(compactTokens(r.estGantrixSavedTokens) + QStringLiteral(" tokens trimmed at ")
            + QString::number(roundHalfAway(r.measuredCompressionPct)) + QStringLiteral("% output trim"),
        kHeroDetailText, GantrixTheme::muted());
    trim->setElideMode(Qt::ElideRight);
    savedColumn->addWidget(trim);
    savedColumn->addStretch(1);

    // Usage math card.
    auto *mathCard = new QWidget;
    auto *mathColumn = new QVBoxLayout(mathCard);
    const int mathPad = compact ? kMetrics.compactMathPadding : kMetrics.mathPadding;
    mathColumn->setContentsMargins(mathPad, mathPad, mathPad, mathPad);
    mathColumn->setSpacing(kMetrics.mathSpacing);
    auto *quotaLead = new QWidget;
    auto *quotaLeadRow = new QHBoxLayout(quotaLead);
    quotaLeadRow->setContentsMargins(0, 0, 0, 0);
    quotaLeadRow->setSpacing(kMetrics.quotaLeadGap);
    auto *bolt = new SymbolLabel(QStringLiteral("bolt.shield.fill"), kBoltSymbol, toneColors(SoftTone::success).ink);
    quotaLeadRow->addWidget(bolt);
    auto *quotaText = new GantrixLabel(onboarding::quotaLine(r), kQuotaText, GantrixTheme::ink());
    quotaText->setWordWrap(true);
    // The stretch gives the text all the width the bolt leaves, so it wraps as late as possible.
    quotaLeadRow->addWidget(quotaText, 1);
    // With nothing saved yet there is no badge, and the lead goes into the card directly, without
    // a pair layout.
    if (r.gantrixAlreadySavedTokens != 0) {
        // The badge beside the text (10, at least 8, 10 apart) when the text fits on one line
        // beside it, else under it.
        auto *quota = new QWidget;
        quota->setObjectName(QStringLiteral("quotaLine"));
        auto *pair = new FitPairLayout(quotaLead,
            new SoftBadge(compactTokens(r.gantrixAlreadySavedTokens) + QStringLiteral(" live saved"), SoftTone::success,
                badges::kSmallDot),
            {.rowGap = 28, .columnSpacing = 6, .firstFills = true});
        // A wrapping label's size hint is not the width of its text on one line, so that width is
        // measured here. With a bolt of 16 and text of 240.3 it is 16 + 10 + 241 = 267. Rounding
        // down could wrap the last word for a fraction of a pixel, and the gap must stay the one
        // used in the lead's row. The font and text are read at each call, so later changes to
        // them count.
        pair->setFirstIdealWidth([bolt, quotaText] {
            return bolt->sizeHint().width() + kMetrics.quotaLeadGap
                + int(std::ceil(QFontMetricsF(quotaText->font()).horizontalAdvance(quotaText->text())));
        });
        quota->setLayout(pair);
        mathColumn->addWidget(quota);
    } else {
        mathColumn->addWidget(quotaLead);
    }
    // One line when it fits, else wrapped a half point smaller: the result after "=" is never cut.
    auto *mathLine = new GantrixLabel(onboarding::usageMath(r), GantrixType::monoSmall, GantrixTheme::muted());
    mathLine->setObjectName(QStringLiteral("usageMathWide"));
    mathLine->setFont(gantrixFont(GantrixType::monoSmall));
    mathLine->setElideMode(Qt::ElideRight);
    // Holds the same text as the wide label, so the choice between the two changes the form and
    // not the sum.
    auto *mathWrapped = new GantrixLabel(onboarding::usageMath(r), GantrixType::monoSmall, GantrixTheme::muted());
    mathWrapped->setObjectName(QStringLiteral("usageMathNarrow"));
    mathWrapped->setFont(gantrixFont(kNarrowMathText));
    mathWrapped->setWordWrap(true);
    auto *math = new QWidget;
    math->setLayout(new FitChoiceLayout(mathLine, mathWrapped));
    mathColumn->addWidget(math);

    auto *figures = new QWidget;
    auto *figuresColumn = new QVBoxLayout(figures);
    figuresColumn->setContentsMargins(0, 0, 0, 0);
    figuresColumn->setSpacing(compact ? kMetrics.compactFiguresSpacing : kMetrics.figuresSpacing);
    figuresColumn->addWidget(heroPair(card(totalBody), card(savedBody), compact));
    figuresColumn->addWidget(card(mathCard));
    // The chosen metric lives in the flow state because this card is replaced on a rebuild. A
    // click stores the metric and notifies; the next sync() sees a different key and builds a card
    // with the new choice.
    figuresColumn->addWidget(new ToolBreakdownCard(r, key.metric, compact, key.narrow, [this](UsageBreakdownMetric m) {
        m_flow.usageMetric = m;
        m_flow.notify();
    }));
    m_figures = figures;
    // Made after the figures are filled, which puts it above its siblings.
    m_dim = new FiguresDim(figures);

    // The status line and headline stay outside the figures widget, so the veil does not cover
    // them and the window filter keeps its full colour during a rescan.
    return column(
        compact ? kMetrics.compactLoadedStepSpacing : kMetrics.loadedStepSpacing, 0, {status, headlineBlock, figures});
}

// Covers both a missing report and one with zero tokens, so its texts come from the window alone.
// The window filter stays in the header, so another window can be tried from here.
QWidget *UsageAuditStep::empty(const Key &key)
{
    const onboarding::EmptyAudit e = onboarding::emptyAudit(key.window);
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("windowHeader"));
    header->setLayout(new FitPairLayout(new SoftBadge(e.badge, SoftTone::neutral, badges::kSmallDot), windowFilter(),
        {.rowGap = 28, .columnSpacing = 8, .firstFills = false}));

    auto *actions = new QWidget;
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(
        kMetrics.actionsPadding, kMetrics.actionsPadding, kMetrics.actionsPadding, kMetrics.actionsPadding);
    actionRow->setSpacing(kMetrics.actionsSpacing);
    actionRow->addStretch(1);
    if (e.offersAllTime) {
        auto *all = new BeveledPrimaryButton(QStringLiteral("Show All Time"), buttons::kPrimary);
        // Goes through the same setter as the window filter, so both ways of changing the window
        // meet in the app state.
        connect(all, &QAbstractButton::clicked, this, [this] { m_state.setOnboardingWindow(QStringLiteral("all")); });
        actionRow->addWidget(all);
    }
    auto *rescan = new QuietSecondaryButton(QStringLiteral("Rescan Disk"), buttons::kQuiet);
    // If there is no report yet, sync() moves to the scanning step while this runs. With a report
    // of zero tokens the empty step stays until a report with tokens arrives.
    connect(rescan, &QAbstractButton::clicked, this, [this] { m_state.runUsageScan(); });
    actionRow->addWidget(rescan);
    m_headline = e.title;
    return column(kMetrics.stepSpacing, 0,
        {header, wrapping(e.title, GantrixType::pageTitle), wrapping(e.subtitle, GantrixType::detail), card(actions)});
}

} // namespace gantrix
