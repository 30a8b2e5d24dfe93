#pragma once

#include "core/menubar/PopoverRules.h"

#include <QWidget>

namespace gantrix {

// One key figure: the value over its label, centred. The value shrinks (to 80 %) before it is cut.
class PopoverFigureCell : public QWidget
{
    Q_OBJECT
public:
    explicit PopoverFigureCell(QWidget *parent = nullptr);

    void setCell(const menubar::FigureCell &cell);
    const menubar::FigureCell &cell() const { return m_cell; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    menubar::FigureCell m_cell;
};

} // namespace gantrix
