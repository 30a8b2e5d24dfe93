#pragma once

#include "core/hud/ApprovalHUDModel.h"

namespace gantrix {

class PresenceCheck;

// The platform's device-owner check as the HUD model asks for it.
class PresenceCheckBridge final : public HudPresence
{
public:
    explicit PresenceCheckBridge(PresenceCheck &check);

    void check(const QString &reason, std::function<void(bool, const QString &)> done) override;
    void cancel() override;

private:
    PresenceCheck &m_check;
};

} // namespace gantrix
