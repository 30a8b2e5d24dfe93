/*
 * Draws a faint full ring with a brighter arc on it, and turns the arc by repainting at each step
 * of a looping animation. Showing the widget starts the loop if motion is allowed and hiding it
 * stops the loop, so a hidden spinner asks for no repaints. Painting reads the angle straight from
 * the animation.
 */
#include "ui/foundation/ProgressSpinner.h"

#include "core/foundation/GantrixMotion.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace gantrix {

ProgressSpinner::ProgressSpinner(const SpinnerStyle &style, DynamicColor color, QWidget *parent)
    : QWidget(parent)
    , m_diameter(style.diameter * style.scale)
    , m_color(std::move(color))
    , m_turn(new QVariantAnimation(this))
{
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(900);
    // -1 loops until stopped. 0 and 360 degrees look the same, so the restart does not show.
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("In progress"));
}

QSize ProgressSpinner::sizeHint() const
{
    const int side = int(std::ceil(m_diameter));
    return {side, side};
}

bool ProgressSpinner::isTurning() const
{
    return m_turn->state() == QAbstractAnimation::Running;
}

void ProgressSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Motion settings are read at each show; a change while visible waits for the next one.
    if (!GantrixMotion::animationsSettled() && !GantrixMotion::reduceMotion())
        m_turn->start();
}

void ProgressSpinner::hideEvent(QHideEvent *event)
{
    m_turn->stop();
    QWidget::hideEvent(event);
}

void ProgressSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A diameter of 16 gives a pen of 2; below 8 the pen stays at 1. The inset keeps the stroke,
    // which straddles the box edge, inside the widget.
    const double pen = std::max(1.0, m_diameter / 8);
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    QColor track = m_color.resolve(this);
    track.setAlphaF(track.alphaF() * 0.25);
    p.setPen(QPen(track, pen));
    p.drawEllipse(box);
    p.setPen(QPen(m_color.resolve(this), pen, Qt::SolidLine, Qt::RoundCap));
    const double angle = m_turn->currentValue().toDouble();
    // Qt counts sixteenths of a degree, counter-clockwise; the arc turns clockwise.
    p.drawArc(box, int((90 - angle) * 16), -100 * 16);
}

} // namespace gantrix
