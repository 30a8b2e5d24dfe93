#pragma once

#include "ui/platform/DynamicColor.h"

#include <QAbstractButton>

class QHBoxLayout;
class QGraphicsOpacityEffect;

namespace gantrix {

class AnimatedValue;

// A row of the popover's cards: its content padded 10 × 7, the full width, a hover highlight
// while the pointer is over it, and, when it is a shortcut, the press dimming of a tactile
// button. A row that is not clickable (the switch rows) still highlights but never reports clicks.
class PopoverRow : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PopoverRow(bool clickable, int spacing, QWidget *parent = nullptr);

    QHBoxLayout *content() const { return m_layout; }
    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void setHovered(bool hovered);

    bool m_clickable;
    bool m_hovered = false;
    QHBoxLayout *m_layout;
    AnimatedValue *m_highlight;
    QGraphicsOpacityEffect *m_pressDim = nullptr;
};

} // namespace gantrix
