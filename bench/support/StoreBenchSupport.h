#pragma once

// What the store benchmarks share: a store on the stand-in engine, waiting for its refreshes
// without spinning, and the main thread's CPU clock.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <time.h>

#include <chrono>
#include <functional>
#include <memory>

#include "core/store/AppState.h"
#include "core/store/KeyValueStore.h"
#include "core/engine/EngineBridge.h"

namespace gantrix::bench {

// The stand-in's padding for a status of about 1 MB (about 300 bytes per padded audit event).
constexpr int kPadFor1MB = 3400;

inline double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The environment of a store past onboarding that polls every 2 s, on `bridge`;
// `pollMillisecondsPerSecond` stretches its clock (a large value keeps polling out of the way).
inline AppStateEnvironment storeEnvironment(EngineBridge &bridge, int pollMillisecondsPerSecond)
{
    auto settings = std::make_shared<MemoryKeyValueStore>();
    settings->setValue(QLatin1String(AppPreferences::Keys::hasCompletedOnboarding), true);
    settings->setValue(QLatin1String(AppPreferences::Keys::pollInterval), 2);
    AppStateEnvironment env;
    env.engine = &bridge;
    env.settings = settings;
    env.startPricingEventMonitor = false;
    env.timings.pollMillisecondsPerSecond = pollMillisecondsPerSecond;
    return env;
}

// Runs the event loop (blocked in poll, using no CPU) until the refresh in flight has ended.
inline void waitForRefresh(AppState &store)
{
    using namespace std::chrono_literals;
    QEventLoop loop;
    QObject::connect(&store, &AppState::refreshEnded, &loop, &QEventLoop::quit);
    QTimer::singleShot(60s, &loop, &QEventLoop::quit);
    loop.exec();
}

// Lets start-up work end before anything is measured.
inline void settle(AppState &store)
{
    using namespace std::chrono_literals;
    QEventLoop loop;
    QTimer::singleShot(1500ms, &loop, &QEventLoop::quit);
    loop.exec();
    while (store.isRefreshing() || store.isSyncingPricing())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Times one refresh cycle an iteration: the manual time is the main thread's CPU from asking for
// the refresh until it has ended and `afterEach` (say, the layout and painting it caused) has
// run. Sets the main_ms and wall_ms counters.
inline void measureRefreshes(benchmark::State &state, AppState &store, const std::function<void()> &afterEach = {})
{
    double mainCpu = 0;
    double wall = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double before = threadCpuSeconds();
        store.refresh(true, true);
        waitForRefresh(store);
        if (afterEach)
            afterEach();
        const double spent = threadCpuSeconds() - before;
        state.SetIterationTime(spent);
        mainCpu += spent;
        wall += clock.nsecsElapsed() / 1e9;
    }
    state.counters["main_ms"] = benchmark::Counter(mainCpu * 1e3 / double(state.iterations()));
    state.counters["wall_ms"] = benchmark::Counter(wall * 1e3 / double(state.iterations()));
}

} // namespace gantrix::bench
