#pragma once

#include "core/onboarding/OnboardingRules.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace gantrix {

class AgentSelectionStep;
class AppState;
class ApertureEmblem;
class BeveledPrimaryButton;
class GantrixLabel;
class OnboardingFinisher;
class OnboardingFlowState;
class OnboardingStepper;
class PermissionsStep;
class ProgressSpinner;
class QuietSecondaryButton;
class SoftBadge;
class StepSnapshot;
class SymbolLabel;
class UsageAuditStep;

// The first-run setup flow, shown in place of the Command Center's content: a top bar with the
// stepper and Skip, the current step in a scrolling column, and a bottom bar that moves through
// the steps and finally arms the app. Each showing is a new flow.
class OnboardingFlowView : public QWidget
{
    Q_OBJECT
public:
    OnboardingFlowView(AppState &state, OnboardingStep initialStep, QWidget *parent = nullptr);
    ~OnboardingFlowView() override;

    OnboardingStep step() const;
    void navigate(OnboardingStep target);
    // What the Arm button does; nothing while a finish is running.
    void finishSetup();

    OnboardingFlowState &flowState() const { return *m_flow; }
    const onboarding::FlowLayout &layoutMeasures() const { return m_layout; }
    OnboardingStepper *stepper() const { return m_stepper; }
    QuietSecondaryButton *skipButton() const { return m_skip; }
    QuietSecondaryButton *backButton() const { return m_back; }
    BeveledPrimaryButton *primaryButton() const { return m_primary; }
    GantrixLabel *stepCounter() const { return m_counter; }
    QString primaryText() const;
    UsageAuditStep *auditStep() const { return m_audit; }
    AgentSelectionStep *agentsStep() const { return m_agents; }
    PermissionsStep *permissionsStep() const { return m_permissions; }

    // Where the step change stands: the new step's slide and fade, and the old step's picture.
    struct StepTransitionFrame
    {
        bool running = false;
        int incomingOffset = 0;
        double incomingOpacity = 1;
        bool outgoing = false;
        double outgoingOffset = 0;
        double outgoingOpacity = 0;
    };
    StepTransitionFrame stepTransitionFrame() const;
    QVariantAnimation *stepTransition() const { return m_transition; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void seedStateIfNeeded();
    void sync();
    void syncSteps();
    void showStep();
    void endTransition();
    QWidget *stepWidget(OnboardingStep step) const;

    AppState &m_state;
    OnboardingFlowState *m_flow;
    OnboardingFinisher *m_finisher;
    onboarding::FlowLayout m_layout;
    int m_agentCount = 0;
    bool m_appeared = false;

    QWidget *m_topBar;
    QHBoxLayout *m_topRow;
    ApertureEmblem *m_emblem;
    GantrixLabel *m_wordmark;
    SoftBadge *m_setupBadge;
    OnboardingStepper *m_stepper;
    QuietSecondaryButton *m_skip;
    QScrollArea *m_scroll;
    QWidget *m_columnHost;
    QVBoxLayout *m_columnLayout;
    UsageAuditStep *m_audit;
    AgentSelectionStep *m_agents;
    PermissionsStep *m_permissions;
    QVariantAnimation *m_transition;
    QPointer<StepSnapshot> m_outgoing;
    QWidget *m_bottomBar;
    QHBoxLayout *m_bottomRow;
    GantrixLabel *m_counter;
    QuietSecondaryButton *m_back;
    BeveledPrimaryButton *m_primary;
    SymbolLabel *m_primaryIcon;
    SymbolLabel *m_primaryArrow;
    ProgressSpinner *m_primarySpinner;
    GantrixLabel *m_primaryLabel;
};

} // namespace gantrix
