#pragma once

#include "core/hud/HudClock.h"

#include <functional>
#include <map>
#include <utility>

namespace gantrix::test {

// A clock that moves only when the test says so; due timers fire in time order.
class ManualHudClock final : public HudClock
{
public:
    explicit ManualHudClock(qint64 startMs = 1'000'000)
        : m_mono(startMs)
    { }

    qint64 monotonicMs() const override { return m_mono; }

    TimerId startTimer(qint64 delayMs, std::function<void()> fire) override
    {
        const TimerId id = ++m_next;
        m_timers.emplace(std::pair{m_mono + std::max<qint64>(delayMs, 0), id}, std::move(fire));
        return id;
    }

    void cancelTimer(TimerId id) override
    {
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
            if (it->first.second == id) {
                m_timers.erase(it);
                return;
            }
    }

    // Moves the clock forward, firing every timer that falls due on the way.
    void advance(qint64 ms)
    {
        const qint64 end = m_mono + ms;
        while (!m_timers.empty() && m_timers.begin()->first.first <= end) {
            auto it = m_timers.begin();
            m_mono = it->first.first;
            auto fire = std::move(it->second);
            m_timers.erase(it);
            fire();
        }
        m_mono = end;
    }

    int pendingTimers() const { return int(m_timers.size()); }

private:
    qint64 m_mono;
    TimerId m_next = 0;
    std::map<std::pair<qint64, TimerId>, std::function<void()>> m_timers;
};

} // namespace gantrix::test
