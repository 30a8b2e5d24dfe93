#pragma once

#include "platform/DynamicColor.h"

#include <QFont>
#include <QWidget>

namespace gantrix {

// One line of plain text in a given font and theme colour, resolved at paint time. It asks for its
// ideal width; an elided label may be squeezed to nothing (losing characters at its tail or middle),
// the others keep their ideal width.
// Outside text is safe here: it is never read as markup.
class PopoverLabel : public QWidget
{
    Q_OBJECT
public:
    PopoverLabel(const QFont &font, const DynamicColor &color, QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return m_text; }
    void setColor(const DynamicColor &color);
    const DynamicColor &color() const { return m_color; }
    void setLabelFont(const QFont &font);
    // Qt::ElideNone keeps the ideal width; the others let the row squeeze the label.
    void setElideMode(Qt::TextElideMode mode);
    // The text may shrink to this fraction of its size before it is elided.
    void setMinimumScale(double scale);

    // The text as drawn now (after eliding), for tests.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont fittedFont() const;

    QString m_text;
    QFont m_font;
    DynamicColor m_color;
    Qt::TextElideMode m_elide = Qt::ElideNone;
    double m_minimumScale = 1.0;
};

} // namespace gantrix
