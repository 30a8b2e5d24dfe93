/*
 * Paints a small on/off switch that never flips itself: a click emits flipRequested() with the
 * opposite state, and the look changes once setOn() is called. setOn() runs m_slide from the
 * knob's present place to the new end; each step stores the fraction in m_knob, from which
 * paintEvent() works out the knob's place and the track's colours.
 */
#include "ui/foundation/PopoverSwitch.h"

#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/GantrixTheme.h"

#include <QPainter>
#include <QPainterPath>

namespace gantrix {

namespace {
// The platform's small switch.
constexpr QSizeF trackSize(26, 15);
constexpr double knobInset = 1.5;
} // namespace

PopoverSwitch::PopoverSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    // A checkable button would toggle a checked state of its own on each click, apart from m_on.
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleDescription(QStringLiteral("off"));
    connect(this, &QAbstractButton::clicked, this, [this] { emit flipRequested(!m_on); });
    m_slide.setStartValue(0.0);
    m_slide.setEndValue(1.0);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_knob = v.toDouble();
        update();
    });
}

void PopoverSwitch::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    setAccessibleDescription(on ? QStringLiteral("on") : QStringLiteral("off"));
    const double target = on ? 1.0 : 0.0;
    // A slide still running would overwrite the m_knob set just below when the knob jumps instead
    // of sliding.
    m_slide.stop();
    const auto motion = GantrixMotion::choose(GantrixMotion::quick(), GantrixMotion::Reduced::None);
    if (!motion || !isVisible()) {
        m_knob = target;
        update();
        return;
    }
    // Starting from m_knob keeps a reversal smooth: turned off at 0.4, the knob goes from 0.4 to 0
    // without first jumping to 1.
    m_slide.setStartValue(m_knob);
    m_slide.setEndValue(target);
    m_slide.setDuration(motion->durationMs());
    m_slide.setEasingCurve(motion->easing());
    m_slide.start();
}

QSize PopoverSwitch::sizeHint() const
{
    return trackSize.toSize() + QSize(2, 2);
}

void PopoverSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(QPointF((width() - trackSize.width()) / 2, (height() - trackSize.height()) / 2), trackSize);
    const double radius = track.height() / 2;

    // The track blends from the off fill to the accent as the knob travels.
    const QColor off = GantrixTheme::borderStrong().resolve(this);
    const QColor on = GantrixTheme::accent().resolve(this);
    QColor fill;
    fill.setRgbF(off.redF() + (on.redF() - off.redF()) * m_knob, off.greenF() + (on.greenF() - off.greenF()) * m_knob,
        off.blueF() + (on.blueF() - off.blueF()) * m_knob, off.alphaF() + (on.alphaF() - off.alphaF()) * m_knob);
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.45);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, radius, radius);
    // The off fill is faint on white; its edge shows where the control is, and gives way to the
    // accent as the knob travels.
    QColor edge = GantrixTheme::controlBoundary().resolve(this);
    // The edge has its full strength at 0, half at 0.5 and none at 1, where the stroke is skipped.
    edge.setAlphaF(edge.alphaF() * (1 - m_knob) * (isEnabled() ? 1 : 0.45));
    if (edge.alphaF() > 0) {
        p.setPen(QPen(edge, 1));
        p.setBrush(Qt::NoBrush);
        // Half the pen's width inwards, so the stroke stays within the track.
        p.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        p.setPen(Qt::NoPen);
    }

    const double knobD = track.height() - 2 * knobInset;
    // Here the knob is 15 - 3 = 12 wide and travels 26 - 3 - 12 = 11, so its left edge goes from
    // 1.5 to 12.5 within the track.
    const double travel = track.width() - 2 * knobInset - knobD;
    const QRectF knob(track.left() + knobInset + travel * m_knob, track.top() + knobInset, knobD, knobD);
    p.setBrush(GantrixTheme::cardShadow().resolve(this));
    p.drawEllipse(knob.translated(0, 0.5));
    p.setBrush(GantrixTheme::switchKnob().resolve(this));
    p.drawEllipse(knob);

    if (hasFocus()) {
        QPen ring(GantrixTheme::accent().resolve(this), 1.5);
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
}

} // namespace gantrix
