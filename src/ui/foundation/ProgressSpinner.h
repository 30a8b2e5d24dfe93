#pragma once

#include "ui/platform/DynamicColor.h"

#include <QWidget>

class QVariantAnimation;

namespace gantrix {

// A spinner's size: `diameter` in points, before `scale` (a spinner standing in for a smaller
// glyph shrinks the standard one).
struct SpinnerStyle
{
    double diameter = 16;
    double scale = 1.0;
};

namespace spinners {
inline constexpr SpinnerStyle kRegular{};
} // namespace spinners

// The small indeterminate spinner of a busy button: an arc that turns while shown. It stands
// still when motion is reduced or animations are settled (the preview run).
class ProgressSpinner : public QWidget
{
    Q_OBJECT
public:
    ProgressSpinner(const SpinnerStyle &style, DynamicColor color, QWidget *parent = nullptr);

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
