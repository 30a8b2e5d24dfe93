#pragma once

#include "core/engine/ApprovalMessages.h"

#include <QDateTime>

#include <chrono>
#include <functional>

namespace gantrix {

// Sends one answer back over the approval socket. Only the first call counts; it returns
// whether this answer is the one the engine will get (false: already answered, timed out by
// the server, or the peer is gone). It never blocks. The server's ApprovalResponder fits.
using ApprovalRespond = std::function<bool(const ApprovalResponse &response)>;

// One pending approval request as the store holds it.
struct ActiveApproval
{
    ApprovalRequest request;
    // When the store received it; the HUD's countdown runs from here.
    QDateTime createdAt;
    // The same moment on the monotonic clock, for countdowns that must not jump with the wall clock.
    std::chrono::steady_clock::time_point receivedAt;
    // When the server stops waiting and answers "Approval timed out" itself (monotonic clock):
    // the server's own deadline when `respond` is its responder, else `receivedAt` plus the
    // request's timeout_ms clamped to 5-120 s.
    std::chrono::steady_clock::time_point deadline;
    ApprovalRespond respond;
    // Whether an answer can still reach the engine; empty: always. The server's responder
    // fills it: false once the peer has hung up or the deadline has passed.
    std::function<bool()> isOpen;
    // Registers a callback told once, on any thread, whether the answer given through
    // `respond` was written whole; empty when the channel cannot tell.
    std::function<void(std::function<void(bool written)> callback)> whenWritten;
    // Holds the server's deadline still while the user reads the request (true) and lets it run
    // on, later by the time held (false); empty when the channel has no deadline of its own.
    std::function<void(bool hold)> holdDeadline{};

    const QString &id() const { return request.id; }
};

} // namespace gantrix
