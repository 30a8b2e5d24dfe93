#pragma once

#include "core/hud/ApprovalHUDModel.h"

namespace gantrix {

class AppState;

// The store's approval queue as the HUD model sees it.
class AppStateHudHost final : public HudHost
{
public:
    // The countdown's deadline comes from the store's ActiveApproval.
    AppStateHudHost(AppState &store, HudClock &clock);

    std::optional<HudItem> activeApproval() const override;
    int queuedCount() const override;
    bool requireTouchIdCritical() const override;
    bool respondToActive(const ApprovalResponse &response) override;
    void advanceAfterResolution(const QString &id) override;
    void holdDeadline(bool hold) override;

    AppState &store() { return m_store; }

private:
    qint64 toHudClock(std::chrono::steady_clock::time_point t) const;

    AppState &m_store;
    HudClock &m_clock;
};

} // namespace gantrix
