#pragma once

// Shared by the approval server's I/O thread and the responders it hands out: each waiting
// connection's answer slot and what every slot shares with the thread. Private to
// src/core/approval.

#include "core/approval/ApprovalSocketServer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace gantrix::approvalwire {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

inline void closeFd(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

inline void wake(int eventFd)
{
    const uint64_t one = 1;
    // A full counter already means "wake up"; nothing to do on failure.
    [[maybe_unused]] ssize_t n = ::write(eventFd, &one, sizeof one);
}

} // namespace gantrix::approvalwire

namespace gantrix {

// What responders share with the I/O thread: its wake-up descriptor, the answers that wait
// to be written, and the count that waitForAnswersWritten() watches.
struct WireShared
{
    explicit WireShared(int fd)
        : eventFd(fd)
    { }
    ~WireShared() { approvalwire::closeFd(eventFd); }

    const int eventFd;
    std::mutex mutex;
    std::condition_variable flushed;
    // Slots holding a fresh answer. They point back here only until the I/O thread takes them.
    std::vector<std::shared_ptr<ApprovalResponder::Slot>> answered;
    int unwritten = 0; // answers accepted but not yet written or dropped
    // A closure notice is on its way to the owner's thread.
    std::atomic<bool> unanswerablePending{false};
};

struct ApprovalResponder::Slot
{
    uint64_t connectionId = 0;
    approvalwire::Clock::time_point deadline;
    std::chrono::milliseconds waitLimit{0};
    std::shared_ptr<WireShared> shared;
    bool held = false; // the deadline stands still; guarded by mutex
    approvalwire::Clock::time_point heldSince;

    // Under mutex. A held deadline never passes.
    bool expired(approvalwire::Clock::time_point now) const { return !held && now >= deadline; }
    approvalwire::Clock::time_point deadlineAt(approvalwire::Clock::time_point now) const
    {
        return held ? deadline + (now - heldSince) : deadline;
    }

    std::mutex mutex;
    bool answered = false;
    bool closed = false; // the connection no longer takes an answer
    ApprovalResponse response{ApprovalDecision::deny, std::nullopt, QStringLiteral("Approval timed out")};
    // Told once, on the I/O thread, whether the given answer's whole line was written.
    std::function<void(bool written)> onWritten;
    bool settled = false;

    void settle(bool written)
    {
        std::function<void(bool)> notify;
        {
            std::lock_guard lock(mutex);
            if (settled || !answered)
                return;
            settled = true;
            notify = std::move(onWritten);
        }
        if (notify)
            notify(written);
    }
};

} // namespace gantrix
