// The Command Center's cost on the main thread.
//
//   commandcenter_bench    main-thread CPU time of one refresh cycle with a ~1 MB status while the
//                          Command Center is open on the Overview with 40 live projects: the
//                          store's publish, the sidebar's, the shell's and the tab's updates, and
//                          the layout and painting they cause (the engine's run and the reply's
//                          decoding happen elsewhere);
//                          changing:0 with the same projects each time, changing:1 with one of
//                          them replaced each time. Target: 5 ms or less.
//
// It runs the stand-in engine as a real child in a private temporary HOME, on the offscreen
// platform unless another is set.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "commandcenter/CommandCenterView.h"
#include "core/AppState.h"
#include "core/ConnectedWorkspaces.h"
#include "core/KeyValueStore.h"
#include "engine/EngineBridge.h"

using namespace gantrix;
using namespace std::chrono_literals;

namespace {

constexpr int kPadFor1MB = 3400; // about 300 bytes per padded audit event
constexpr int kLiveProjects = 40;

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// `changing`: each discovery swaps one live project, so every refresh changes the sidebar.
std::unique_ptr<AppState> makeStore(EngineBridge &bridge, bool changing)
{
    auto settings = std::make_shared<MemoryKeyValueStore>();
    settings->setValue(QLatin1String(AppPreferences::Keys::hasCompletedOnboarding), true);
    settings->setValue(QLatin1String(AppPreferences::Keys::pollInterval), 2);
    AppStateEnvironment env;
    env.engine = &bridge;
    env.settings = settings;
    env.startPricingEventMonitor = false;
    env.timings.pollMillisecondsPerSecond = 1000000; // polling out of the way
    // A sidebar full of live projects, found at once.
    env.workspaceDiscovery = [changing, round = std::make_shared<std::atomic<int>>(0)] {
        ConnectedWorkspaces live;
        for (int i = 0; i < kLiveProjects - 1; ++i)
            live.names.insert(QStringLiteral("project-%1").arg(i));
        live.names.insert(QStringLiteral("project-rotating-%1").arg(changing ? round->fetch_add(1) : 0));
        return std::optional<ConnectedWorkspaces>(live);
    };
    return std::make_unique<AppState>(true, std::move(env));
}

void waitForRefresh(AppState &store)
{
    QEventLoop loop;
    QObject::connect(&store, &AppState::refreshEnded, &loop, &QEventLoop::quit);
    QTimer::singleShot(60s, &loop, &QEventLoop::quit);
    loop.exec();
}

void settle(AppState &store)
{
    QEventLoop loop;
    QTimer::singleShot(1500ms, &loop, &QEventLoop::quit);
    loop.exec();
    while (store.isRefreshing() || store.isSyncingPricing())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void BM_RefreshWithCommandCenterOpen(benchmark::State &state)
{
    const bool changing = state.range(0) != 0;
    qputenv("GANTRIX_STANDIN_STATUS_PAD", QByteArray::number(kPadFor1MB));
    EngineBridge bridge(QStringLiteral(GANTRIX_STANDIN_PATH));
    const qsizetype payloadBytes
        = bridge.run(QStringList{"status", "--window", "all", "--json"}, std::nullopt, 30s).result().size();
    auto store = makeStore(bridge, changing);
    CommandCenterView view(*store);
    view.resize(1100, 720);
    view.show();
    settle(*store);

    double mainCpu = 0;
    double wall = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double before = threadCpuSeconds();
        store->refresh(true, true);
        waitForRefresh(*store);
        // The layout and repaint the publish asked for.
        QCoreApplication::processEvents();
        const double spent = threadCpuSeconds() - before;
        state.SetIterationTime(spent);
        mainCpu += spent;
        wall += clock.nsecsElapsed() / 1e9;
    }
    state.counters["payload_MB"] = double(payloadBytes) / 1e6;
    state.counters["projects"] = double(store->projects().size());
    state.counters["main_ms"] = benchmark::Counter(mainCpu * 1e3 / double(state.iterations()));
    state.counters["wall_ms"] = benchmark::Counter(wall * 1e3 / double(state.iterations()));
    qunsetenv("GANTRIX_STANDIN_STATUS_PAD");
}
BENCHMARK(BM_RefreshWithCommandCenterOpen)
    ->ArgName("changing")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/gantrix-bench-XXXXXX"));
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("GANTRIX_STANDIN_STATE", QFile::encodeName(home.path() + QStringLiteral("/standin-state.json")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
