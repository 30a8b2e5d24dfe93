/*
 * Draws a disc with a mark on it and plays the mark's entrance when the widget is shown or its
 * kind changes. One value, m_progress, drives both forms: for a tick or cross it is the share of
 * the stroke drawn, for a lock or clock it sets the opacity and scale of a symbol. playEntrance()
 * runs it from 0 to 1, or puts it straight at 1 when motion is off, and paintEvent() reads
 * whatever it holds at that moment.
 */
#include "ui/foundation/StrokeCheckmark.h"

#include "ui/platform/Symbols.h"
#include "ui/foundation/AnimatedValue.h"
#include "core/foundation/ControlRules.h"
#include "ui/foundation/GantrixTheme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace gantrix {

namespace {
// The polylines of the tick and the cross inside their square box.
QList<QList<QPointF>> markLines(StrokeCheckmark::Kind kind, const QRectF &r)
{
    // Y grows downwards, so in a 10 by 10 box at the origin the tick runs from (0, 5.5) down to
    // (3.6, 8.8) and up to (10, 1.2).
    if (kind == StrokeCheckmark::Kind::checkmark)
        return {{QPointF(r.left(), r.center().y() + 0.05 * r.height()),
            QPointF(r.left() + 0.36 * r.width(), r.bottom() - 0.12 * r.height()),
            QPointF(r.right(), r.top() + 0.12 * r.height())}};
    return {{r.topLeft(), r.bottomRight()}, {r.topRight(), r.bottomLeft()}};
}

// The first `fraction` of the lines' total length, in order.
QPainterPath trimmed(const QList<QList<QPointF>> &lines, double fraction)
{
    double total = 0;
    for (const auto &l : lines)
        for (int i = 1; i < l.size(); ++i)
            total += QLineF(l[i - 1], l[i]).length();
    // The length still to draw is spent line by line. For a cross in a 10 by 10 box each diagonal
    // is 14.14 long, so a fraction of 0.75 leaves 21.21: the first diagonal whole, then the second
    // as far as the centre.
    double left = total * std::clamp(fraction, 0.0, 1.0);
    QPainterPath path;
    for (const auto &l : lines) {
        if (left <= 0)
            break;
        path.moveTo(l.first());
        for (int i = 1; i < l.size() && left > 0; ++i) {
            const QLineF seg(l[i - 1], l[i]);
            // A segment of no length always takes this branch, as `left` is above 0 here, so the
            // division below never has a zero divisor.
            if (seg.length() <= left) {
                path.lineTo(l[i]);
                left -= seg.length();
            } else {
                path.lineTo(seg.pointAt(left / seg.length()));
                left = 0;
            }
        }
    }
    return path;
}
} // namespace

StrokeCheckmark::StrokeCheckmark(
    const StrokeCheckmarkStyle &style, SoftTone tone, bool animate, Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_size(style.size)
    , m_tone(tone)
    , m_animate(animate)
    , m_kind(kind)
    , m_progress(new AnimatedValue(this, 1))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

bool StrokeCheckmark::shouldAnimate() const
{
    return m_animate && !GantrixMotion::reduceMotion() && !GantrixMotion::animationsSettled();
}

void StrokeCheckmark::playEntrance()
{
    if (shouldAnimate()) {
        // Back to 0 first: the value rests at 1 after construction or an earlier run, and
        // animating from there would show nothing.
        m_progress->setImmediately(0);
        m_progress->animateTo(1, MotionPreset::easeOut(0.26));
    } else {
        m_progress->setImmediately(1);
    }
}

void StrokeCheckmark::setKind(Kind kind)
{
    // Setting the same kind again must not replay the entrance.
    if (kind == m_kind)
        return;
    m_kind = kind;
    playEntrance();
}

void StrokeCheckmark::setTone(SoftTone tone)
{
    m_tone = tone;
    update();
}

double StrokeCheckmark::trimEnd() const
{
    return m_progress->value();
}

QSize StrokeCheckmark::sizeHint() const
{
    const int s = int(std::ceil(m_size));
    return QSize(s, s);
}

void StrokeCheckmark::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    playEntrance();
}

void StrokeCheckmark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(width() / 2.0, height() / 2.0);
    const SoftToneColors &tc = toneColors(m_tone);
    p.setPen(Qt::NoPen);
    p.setBrush(tc.fill.resolve(this));
    p.drawEllipse(c, m_size / 2, m_size / 2);
    const QColor ink = tc.ink.resolve(this);
    const double t = m_progress->value();

    if (m_kind == Kind::checkmark || m_kind == Kind::cross) {
        const double side = (m_kind == Kind::checkmark ? 0.44 : 0.38) * m_size;
        const QRectF box(c.x() - side / 2, c.y() - side / 2, side, side);
        QPen pen(ink, strokeCheckmarkLineWidth(m_size));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(trimmed(markLines(m_kind, box), t));
        return;
    }
    const double pointSize = (m_kind == Kind::lock ? 0.46 : 0.48) * m_size;
    const QString name = m_kind == Kind::lock ? QStringLiteral("lock.fill") : QStringLiteral("clock");
    QColor c2 = ink;
    // The opacity is clamped to the 0..1 that setAlphaF accepts, and multiplied by the ink's own
    // alpha so a translucent ink stays so.
    c2.setAlphaF(float(std::clamp(t, 0.0, 1.0)) * ink.alphaF());
    // With the origin at the centre, the scale from 0.9 to 1 grows the symbol about its middle
    // instead of from a corner.
    p.translate(c);
    const double s = 0.9 + 0.1 * t;
    p.scale(s, s);
    const double box = Symbols::boxSize(pointSize);
    Symbols::paint(&p, QRectF(-box / 2, -box / 2, box, box), name, c2, pointSize);
}

} // namespace gantrix
