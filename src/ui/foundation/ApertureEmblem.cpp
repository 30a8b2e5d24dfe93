/*
 * Draws the emblem back to front, halo, tile, ring, notches and dot, centred in the widget and
 * sized from one side length. The pulse is a looping AnimatedValue that paintEvent reads for the
 * halo's size and fading. refreshPulse starts or rests it from the pulsing flag, the motion
 * settings and visibility, and runs on show and on setPulsing, so a hidden emblem doesn't keep
 * animating.
 */
#include "ui/foundation/ApertureEmblem.h"

#include "ui/foundation/AnimatedValue.h"
#include "core/foundation/ControlRules.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/Painting.h"

#include <QPainter>

#include <cmath>

namespace gantrix {

ApertureEmblem::ApertureEmblem(const ApertureEmblemStyle &style, DynamicColor accent, bool pulsing, QWidget *parent)
    : QWidget(parent)
    , m_size(style.size)
    , m_accent(std::move(accent))
    , m_pulsing(pulsing)
    , m_pulse(new AnimatedValue(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ApertureEmblem::setAccent(DynamicColor accent)
{
    m_accent = std::move(accent);
    update();
}

void ApertureEmblem::setPulsing(bool on)
{
    m_pulsing = on;
    refreshPulse();
    update();
}

bool ApertureEmblem::haloShown() const
{
    return m_pulsing && !GantrixMotion::reduceMotion() && !GantrixMotion::animationsSettled();
}

QSize ApertureEmblem::sizeHint() const
{
    const int s = int(std::ceil(m_size));
    return QSize(s, s);
}

void ApertureEmblem::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshPulse();
}

void ApertureEmblem::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_pulse->stop(0);
}

void ApertureEmblem::refreshPulse()
{
    // haloShown doesn't look at visibility, so it is tested here; showEvent calls this again once
    // the widget is visible. Calling loop while it runs leaves the pulse where it is.
    if (haloShown() && isVisible())
        m_pulse->loop(0, 1, 1800, 0);
    else
        m_pulse->stop(0);
}

void ApertureEmblem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const EmblemGeometry g = apertureEmblemGeometry(m_size);
    const QRectF tile((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    const QPointF c = tile.center();
    const QColor accent = m_accent.resolve(this);

    if (haloShown()) {
        // The halo reaches past the tile; the widget's own bounds clip what lies outside.
        const double t = m_pulse->value();
        // As t goes from 0 to 1 the halo grows from 0.96 to 1.24 times its diameter and its alpha
        // falls from about 0.25 to 0; at 0.5 they are 1.10 and about 0.125.
        const double scale = 0.96 + (1.24 - 0.96) * t;
        QColor halo = accent;
        halo.setAlphaF(float(0.32 * (0.78 * (1 - t))));
        QPen pen(halo, 1.25);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const double r = g.haloDiameter / 2 * scale;
        p.drawEllipse(c, r, r);
    }

    const double radius = 0.26 * m_size;
    Paint::shadow(&p, tile, radius, GantrixTheme::cardShadow().resolve(this), 1.5, QPointF(0, 0.75));
    Paint::fill(&p, Paint::rounded(tile, radius), GantrixTheme::surface().resolve(this));
    Paint::strokeInside(&p, tile, radius, GantrixTheme::borderStrong().resolve(this), 0.5);

    // The open ring: upper arc -154..-26 degrees, lower arc 26..154 (y down).
    QColor ringColor = GantrixTheme::ink().resolve(this);
    // Scaling the alpha, rather than setting it, keeps the theme colour's own transparency.
    ringColor.setAlphaF(ringColor.alphaF() * 0.84f);
    QPen ring(ringColor, g.lineWidth);
    ring.setCapStyle(Qt::RoundCap);
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    const QRectF circle(c.x() - g.ringRadius, c.y() - g.ringRadius, 2 * g.ringRadius, 2 * g.ringRadius);
    // Qt measures angles counter-clockwise with y up: -154..-26 (y down) is 154..26.
    p.drawArc(circle, int(26 * 16), int(128 * 16));
    // drawArc counts in sixteenths of a degree. Each arc spans 128 degrees, which leaves a gap of
    // 52 at either side, where the notches go.
    p.drawArc(circle, int(-154 * 16), int(128 * 16));

    QColor notch = GantrixTheme::muted().resolve(this);
    notch.setAlphaF(notch.alphaF() * 0.52f);
    const double n = g.notchLength, t = g.notchThickness;
    // Each notch lies a quarter outside the ring line and three quarters inside: with n = 4 the
    // left one runs from 1 px outside to 3 px inside.
    const QRectF left(c.x() - g.ringRadius - 0.25 * n, c.y() - t / 2, n, t);
    const QRectF right(c.x() + g.ringRadius - 0.75 * n, c.y() - t / 2, n, t);
    Paint::fill(&p, Paint::rounded(left, t / 2), notch);
    Paint::fill(&p, Paint::rounded(right, t / 2), notch);

    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawEllipse(c, g.dotDiameter / 2, g.dotDiameter / 2);
}

} // namespace gantrix
