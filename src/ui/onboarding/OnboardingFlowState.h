#pragma once

#include "core/onboarding/OnboardingRules.h"

#include <QObject>
#include <QSet>

namespace gantrix {

// The state of one showing of the setup flow: the step, the breakdown measure, the agents to
// connect and the staged posture. Nothing here reaches the engine before finishing.
class OnboardingFlowState : public QObject
{
    Q_OBJECT
public:
    explicit OnboardingFlowState(OnboardingStep step, QObject *parent = nullptr)
        : QObject(parent)
        , step(step)
    { }

    OnboardingStep step;
    bool transitionForward = true;
    UsageBreakdownMetric usageMetric = UsageBreakdownMetric::usagePct;
    QSet<QString> selectedAgentIds;
    bool seededSelection = false;
    onboarding::StagedPosture posture;
    bool stagedSeeded = false;
    // Seeded before any status came: a first real status replaces the defaults until the user
    // touches a staged control, so defaults never overwrite the user's engine policy.
    bool postureFromDefaults = false;
    bool postureTouched = false;
    bool isApplying = false;
    bool presenceCheckAvailable = false;

    // After any change the views should show.
    void notify() { emit changed(); }

signals:
    void changed();
};

} // namespace gantrix
