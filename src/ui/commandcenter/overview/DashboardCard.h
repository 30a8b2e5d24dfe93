#pragma once

#include "ui/foundation/Painting.h"

#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace gantrix {

// The Overview's own card: a full-width rounded surface (radius 12) with a 0.75-pt border inside
// its edge. It adds no padding; each card pads its content in its own layout.
class DashboardCard : public QWidget
{
    Q_OBJECT
public:
    explicit DashboardCard(QWidget *parent = nullptr);

    static constexpr double cornerRadius = 12;
    static constexpr double borderWidth = 0.75;

protected:
    void paintEvent(QPaintEvent *event) override;

    // The card's column, opened by its header: the title (a card title that shrinks to 0.8
    // before it elides) and `link` at the trailing edge.
    QVBoxLayout *addHeader(const QString &title, QAbstractButton *link);

private:
    // The antialiased shape and its border cost more than the rest of a card's paint: drawn
    // once per size, scale and appearance, then copied.
    Paint::LayerCache m_background;
};

} // namespace gantrix
