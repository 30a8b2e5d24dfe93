#pragma once

#include <QScrollBar>

namespace gantrix {

// A slim vertical scroll indicator in the theme's colours: the widget style's own bar ignores
// the window's appearance (a light bar in a dark window).
class ThinScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit ThinScrollBar(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace gantrix
