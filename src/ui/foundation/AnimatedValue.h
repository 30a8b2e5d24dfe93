#pragma once

#include "core/foundation/GantrixMotion.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QVariantAnimation;
class QWidget;

namespace gantrix {

// A number a widget paints with (a hover tint, a press dim, a pill's position) that moves
// to its target with a motion preset and repaints the widget on every step. With no
// preset, or with animations settled, it jumps.
class AnimatedValue : public QObject
{
    Q_OBJECT
public:
    explicit AnimatedValue(QWidget *owner, double initial = 0);

    double value() const { return m_value; }
    double target() const { return m_target; }
    bool isRunning() const;

    void animateTo(double target, const std::optional<MotionPreset> &preset);
    void setImmediately(double value);

    // Runs forever from `from` to `to` with ease-out (halo pulses); settles at `rest` when
    // animations are settled.
    void loop(double from, double to, int periodMs, double rest);
    void stop(double rest);

signals:
    void valueChanged(double value);

private:
    void apply(double v);

    QPointer<QWidget> m_owner;
    QVariantAnimation *m_anim = nullptr;
    double m_value = 0;
    double m_target = 0;
};

} // namespace gantrix
