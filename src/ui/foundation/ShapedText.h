#pragma once

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

#include <memory>

class QPainter;
class QTextLayout;

namespace gantrix {

// Draws a text exactly as QPainter::drawText(rect, flags, text) draws it, from a layout shaped
// once and kept while the text, font, box and flags stay the same: a view that repaints an
// unchanged text pays only for the glyphs, not for shaping them again. Flags beyond alignment,
// Qt::TextSingleLine and Qt::TextDontClip, and texts drawText treats specially, are handed to
// drawText itself.
class ShapedText
{
public:
    ShapedText();
    ~ShapedText();
    ShapedText(const ShapedText &) = delete;
    ShapedText &operator=(const ShapedText &) = delete;
    ShapedText(ShapedText &&) noexcept;
    ShapedText &operator=(ShapedText &&) noexcept;

    void draw(QPainter *painter, const QRectF &rect, int flags, const QString &text);

private:
    bool matches(const QPainter *painter, const QRectF &rect, int flags, const QString &text) const;
    void layOut(const QPainter *painter, const QRectF &rect, int flags, const QString &text);

    QString m_text;
    QFont m_font;
    QRectF m_rect;
    int m_flags = 0;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    int m_dpi = 0;
    std::unique_ptr<QTextLayout> m_layout;
    // Where each line is drawn, and whether the text is clipped to its box.
    QList<QPointF> m_origins;
    bool m_clip = false;
};

} // namespace gantrix
