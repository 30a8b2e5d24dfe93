/*
 * Paints a rounded placeholder block and, while sweeping is allowed, lays a diagonal white
 * highlight over it. The show event starts a timer of about 30 ticks a second whose only job is to
 * request repaints; paintEvent works out the highlight's place from the current time, and stops
 * the timer when motion is reduced or animations are settled. Hiding stops it too.
 */
#include "ui/foundation/AffectSkeletonBlock.h"

#include "ui/platform/Appearance.h"
#include "core/foundation/ControlRules.h"
#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/Painting.h"

#include <QDateTime>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace gantrix {

namespace {
double nowSeconds()
{
    // Absolute time keeps every sweeping placeholder on screen in step.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}
} // namespace

AffectSkeletonBlock::AffectSkeletonBlock(const SkeletonBlockStyle &style, QWidget *parent)
    : QWidget(parent)
    , m_width(style.width)
    , m_height(style.height)
    , m_radius(style.cornerRadius)
    , m_clock(new QTimer(this))
{
    m_clock->setInterval(33);
    connect(m_clock, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // A given width fixes both sides, rounded up so that a width of 40.5 takes 41 px; without one
    // only the height is fixed and the layout stretches the block.
    if (style.width)
        setFixedSize(int(std::ceil(*style.width)), int(std::ceil(style.height)));
    else {
        setFixedHeight(int(std::ceil(style.height)));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

bool AffectSkeletonBlock::isSweeping() const
{
    return !GantrixMotion::reduceMotion() && !GantrixMotion::animationsSettled();
}

QSize AffectSkeletonBlock::sizeHint() const
{
    return QSize(int(std::ceil(m_width.value_or(120))), int(std::ceil(m_height)));
}

void AffectSkeletonBlock::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (isSweeping())
        m_clock->start();
}

void AffectSkeletonBlock::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_clock->stop();
}

void AffectSkeletonBlock::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const QPainterPath shape = Paint::rounded(r, m_radius);
    Paint::fill(&p, shape, GantrixTheme::trayBg().resolve(this));
    if (!isSweeping()) {
        m_clock->stop();
        return;
    }
    const SweepBand band = skeletonSweep(nowSeconds());
    if (band.centre < -0.24 || band.centre > 1.24)
        return;
    QColor highlight(255, 255, 255);
    // White needs little alpha to show in a dark appearance and much more in a light one.
    highlight.setAlphaF(Appearance::isDark(this) ? 0.08f : 0.82f);
    QColor clear = highlight;
    clear.setAlphaF(0);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(std::clamp(band.start, 0.0, 1.0), clear);
    g.setColorAt(std::clamp(band.mid, 0.0, 1.0), highlight);
    g.setColorAt(std::clamp(band.end, 0.0, 1.0), clear);
    // fillRect covers the whole rectangle, so the clip keeps the highlight out of the rounded
    // corners.
    p.setClipPath(shape);
    p.fillRect(r, g);
}

} // namespace gantrix
