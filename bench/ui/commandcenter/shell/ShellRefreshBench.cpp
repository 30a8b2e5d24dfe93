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

#include "ui/commandcenter/CommandCenterView.h"
#include "core/store/AppState.h"
#include "core/workspaces/ConnectedWorkspaces.h"
#include "core/store/KeyValueStore.h"
#include "core/engine/EngineBridge.h"
#include "support/StoreBenchSupport.h"

using namespace gantrix;
using namespace gantrix::bench;
using namespace std::chrono_literals;

namespace {

constexpr int kLiveProjects = 40;

// `changing`: each discovery swaps one live project, so every refresh changes the sidebar.
std::unique_ptr<AppState> makeStore(EngineBridge &bridge, bool changing)
{
    AppStateEnvironment env = bench::storeEnvironment(bridge, 1000000); // polling out of the way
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

    // The layout and repaint the publish asked for are part of the cycle.
    measureRefreshes(state, *store, [] { QCoreApplication::processEvents(); });
    state.counters["payload_MB"] = double(payloadBytes) / 1e6;
    state.counters["projects"] = double(store->projects().size());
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
