#pragma once

#include "ui/platform/DynamicColor.h"

#include <QWidget>

namespace gantrix {

class AnimatedValue;

// The side of the emblem's tile; its ring, notches and dot are drawn to it.
struct ApertureEmblemStyle
{
    double size = 24;
};

// The app's emblem: a rounded tile with an open ring, two side notches and an accent dot,
// optionally circled by a pulsing halo (never in previews or under Reduce Motion).
class ApertureEmblem : public QWidget
{
    Q_OBJECT
public:
    explicit ApertureEmblem(
        const ApertureEmblemStyle &style, DynamicColor accent, bool pulsing = false, QWidget *parent = nullptr);

    void setAccent(DynamicColor accent);
    void setPulsing(bool on);
    bool haloShown() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refreshPulse();

    double m_size;
    DynamicColor m_accent;
    bool m_pulsing;
    AnimatedValue *m_pulse;
};

} // namespace gantrix
