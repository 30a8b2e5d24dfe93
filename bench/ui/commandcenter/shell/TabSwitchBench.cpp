// What a tab switch costs at scale, and what the open Command Center holds in memory.
//
//   tabswitch_bench [--rounds=N]
//
// Decodes two statuses of the stand-in engine (a real child in a private HOME): its demo state,
// and the same state grown to 100,000 audit events, 200 MCP servers and 500 fence roots (about
// 39 MB). Each status is shown in a Command Center 1280 x 800 on the offscreen platform; each tab
// is then visited from Settings N times. A switch is timed from the visit until the window has
// laid out and painted the new tab (what the user waits for); the old tab's deletion, which runs
// after that paint, is timed apart. A switch then runs again with animations on: the new tab
// fades in, and the main thread's time from the visit until the plain frame after the fade (every
// frame of the fade, the old tab's deletion apart) is what the fade costs the running app. The
// demo status's switches are the floor: what a switch costs when the data is small. Memory is
// this process's resident size after each tab, beside the size with the status decoded and no
// window.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsEffect>
#include <QScrollArea>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <malloc.h>

#include "ui/commandcenter/CommandCenterView.h"
#include "core/store/AppState.h"
#include "core/engine/EngineBridge.h"
#include "support/StressState.h"
#include "core/foundation/GantrixMotion.h"

using namespace gantrix;
using namespace std::chrono_literals;

namespace {

double residentMb()
{
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 2 && parts[0] == "Rss:")
            return parts[1].toDouble() / 1024.0;
    }
    return 0;
}

// This thread's processor time: the main thread's work, not the waits between frames.
double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Decoded
{
    GantrixStatusPayload status;
    qsizetype bytes = 0;
};

Decoded fetch(const QString &statePath)
{
    qputenv("GANTRIX_STANDIN_STATE", QFile::encodeName(statePath));
    EngineBridge bridge(QStringLiteral(GANTRIX_STANDIN_PATH));
    Decoded d;
    d.bytes = bridge.run(QStringList{"status", "--window", "24h", "--json"}, std::nullopt, 60s).result().size();
    auto future = bridge.fetchStatus(QStringLiteral("24h"));
    future.waitForFinished();
    d.status = future.result();
    return d;
}

// Lays out and paints what the visit asked for, as the window's next frame would.
void paintNow()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

// Counts the frames the window paints.
class FrameCounter : public QObject
{
public:
    int frames = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            ++frames;
        return false;
    }
};

// Whether the tab switch's fade is still running: the visible part of the content carries it.
bool fading(const CommandCenterView &view)
{
    return view.scrollArea()->viewport()->graphicsEffect() != nullptr;
}

struct TabFigures
{
    double switchMs = 0;
    double deleteMs = 0;
    double fadeMs = 0;
    int fadeFrames = 0;
    double rssMb = 0;
};

struct Run
{
    QHash<CommandTab, TabFigures> tabs;
    double storeRssMb = 0;
};

const QList<CommandTab> kTabs
    = {CommandTab::Agents, CommandTab::Firewall, CommandTab::Rewind, CommandTab::Vault, CommandTab::Overview};

Run measure(const GantrixStatusPayload &status, int rounds)
{
    Run run;
    AppState store(false);
    store.seed().setStatus(status);
    QCoreApplication::processEvents();
    malloc_trim(0);
    run.storeRssMb = residentMb();

    CommandCenterView view(store);
    view.resize(1280, 800);
    view.show();
    store.visit(CommandTab::Settings);
    QCoreApplication::processEvents();

    QHash<CommandTab, QList<double>> switches;
    QHash<CommandTab, QList<double>> deletes;
    for (int r = 0; r < rounds; ++r) {
        for (const CommandTab tab : kTabs) {
            QElapsedTimer clock;
            clock.start();
            store.visit(tab);
            paintNow();
            switches[tab].append(double(clock.nsecsElapsed()) / 1e6);
            clock.restart();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            deletes[tab].append(double(clock.nsecsElapsed()) / 1e6);
            QCoreApplication::processEvents();
            if (r == rounds - 1) {
                malloc_trim(0);
                run.tabs[tab].rssMb = residentMb();
            }
            store.visit(CommandTab::Settings);
            paintNow();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // The same switches with animations on, over the whole fade.
    FrameCounter counter;
    view.installEventFilter(&counter);
    QHash<CommandTab, QList<double>> fades;
    QHash<CommandTab, QList<double>> frames;
    for (int r = 0; r < rounds; ++r) {
        for (const CommandTab tab : kTabs) {
            GantrixMotion::setAnimationsSettled(false);
            counter.frames = 0;
            double start = threadMs();
            store.visit(tab);
            paintNow();
            double busy = threadMs() - start;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            start = threadMs();
            while (fading(view))
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            paintNow();
            busy += threadMs() - start;
            fades[tab].append(busy);
            frames[tab].append(counter.frames);
            GantrixMotion::setAnimationsSettled(true);
            store.visit(CommandTab::Settings);
            paintNow();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    view.removeEventFilter(&counter);
    for (const CommandTab tab : kTabs) {
        run.tabs[tab].switchMs = median(switches[tab]);
        run.tabs[tab].deleteMs = median(deletes[tab]);
        run.tabs[tab].fadeMs = median(fades[tab]);
        run.tabs[tab].fadeFrames = int(median(frames[tab]));
    }
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/gantrix-bench-XXXXXX"));
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("GANTRIX_STANDIN_STATUS_PAD");
    QApplication app(argc, argv);
    GantrixMotion::setAnimationsSettled(true);

    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
    }

    const QString demoState = home.path() + QStringLiteral("/demo-state.json");
    const QString stressState = home.path() + QStringLiteral("/stress-state.json");
    if (!bench::writeStressState(QStringLiteral(GANTRIX_STANDIN_PATH), demoState, home.path(), {0, 0, 0})
        || !bench::writeStressState(QStringLiteral(GANTRIX_STANDIN_PATH), stressState, home.path())) {
        std::fprintf(stderr, "the stand-in did not write its state\n");
        return 1;
    }
    Run floor;
    {
        const Decoded demo = fetch(demoState);
        floor = measure(demo.status, rounds);
    }
    malloc_trim(0);
    const double bareRss = residentMb();
    Decoded stress = fetch(stressState);
    const qsizetype audit = stress.status.audit.size();
    const qsizetype servers = stress.status.mcpServers.size();
    const qsizetype roots = stress.status.policy.allowedRoots.size();
    const Run big = measure(stress.status, rounds);

    std::printf("tab switch from Settings, %d rounds (median), window 1280 x 800\n", rounds);
    std::printf("  status %.1f MB: %lld audit events, %lld MCP servers, %lld fence roots; floor: the demo status\n",
        double(stress.bytes) / 1e6, qlonglong(audit), qlonglong(servers), qlonglong(roots));
    std::printf("  switch: visit to the first painted frame, animations settled; fade: main-thread time from\n"
                "  the visit to the plain frame after the fade, over its frames\n");
    std::printf("  %-15s %10s %10s %14s %9s %10s %7s %8s\n", "tab", "switch ms", "floor ms", "old tab del ms",
        "fade ms", "floor ms", "frames", "RSS MB");
    for (const CommandTab tab : kTabs) {
        const TabFigures &f = big.tabs[tab];
        std::printf("  %-15s %10.1f %10.1f %14.1f %9.1f %10.1f %7d %8.1f\n", qPrintable(rawValue(tab)), f.switchMs,
            floor.tabs[tab].switchMs, f.deleteMs, f.fadeMs, floor.tabs[tab].fadeMs, f.fadeFrames, f.rssMb);
    }
    std::printf(
        "  resident: %.1f MB before the status, %.1f MB with it decoded and no window\n", bareRss, big.storeRssMb);
    return 0;
}
