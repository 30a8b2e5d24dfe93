#include "ui/foundation/ShapedText.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace gantrix {

namespace {

// What the layout below reproduces of drawText; anything else (justified text among it) goes to
// drawText itself.
constexpr int kHandledFlags = int((Qt::AlignHorizontal_Mask & ~Qt::AlignJustify) | Qt::AlignVertical_Mask)
    | Qt::TextSingleLine | Qt::TextDontClip;

bool handled(const QPainter *painter, int flags, const QString &text)
{
    const Qt::LayoutDirection direction = painter->layoutDirection();
    if ((flags & ~kHandledFlags) != 0 || direction == Qt::RightToLeft)
        return false;
    // A right-aligned line that reads right to left by its own letters is placed by the width of
    // its trailing spaces, which the layout does not tell.
    if (direction == Qt::LayoutDirectionAuto && (flags & Qt::AlignRight) && text.isRightToLeft()
        && std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); }))
        return false;
    const QFont &font = painter->font();
    if (font.underline() || font.strikeOut() || font.overline())
        return false;
    // Tabs, carriage returns and length variants are rewritten by drawText before it lays out.
    for (const QChar c : text) {
        if (c == u'\t' || c == u'\r' || c == QChar(0x9c) || ((flags & Qt::TextSingleLine) && c == u'\n'))
            return false;
    }
    return true;
}

} // namespace

ShapedText::ShapedText() = default;
ShapedText::~ShapedText() = default;
ShapedText::ShapedText(ShapedText &&) noexcept = default;
ShapedText &ShapedText::operator=(ShapedText &&) noexcept = default;

bool ShapedText::matches(const QPainter *painter, const QRectF &rect, int flags, const QString &text) const
{
    return m_layout && flags == m_flags && rect == m_rect && text == m_text && painter->layoutDirection() == m_direction
        && painter->device() && painter->device()->logicalDpiY() == m_dpi && painter->font() == m_font;
}

void ShapedText::layOut(const QPainter *painter, const QRectF &rect, int flags, const QString &text)
{
    m_text = text;
    m_font = painter->font();
    m_rect = rect;
    m_flags = flags;
    m_direction = painter->layoutDirection();
    m_dpi = painter->device() ? painter->device()->logicalDpiY() : 0;
    m_origins.clear();

    // The steps drawText takes for these flags: one unbounded line per line of text, whole-pixel
    // line positions, the block aligned in the box and each line aligned by its own advance.
    const bool dontClip = flags & Qt::TextDontClip;
    m_layout = std::make_unique<QTextLayout>(text, m_font);
    QTextOption option;
    option.setTextDirection(painter->layoutDirection());
    option.setAlignment(Qt::AlignLeft);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);
    // The font's leading only spaces a second line; measuring it costs more than laying out one.
    std::optional<qreal> leading;
    qreal height = 0;
    qreal width = 0;
    m_layout->beginLayout();
    while (true) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(0x01000000);
        if (line.lineNumber() > 0) {
            if (!leading)
                leading = QFontMetricsF(m_font).leading();
            height += *leading;
        }
        height = std::ceil(height);
        line.setPosition(QPointF(0., height));
        height += line.ascent() + line.descent();
        width = std::max(width, line.naturalTextWidth());
        if (!dontClip && height >= rect.height())
            break;
    }
    m_layout->endLayout();

    qreal yoff = 0;
    qreal xoff = 0;
    if (flags & Qt::AlignBottom)
        yoff = rect.height() - height;
    else if (flags & Qt::AlignVCenter)
        yoff = (rect.height() - height) / 2;
    if (flags & Qt::AlignRight)
        xoff = rect.width() - width;
    else if (flags & Qt::AlignHCenter)
        xoff = (rect.width() - width) / 2;
    m_clip = !dontClip && !rect.contains(QRectF(rect.x() + xoff, rect.y() + yoff, width, height));

    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const qreal advance = m_layout->lineAt(i).horizontalAdvance();
        qreal x = 0;
        if (flags & Qt::AlignRight)
            x = rect.width() - advance;
        else if (flags & Qt::AlignHCenter)
            x = (rect.width() - advance) / 2;
        m_origins.append(QPointF(rect.x() + x, rect.y() + yoff));
    }
}

void ShapedText::draw(QPainter *painter, const QRectF &rect, int flags, const QString &text)
{
    if (text.isEmpty() || painter->pen().style() == Qt::NoPen)
        return;
    if (!handled(painter, flags, text)) {
        m_layout.reset();
        painter->drawText(rect, flags, text);
        return;
    }
    if (!matches(painter, rect, flags, text))
        layOut(painter, rect, flags, text);
    if (m_clip) {
        painter->save();
        painter->setClipRect(rect, Qt::IntersectClip);
    }
    for (int i = 0; i < m_origins.size(); ++i)
        m_layout->lineAt(i).draw(painter, m_origins[i]);
    if (m_clip)
        painter->restore();
}

} // namespace gantrix
