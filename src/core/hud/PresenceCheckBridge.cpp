/*
 * Hands checks and cancels on to a borrowed PresenceCheck, which must outlive the bridge.
 */
#include "core/hud/PresenceCheckBridge.h"

#include "core/platform/PresenceCheck.h"

namespace gantrix {

PresenceCheckBridge::PresenceCheckBridge(PresenceCheck &check)
    : m_check(check)
{ }

void PresenceCheckBridge::check(const QString &reason, std::function<void(bool, const QString &)> done)
{
    // The lambda owns `done`, so the callback does not depend on the bridge.
    m_check.evaluate(
        reason, [done = std::move(done)](const PresenceResult &result) { done(result.success, result.message); });
}

void PresenceCheckBridge::cancel()
{
    m_check.cancel();
}

} // namespace gantrix
