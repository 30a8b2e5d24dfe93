/*
 * Draws one line of text that first shrinks and then elides to fit its width. The size hints tell
 * the layout how far the label may be squeezed; at paint time fittedFont() picks the font and
 * shownText() the string. Both are worked out from the current width, so a resize leaves no stored
 * result to refresh.
 */
#include "menubar/PopoverLabel.h"

#include <QPainter>

#include <cmath>

namespace gantrix {

PopoverLabel::PopoverLabel(const QFont &font, const DynamicColor &color, QWidget *parent)
    : QWidget(parent)
    , m_font(font)
    , m_color(color)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PopoverLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void PopoverLabel::setColor(const DynamicColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void PopoverLabel::setLabelFont(const QFont &font)
{
    m_font = font;
    updateGeometry();
    update();
}

void PopoverLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elide = mode;
    updateGeometry();
}

void PopoverLabel::setMinimumScale(double scale)
{
    // The lower bound keeps the scaled font above zero size.
    m_minimumScale = std::clamp(scale, 0.1, 1.0);
    updateGeometry();
}

QSize PopoverLabel::sizeHint() const
{
    const QFontMetricsF fm(m_font);
    // Rounded up: text 40.2 px wide asks for 41, so it fits uncut at its ideal width.
    return {int(std::ceil(fm.horizontalAdvance(m_text))), int(std::ceil(fm.height()))};
}

QSize PopoverLabel::minimumSizeHint() const
{
    const QSize ideal = sizeHint();
    if (m_elide != Qt::ElideNone)
        return {0, ideal.height()};
    return {int(std::ceil(ideal.width() * m_minimumScale)), ideal.height()};
}

QFont PopoverLabel::fittedFont() const
{
    const double natural = QFontMetricsF(m_font).horizontalAdvance(m_text);
    if (m_minimumScale >= 1.0 || natural <= width() || natural <= 0)
        return m_font;
    QFont font = m_font;
    // At a minimum scale of 0.9, text 100 px wide gets factor 0.95 in 95 px, but stops at 0.9 in
    // 80 px and is elided.
    font.setPointSizeF(m_font.pointSizeF() * std::max(m_minimumScale, width() / natural));
    return font;
}

QString PopoverLabel::shownText() const
{
    const QFont font = fittedFont();
    const QFontMetricsF fm(font);
    // Half a pixel of slack absorbs rounding in the scaled font's metrics.
    if (fm.horizontalAdvance(m_text) <= width() + 0.5)
        return m_text;
    return fm.elidedText(m_text, m_elide == Qt::ElideNone ? Qt::ElideRight : m_elide, width());
}

void PopoverLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QFont font = fittedFont();
    p.setFont(font);
    p.setPen(m_color.resolve(this));
    const QFontMetricsF fm(font);
    const double baseline = (height() - fm.height()) / 2 + fm.ascent();
    p.drawText(QPointF(0, baseline), shownText());
}

} // namespace gantrix
