/*
 * Lays out the savings card and fills it from measured totals and activity points. The constructor
 * builds the fixed widgets once; the curve and its axis are the exception and are replaced by
 * rebuildCurve when the width crosses the narrow breakpoint. setData pushes new figures into the
 * widgets, while setContentWidth asks OverviewRules for the layout and applyLayout puts it in
 * place. Hover reports from the curve go through setHovered to syncReadout, the one place that
 * writes the readout text.
 */
#include "ui/commandcenter/overview/SavingsOverview.h"

#include "core/commandcenter/overview/OverviewRules.h"
#include "ui/commandcenter/overview/SavingsAmountLabel.h"
#include "ui/foundation/ActivitySparkline.h"
#include "core/foundation/GantrixFormat.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace gantrix {

namespace {

// The card's digits are all monospaced.
constexpr struct
{
    int cardPaddingTop = 13;
    int cardPaddingBottom = 11;
    int blockSpacing = 12; // the savings block and the tile group, side by side or stacked
    int savingsSpacing = 2;
    int initialTileLeadingPadding = 12;
    int tileSpacing = 3;
    double tileTitleMinimumScale = 0.85;
    double tileValueMinimumScale = 0.8;
    double tileDividerWidth = 0.5;
    int headerPaddingTop = 14;
    int headerSpacing = 6;
    int readoutMinimumGap = 4;
    int curveOverhang = 7; // the curve reaches this far past the content edge on both sides
    int curvePaddingTop = 3;
    int axisPaddingTop = 3;
} kMetrics{};

constexpr TextStyle kMutedLineText{11, QFont::Normal, 0, true};
constexpr TextStyle kTileValueText{17, QFont::DemiBold, -0.3, true};
constexpr TextStyle kRecapTitleText{12.5, QFont::DemiBold};

// The font set here replaces the body style given to the constructor, so callers choose the look
// through `font` alone.
GantrixLabel *textLabel(const QString &text, const QFont &font, std::optional<DynamicColor> color, QWidget *parent)
{
    auto *label = new GantrixLabel(text, GantrixType::body, std::move(color), parent);
    label->setFont(font);
    return label;
}

} // namespace

SavingsMetricTile::SavingsMetricTile(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    // A starting value only: the card's applyLayout sets the padding again for its width through
    // setLeadingPadding.
    m_row->setContentsMargins(kMetrics.initialTileLeadingPadding, 0, 0, 0);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kMetrics.tileSpacing);
    m_title = textLabel(title, gantrixFont(kMutedLineText), GantrixTheme::muted(), this);
    m_title->setElideMode(Qt::ElideRight);
    m_title->setMinimumScale(kMetrics.tileTitleMinimumScale);
    m_value = textLabel(QString(), gantrixFont(kTileValueText), std::nullopt, this);
    m_value->setElideMode(Qt::ElideRight);
    m_value->setMinimumScale(kMetrics.tileValueMinimumScale);
    column->addWidget(m_title);
    column->addWidget(m_value);
    m_row->addLayout(column);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SavingsMetricTile::setValue(const QString &value, const QString &tooltip)
{
    // Text and tooltip are written only when they differ, so a refresh with the same figures
    // leaves the label alone.
    if (m_value->text() != value)
        m_value->setText(value);
    // The tooltip is converted before the comparison, because toolTip() returns the converted text
    // that was stored last time.
    const QString tip = plainToolTip(tooltip);
    if (toolTip() != tip)
        setToolTip(tip);
}

QString SavingsMetricTile::value() const
{
    return m_value->text();
}

void SavingsMetricTile::setLeadingPadding(double padding)
{
    m_row->setContentsMargins(int(std::round(padding)), 0, 0, 0);
}

void SavingsMetricTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The hairline is painted over the tile's left edge, inside the leading padding, so it takes
    // no layout room from the title and value.
    p.fillRect(QRectF(0, 0, kMetrics.tileDividerWidth, height()), GantrixTheme::border().resolve(this));
}

SavingsOverview::SavingsOverview(QWidget *parent)
    : DashboardCard(parent)
{
    setObjectName(QStringLiteral("savingsOverview"));
    m_column = new QVBoxLayout(this);
    m_column->setSpacing(0);

    // Row 1: the savings block and the three tiles.
    m_top = new QWidget(this);
    // A QBoxLayout rather than a QHBoxLayout, since applyLayout switches its direction when the
    // blocks are stacked. It stays empty until applyLayout adds the savings block and the tiles.
    m_topRow = new QBoxLayout(QBoxLayout::LeftToRight, m_top);
    m_topRow->setContentsMargins(0, 0, 0, 0);
    m_topRow->setSpacing(kMetrics.blockSpacing);

    m_savings = new QWidget(m_top);
    auto *savingsColumn = new QVBoxLayout(m_savings);
    savingsColumn->setContentsMargins(0, 0, 0, 0);
    savingsColumn->setSpacing(kMetrics.savingsSpacing);
    savingsColumn->addWidget(
        textLabel(QStringLiteral("Est. Saved"), gantrixFont(GantrixType::body), GantrixTheme::muted(), m_savings));
    m_amount = new SavingsAmountLabel(m_savings);
    savingsColumn->addWidget(m_amount);
    m_tokens = textLabel(QString(), gantrixFont(kMutedLineText), GantrixTheme::muted(), m_savings);
    m_tokens->setElideMode(Qt::ElideRight);
    savingsColumn->addWidget(m_tokens);

    m_tiles = new QWidget(m_top);
    m_tiles->setObjectName(QStringLiteral("savingsTiles"));
    auto *tilesRow = new QHBoxLayout(m_tiles);
    tilesRow->setContentsMargins(0, 0, 0, 0);
    tilesRow->setSpacing(0);
    // The order matters: setData addresses the tiles by index, 0 for compression, 1 for secrets
    // and 2 for threats. The equal stretch of 1 shares the group's spare width among them.
    for (const char *title : {"Compression", "Secrets Scrubbed", "Threats Stopped"}) {
        auto *tile = new SavingsMetricTile(QString::fromUtf8(title), m_tiles);
        tilesRow->addWidget(tile, 1);
        m_metricTiles.append(tile);
    }
    m_column->addWidget(m_top);

    // Row 2: the header with the readout.
    m_header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(0, kMetrics.headerPaddingTop, 0, 0);
    headerRow->setSpacing(kMetrics.headerSpacing);
    headerRow->addWidget(
        textLabel(QStringLiteral("Activity Recap"), gantrixFont(kRecapTitleText), std::nullopt, m_header));
    headerRow->addStretch(1);
    // Keeps a minimum gap when the stretch before it has shrunk to nothing and the readout starts
    // to elide.
    headerRow->addSpacing(kMetrics.readoutMinimumGap);
    m_readout = textLabel(QString(), gantrixFont(kMutedLineText), GantrixTheme::muted(), m_header);
    m_readout->setElideMode(Qt::ElideRight);
    m_readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    headerRow->addWidget(m_readout);
    m_column->addWidget(m_header);

    // Rows 3 and 4: the curve, 7 pt wider than the content on each side, and its axis.
    m_curveBox = new QVBoxLayout;
    m_curveBox->setSpacing(0);
    m_column->addLayout(m_curveBox);
    m_axisBox = new QVBoxLayout;
    m_axisBox->setSpacing(0);
    m_column->addLayout(m_axisBox);

    // m_narrow must match the starting width here, because setContentWidth rebuilds the curve only
    // when the flag changes. The calls below need the boxes and the readout label, so they come
    // last.
    m_narrow = OverviewRules::savingsLayout(m_width).narrow;
    rebuildCurve();
    applyLayout();
    syncReadout();
}

void SavingsOverview::setData(
    const MeasuredTotals &totals, const QString &amount, const QList<SparkPoint> &points, const QString &window)
{
    // The totals are stored before anything calls syncReadout, which reads the command count from
    // them; setHovered below does so when the window has changed.
    m_totals = totals;
    m_amount->setAmount(amount);
    const QString tokensTip = plainToolTip(OverviewRules::tokensSavedTooltip(totals.estTokensSaved));
    const QString tokens = OverviewRules::tokensSavedLine(totals.estTokensSaved);
    if (m_tokens->text() != tokens)
        m_tokens->setText(tokens);
    if (m_savings->toolTip() != tokensTip)
        m_savings->setToolTip(tokensTip);
    // These indices rely on the three tiles made in the constructor, in that order.
    m_metricTiles[0]->setValue(
        OverviewRules::compressionValue(totals.compressionRatio), OverviewRules::compressionTooltip(totals));
    m_metricTiles[1]->setValue(
        GantrixFormat::compactCount(totals.secretsRedacted), OverviewRules::secretsTooltip(totals.secretsRedacted));
    m_metricTiles[2]->setValue(
        GantrixFormat::compactCount(totals.threatsBlocked), OverviewRules::threatsTooltip(totals.threatsBlocked));

    // A new window starts without a hovered point (not on the first data).
    if (m_hasWindow && window != m_window)
        setHovered(std::nullopt);
    m_window = window;
    m_hasWindow = true;
    // Equal points are not passed on, so a periodic update with the same activity does not restart
    // the curve or disturb the point under the pointer.
    if (points != m_points) {
        m_points = points;
        // The curve reports no hover for new points itself.
        m_sparkline->setPoints(m_points);
        m_axis->setPoints(m_points);
    }
    m_sparkline->setAccessibleName(QStringLiteral("Activity during ") + window);
    m_sparkline->setAccessibleDescription(OverviewRules::commandsReadout(totals.commands));
    // Needed even when the points are the same, because the command count in the readout may have
    // changed with the totals.
    syncReadout();
}

void SavingsOverview::setContentWidth(double width)
{
    // The width is stored first, since rebuildCurve and applyLayout both read m_width. Crossing
    // the narrow breakpoint costs a new curve; other width changes only lay the card out again,
    // which also covers a switch between stacked and side by side.
    m_width = width;
    const bool narrow = OverviewRules::savingsLayout(width).narrow;
    if (narrow != m_narrow) {
        m_narrow = narrow;
        rebuildCurve();
    }
    applyLayout();
}

QString SavingsOverview::readout() const
{
    return m_readout->text();
}

void SavingsOverview::rebuildCurve()
{
    // The curve's height and the axis' intervals are fixed when they are made: a new
    // breakpoint makes new ones.
    const OverviewRules::SavingsLayout l = OverviewRules::savingsLayout(m_width);
    // Both pointers are null on the call from the constructor, so there is nothing to remove then.
    if (m_sparkline) {
        m_curveBox->removeWidget(m_sparkline);
        // deleteLater waits for the event loop, so the old curve is taken out of the layout and
        // hidden now; otherwise it could show beside the new one until then.
        m_sparkline->hide();
        m_sparkline->deleteLater();
    }
    if (m_axis) {
        m_axisBox->removeWidget(m_axis);
        m_axis->hide();
        m_axis->deleteLater();
    }
    // The hovered point belonged to the curve being replaced, which will not be there to report
    // that the pointer has left. Without the reset its label would stay in the readout.
    m_hovered.reset();
    // The callback goes through a QPointer, so a report that arrives once the card is gone is
    // dropped instead of reaching a dead object.
    QPointer<SavingsOverview> self(this);
    // The current points are handed over at once, so a breakpoint change keeps the data without
    // another setData.
    m_sparkline = new ActivitySparklineView(
        m_points, l.sparklineHeight, true,
        [self](const std::optional<SparkPoint> &point) {
            if (self)
                self->setHovered(point);
        },
        this);
    m_sparkline->setObjectName(QStringLiteral("activitySparkline"));
    m_sparkline->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_sparkline->setAccessibleName(QStringLiteral("Activity during ") + m_window);
    m_axis = new ActivityTimeAxis(m_points, l.axisIntervals, this);
    m_axis->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_curveBox->addWidget(m_sparkline);
    m_axisBox->addWidget(m_axis);
    syncReadout();
}

void SavingsOverview::applyLayout()
{
    const OverviewRules::SavingsLayout l = OverviewRules::savingsLayout(m_width);
    const int pad = int(l.horizontalPadding);
    // The side margins stay 0 because every block sets its own. With a padding of 20 the top row,
    // header and axis get 20, while the curve's box gets 20 - 7 = 13.
    m_column->setContentsMargins(0, kMetrics.cardPaddingTop, 0, kMetrics.cardPaddingBottom);
    m_top->setContentsMargins(pad, 0, pad, 0);
    m_header->setContentsMargins(pad, 0, pad, 0);
    // The curve reaches 7 pt past the content edge on both sides; the axis keeps to it.
    m_curveBox->setContentsMargins(
        pad - kMetrics.curveOverhang, kMetrics.curvePaddingTop, pad - kMetrics.curveOverhang, 0);
    m_axisBox->setContentsMargins(pad, kMetrics.axisPaddingTop, pad, 0);

    // Deleting a layout item frees the item or the stretch, not the widget it holds, so m_savings
    // and m_tiles can be added again. Without emptying the row first, each pass would leave
    // another stretch behind.
    while (m_topRow->count() > 0)
        delete m_topRow->takeAt(0);
    if (l.stacked) {
        m_topRow->setDirection(QBoxLayout::TopToBottom);
        m_topRow->addWidget(m_savings);
        m_topRow->addWidget(m_tiles);
        // Lifts the cap that the side-by-side branch may have set earlier, so stacked tiles can
        // fill the whole width.
        m_tiles->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        m_topRow->setDirection(QBoxLayout::LeftToRight);
        // The tiles take the room up to their cap first; the gap takes what is left.
        m_topRow->addWidget(m_savings, 0, Qt::AlignVCenter);
        m_topRow->addStretch(0);
        m_topRow->addWidget(m_tiles, 1, Qt::AlignVCenter);
        // The rules must supply tileGroupMaxWidth whenever the layout is not stacked, as it is
        // read here without a check. Rounding down keeps the group within the cap: 430.7 becomes
        // 430.
        m_tiles->setMaximumWidth(int(std::floor(*l.tileGroupMaxWidth)));
    }
    m_tiles->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_amount->setFontSize(l.amountFontSize);
    for (SavingsMetricTile *tile : std::as_const(m_metricTiles))
        tile->setLeadingPadding(l.tileLeadingPadding);
}

// Receives the point under the pointer from the curve, or nullopt when there is none; setData also
// calls it with nullopt to drop a point of the former window.
void SavingsOverview::setHovered(const std::optional<SparkPoint> &point)
{
    m_hovered = point;
    syncReadout();
}

void SavingsOverview::syncReadout()
{
    // Passes the hovered point's label if there is one, together with the command count, and
    // leaves the choice of wording to OverviewRules.
    const QString text = OverviewRules::activityReadout(
        m_hovered ? std::optional<QString>(m_hovered->label) : std::nullopt, m_totals.commands);
    if (m_readout->text() != text)
        m_readout->setText(text);
}

} // namespace gantrix
