/*
 * Adapts the store's approval queue to the HUD model: reads go to the store on each call, answers
 * pass straight through, and steady_clock times become HUD clock milliseconds.
 */
#include "core/hud/AppStateHudHost.h"

#include "core/store/AppState.h"

namespace gantrix {

AppStateHudHost::AppStateHudHost(AppState &store, HudClock &clock)
    : m_store(store)
    , m_clock(clock)
{ }

qint64 AppStateHudHost::toHudClock(std::chrono::steady_clock::time_point t) const
{
    using namespace std::chrono;
    // Converts by age, so the two clocks need not share a zero: at HUD time 10000, a deadline 3 s
    // ahead has age -3000 and gives 13000.
    return m_clock.monotonicMs() - duration_cast<milliseconds>(steady_clock::now() - t).count();
}

std::optional<HudItem> AppStateHudHost::activeApproval() const
{
    const std::optional<ActiveApproval> &active = m_store.activeApproval();
    if (!active)
        return std::nullopt;
    // The arrival tick count tells apart requests that reuse an id but arrived at different ticks.
    const auto serial = quint64(active->receivedAt.time_since_epoch().count());
    return HudItem::make(active->request, toHudClock(active->receivedAt), toHudClock(active->deadline), serial);
}

int AppStateHudHost::queuedCount() const
{
    return int(m_store.approvalQueue().size());
}

bool AppStateHudHost::requireTouchIdCritical() const
{
    return m_store.policy().requireTouchIdCritical;
}

bool AppStateHudHost::respondToActive(const ApprovalResponse &response)
{
    return m_store.respondImmediatelyToActive(response);
}

void AppStateHudHost::holdDeadline(bool hold)
{
    const std::optional<ActiveApproval> &active = m_store.activeApproval();
    // The hold callback may be empty; then, or with nothing active, the call does nothing.
    if (active && active->holdDeadline)
        active->holdDeadline(hold);
}

void AppStateHudHost::advanceAfterResolution(const QString &id)
{
    m_store.advanceQueueAfterResolution(id);
}

} // namespace gantrix
