/*
 * Holds one number and moves it to a target with a lazily made QVariantAnimation that animateTo
 * and loop share. Animated steps and jumps alike pass through apply, which stores a changed value,
 * signals it and then repaints the owner if it still exists.
 */
#include "ui/foundation/AnimatedValue.h"

#include <QVariantAnimation>
#include <QWidget>

namespace gantrix {

AnimatedValue::AnimatedValue(QWidget *owner, double initial)
    : QObject(owner)
    , m_owner(owner)
    , m_value(initial)
    , m_target(initial)
{ }

bool AnimatedValue::isRunning() const
{
    return m_anim && m_anim->state() == QAbstractAnimation::Running;
}

void AnimatedValue::apply(double v)
{
    if (v == m_value)
        return;
    m_value = v;
    emit valueChanged(v);
    if (m_owner)
        m_owner->update();
}

void AnimatedValue::setImmediately(double value)
{
    if (m_anim)
        m_anim->stop();
    m_target = value;
    apply(value);
}

void AnimatedValue::animateTo(double target, const std::optional<MotionPreset> &preset)
{
    // Asking again for the target under way leaves the run alone, so repeated calls don't restart
    // its easing.
    if (target == m_target && (isRunning() || m_value == target))
        return;
    m_target = target;
    if (!preset || preset->durationMs() <= 0 || GantrixMotion::animationsSettled()) {
        setImmediately(target);
        return;
    }
    if (!m_anim) {
        m_anim = new QVariantAnimation(this);
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { apply(v.toDouble()); });
    }
    m_anim->stop();
    // A preceding loop() leaves the count at -1, which would make this move repeat for ever.
    m_anim->setLoopCount(1);
    // The new run starts from the current value: turned back at 0.4 on its way to 1, it goes from
    // 0.4 to 0 without a jump.
    m_anim->setStartValue(m_value);
    m_anim->setEndValue(target);
    m_anim->setDuration(preset->durationMs());
    m_anim->setEasingCurve(preset->easing());
    m_anim->start();
}

void AnimatedValue::loop(double from, double to, int periodMs, double rest)
{
    if (GantrixMotion::animationsSettled()) {
        setImmediately(rest);
        return;
    }
    if (!m_anim) {
        m_anim = new QVariantAnimation(this);
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { apply(v.toDouble()); });
    }
    // Already looping: keep the phase and ignore the new arguments.
    if (isRunning() && m_anim->loopCount() == -1)
        return;
    m_anim->stop();
    m_target = to;
    apply(from);
    m_anim->setStartValue(from);
    m_anim->setEndValue(to);
    m_anim->setDuration(periodMs);
    m_anim->setEasingCurve(MotionPreset::easeOut(periodMs / 1000.0).easing());
    m_anim->setLoopCount(-1);
    m_anim->start();
}

void AnimatedValue::stop(double rest)
{
    setImmediately(rest);
}

} // namespace gantrix
