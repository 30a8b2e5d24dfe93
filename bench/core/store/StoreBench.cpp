// The store's cost on the main thread.
//
//   core_bench                      main-thread CPU time of one refresh cycle with a ~1 MB status
//                                   (the engine's run and the reply's decoding happen elsewhere)
//   core_bench --idle-seconds=60    the whole app process's CPU while polling every 2 s with an
//                                   unchanged status, as a share of one core
//
// Both run the stand-in engine as a real child in a private temporary HOME.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/store/AppState.h"
#include "core/store/KeyValueStore.h"
#include "core/engine/EngineBridge.h"
#include "support/StoreBenchSupport.h"

using namespace gantrix;
using namespace gantrix::bench;
using namespace std::chrono_literals;

namespace {

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &tv) { return double(tv.tv_sec) + double(tv.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::unique_ptr<AppState> makeStore(EngineBridge &bridge, int pollMillisecondsPerSecond)
{
    return std::make_unique<AppState>(true, bench::storeEnvironment(bridge, pollMillisecondsPerSecond));
}

void BM_RefreshMainThread1MB(benchmark::State &state)
{
    qputenv("GANTRIX_STANDIN_STATUS_PAD", QByteArray::number(kPadFor1MB));
    EngineBridge bridge(QStringLiteral(GANTRIX_STANDIN_PATH));
    const qsizetype payloadBytes
        = bridge.run(QStringList{"status", "--window", "all", "--json"}, std::nullopt, 30s).result().size();
    auto store = makeStore(bridge, 1000000); // polling out of the way
    settle(*store);

    measureRefreshes(state, *store);
    state.counters["payload_MB"] = double(payloadBytes) / 1e6;
    qunsetenv("GANTRIX_STANDIN_STATUS_PAD");
}
BENCHMARK(BM_RefreshMainThread1MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

int runIdle(int seconds)
{
    qunsetenv("GANTRIX_STANDIN_STATUS_PAD");
    EngineBridge bridge(QStringLiteral(GANTRIX_STANDIN_PATH));
    auto store = makeStore(bridge, 1000); // the real 2 s cadence
    settle(*store);
    int refreshes = 0;
    QObject::connect(store.get(), &AppState::refreshEnded, [&] { ++refreshes; });
    const double cpuBefore = processCpuSeconds();
    const double mainBefore = threadCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer::singleShot(std::chrono::seconds(seconds), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    const double elapsed = clock.nsecsElapsed() / 1e9;
    const double cpu = processCpuSeconds() - cpuBefore;
    const double mainCpu = threadCpuSeconds() - mainBefore;
    std::printf("idle polling: %.1f s, %d refreshes, process CPU %.3f s (%.3f %% of one core), main thread %.3f s "
                "(%.3f %%)\n",
        elapsed, refreshes, cpu, 100.0 * cpu / elapsed, mainCpu, 100.0 * mainCpu / elapsed);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // A private HOME: the stand-in's state and the data directory stay out of the user's.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/gantrix-bench-XXXXXX"));
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("GANTRIX_STANDIN_STATE", QFile::encodeName(home.path() + QStringLiteral("/standin-state.json")));
    QCoreApplication app(argc, argv);

    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--idle-seconds=", 15) == 0)
            return runIdle(std::atoi(argv[i] + 15));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
