/*
 * The answering side of one connection, sharing a slot with the I/O thread under the slot's mutex.
 * An answer is stored in the slot, queued on the shared list and announced through the eventfd, so
 * the caller never touches the socket. Without a slot, calls do nothing and report closed or zero.
 */
#include "core/approval/ApprovalSocketServer.h"
#include "core/approval/ApprovalWire.h"

#include <mutex>

namespace gantrix {

using approvalwire::Clock;
using approvalwire::wake;
using std::chrono::milliseconds;

bool ApprovalResponder::operator()(const ApprovalResponse &response) const
{
    if (!m_slot)
        return false;
    {
        std::lock_guard lock(m_slot->mutex);
        // Past the deadline the time-out deny is due, whether or not the I/O thread has sent it yet.
        if (m_slot->answered || m_slot->closed || m_slot->expired(Clock::now()))
            return false;
        m_slot->answered = true;
        m_slot->response = response;
        // Lock order is slot, then shared; code that needs both must keep it or risk deadlock.
        std::lock_guard sharedLock(m_slot->shared->mutex);
        m_slot->shared->answered.push_back(m_slot);
        // Counted before the call returns, so a following waitForAnswersWritten() cannot miss this
        // answer.
        ++m_slot->shared->unwritten;
    }
    wake(m_slot->shared->eventFd);
    return true;
}

void ApprovalResponder::whenWritten(std::function<void(bool written)> callback) const
{
    if (!m_slot || !callback)
        return;
    bool already = false;
    {
        std::lock_guard lock(m_slot->mutex);
        // Settled before the callback came: it is told at once, as the connection already knows.
        if (m_slot->settled)
            already = true;
        else
            m_slot->onWritten = std::move(callback);
    }
    // Called after the lock is released, so the callback may use this responder again.
    if (already)
        callback(false);
}

bool ApprovalResponder::isOpen() const
{
    if (!m_slot)
        return false;
    std::lock_guard lock(m_slot->mutex);
    return !m_slot->answered && !m_slot->closed && !m_slot->expired(Clock::now());
}

void ApprovalResponder::holdDeadline(bool hold) const
{
    if (!m_slot)
        return;
    {
        std::lock_guard lock(m_slot->mutex);
        const auto now = Clock::now();
        // Repeating the current state changes nothing, so a second hold does not restart
        // heldSince. Releasing is accepted even once answered or closed.
        if (hold == m_slot->held || (hold && (m_slot->answered || m_slot->closed || m_slot->expired(now))))
            return;
        // A deadline at 30 s, held from 10 s to 25 s, moves to 45 s.
        if (hold)
            m_slot->heldSince = now;
        else
            m_slot->deadline += now - m_slot->heldSince;
        m_slot->held = hold;
    }
    // The I/O thread reads the deadline again when it wakes.
    wake(m_slot->shared->eventFd);
}

Clock::time_point ApprovalResponder::deadline() const
{
    if (!m_slot)
        return Clock::time_point{};
    std::lock_guard lock(m_slot->mutex);
    return m_slot->deadlineAt(Clock::now());
}

milliseconds ApprovalResponder::remaining() const
{
    if (!m_slot)
        return milliseconds{0};
    // Rounded up, so 0.2 ms left reports 1 ms and not zero.
    const auto left = std::chrono::ceil<milliseconds>(deadline() - Clock::now());
    return left.count() > 0 ? left : milliseconds{0};
}

milliseconds ApprovalResponder::waitLimit() const
{
    return m_slot ? m_slot->waitLimit : milliseconds{0};
}

} // namespace gantrix
