#include "core/hud/HudClock.h"

#include <QTimer>

#include <chrono>

#include <unordered_map>

namespace gantrix {

namespace {

class SystemHudClock final : public HudClock
{
public:
    SystemHudClock() = default;
    ~SystemHudClock() override
    {
        for (auto &[id, timer] : m_timers)
            delete timer;
    }

    qint64 monotonicMs() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    TimerId startTimer(qint64 delayMs, std::function<void()> fire) override
    {
        const TimerId id = ++m_next;
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, fire = std::move(fire)] {
            m_firing = id;
            cancelTimer(id);
            m_firing = 0;
            fire();
        });
        m_timers.emplace(id, timer);
        timer->start(int(std::clamp<qint64>(delayMs, 0, std::numeric_limits<int>::max())));
        return id;
    }

    void cancelTimer(TimerId id) override
    {
        const auto it = m_timers.find(id);
        if (it == m_timers.end())
            return;
        QTimer *timer = it->second;
        m_timers.erase(it);
        timer->stop();
        // Inside this timer's own timeout it is deleted once control is back in the loop; any
        // other goes now, so none is left behind when no loop runs again (a store ending at exit).
        if (id == m_firing)
            timer->deleteLater();
        else
            delete timer;
    }

private:
    TimerId m_next = 0;
    TimerId m_firing = 0;
    std::unordered_map<TimerId, QTimer *> m_timers;
};

} // namespace

std::shared_ptr<HudClock> systemHudClock()
{
    return std::make_shared<SystemHudClock>();
}

} // namespace gantrix
