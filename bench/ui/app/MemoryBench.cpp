// Resident and private memory of the app with the Command Center open over a 1 MB status, beside a
// bare QMainWindow of the same size with the app's fonts, started in the same run, both offscreen
// and read as soon as they settle. The figure the target holds (after 60 s of polling, on an X
// server) is bench/app's; this one stays for the stress case below.
// stress:1 is the same over a 39 MB status (100,000 audit events, 200 MCP servers, 500 fence
// roots), past onboarding (the Overview shows it), read after the app has polled it three times
// (each poll may decode on another worker thread).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <optional>
#include <sys/prctl.h>

#include "support/ProcessMemory.h"
#include "support/StressState.h"

namespace {

using gantrix::bench::Memory;
using gantrix::bench::readMemory;

// Waits until `ready` holds, then until the resident size has stopped moving for a second.
std::optional<Memory> settledMemory(QProcess &process, const std::function<bool()> &ready)
{
    QDeadlineTimer deadline(60000);
    while (!ready()) {
        if (deadline.hasExpired() || process.state() != QProcess::Running)
            return std::nullopt;
        QThread::msleep(50);
    }
    std::optional<Memory> last;
    int steady = 0;
    while (steady < 10 && !deadline.hasExpired()) {
        QThread::msleep(100);
        const auto now = readMemory(process.processId());
        if (!now)
            return std::nullopt;
        steady = last && std::abs(now->rssMb - last->rssMb) < 0.05 ? steady + 1 : 0;
        last = now;
    }
    return last;
}

std::unique_ptr<QProcess> start(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    auto p = std::make_unique<QProcess>();
    p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(program, args);
    return p->waitForStarted() ? std::move(p) : nullptr;
}

void stop(QProcess &p)
{
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

void BM_CommandCenterMemory(benchmark::State &state)
{
    QTemporaryDir home;
    const QString h = home.path();
    QDir().mkpath(h + QStringLiteral("/.local/bin"));
    QFile::link(QStringLiteral(GANTRIX_STANDIN_PATH), h + QStringLiteral("/.local/bin/gantrix"));
    QDir().mkpath(h + QStringLiteral("/run"));
    QFile::setPermissions(h + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString log = h + QStringLiteral("/standin.log");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), h);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), h + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), h + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), h + QStringLiteral("/run"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const bool stress = state.range(0) != 0;
    if (stress) {
        const QString statePath = h + QStringLiteral("/stress-state.json");
        if (!gantrix::bench::writeStressState(QStringLiteral(GANTRIX_STANDIN_PATH), statePath, h)) {
            state.SkipWithError("the stand-in did not write its state");
            return;
        }
        env.insert(QStringLiteral("GANTRIX_STANDIN_STATE"), statePath);
        // Past onboarding: the Command Center opens on the Overview over that status.
        QDir().mkpath(h + QStringLiteral("/.config/gantrix"));
        QFile ini(h + QStringLiteral("/.config/gantrix/gantrix.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[General]\ngantrix.pref.hasCompletedOnboarding=true\n");
    } else {
        // About 1 MB of status: the demo state with 3400 extra audit events.
        env.insert(QStringLiteral("GANTRIX_STANDIN_STATUS_PAD"), QStringLiteral("3400"));
    }
    env.insert(QStringLiteral("GANTRIX_STANDIN_LOG"), log);
    const int polls = stress ? 3 : 1;

    for (auto _ : state) {
        // The status as the app receives it, to report its size.
        QProcess once;
        once.setProcessEnvironment(env);
        once.start(QStringLiteral(GANTRIX_STANDIN_PATH), {QStringLiteral("status"), QStringLiteral("--json")});
        once.waitForFinished(30000);
        const double statusMb = double(once.readAllStandardOutput().size()) / (1024.0 * 1024.0);
        QFile::remove(log);

        auto app = start(QStringLiteral(GANTRIX_APP_PATH), {}, env);
        if (!app) {
            state.SkipWithError("the app did not start");
            return;
        }
        // Ready once the app has asked for the status (its launch refresh, and polls after it).
        const auto statusAsked = [&] {
            QFile f(log);
            return f.open(QIODevice::ReadOnly) && f.readAll().count("\"status\"") >= polls;
        };
        const std::optional<Memory> appMemory = settledMemory(*app, statusAsked);
        stop(*app);

        auto bare = start(QStringLiteral(GANTRIX_BARE_WINDOW_PATH), {}, env);
        const std::optional<Memory> bareMemory
            = bare ? settledMemory(*bare, [] { return true; }) : std::optional<Memory>();
        if (bare)
            stop(*bare);
        if (!appMemory || !bareMemory) {
            state.SkipWithError("no memory reading");
            return;
        }
        state.counters["status_MB"] = statusMb;
        state.counters["app_rss_MB"] = appMemory->rssMb;
        state.counters["app_private_MB"] = appMemory->privateMb;
        state.counters["bare_rss_MB"] = bareMemory->rssMb;
        state.counters["bare_private_MB"] = bareMemory->privateMb;
        state.counters["rss_ratio"] = appMemory->rssMb / bareMemory->rssMb;
        state.counters["private_ratio"] = appMemory->privateMb / bareMemory->privateMb;
    }
}

BENCHMARK(BM_CommandCenterMemory)
    ->ArgName("stress")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
