#include "approval/hud/AppStateHudHost.h"

#include "core/AppState.h"

namespace gantrix {

AppStateHudHost::AppStateHudHost(AppState &store, HudClock &clock, ApprovalServerTimings timings)
    : m_store(store)
    , m_clock(clock)
    , m_timings(timings)
{ }

qint64 AppStateHudHost::toHudClock(std::chrono::steady_clock::time_point t) const
{
    using namespace std::chrono;
    return m_clock.monotonicMs() - duration_cast<milliseconds>(steady_clock::now() - t).count();
}

std::optional<HudItem> AppStateHudHost::activeApproval() const
{
    const std::optional<ActiveApproval> &active = m_store.activeApproval();
    if (!active)
        return std::nullopt;
    const qint64 received = toHudClock(active->receivedAt);
    // The server's own deadline when the answer callback is its responder; otherwise the same
    // clamp counted from when the store received the request.
    qint64 deadline = received + ApprovalSocketServer::clampWait(active->request.timeoutMs, m_timings).count();
    if (const auto *responder = active->respond.target<ApprovalResponder>())
        deadline = toHudClock(responder->deadline());
    const auto serial = quint64(active->receivedAt.time_since_epoch().count());
    return HudItem::make(active->request, received, deadline, serial);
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
    const std::optional<ActiveApproval> &active = m_store.activeApproval();
    if (!active)
        return false;
    // The answer callback keeps only its first answer and says whether that one reaches the
    // engine. The store's call that follows is a no-op on the wire; it records the answer and
    // schedules its refresh.
    const bool delivered = active->respond ? active->respond(response) : false;
    m_store.respondImmediatelyToActive(response);
    return delivered;
}

void AppStateHudHost::advanceAfterResolution(const QString &id)
{
    m_store.advanceQueueAfterResolution(id);
}

} // namespace gantrix
