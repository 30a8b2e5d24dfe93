/*
 * Paints a rounded pill with a label, an optional dot and a halo around it, and works out the size
 * that holds them. The setters store a value and ask for a repaint, and for a new layout too where
 * the value feeds metrics() or the label. sizeHint() and paintEvent() both measure from metrics(),
 * so the room reserved matches the room drawn. The halo's phase lives in m_halo, which
 * refreshHalo() starts or stops on showing and on tone or pulse changes, and which hiding stops.
 */
#include "ui/foundation/SoftBadge.h"

#include "ui/foundation/AnimatedValue.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/Painting.h"
#include "core/foundation/VisibleText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace gantrix {

SoftBadge::SoftBadge(const QString &text, SoftTone tone, const SoftBadgeStyle &style, QWidget *parent)
    : QWidget(parent)
    , m_text(visibleText(text))
    , m_tone(tone)
    , m_size(style.size)
    , m_leadingDot(style.leadingDot)
    , m_livePulse(style.livePulse)
    , m_count(style.count)
    , m_bordered(style.bordered)
    , m_halo(new AnimatedValue(this, 0))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(displayLabel());
}

void SoftBadge::setText(const QString &text)
{
    m_text = visibleText(text);
    setAccessibleName(displayLabel());
    updateGeometry();
    update();
}

// The tone helps decide whether the halo pulses but is no input to metrics(), so the size stands
// and no new layout is asked for.
void SoftBadge::setTone(SoftTone tone)
{
    m_tone = tone;
    refreshHalo();
    update();
}

void SoftBadge::setCount(std::optional<int> count)
{
    m_count = count;
    setAccessibleName(displayLabel());
    updateGeometry();
    update();
}

void SoftBadge::setLivePulse(bool on)
{
    m_livePulse = on;
    refreshHalo();
    updateGeometry();
    update();
}

void SoftBadge::setBordered(bool on)
{
    m_bordered = on;
    update();
}

void SoftBadge::setLeadingDot(bool on)
{
    m_leadingDot = on;
    updateGeometry();
    update();
}

bool SoftBadge::shouldAnimateHalo() const
{
    return softBadgeHaloPulses(m_livePulse, m_tone, GantrixMotion::reduceMotion(), GantrixMotion::animationsSettled());
}

SoftBadgeMetrics SoftBadge::metrics() const
{
    return softBadgeMetrics(m_size, m_leadingDot, m_livePulse, m_count.has_value());
}

QSize SoftBadge::sizeHint() const
{
    const SoftBadgeMetrics m = metrics();
    const QFontMetricsF fm(systemFont(m.fontSize, QFont::Medium, 0, true));
    double w = m.leadingInset + fm.horizontalAdvance(displayLabel()) + m.trailingInset;
    // The 5 is the gap after the indicator. paintEvent() moves x on by the same sum, so the two
    // must change together.
    if (m.showsIndicator)
        w += m.indicatorBox + 5;
    w = std::max(w, m.minWidth);
    return QSize(int(std::ceil(w)), int(m.height));
}

void SoftBadge::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshHalo();
}

void SoftBadge::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_halo->stop(0);
}

// The loop runs only while the badge is visible, so showEvent() has to call this again after
// hideEvent() has stopped it.
void SoftBadge::refreshHalo()
{
    if (shouldAnimateHalo() && isVisible())
        m_halo->loop(0, 1, 1800, 0);
    else
        m_halo->stop(0);
}

void SoftBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SoftBadgeMetrics m = metrics();
    const SoftToneColors &tc = toneColors(m_tone);
    const QRectF r = QRectF(rect());
    Paint::fill(&p, Paint::capsule(r), tc.fill.resolve(this));
    if (m_bordered)
        Paint::strokeInside(&p, r, r.height() / 2, GantrixTheme::border().resolve(this), 0.5);

    double x = m.leadingInset;
    const double cy = r.height() / 2;
    if (m.showsIndicator) {
        const QPointF c(x + m.indicatorBox / 2, cy);
        const QColor dot = tc.dot.resolve(this);
        p.setPen(Qt::NoPen);
        if (m_livePulse) {
            QColor halo = dot;
            if (shouldAnimateHalo()) {
                const double t = m_halo->value();
                // The halo grows from the dot's own 6 across to 11.1 while its alpha falls from
                // 0.48 to 0: at t = 0.5 it is 8.55 across at 0.24.
                const double d = 6 * (1 + 0.85 * t);
                halo.setAlphaF(float(0.48 * (1 - t)));
                p.setBrush(halo);
                p.drawEllipse(c, d / 2, d / 2);
            } else {
                // The resting halo is 10 across at a fixed alpha, so a live badge stays marked
                // when nothing pulses.
                halo.setAlphaF(0.2f);
                p.setBrush(halo);
                p.drawEllipse(c, 5, 5);
            }
        }
        p.setBrush(dot);
        p.drawEllipse(c, 3, 3);
        x += m.indicatorBox + 5;
    }
    p.setFont(systemFont(m.fontSize, QFont::Medium, 0, true));
    p.setPen(tc.ink.resolve(this));
    const QRectF textRect(x, 0, r.width() - x - m.trailingInset, r.height());
    // Held narrower than its label (a fixed column), the label ends in an ellipsis, not a cut.
    const QString label = QFontMetricsF(p.font()).elidedText(displayLabel(), Qt::ElideRight, textRect.width() + 0.5);
    // With a minimum width the label is centred over the whole pill; otherwise it starts at x,
    // after the inset and any dot.
    m_shaped.draw(&p, m.minWidth > 0 ? QRectF(0, 0, r.width(), r.height()) : textRect,
        (m.minWidth > 0 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, label);
}

} // namespace gantrix
