/*
 * Builds the usage card for one scan report and one metric: a metric picker, a strip of coloured
 * ticks with a legend, one row per tool, and a footer naming the pricing source. The constructor
 * reads the report once and copies its figures into labels, bars and tick colours, so a new report
 * or metric needs a new card. Picking a metric only calls onMetric. The strip, legend and bars all
 * take their colours from toolColor, which is what lets a reader match them.
 */
#include "ui/onboarding/ToolBreakdownCard.h"

#include "ui/commandcenter/overview/FitPairLayout.h"
#include "ui/onboarding/FlowWrapLayout.h"
#include "ui/foundation/BrandLogos.h"
#include "core/foundation/GantrixFormat.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/GroupDivider.h"
#include "ui/foundation/SegmentedControls.h"
#include "ui/foundation/TactileRow.h"
#include "ui/foundation/TrayCard.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace gantrix {

namespace {

constexpr struct
{
    int swatchSize = 7;
    double swatchRadius = 2;
    int usageBarHeight = 6;
    double usageBarRadius = 3;
    double usagePartRadius = 2.5;
    double usagePartGap = 1.5; // between the saved part and the rest
    double usageRestAlpha = 0.75; // of the tool's colour
    int rowSpacing = 12;
    int compactRowSpacing = 10;
    int rowLineSpacing = 5; // between the name line, the bar and the share line
    int nameLineSpacing = 6;
    int shareLineSpacing = 8;
    int figuresSpacing = 2;
    int tickStripHeight = 17;
    int tickStripPreferredWidth = 200;
    double tickGap = 2.5;
    double tickRadius = 2;
    int tickCount = 60;
    int compactTickCount = 48;
    int narrowTickCount = 36;
    int headerHorizontalPadding = 10;
    int headerTopPadding = 6;
    int headerBottomPadding = 8;
    int stripHorizontalPadding = 14;
    int stripTopPadding = 14;
    int stripBottomPadding = 12;
    int stripSpacing = 8; // between the tick strip and its legend
    int legendItemSpacing = 14;
    int legendLineSpacing = 5;
    int legendSwatchGap = 5;
    int footerHorizontalPadding = 10;
    int footerTopPadding = 7;
    int footerBottomPadding = 4;
} kMetrics;

constexpr TextStyle kSessionsText{11.5, QFont::Normal, 0, true};
constexpr TextStyle kShareText{10.5, QFont::Normal, 0, true};
constexpr TextStyle kShareDotText{10.5};
constexpr TextStyle kSavedShareText{10.5, QFont::Medium, 0, true};
constexpr TextStyle kFigureText{12.5, QFont::DemiBold, 0, true};
constexpr TextStyle kPercentFigureText{12, QFont::DemiBold, 0, true};
constexpr TextStyle kFigureDetailText{11, QFont::Normal, 0, true};
constexpr TextStyle kLegendNameText{11.5, QFont::Medium};
constexpr TextStyle kLegendShareText{11, QFont::Normal, 0, true};
// A tool's row, narrower at the sides in the compact layout.
constexpr TactileRowStyle kToolRow{.horizontalPadding = 14, .verticalPadding = 7};
constexpr TactileRowStyle kCompactToolRow{.horizontalPadding = 12, .verticalPadding = 7};
constexpr AgentLogoStyle kToolLogo{.tileSize = 28};
// The header's title and metric switch: side by side when they fit, else stacked.
constexpr FitPairLayout::Spacing kHeaderPair{.rowGap = 24, .columnSpacing = 6, .firstFills = false};
constexpr AgentLogoStyle kCompactToolLogo{.tileSize = 26};
// Clears the logo in both row forms: padding and logo take 14 + 28 = 42 in the wide row and 12 +
// 26 = 38 in the compact one. With the spacing added, the texts start at 54 and 48.
constexpr GroupDividerStyle kToolDivider{.leadingInset = 48}; // between the tool rows, past their logos

// The metric picker in the card's header: 21 tall, labels padded 9.
constexpr SegmentedStyle kMetricSegments = [] {
    // Starts from the shared tray style and changes two fields, so its other settings follow that
    // style.
    SegmentedStyle s = segmented::kTray;
    s.segmentHeight = 21;
    s.horizontalPadding = 9;
    return s;
}();

// The legend's colour square. It keeps the unresolved colour and resolves it at each paint, so a
// repaint after an appearance change picks the right variant.
class Swatch : public QWidget
{
public:
    explicit Swatch(DynamicColor color)
        : m_color(std::move(color))
    {
        setFixedSize(kMetrics.swatchSize, kMetrics.swatchSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color.resolve(this));
        p.drawRoundedRect(rect(), kMetrics.swatchRadius, kMetrics.swatchRadius);
    }

private:
    DynamicColor m_color;
};

// The usage bar: the saved part in the success colour, then the rest of the usage in the tool's.
class UsageBarView : public QWidget
{
public:
    // Keeps the raw figures instead of finished lengths, because the lengths depend on the width,
    // which is known only when painting.
    UsageBarView(double value, double total, double savedPct, DynamicColor tool)
        : m_value(value)
        , m_total(total)
        , m_savedPct(savedPct)
        , m_tool(std::move(tool))
    {
        setFixedHeight(kMetrics.usageBarHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(GantrixTheme::recessedBg().resolve(this));
        // The full-width track goes first; it shows through in the gap and wherever the two parts
        // don't reach.
        p.drawRoundedRect(rect(), kMetrics.usageBarRadius, kMetrics.usageBarRadius);
        const onboarding::UsageBar bar = onboarding::usageBar(m_value, m_total, m_savedPct, width());
        p.setBrush(toneColors(SoftTone::success).vivid.resolve(this));
        p.drawRoundedRect(
            QRectF(0, 0, bar.saved, kMetrics.usageBarHeight), kMetrics.usagePartRadius, kMetrics.usagePartRadius);
        QColor rest = m_tool.resolve(this);
        // Scales the tool colour's own alpha instead of replacing it: an opaque colour ends at
        // 0.75, one at 0.8 ends at 0.6.
        rest.setAlphaF(rest.alphaF() * kMetrics.usageRestAlpha);
        p.setBrush(rest);
        // Starts one gap after the saved part, so a saved length of 30 puts the rest at 31.5.
        p.drawRoundedRect(QRectF(bar.saved + kMetrics.usagePartGap, 0, bar.rest, kMetrics.usageBarHeight),
            kMetrics.usagePartRadius, kMetrics.usagePartRadius);
    }

private:
    double m_value;
    double m_total;
    double m_savedPct;
    DynamicColor m_tool;
};

// Builds one tool's row: logo, then name, bar and share line in the stretching middle, then two
// right-aligned figures. The row is returned without a parent, and the caller's layout takes it
// over. compact receives the card's narrow flag, not the card's own compact flag.
QWidget *toolRow(const SourceUsageEntry &s, UsageBreakdownMetric metric, double total, bool compact)
{
    using namespace Formatters;
    auto *row = new TactileRow(compact ? kCompactToolRow : kToolRow, false);
    auto *line = static_cast<QBoxLayout *>(row->layout());
    line->setSpacing(compact ? kMetrics.compactRowSpacing : kMetrics.rowSpacing);
    line->addWidget(new AgentLogoBadge(s.id, true, compact ? kCompactToolLogo : kToolLogo), 0, Qt::AlignVCenter);

    auto *middle = new QVBoxLayout;
    middle->setSpacing(kMetrics.rowLineSpacing);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(kMetrics.nameLineSpacing);
    auto *name = new GantrixLabel(s.name, GantrixType::bodyMedium);
    // A long name is cut at its right end, so it can give up room instead of widening the row.
    name->setElideMode(Qt::ElideRight);
    nameLine->addWidget(name);
    nameLine->addWidget(
        new GantrixLabel(QStringLiteral("\u00b7 ") + GantrixFormat::plural(s.sessions, QStringLiteral("session")),
            kSessionsText, GantrixTheme::muted()));
    nameLine->addStretch(1);
    middle->addLayout(nameLine);
    // The bar follows the chosen metric, measured against the total of all tools. The share line
    // below it shows the usage share and saved percentage whatever the metric, so the two can
    // differ.
    middle->addWidget(new UsageBarView(onboarding::metricValue(s, metric), total, s.usageSavedPct, toolColor(s.id)));
    auto *share = new QHBoxLayout;
    share->setSpacing(kMetrics.shareLineSpacing);
    share->addWidget(new GantrixLabel(onboarding::formatPct(s.usageSharePct) + QStringLiteral("% of total usage"),
        kShareText, GantrixTheme::placeholder()));
    share->addWidget(new GantrixLabel(QStringLiteral("\u00b7"), kShareDotText, GantrixTheme::placeholder()));
    share->addWidget(new GantrixLabel(onboarding::formatPct(s.usageSavedPct) + QStringLiteral("% saved"),
        kSavedShareText, toneColors(SoftTone::success).ink));
    share->addStretch(1);
    middle->addLayout(share);
    line->addLayout(middle, 1);

    QString upper, lower;
    DynamicColor upperColor = GantrixTheme::ink(), lowerColor = GantrixTheme::muted();
    TextStyle upperStyle = kFigureText;
    // Chooses the two figures at the row's right end. The defaults above are ink over muted, and a
    // case overrides only what differs: the success colour marks the line about savings, which is
    // the lower one for usagePct and the upper one for savings. There is no default case, so a new
    // metric without a case would show two empty labels.
    switch (metric) {
    case UsageBreakdownMetric::usagePct:
        upper = onboarding::formatPct(s.usageSharePct) + QLatin1Char('%');
        upperStyle = kPercentFigureText;
        lower = QStringLiteral("-") + compactTokens(s.estGantrixSavedTokens) + QStringLiteral(" \u00b7 ")
            + currencyWithCommas(s.estGantrixSavedUsd);
        lowerColor = toneColors(SoftTone::success).ink;
        break;
    case UsageBreakdownMetric::savings:
        upper = QStringLiteral("Save ") + currencyWithCommas(s.estGantrixSavedUsd);
        upperColor = toneColors(SoftTone::success).ink;
        lower = compactTokens(s.estGantrixSavedTokens) + QStringLiteral(" saved \u00b7 ")
            + onboarding::formatPct(s.usageSavedPct) + QLatin1Char('%');
        break;
    case UsageBreakdownMetric::tokens:
        upper = compactTokens(s.totalTokens);
        lower = compactTokens(s.cachedReadTokens) + QStringLiteral(" cached \u00b7 ") + compactTokens(s.outputTokens)
            + QStringLiteral(" out");
        break;
    }
    auto *figures = new QVBoxLayout;
    figures->setSpacing(kMetrics.figuresSpacing);
    figures->addWidget(new GantrixLabel(upper, upperStyle, upperColor), 0, Qt::AlignRight);
    figures->addWidget(new GantrixLabel(lower, kFigureDetailText, lowerColor), 0, Qt::AlignRight);
    line->addLayout(figures);
    return row;
}

} // namespace

// Tells whether the title and the picker currently share one line, as decided by the header's fit
// layout.
bool ToolBreakdownCard::headerIsRow() const
{
    return m_header->isRow();
}

// Maps a tool's id to its colour for the strip, the legend and the bars. The two Claude ids share
// one colour. An id not listed here gets purple, so two such tools in one report look alike and
// only their names tell them apart.
DynamicColor toolColor(const QString &id)
{
    if (id == QLatin1String("claude-code") || id == QLatin1String("claude-desktop"))
        return GantrixTheme::brandClaude();
    if (id == QLatin1String("antigravity"))
        return GantrixTheme::chartBlue();
    if (id == QLatin1String("codex"))
        return GantrixTheme::chartGreen();
    if (id == QLatin1String("cursor")) {
        // The accent, except that in the dark appearance it equals Codex's chart green: there
        // Cursor keeps the accent's deeper light-appearance green, so the two stay apart.
        const DynamicColor &accent = GantrixTheme::accent();
        return {accent.light, accent.light};
    }
    if (id == QLatin1String("windsurf"))
        return GantrixTheme::brandWindsurf();
    return GantrixTheme::chartPurple();
}

ToolTickStrip::ToolTickStrip(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(kMetrics.tickStripHeight);
    // Takes whatever width the column offers, while the height stays fixed at 17.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The width is only a preferred one; the expanding policy lets the strip grow past it.
QSize ToolTickStrip::sizeHint() const
{
    return {kMetrics.tickStripPreferredWidth, kMetrics.tickStripHeight};
}

// Takes one colour per tick, from left to right. A repaint is enough, because the strip's size
// doesn't depend on the number of ticks.
void ToolTickStrip::setTicks(QList<DynamicColor> colors)
{
    m_ticks = std::move(colors);
    update();
}

void ToolTickStrip::paintEvent(QPaintEvent *)
{
    // Also keeps the width calculation below from dividing by zero.
    if (m_ticks.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double gap = kMetrics.tickGap;
    // The ticks share what the gaps leave over. At 200 wide, 36 ticks have 35 gaps taking 87.5, so
    // each tick is 112.5 / 36 = 3.125 wide; 60 ticks have 59 gaps taking 147.5, so each is 0.875.
    // When the gaps alone need more than the width, the clamp gives 0 instead of a negative size.
    const double w = std::max(0.0, (width() - gap * (m_ticks.size() - 1)) / m_ticks.size());
    for (int i = 0; i < m_ticks.size(); ++i) {
        p.setBrush(m_ticks[i].resolve(this));
        p.drawRoundedRect(QRectF(i * (w + gap), 0, w, height()), kMetrics.tickRadius, kMetrics.tickRadius);
    }
}

// compact and narrow are separate inputs: compact affects only the number of ticks, while narrow
// affects that number and also puts the tool rows into their compact form.
ToolBreakdownCard::ToolBreakdownCard(const UsageScanReport &report, UsageBreakdownMetric metric, bool compact,
    bool narrow, std::function<void(UsageBreakdownMetric)> onMetric, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new TrayCard(cards::kTab);
    outer->addWidget(card);

    QList<TraySegmentedOption> options;
    // The metric's raw value fills both fields of an option, so it has to stay unique among the
    // metrics for the callback to find its way back.
    for (UsageBreakdownMetric m : onboarding::allMetrics())
        options.append({onboarding::rawValue(m), onboarding::rawValue(m)});
    m_metric = new TraySegmentedControl(
        options, onboarding::rawValue(metric), kMetricSegments, [onMetric](const QString &raw) {
            // The control reports a string, which is matched against the raw values to recover the
            // metric. A string that matches none calls nothing.
            for (UsageBreakdownMetric m : onboarding::allMetrics())
                if (onboarding::rawValue(m) == raw)
                    onMetric(m);
        });
    // Keeps the picker at its ideal size, so it isn't stretched when the header is wide or when it
    // sits under the title.
    m_metric->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The title and the control on one line (8, at least 8, 8 apart) when both fit at their
    // ideal widths, else the control under the title.
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("breakdownHeader"));
    m_header
        = new FitPairLayout(new GantrixLabel(QStringLiteral("Usage & Savings by Coding Tool"), GantrixType::cardTitle),
            m_metric, kHeaderPair);
    m_header->setContentsMargins(kMetrics.headerHorizontalPadding, kMetrics.headerTopPadding,
        kMetrics.headerHorizontalPadding, kMetrics.headerBottomPadding);
    // The pair layout was made without a parent; from here the header owns it and becomes the
    // parent of the title and the picker.
    header->setLayout(m_header);
    card->setHeader(header);

    // One total serves the ticks, the legend and the bars, so all three show parts of the same
    // whole.
    const double total = onboarding::metricTotal(report, metric);
    QList<double> values;
    // Filled in the order of report.sources. The tick indices and the legend below rely on values
    // and sources sharing the same positions.
    for (const SourceUsageEntry &s : report.sources)
        values.append(onboarding::metricValue(s, metric));
    // narrow is tested first, so a card that is both narrow and compact gets 36 ticks, not 48.
    // Fewer ticks keep each one wide enough to see.
    const int tickCount = narrow ? kMetrics.narrowTickCount : compact ? kMetrics.compactTickCount : kMetrics.tickCount;
    QList<DynamicColor> colors;
    // Each entry is a position in report.sources, or negative for a tick that no tool fills. The
    // sign has to be checked before the lookup, because at() needs a valid index.
    for (int index : onboarding::tickFill(values, total, tickCount))
        colors.append(index < 0 ? GantrixTheme::tickEmpty() : toolColor(report.sources.at(index).id));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    // Each block brings its own padding, so the dividers sit directly against the blocks around
    // them.
    column->setSpacing(0);
    auto *stripBlock = new QWidget;
    auto *stripColumn = new QVBoxLayout(stripBlock);
    stripColumn->setContentsMargins(kMetrics.stripHorizontalPadding, kMetrics.stripTopPadding,
        kMetrics.stripHorizontalPadding, kMetrics.stripBottomPadding);
    stripColumn->setSpacing(kMetrics.stripSpacing);
    m_strip = new ToolTickStrip;
    m_strip->setTicks(colors);
    stripColumn->addWidget(m_strip);
    auto *legend = new QWidget;
    auto *wrap = new FlowWrapLayout(kMetrics.legendItemSpacing, kMetrics.legendLineSpacing, legend);
    // Goes by index because it needs both the source and its entry in values.
    for (int i = 0; i < report.sources.size(); ++i) {
        const SourceUsageEntry &s = report.sources.at(i);
        auto *item = new QWidget;
        auto *itemRow = new QHBoxLayout(item);
        itemRow->setContentsMargins(0, 0, 0, 0);
        itemRow->setSpacing(kMetrics.legendSwatchGap);
        itemRow->addWidget(new Swatch(toolColor(s.id)), 0, Qt::AlignVCenter);
        itemRow->addWidget(new GantrixLabel(s.name, kLegendNameText, GantrixTheme::ink()));
        // The share is worked out for the chosen metric: a value of 25 in a total of 200 gives
        // 12.5. It therefore changes with the picker, unlike the usage share written in the tool's
        // row.
        itemRow->addWidget(new GantrixLabel(onboarding::formatPct(values.at(i) / total * 100) + QLatin1Char('%'),
            kLegendShareText, GantrixTheme::muted()));
        wrap->addWidget(item);
    }
    stripColumn->addWidget(legend);
    column->addWidget(stripBlock);
    column->addWidget(new GroupDivider(dividers::kCardInset));
    for (int i = 0; i < report.sources.size(); ++i) {
        // The first row already has the card-wide divider above it, so the inset ones go only
        // between rows: three tools get two.
        if (i > 0)
            column->addWidget(new GroupDivider(kToolDivider));
        column->addWidget(toolRow(report.sources.at(i), metric, total, narrow));
    }
    card->setContent(content);

    auto *footer = new GantrixLabel(QStringLiteral("Tool-wise totals computed from local session logs using live ")
            + report.pricingSource
            + QStringLiteral(" rates. Savings apply only to prompt and cached context (0% on model output)."),
        GantrixType::detail, GantrixTheme::muted());
    footer->setFont(gantrixFont(GantrixType::detail));
    // The sentence is longer than a small card is wide, so it has to wrap.
    footer->setWordWrap(true);
    footer->setContentsMargins(kMetrics.footerHorizontalPadding, kMetrics.footerTopPadding,
        kMetrics.footerHorizontalPadding, kMetrics.footerBottomPadding);
    card->setFooter(footer);
}

} // namespace gantrix
