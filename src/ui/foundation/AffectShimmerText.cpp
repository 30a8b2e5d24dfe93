/*
 * Paints one line of muted text and, while sweeping is allowed, paints the same letters again with
 * an ink gradient that moves across them. A timer started on show and stopped on hide merely asks
 * for repaints; the band's place comes from the wall clock and the sweep length, so a late tick
 * drops a frame without slowing the sweep. paintEvent stops the timer when it finds sweeping
 * switched off.
 */
#include "ui/foundation/AffectShimmerText.h"

#include "core/foundation/ControlRules.h"
#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace gantrix {

// A sweep length of zero or less falls back to the style's default, so shimmerSweep is given a
// positive duration.
AffectShimmerText::AffectShimmerText(const QString &text, const ShimmerTextStyle &style, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_font(gantrixFont(style.text))
    , m_duration(style.sweepSeconds > 0 ? style.sweepSeconds : ShimmerTextStyle{}.sweepSeconds)
    , m_clock(new QTimer(this))
{
    m_clock->setInterval(33);
    connect(m_clock, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void AffectShimmerText::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

bool AffectShimmerText::isSweeping() const
{
    return !GantrixMotion::reduceMotion() && !GantrixMotion::animationsSettled();
}

QSize AffectShimmerText::sizeHint() const
{
    const QFontMetricsF fm(m_font);
    return QSize(int(std::ceil(fm.horizontalAdvance(m_text))) + 1, int(std::ceil(fm.height())));
}

void AffectShimmerText::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (isSweeping())
        m_clock->start();
}

void AffectShimmerText::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_clock->stop();
}

void AffectShimmerText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(m_font);
    const QRectF r(rect());
    const QString shown = QFontMetricsF(m_font).elidedText(m_text, Qt::ElideRight, r.width());
    p.setPen(GantrixTheme::muted().resolve(this));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (!isSweeping()) {
        m_clock->stop();
        return;
    }
    const SweepBand band = shimmerSweep(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0, m_duration);
    // The band lies far enough outside the text here that the ink pass is skipped.
    if (band.centre < -0.22 || band.centre > 1.22)
        return;
    // The same letters again in ink, through a horizontal band: only letters under it darken.
    const QColor ink = GantrixTheme::ink().resolve(this);
    QColor clear = ink;
    clear.setAlphaF(0);
    // The gradient spans the drawn letters, not the spare width: 80 px of text in a 200 px widget
    // puts a mid stop of 0.5 at x = 40. The floor of 1 below keeps its length above zero for empty
    // text.
    const double textWidth = std::min(r.width(), QFontMetricsF(m_font).horizontalAdvance(shown));
    QLinearGradient g(QPointF(0, 0), QPointF(std::max(textWidth, 1.0), 0));
    g.setColorAt(std::clamp(band.start, 0.0, 1.0), clear);
    g.setColorAt(std::clamp(band.mid, 0.0, 1.0), ink);
    g.setColorAt(std::clamp(band.end, 0.0, 1.0), clear);
    p.setPen(QPen(QBrush(g), 1));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace gantrix
