#pragma once

#include "core/engine/PolicyRecords.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

namespace gantrix {

class AppState;
class AutonomyDialCard;
class OnboardingFlowState;
class PermissionToggleRow;

// The last step: the autonomy dial and four system protections, all staged until finishing,
// and launch at login, which acts at once.
class PermissionsStep : public QWidget
{
    Q_OBJECT
public:
    PermissionsStep(AppState &state, OnboardingFlowState &flow, QWidget *parent = nullptr);
    void sync(bool compact);

    AutonomyDialCard *dial() const { return m_dial; }
    PermissionToggleRow *scrubberRow() const { return m_scrubber; }
    PermissionToggleRow *sandboxRow() const { return m_sandbox; }
    PermissionToggleRow *confirmationRow() const { return m_confirm; }
    PermissionToggleRow *checkpointRow() const { return m_checkpoint; }
    PermissionToggleRow *launchRow() const { return m_launch; }

private:
    // Every staged change marks the posture as the user's own.
    void stage(const std::function<void()> &change);

    AppState &m_state;
    OnboardingFlowState &m_flow;
    AutonomyDialCard *m_dial;
    PermissionToggleRow *m_scrubber;
    PermissionToggleRow *m_sandbox;
    PermissionToggleRow *m_confirm;
    PermissionToggleRow *m_checkpoint;
    PermissionToggleRow *m_launch;
    std::optional<std::pair<ProtectionMode, PolicyConfig>> m_dialShown;
};

} // namespace gantrix
