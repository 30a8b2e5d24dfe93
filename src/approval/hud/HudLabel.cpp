/*
 * Draws plain text with its own wrapping and eliding. shownLines() decides how the text splits at
 * a given width, and both heightForWidth() and paintEvent() rely on it, so the height a layout
 * reserves matches the lines painted. Setters that can change the size call updateGeometry() to
 * make the parent layout ask again.
 */
#include "approval/hud/HudLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace gantrix {

HudLabel::HudLabel(const QFont &font, DynamicColor color, QWidget *parent)
    : QWidget(parent)
    , m_color(std::move(color))
{
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void HudLabel::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void HudLabel::setColor(DynamicColor color)
{
    m_color = std::move(color);
    update();
}

void HudLabel::setMaxLines(int lines)
{
    m_maxLines = lines;
    updateGeometry();
    update();
}

// Needs no updateGeometry(): the mode is used only for a one-line label, whose height and hinted
// width do not depend on where the ellipsis goes.
void HudLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elide = mode;
    update();
}

// Size policy and hasHeightForWidth() must agree, so the height-for-width flag is switched off
// together with the horizontal freedom to shrink.
void HudLabel::setNatural(bool natural)
{
    m_natural = natural;
    QSizePolicy policy(natural ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(!natural);
    setSizePolicy(policy);
    updateGeometry();
}

int HudLabel::lineHeight() const
{
    return int(std::ceil(QFontMetricsF(font()).height()));
}

QStringList HudLabel::shownLines(int width) const
{
    QStringList lines;
    const QFontMetricsF fm(font());
    // A width of 0 or less cannot be wrapped, so the text counts as one line and heightForWidth()
    // still returns a usable height.
    if (m_natural || width <= 0) {
        lines << m_text;
        return lines;
    }
    if (m_maxLines == 1) {
        QString flat = m_text;
        flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines << fm.elidedText(flat, m_elide, width);
        return lines;
    }
    // Hard line breaks first, then wrapping (anywhere when a word does not fit).
    const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        QTextLayout layout(paragraphs[p], font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The width must be set before textLength() is read, since it determines how much text
            // the line takes.
            line.setLineWidth(width);
            // With a limit of 2, "a\nb\nc" gives "a" and then "b c": later paragraphs are joined
            // on with spaces, so the ellipsis stands for everything left out, not just the end of
            // this paragraph.
            if (m_maxLines > 0 && lines.size() == m_maxLines - 1) {
                // The last allowed line takes the rest of the text, elided.
                QString rest = paragraphs[p].mid(line.textStart());
                for (qsizetype q = p + 1; q < paragraphs.size(); ++q)
                    rest += QLatin1Char(' ') + paragraphs[q];
                lines << fm.elidedText(rest, Qt::ElideRight, width);
                layout.endLayout();
                return lines;
            }
            lines << paragraphs[p].mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        if (paragraphs[p].isEmpty())
            lines << QString();
    }
    return lines;
}

QSize HudLabel::sizeHint() const
{
    const QFontMetricsF fm(font());
    double widest = 0;
    for (const QString &line : m_text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    // Rounding the widest line up keeps a fraction from forcing a wrap: 80.3 is laid out at 81.
    // Empty text measures 0 and still gets one line.
    const int lines = m_natural || m_maxLines == 1 ? 1 : std::max<int>(1, shownLines(int(std::ceil(widest))).size());
    return {int(std::ceil(widest)), lines * lineHeight()};
}

QSize HudLabel::minimumSizeHint() const
{
    if (m_natural)
        return sizeHint();
    // Zero width lets a layout squeeze the label as far as it likes, as the text then wraps or
    // elides.
    return {0, lineHeight()};
}

int HudLabel::heightForWidth(int width) const
{
    return std::max<int>(1, shownLines(width).size()) * lineHeight();
}

void HudLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(m_color.resolve(this));
    const QFontMetricsF fm(font());
    const int lh = lineHeight();
    const QStringList lines = shownLines(width());
    // Vertically centred when the box is taller than the text (single lines in rows).
    double y = std::max(0.0, (height() - double(lines.size() * lh)) / 2);
    for (const QString &line : lines) {
        // shownLines() already fitted every line; eliding again would cut a line that ends in spaces.
        p.drawText(QRectF(0, y, std::max(width(), int(std::ceil(fm.horizontalAdvance(line)))), lh),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += lh;
    }
}

} // namespace gantrix
