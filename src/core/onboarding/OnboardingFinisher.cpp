/*
 * Carries out the end of onboarding as a chain of steps: policy update, one agent after another,
 * completion mark, refresh, then toast. The asynchronous calls continue the chain from their
 * callbacks, and errors are collected in the Run instead of stopping it. m_run holds that progress
 * and also marks the finisher as busy, so end() must be the last step.
 */
#include "core/onboarding/OnboardingFinisher.h"

#include "core/store/AppState.h"
#include "core/store/AppStateTasks.h"
#include "core/engine/EngineBridge.h"
#include "core/engine/EngineError.h"
#include "core/onboarding/OnboardingRules.h"

namespace gantrix {

struct OnboardingFinisher::Run
{
    FinishPlan plan;
    std::optional<QString> root;
    int next = 0;
    int connected = 0;
    std::optional<QString> policyError;
    QStringList failedAgents;
};

OnboardingFinisher::OnboardingFinisher(AppState &state, EngineBridge *engine, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_engine(engine)
{ }

OnboardingFinisher::~OnboardingFinisher() = default;

void OnboardingFinisher::start(FinishPlan plan)
{
    if (m_run)
        return;
    m_run = std::make_unique<Run>();
    m_run->plan = std::move(plan);
    emit runningChanged(true);
    // Without services or an engine nothing is sent, and onboarding closes without being marked
    // completed here.
    if (!m_state.servicesEnabled() || !m_engine) {
        m_state.closeOnboarding();
        end();
        return;
    }
    sendPolicy();
}

void OnboardingFinisher::sendPolicy()
{
    // The root is the store's policy as it stands when the run ends, before the refresh below.
    const auto next = [this] {
        const QList<QString> roots = m_state.policy().allowedRoots;
        // With no allowed roots, root stays empty and the agents are enabled without one.
        if (!roots.isEmpty())
            m_run->root = roots.constFirst();
        enableNext();
    };
    detail::whenFinished(
        m_engine->updatePolicy(m_run->plan.policyArguments), this, [next](const PolicyConfig &) { next(); },
        [this, next](const QString &error) {
            // A failed update is only noted for the toast; the agents are still tried.
            m_run->policyError = error;
            next();
        });
}

void OnboardingFinisher::enableNext()
{
    if (m_run->next >= m_run->plan.agentIds.size()) {
        complete();
        return;
    }
    // The index moves on before the call, so either callback goes to the following agent and a
    // failed one is not retried.
    const QString id = m_run->plan.agentIds.at(m_run->next++);
    // The install defaults are read again before each agent: the user may flip them meanwhile.
    detail::whenFinished(
        m_engine->enableAgent(id, m_state.installWithRules(), !m_state.installHooks(), m_run->root), this,
        [this](const QString &) {
            ++m_run->connected;
            enableNext();
        },
        [this, id](const QString &) {
            m_run->failedAgents.append(id);
            enableNext();
        });
}

void OnboardingFinisher::complete()
{
    // Marked even after failures, which are only reported in the toast.
    m_state.markOnboardingCompleted();
    detail::whenDone(m_state.refresh(true, true), this, [this] {
        m_state.visit(CommandTab::Overview);
        m_state.closeOnboarding();
        // Refers into m_run, so end() may only come after the last use of run.
        const Run &run = *m_run;
        QStringList failures;
        if (run.policyError)
            failures.append(QStringLiteral("the policy update failed (") + *run.policyError + QLatin1Char(')'));
        if (!run.failedAgents.isEmpty())
            failures.append(QStringLiteral("could not connect ") + run.failedAgents.join(QStringLiteral(", ")));
        if (failures.isEmpty())
            m_state.showToast(onboarding::closingToast(run.plan.mode, run.connected),
                onboarding::closingAccent(run.plan.mode, run.connected));
        else
            m_state.showToast(QStringLiteral("Setup finished with errors: ") + failures.join(QStringLiteral("; ")),
                ToastAccent::crimson);
        end();
    });
}

void OnboardingFinisher::end()
{
    // Cleared before the signal, so a slot that calls start() can begin a new run.
    m_run.reset();
    emit runningChanged(false);
}

} // namespace gantrix
