/*
 * Draws an activity curve with a hover marker and tooltip, and a row of time labels for it. The
 * grid and the curve are painted through cached layers, while the marker, and the dots during a
 * hover, go directly on top. Mouse moves and new points only change state and ask for a repaint;
 * paintEvent() computes the curve when it is missing. Hit testing and painting take their geometry
 * from the same helpers, so the marker lands where the pointer was matched.
 */
#include "ui/foundation/ActivitySparkline.h"

#include "ui/platform/Appearance.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/Painting.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace gantrix {

namespace {

constexpr TextStyle kEmptyText{11.5};
constexpr TextStyle kTooltipLabelText{11.5, QFont::Medium, 0, true};
constexpr TextStyle kTooltipDetailText{10.5};
constexpr TextStyle kAxisText{11};

// Packs date, value and tone into bytes, so one string can tell whether the curve changed and also
// key its layer. Label and detail are left out. Tone is stored plus one, which keeps 0 free for no
// tone: a tone of 0 becomes 1. With 8-byte dates and values a point takes 17 bytes, so 24 points
// take 408.
QByteArray curveKey(const QList<SparkPoint> &points)
{
    QByteArray key;
    key.reserve(points.size() * qsizetype(2 * sizeof(double) + 1));
    for (const SparkPoint &p : points) {
        key.append(reinterpret_cast<const char *>(&p.date), sizeof p.date);
        key.append(reinterpret_cast<const char *>(&p.value), sizeof p.value);
        key.append(p.tone ? char(int(*p.tone) + 1) : char(0));
    }
    return key;
}

} // namespace

// m_curveKey is built from the member, as the parameter has been moved from; m_points must
// therefore be declared before it in the class.
ActivitySparklineView::ActivitySparklineView(
    QList<SparkPoint> points, double height, bool showsTooltip, HoverCallback onHoverPoint, QWidget *parent)
    : QWidget(parent)
    , m_points(std::move(points))
    , m_height(height)
    , m_showsTooltip(showsTooltip)
    , m_onHover(std::move(onHoverPoint))
    , m_curveKey(curveKey(m_points))
{
    // Without tracking, move events arrive only while a button is held, and plain hovering would
    // do nothing.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(height)));
}

// Equal points return early and keep the hover. Any other list drops it, because the old index
// might now mean another point or lie past the end; the callback then gets nullopt even when
// nothing was hovered.
void ActivitySparklineView::setPoints(QList<SparkPoint> points)
{
    if (points == m_points)
        return;
    m_points = std::move(points);
    // New texts alone (a bucket's command count) leave the curve as it is drawn.
    QByteArray key = curveKey(m_points);
    if (key != m_curveKey) {
        m_curveKey = std::move(key);
        m_curve.reset();
    }
    m_hovered.reset();
    if (m_onHover)
        m_onHover(std::nullopt);
    update();
}

QSize ActivitySparklineView::sizeHint() const
{
    return QSize(240, int(std::ceil(m_height)));
}

// An x that yields no index leaves the current hover in place; leaving the widget or setting new
// points ends it. The callback fires when the index changes, not on each mouse move.
void ActivitySparklineView::hoverAt(double x)
{
    const auto xs = normalizedXPositions(m_points);
    const auto index = sparklineHoverIndex(xs, x, sparklinePlot(width(), m_height));
    if (!index || index == m_hovered)
        return;
    m_hovered = index;
    if (m_onHover)
        m_onHover(m_points.at(*index));
    update();
}

void ActivitySparklineView::clearHover()
{
    if (!m_hovered)
        return;
    m_hovered.reset();
    if (m_onHover)
        m_onHover(std::nullopt);
    update();
}

void ActivitySparklineView::mouseMoveEvent(QMouseEvent *event)
{
    hoverAt(event->position().x());
}

void ActivitySparklineView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    clearHover();
}

void ActivitySparklineView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const double W = width();
    const SparklinePlot plot = sparklinePlot(W, m_height);
    const bool dark = Appearance::isDark(this);
    const QSizeF size = this->size();

    // Grid: four dashed lines, drawn even with no points.
    m_gridLayer.draw(&p, size, dark, {}, [&](QPainter *g) {
        g->setRenderHint(QPainter::Antialiasing);
        QPen grid(GantrixTheme::border().resolve(dark), 0.75);
        grid.setCapStyle(Qt::FlatCap);
        grid.setJoinStyle(Qt::MiterJoin);
        // Qt counts dash lengths in pen widths, so dividing by 0.75 gives dashes 3 long with gaps
        // of 4.
        grid.setDashPattern({3 / 0.75, 4 / 0.75});
        g->setPen(grid);
        for (int i = 0; i <= 3; ++i) {
            const double y = 14 + plot.height * i / 3.0;
            g->drawLine(QPointF(8, y), QPointF(8 + plot.width, y));
        }
    });

    p.setRenderHint(QPainter::Antialiasing);
    if (m_points.isEmpty()) {
        p.setFont(gantrixFont(kEmptyText));
        p.setPen(GantrixTheme::muted().resolve(this));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("No activity recorded in this window"));
        return;
    }

    const QList<double> xs = normalizedXPositions(m_points);
    // Reached only with points present, and kept across hovers and repaints until setPoints() sees
    // a new key.
    if (!m_curve)
        m_curve = curveSamples(m_points, xs);
    const CurveSamples &curve = *m_curve;
    const auto drawDots = [&](QPainter *d) {
        d->setPen(Qt::NoPen);
        for (int j = 0; j < m_points.size() && j < xs.size(); ++j) {
            const bool hovered = m_hovered == j;
            const auto &pt = m_points[j];
            if (!pt.tone && !hovered)
                continue;
            // The dot takes its height from the curve at this x, not from the raw value, so it
            // sits on the line. The ratio is held to 1: a value of 12 over a peak of 10 is drawn
            // at full plot height.
            const double c = curveValueAt(m_points, xs, xs[j]);
            const QPointF centre(8 + plot.width * xs[j], plot.baseline - plot.height * std::min(c / curve.peak, 1.0));
            // A disc in the surface colour, 4 wider than the dot, goes beneath it as a ring: 11.5
            // under 7.5 when hovered, 10 under 6 otherwise.
            const double size = hovered ? 7.5 : 6;
            d->setBrush(GantrixTheme::surface().resolve(dark));
            d->drawEllipse(centre, (size + 4) / 2, (size + 4) / 2);
            d->setBrush(pt.tone ? toneColors(*pt.tone).vivid.resolve(dark) : GantrixTheme::ink().resolve(dark));
            d->drawEllipse(centre, size / 2, size / 2);
        }
    };
    // The curve, its fill and (at rest) the tone dots change only with the points, which drop
    // the layer; with a hovered point the marker goes between the curve and the dots.
    const bool hovering = m_hovered && *m_hovered < xs.size();
    // The suffix keeps two pictures apart: with dots at rest, without them while hovering. Moving
    // from one point to the next keeps the "h" key, so only the marker and dots differ between
    // those repaints.
    m_curveLayer.draw(&p, size, dark, m_curveKey + (hovering ? "h" : "r"), [&](QPainter *c) {
        c->setRenderHint(QPainter::Antialiasing);
        QPainterPath line;
        for (int j = 0; j < curve.samples.size(); ++j) {
            // Dividing by 127 puts sample 0 at x = 8 and sample 127 at 8 + plot.width.
            const QPointF pt(8 + plot.width * j / 127.0, plot.baseline - plot.height * curve.samples[j] / curve.peak);
            j == 0 ? line.moveTo(pt) : line.lineTo(pt);
        }
        QPainterPath area;
        area.moveTo(8, plot.baseline);
        for (int j = 0; j < curve.samples.size(); ++j)
            area.lineTo(8 + plot.width * j / 127.0, plot.baseline - plot.height * curve.samples[j] / curve.peak);
        area.lineTo(8 + plot.width, plot.baseline);
        area.closeSubpath();

        const DynamicColor &blue = GantrixTheme::chartBlue();
        QLinearGradient fill(QPointF(0, 14), QPointF(0, plot.baseline));
        fill.setColorAt(0, blue.opacity(0.24).resolve(dark));
        fill.setColorAt(1, blue.opacity(0.005).resolve(dark));
        Paint::fill(c, area, fill);
        QPen stroke(blue.resolve(dark), 2.3);
        stroke.setCapStyle(Qt::RoundCap);
        stroke.setJoinStyle(Qt::RoundJoin);
        c->setPen(stroke);
        c->setBrush(Qt::NoBrush);
        c->drawPath(line);
        if (!hovering)
            drawDots(c);
    });
    if (hovering) {
        const double hx = 8 + plot.width * xs[*m_hovered];
        p.setPen(QPen(GantrixTheme::borderStrong().resolve(this), 1));
        p.drawLine(QPointF(hx, 10), QPointF(hx, plot.baseline));
        drawDots(&p);
    }

    if (m_showsTooltip && m_hovered && *m_hovered < m_points.size() && *m_hovered < xs.size()) {
        const SparkPoint &pt = m_points[*m_hovered];
        const double px = 8 + plot.width * xs[*m_hovered];
        const TooltipPlacement place = sparklineTooltipPlacement(px, W);
        const QFont labelFont = gantrixFont(kTooltipLabelText);
        const QFont detailFont = gantrixFont(kTooltipDetailText);
        const QFontMetricsF lf(labelFont), df(detailFont);
        const bool hasDetail = pt.detail && !pt.detail->isEmpty();
        // A label 14 high and a detail 13 high give 14 + 1 + 13 = 28, and the box adds 5 above and
        // below for 38. With no detail, or an empty one, it is 14 + 10 = 24.
        const double contentH = lf.height() + (hasDetail ? 1 + df.height() : 0);
        const QRectF box(place.left, 4, place.width, contentH + 10);
        Paint::shadow(&p, box, 8, GantrixTheme::overlayTightShadow().resolve(this), 6, QPointF(0, 2));
        Paint::fill(&p, Paint::rounded(box, 8), GantrixTheme::primary().resolve(this));
        const QRectF inner = box.adjusted(9, 5, -9, -5);
        const Qt::Alignment h = place.trailingAligned ? Qt::AlignRight : Qt::AlignLeft;
        p.setFont(labelFont);
        p.setPen(GantrixTheme::onPrimary().resolve(this));
        p.drawText(QRectF(inner.left(), inner.top(), inner.width(), lf.height()), h | Qt::AlignVCenter,
            lf.elidedText(pt.label, Qt::ElideRight, inner.width()));
        if (hasDetail) {
            p.setFont(detailFont);
            p.setPen(GantrixTheme::primaryKbdFg().resolve(this));
            p.drawText(QRectF(inner.left(), inner.top() + lf.height() + 1, inner.width(), df.height()),
                h | Qt::AlignVCenter, df.elidedText(*pt.detail, Qt::ElideRight, inner.width()));
        }
    }
}

// ---- ActivityTimeAxis

ActivityTimeAxis::ActivityTimeAxis(QList<SparkPoint> points, int intervals, QWidget *parent)
    : QWidget(parent)
    , m_points(std::move(points))
    , m_intervals(intervals)
    , m_labels(activityAxisLabels(m_points, m_intervals))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ActivityTimeAxis::setPoints(QList<SparkPoint> points)
{
    if (points == m_points)
        return;
    // Read before m_labels is replaced, as the check below compares the old state with the new.
    const bool hadLabels = !m_labels.isEmpty();
    m_points = std::move(points);
    m_labels = activityAxisLabels(m_points, m_intervals);
    // The axis is as tall as its labels and has none without points: its layout must hear
    // when that changes.
    if (!labels().isEmpty() != hadLabels)
        updateGeometry();
    update();
}

QSize ActivityTimeAxis::sizeHint() const
{
    const QFontMetricsF fm(gantrixFont(kAxisText));
    return QSize(200, labels().isEmpty() ? 0 : int(std::ceil(fm.height())));
}

void ActivityTimeAxis::paintEvent(QPaintEvent *)
{
    const QStringList texts = labels();
    if (texts.isEmpty())
        return;
    QPainter p(this);
    const QFont font = gantrixFont(kAxisText);
    const QFontMetricsF fm(font);
    p.setFont(font);
    p.setPen(GantrixTheme::muted().resolve(this));
    // First label at the leading edge, last at the trailing edge, the rest evenly between
    // (flexible gaps of equal share between consecutive labels).
    // The labels change only with the points: measured and shaped once for them.
    if (m_measured != texts || m_shaped.size() != size_t(texts.size())) {
        m_measured = texts;
        m_widths.clear();
        for (const QString &t : texts)
            m_widths.append(fm.horizontalAdvance(t));
        m_shaped = std::vector<ShapedText>(size_t(texts.size()));
    }
    const QList<double> &widths = m_widths;
    double total = 0;
    for (const double w : widths)
        total += w;
    const qsizetype gaps = texts.size() - 1;
    // Consecutive labels keep 2 between them and share what is left. At width 200 with labels 30,
    // 40 and 30 wide, free is 200 - 100 - 4 = 96 and gap is 48, so they start at 0, 80 and 170 and
    // the last ends at 200. When the labels do not fit, free is 0 and the row runs past the right
    // edge.
    const double free = std::max(0.0, width() - total - 2.0 * gaps);
    // A single label has no gap, and the check avoids a division by zero.
    const double gap = gaps > 0 ? free / gaps : 0;
    double x = 0;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        m_shaped[size_t(i)].draw(&p, QRectF(x, 0, widths[i] + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, texts[i]);
        x += widths[i] + 2 + gap;
    }
}

} // namespace gantrix
