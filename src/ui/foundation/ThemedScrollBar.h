#pragma once

#include <QScrollBar>

class QAbstractScrollArea;

namespace gantrix {

// A slim vertical scroll indicator in the theme's colours: the platform's bar ignores the
// window's appearance and draws a light trough on dark views.
class ThemedScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit ThemedScrollBar(QWidget *parent = nullptr);

    // Gives `area` a themed vertical bar in place of the platform's.
    static void install(QAbstractScrollArea *area);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace gantrix
