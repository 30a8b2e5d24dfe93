#pragma once

#include "platform/DynamicColor.h"

#include <QWidget>

namespace gantrix {

// Outside text drawn as plain text: never parsed as markup, wrapped anywhere (a long token
// is never cut off unseen), at most `maxLines` lines (0: no limit) with the end elided, or
// one line elided in the middle. The colour is resolved at paint time.
class HudLabel : public QWidget
{
    Q_OBJECT
public:
    explicit HudLabel(const QFont &font, DynamicColor color, QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return m_text; }
    void setColor(DynamicColor color);
    const DynamicColor &color() const { return m_color; }
    void setMaxLines(int lines);
    void setElideMode(Qt::TextElideMode mode);
    // Keeps the whole text on one line at its natural width (for short fixed words).
    void setNatural(bool natural);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return !m_natural; }
    int heightForWidth(int width) const override;

    // The lines as drawn at `width`, for tests.
    QStringList shownLines(int width) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int lineHeight() const;

    QString m_text;
    DynamicColor m_color;
    int m_maxLines = 0;
    Qt::TextElideMode m_elide = Qt::ElideRight;
    bool m_natural = false;
};

} // namespace gantrix
