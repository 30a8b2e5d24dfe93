/*
 * Draws a set of quantities as one segmented bar with a legend below it, and links the two through
 * a shared hover state. ContextSplit owns the slices and the hovered id; the bar reads both from
 * it whenever it paints, while legend rows keep a copy of their slice. Pointing at a segment or a
 * legend row calls setHovered on the owner, which repaints the bar with new opacities. setSlices
 * stores the new data first, then syncs the legend and repaints the bar.
 */
#include "ui/commandcenter/overview/ContextSplit.h"

#include "ui/commandcenter/overview/OverviewLinkButton.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/Painting.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

namespace gantrix {

namespace {

constexpr struct
{
    int barPaddingAbove = 14;
    int barPaddingBelow = 12;
    double barHeight = 8;
    int barHintWidth = 120;
    double barRadius = 4;
    double trackEdgeWidth = 1; // drawn inside the bar's edge
    int legendRowHeight = 29;
    int legendSpacing = 10;
    double legendDot = 7;
} kMetrics{};

constexpr TextStyle kLegendValueText{12, QFont::DemiBold, 0, true};

} // namespace

DynamicColor chartColor(OverviewRules::ChartColor color)
{
    switch (color) {
    case OverviewRules::ChartColor::blue:
        return GantrixTheme::chartBlue();
    case OverviewRules::ChartColor::purple:
        return GantrixTheme::chartPurple();
    case OverviewRules::ChartColor::amber:
        return GantrixTheme::chartAmber();
    case OverviewRules::ChartColor::danger:
        return GantrixTheme::chartDanger();
    }
    // Reached just for a value outside the four cases, so that the function returns a colour in
    // that case too.
    return GantrixTheme::chartBlue();
}

ContextSplitBar::ContextSplitBar(ContextSplit *owner)
    : QWidget(owner)
    , m_owner(owner)
{
    setFixedHeight(int(kMetrics.barHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without mouse tracking Qt sends move events only while a button is held, and plain pointing
    // would not highlight a segment.
    setMouseTracking(true);
}

QSize ContextSplitBar::sizeHint() const
{
    return QSize(kMetrics.barHintWidth, int(kMetrics.barHeight));
}

// Uses the same segment calculation as paintEvent, at the widget's current width, so the hit areas
// match what is drawn. A segment includes its left edge but not its right one: with x 10 and width
// 20 it covers 10 up to, but not including, 30.
std::optional<QString> ContextSplitBar::sliceAt(double x) const
{
    const auto &slices = m_owner->slices();
    for (const OverviewRules::SplitSegment &s : OverviewRules::splitSegments(slices, width()))
        if (x >= s.x && x < s.x + s.width)
            return slices[s.slice].id;
    return std::nullopt;
}

void ContextSplitBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const QPainterPath shape = Paint::rounded(r, kMetrics.barRadius);
    const auto &slices = m_owner->slices();
    const QList<OverviewRules::SplitSegment> segments = OverviewRules::splitSegments(slices, r.width());
    // No segments means there is nothing to show in proportion, so the empty track is drawn
    // instead.
    if (segments.isEmpty()) {
        Paint::fill(&p, shape, GantrixTheme::trayBg().resolve(this));
        // The tray fill alone hardly differs from the card it lies on: an edge shows the track.
        const double inset = kMetrics.trackEdgeWidth / 2;
        // A pen is centred on its path, so the path moves in by half the edge width, 1 / 2 = 0.5,
        // to keep the whole line inside the widget. The radius shrinks by the same amount, from 4
        // to 3.5, and the corners stay concentric.
        p.setPen(QPen(GantrixTheme::controlBoundary().resolve(this), kMetrics.trackEdgeWidth));
        p.setBrush(Qt::NoBrush);
        p.drawPath(Paint::rounded(r.adjusted(inset, inset, -inset, -inset), kMetrics.barRadius - inset));
        return;
    }
    // The segments are plain rectangles; the clip gives the ends of the bar their round corners.
    p.setClipPath(shape);
    for (const OverviewRules::SplitSegment &s : segments) {
        const OverviewRules::TickSlice &slice = slices[s.slice];
        QColor c = chartColor(slice.color).resolve(this);
        // Multiplying keeps any transparency the theme colour already has, where setting the
        // opacity alone would overwrite it.
        c.setAlphaF(c.alphaF() * OverviewRules::segmentOpacity(m_owner->hovered(), slice.id));
        p.fillRect(QRectF(s.x, 0, s.width, r.height()), c);
    }
}

void ContextSplitBar::mouseMoveEvent(QMouseEvent *event)
{
    // Over a gap sliceAt returns no id, which clears the highlight.
    m_owner->setHovered(sliceAt(event->position().x()));
}

void ContextSplitBar::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_owner->setHovered(std::nullopt);
}

bool ContextSplitBar::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The id is looked up afresh from the tooltip's position instead of taken from the hovered
        // state, which a legend row may also have set.
        const auto id = sliceAt(help->pos().x());
        for (const OverviewRules::TickSlice &slice : m_owner->slices()) {
            if (id && slice.id == *id) {
                QToolTip::showText(help->globalPos(), plainToolTip(OverviewRules::segmentTooltip(slice)), this);
                return true;
            }
        }
        // Over a gap or an empty bar an earlier tooltip is taken down. The event is marked as
        // ignored, yet true is returned so that QWidget's own tooltip handling does not run.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

ContextSplitLegendRow::ContextSplitLegendRow(ContextSplit *owner)
    : QWidget(owner)
    , m_owner(owner)
{
    setFixedHeight(kMetrics.legendRowHeight);
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    // The dot is painted, not laid out, so the left margin reserves its room: 7 for the dot and 10
    // for the space after it put the label at 17.
    row->setContentsMargins(int(kMetrics.legendDot) + kMetrics.legendSpacing, 0, 0, 0);
    row->setSpacing(kMetrics.legendSpacing);
    m_label = new GantrixLabel(QString(), GantrixType::body, GantrixTheme::muted(), this);
    m_label->setFont(gantrixFont(GantrixType::body));
    m_label->setElideMode(Qt::ElideRight);
    m_value = new GantrixLabel(QString(), GantrixType::body, std::nullopt, this);
    m_value->setFont(gantrixFont(kLegendValueText));
    row->addWidget(m_label, 1);
    row->addWidget(m_value);
}

void ContextSplitLegendRow::setSlice(const OverviewRules::TickSlice &slice)
{
    // The colours must be compared before m_slice is overwritten, or the change would go
    // unnoticed. The labels repaint themselves when their text changes, but the dot belongs to
    // this widget and needs its own update.
    const bool recolour = slice.color != m_slice.color;
    m_slice = slice;
    if (m_label->text() != slice.label)
        m_label->setText(slice.label);
    if (m_value->text() != slice.formattedValue)
        m_value->setText(slice.formattedValue);
    if (recolour)
        update();
}

void ContextSplitLegendRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(chartColor(m_slice.color).resolve(this));
    // Centres the dot vertically: in a row 29 high its top is at (29 - 7) / 2 = 11.
    p.drawEllipse(QRectF(0, (height() - kMetrics.legendDot) / 2, kMetrics.legendDot, kMetrics.legendDot));
}

void ContextSplitLegendRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // The id comes from the slice set last, so a row that is refilled reports its new slice.
    m_owner->setHovered(m_slice.id);
}

void ContextSplitLegendRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // Going from one row to the next clears the highlight and sets it again. Qt merges update
    // requests, so this need not cost two paints.
    m_owner->setHovered(std::nullopt);
}

ContextSplit::ContextSplit(std::function<void()> openAudit, QWidget *parent)
    : DashboardCard(parent)
    , m_openAudit(std::move(openAudit))
    , m_legendBox(nullptr)
    , m_legend(nullptr)
{
    setObjectName(QStringLiteral("contextSplit"));
    m_auditLink = new OverviewLinkButton(QStringLiteral("Audit Log"), QStringLiteral("arrow.up.right"), this);
    m_auditLink->setObjectName(QStringLiteral("auditLogLink"));
    connect(m_auditLink, &QAbstractButton::clicked, this, [this] {
        if (m_openAudit)
            m_openAudit();
    });
    auto *column = addHeader(QStringLiteral("Context & Firewall Split"), m_auditLink);

    column->addSpacing(kMetrics.barPaddingAbove);
    m_bar = new ContextSplitBar(this);
    m_bar->setObjectName(QStringLiteral("splitBar"));
    column->addWidget(m_bar);
    column->addSpacing(kMetrics.barPaddingBelow);

    m_legendBox = new QVBoxLayout;
    m_legendBox->setContentsMargins(0, 0, 0, 0);
    m_legendBox->setSpacing(0);
    column->addLayout(m_legendBox);
    column->addStretch(1);
    // m_legendBox has to exist before the row list is bound to it, hence the null start in the
    // initialiser list.
    m_legend = KeyedRows<ContextSplitLegendRow>(m_legendBox);
}

void ContextSplit::setSlices(const QList<OverviewRules::TickSlice> &slices)
{
    // Equal data ends here, which spares the legend sync and the repaint on refreshes that change
    // nothing.
    if (slices == m_slices)
        return;
    m_slices = slices;
    m_legend.sync(
        m_slices, [](const OverviewRules::TickSlice &s) { return s.id; },
        [this](const OverviewRules::TickSlice &) { return new ContextSplitLegendRow(this); },
        [](ContextSplitLegendRow *row, const OverviewRules::TickSlice &s, int) { row->setSlice(s); });
    // The bar holds no slices of its own and cannot notice the change, so it has to be told to
    // repaint.
    m_bar->update();
}

void ContextSplit::setHovered(const std::optional<QString> &id)
{
    // Mouse moves arrive far more often than the slice changes; this test keeps moves within one
    // segment from repainting the bar.
    if (id == m_hovered)
        return;
    m_hovered = id;
    m_bar->update();
}

} // namespace gantrix
