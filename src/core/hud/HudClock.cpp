#include "core/hud/HudClock.h"

#include <QTimer>

#include <chrono>

#include <memory>
#include <unordered_map>
#include <vector>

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
        for (const Spent &spent : m_spent) {
            if (*spent.emitting)
                spent.timer->deleteLater();
            else
                delete spent.timer;
        }
    }

    qint64 monotonicMs() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    TimerId startTimer(qint64 delayMs, std::function<void()> fire) override
    {
        dropSpent();
        const TimerId id = ++m_next;
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        auto emitting = std::make_shared<bool>(false);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, emitting, fire = std::move(fire)] {
            dropSpent();
            *emitting = true;
            m_firing = id;
            m_firingEmits = emitting;
            cancelTimer(id);
            m_firing = 0;
            m_firingEmits.reset();
            fire();
            // Only what this call holds itself: `fire` may have ended the clock.
            *emitting = false;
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
        // Inside this timer's own timeout it is kept until the clock's next start or firing
        // after that timeout has returned, or the clock's end (a deleteLater would cost every
        // firing a second trip through the event loop); any other goes now, so none is left
        // behind when no loop runs again (a store ending at exit).
        if (id == m_firing)
            m_spent.push_back({timer, m_firingEmits});
        else
            delete timer;
    }

private:
    struct Spent
    {
        QTimer *timer;
        std::shared_ptr<bool> emitting; // true while its timeout runs
    };

    // Deletes the fired timers whose timeout has returned.
    void dropSpent()
    {
        std::erase_if(m_spent, [](const Spent &spent) {
            if (*spent.emitting)
                return false;
            delete spent.timer;
            return true;
        });
    }

    TimerId m_next = 0;
    TimerId m_firing = 0;
    std::shared_ptr<bool> m_firingEmits;
    std::unordered_map<TimerId, QTimer *> m_timers;
    std::vector<Spent> m_spent;
};

} // namespace

std::shared_ptr<HudClock> systemHudClock()
{
    return std::make_shared<SystemHudClock>();
}

} // namespace gantrix
