#pragma once

#include "core/hud/ApprovalHUDModel.h"
#include "core/hud/HudClock.h"

#include <QList>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

namespace gantrix::test {

// Builds requests the way the engine sends them.
inline ApprovalRequest makeRequest(const QString &id, quint64 timeoutMs = 30000, const QString &risk = "high")
{
    ApprovalRequest r;
    r.id = id;
    r.client = QStringLiteral("codex");
    r.cmd = QStringLiteral("rm -rf build");
    r.rawCmd = r.cmd;
    r.cwd = QStringLiteral("/tmp/build");
    r.project = QStringLiteral("gantrix");
    r.riskLevel = risk;
    r.reasons = {QStringLiteral("destructive")};
    r.suggestedPattern = QStringLiteral("rm -rf build");
    r.timeoutMs = timeoutMs;
    r.ts = 1;
    return r;
}

// The store's queue and the server's answer slots, as the HUD meets them: one active request,
// a FIFO queue, each id answered once, and a slot that stops taking answers at its deadline
// (timeout clamped to 5-120 s from arrival), when the server sends its own time-out deny.
class HudTestHost final : public HudHost
{
public:
    struct Pending
    {
        HudItem item;
        std::shared_ptr<std::optional<ApprovalResponse>> delivered
            = std::make_shared<std::optional<ApprovalResponse>>();
    };

    explicit HudTestHost(HudClock &clock)
        : m_clock(clock)
    { }

    std::function<void()> onPresented;
    std::function<void()> onDismissed;
    bool policyTouchId = false;
    bool peerGone = false; // the engine hung up: nothing reaches it any more
    int respondCalls = 0;
    QList<QString> advancedIds;
    // id -> what the engine received on that connection (absent: the server's time-out).
    std::map<QString, std::shared_ptr<std::optional<ApprovalResponse>>> wire;

    void arrive(const ApprovalRequest &request)
    {
        const qint64 now = m_clock.monotonicMs();
        const qint64 clamp = std::clamp<qint64>(qint64(request.timeoutMs), 5000, 120000);
        Pending p{HudItem::make(request, now, now + clamp, ++m_serial)};
        wire[request.id] = p.delivered;
        deadlines[request.id] = now + clamp;
        if (!m_active) {
            m_active = p;
            if (onPresented)
                onPresented();
        } else {
            m_queue.push_back(p);
        }
    }

    std::optional<HudItem> activeApproval() const override
    {
        return m_active ? std::optional<HudItem>(m_active->item) : std::nullopt;
    }
    int queuedCount() const override { return int(m_queue.size()); }
    bool requireTouchIdCritical() const override { return policyTouchId; }

    bool respondToActive(const ApprovalResponse &response) override
    {
        if (!m_active || m_answered)
            return false;
        m_answered = true;
        ++respondCalls;
        if (peerGone || expired(m_active->item.request.id))
            return false; // the server already sent "Approval timed out", or nobody listens
        *m_active->delivered = response;
        return true;
    }

    void advanceAfterResolution(const QString &id) override
    {
        if (!m_active || m_active->item.request.id != id)
            return;
        advancedIds.append(id);
        m_answered = false;
        m_heldSince.reset();
        if (!m_queue.empty()) {
            m_active = m_queue.front();
            m_queue.pop_front();
            if (onPresented)
                onPresented();
        } else {
            m_active.reset();
            if (onDismissed)
                onDismissed();
        }
    }

    // The answer the engine received for `id`: ours, the server's time-out once the deadline
    // passed without one, or none yet.
    std::optional<ApprovalResponse> received(const QString &id) const
    {
        const auto it = wire.find(id);
        if (it == wire.end())
            return std::nullopt;
        if (*it->second)
            return *it->second;
        if (expired(id))
            return ApprovalResponse{ApprovalDecision::deny, std::nullopt, QStringLiteral("Approval timed out")};
        return std::nullopt;
    }
    std::map<QString, qint64> deadlines;

    // As the server's slot: a held deadline stands still, and moves on by the time held.
    void holdDeadline(bool hold) override
    {
        ++holdCalls;
        if (!m_active || hold == bool(m_heldSince))
            return;
        const QString &id = m_active->item.request.id;
        if (hold && (m_answered || expired(id)))
            return;
        if (hold)
            m_heldSince = m_clock.monotonicMs();
        else {
            deadlines[id] += m_clock.monotonicMs() - *m_heldSince;
            m_heldSince.reset();
        }
    }
    bool deadlineHeld() const { return m_heldSince.has_value(); }
    int holdCalls = 0;

    bool expired(const QString &id) const
    {
        const bool heldNow = m_heldSince && m_active && m_active->item.request.id == id;
        return !heldNow && m_clock.monotonicMs() >= deadlines.at(id);
    }

private:
    HudClock &m_clock;
    std::optional<Pending> m_active;
    std::deque<Pending> m_queue;
    bool m_answered = false;
    quint64 m_serial = 0;
    std::optional<qint64> m_heldSince;
};

// A device-owner check the test answers by hand.
class ManualPresence final : public HudPresence
{
public:
    void check(const QString &reason, std::function<void(bool, const QString &)> done) override
    {
        ++asked;
        lastReason = reason;
        m_done = std::move(done);
    }
    void cancel() override { ++cancelled; }
    bool pending() const { return bool(m_done); }
    void answer(bool ok, const QString &failure = QStringLiteral("Authentication cancelled"))
    {
        auto done = std::move(m_done);
        m_done = nullptr;
        if (done)
            done(ok, ok ? QString() : failure);
    }

    int asked = 0;
    int cancelled = 0;
    QString lastReason;

private:
    std::function<void(bool, const QString &)> m_done;
};

} // namespace gantrix::test
