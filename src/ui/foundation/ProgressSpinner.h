#pragma once

#include "ui/platform/DynamicColor.h"

#include <QWidget>

class QVariantAnimation;

namespace gantrix {

// The small indeterminate spinner of a busy button: an arc that turns while shown. It stands
// still when motion is reduced or animations are settled (the preview run).
class ProgressSpinner : public QWidget
{
    Q_OBJECT
public:
    // `diameter` in points, before `scale`.
    explicit ProgressSpinner(double diameter, DynamicColor color, double scale = 1.0, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    bool isTurning() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    double m_diameter;
    DynamicColor m_color;
    QVariantAnimation *m_turn;
};

} // namespace gantrix
