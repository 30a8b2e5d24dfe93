#pragma once

#include "core/engine/PolicyRecords.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace gantrix {

class AppState;
class EngineBridge;

// What finishing sends, copied when it starts so later edits of the flow change nothing.
struct FinishPlan
{
    QStringList policyArguments;
    // The selected ids, in ascending order: the order of the agent calls.
    QStringList agentIds;
    ProtectionMode mode = ProtectionMode::active;
};

// Finishing setup: one "policy set" with the staged posture, then one "agent enable" per
// agent, one at a time, then the completion flag, a refresh, the Overview and the closing toast.
// A failure never reads as success: what failed is named in the closing toast, in the danger
// colour; the flow still closes and completion is still saved.
class OnboardingFinisher : public QObject
{
    Q_OBJECT
public:
    // `engine` null: the store is without services and finishing only closes the flow.
    OnboardingFinisher(AppState &state, EngineBridge *engine, QObject *parent = nullptr);
    ~OnboardingFinisher() override;

    bool isRunning() const { return m_run != nullptr; }
    // Does nothing while a run is going.
    void start(FinishPlan plan);

signals:
    void runningChanged(bool running);

private:
    struct Run;
    void sendPolicy();
    void enableNext();
    void complete();
    void end();

    AppState &m_state;
    EngineBridge *m_engine;
    std::unique_ptr<Run> m_run;
};

} // namespace gantrix
