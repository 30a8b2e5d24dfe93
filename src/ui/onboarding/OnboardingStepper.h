#pragma once

#include "core/onboarding/OnboardingRules.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace gantrix {

// One step of the stepper: a numbered (or ticked) circle and, when shown, the step's title.
class OnboardingStepItem : public QAbstractButton
{
    Q_OBJECT
public:
    OnboardingStepItem(OnboardingStep step, QWidget *parent = nullptr);
    void setState(onboarding::StepState state, bool showTitle);
    onboarding::StepState state() const { return m_state; }
    bool showsTitle() const { return m_showTitle; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OnboardingStep m_step;
    onboarding::StepState m_state = onboarding::StepState::ahead;
    bool m_showTitle = true;
};

// The three-step indicator of the setup flow: done steps ticked, the current one on a pill;
// any step can be chosen.
class OnboardingStepper : public QWidget
{
    Q_OBJECT
public:
    OnboardingStepper(std::function<void(OnboardingStep)> onSelect, QWidget *parent = nullptr);
    void setCurrent(OnboardingStep step, bool compact);
    OnboardingStepItem *item(OnboardingStep step) const { return m_items.value(int(step)); }
    // Whether the connector after `step` shows the done colour.
    bool connectorDone(OnboardingStep step) const;

private:
    QList<OnboardingStepItem *> m_items;
    QList<QWidget *> m_connectors;
    OnboardingStep m_current = OnboardingStep::audit;
    bool m_compact = false;
};

} // namespace gantrix
