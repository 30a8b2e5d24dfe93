#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace gantrix {

// Time as the approval HUD and the store see it: a monotonic clock and one-shot timers. Tests
// drive a manual clock; the app uses systemHudClock(), whose time is std::chrono::steady_clock's.
class HudClock
{
public:
    using TimerId = quint64;

    virtual ~HudClock() = default;
    virtual qint64 monotonicMs() const = 0;
    // Runs `fire` once, on the thread the clock lives on, `delayMs` from now. Never synchronously.
    virtual TimerId startTimer(qint64 delayMs, std::function<void()> fire) = 0;
    // Cancelling a timer that fired or was cancelled is harmless.
    virtual void cancelTimer(TimerId id) = 0;
};

// QTimer and QElapsedTimer on the calling thread's event loop.
std::shared_ptr<HudClock> systemHudClock();

} // namespace gantrix
