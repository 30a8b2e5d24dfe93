/*
 * Draws a one-line figure and, when its text changes, moves from the old characters to the new
 * ones. setText() keeps the outgoing text next to the new one and restarts a progress value that
 * runs from 0 to 1; paintEvent() reads that progress and compares the two texts position by
 * position. The size hints are measured at the full text style, while painting may use a smaller
 * font for the width it really gets.
 */
#include "ui/foundation/UsageMetric.h"

#include "ui/foundation/AnimatedValue.h"
#include "ui/foundation/GantrixType.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace gantrix {

// Both texts start equal and the progress starts at 1, so the first paint is plain text without a
// roll.
UsageMetric::UsageMetric(const QString &text, const TextStyle &style, DynamicColor color, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_previous(text)
    , m_style(style)
    , m_color(std::move(color))
    , m_roll(new AnimatedValue(this, 1))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void UsageMetric::setText(const QString &text)
{
    if (text == m_text)
        return;
    // A change in the middle of a roll takes that roll's target as the old text; the one before it
    // is dropped at once.
    m_previous = m_text;
    m_text = text;
    updateGeometry();
    const auto preset = GantrixMotion::choose(GantrixMotion::calm(), GantrixMotion::Reduced::None);
    if (preset) {
        // The progress rests at 1 after the last roll, so it has to go back to 0 before it can run
        // again.
        m_roll->setImmediately(0);
        m_roll->animateTo(1, preset);
    } else {
        m_roll->setImmediately(1);
    }
    update();
}

QSize UsageMetric::sizeHint() const
{
    const QFontMetricsF fm(gantrixFont(m_style));
    // Rounding up and adding one pixel keeps a fractional width from counting as too narrow in
    // paintEvent(): 41.3 asks for 43.
    return QSize(int(std::ceil(fm.horizontalAdvance(m_text))) + 1, int(std::ceil(fm.height())));
}

QSize UsageMetric::minimumSizeHint() const
{
    const QSize s = sizeHint();
    return QSize(int(s.width() * 0.75), s.height());
}

void UsageMetric::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r(rect());
    // Shrink to fit, down to 75 %, then truncate.
    QFont font = gantrixFont(m_style);
    const double natural = QFontMetricsF(font).horizontalAdvance(m_text);
    if (natural > r.width() && natural > 0) {
        // A text 100 wide in a 90 wide box is scaled by 0.9. In a 60 wide box 0.6 is raised to
        // 0.75, and the elision below cuts the rest.
        const double scale = std::max(0.75, r.width() / natural);
        TextStyle scaled = m_style;
        scaled.size *= scale;
        font = gantrixFont(scaled);
    }
    p.setFont(font);
    const QFontMetricsF fm(font);
    const QColor c = m_color.resolve(this);
    const double t = m_roll->value();
    // Texts of different length have no matching positions; this test also keeps the index into
    // m_previous in range.
    if (t >= 1 || m_previous.size() != m_text.size()) {
        p.setPen(c);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(m_text, Qt::ElideRight, r.width()));
        return;
    }
    // Equal-length texts roll only the characters that changed, upwards (counting up).
    p.setClipRect(r);
    double x = 0;
    for (int i = 0; i < m_text.size(); ++i) {
        const QString now = m_text.mid(i, 1);
        const double w = fm.horizontalAdvance(now);
        const QRectF cell(x, 0, w + 1, r.height());
        if (m_previous.at(i) == m_text.at(i)) {
            p.setPen(c);
            p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, now);
        } else {
            QColor old = c, neu = c;
            // At t = 0.25 in a 20 high box the old character is 5 up at 75 % of the colour's
            // alpha, the new one 15 below at 25 %.
            old.setAlphaF(float((1 - t) * c.alphaF()));
            neu.setAlphaF(float(std::clamp(t, 0.0, 1.0) * c.alphaF()));
            p.setPen(old);
            p.drawText(cell.translated(0, -r.height() * t), Qt::AlignLeft | Qt::AlignVCenter, m_previous.mid(i, 1));
            p.setPen(neu);
            p.drawText(cell.translated(0, r.height() * (1 - t)), Qt::AlignLeft | Qt::AlignVCenter, now);
        }
        x += w;
    }
}

} // namespace gantrix
