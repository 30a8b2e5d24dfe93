// The running app, as the user has it: the real binary on an X server (Xvfb, started here unless
// GANTRIX_BENCH_DISPLAY names one), the Command Center open on the Overview, polling every 2 s
// over a 1 MB status, beside the floor started the same way in the same run: a bare QMainWindow
// of the same size with the app's fonts loaded (memory_bare_window).
//
//   start-up      from the spawn to the Command Center mapped, less the 0.45 s open delay
//   main thread   the main thread's own CPU time (schedstat) between one status call and the next
//   CPU           the whole process's CPU (/proc/PID/stat) over the measured polls, % of a core
//   memory        resident and private (/proc/PID/smaps_rollup) after the measured time
//
// unchanged: every poll gets the same bytes (a status captured once from the stand-in and served
// by a small script). changed: the stand-in itself, whose every reply moves with its clock.
// GANTRIX_BENCH_APP_SECONDS sets the measured time (60 s by default); GANTRIX_BENCH_APP names
// another build of the app to measure (an older one, to compare); GANTRIX_BENCH_APP_RUNS the
// runs of each case (3 by default; 1 with --benchmark_filter=changed:0 for a quick look);
// GANTRIX_BENCH_SMAPS_DIR a directory where each measured process's /proc/PID/smaps is copied
// (app-N.smaps, bare-N.smaps), to see which mappings hold the bytes.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

#include <xcb/xcb.h>

#include "support/ProcessMemory.h"

namespace {

constexpr int kPadFor1MB = 3400;
constexpr double kOpenDelayMs = 450;

int measuredRuns()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("GANTRIX_BENCH_APP_RUNS", &ok);
    return ok && n > 0 ? n : 3;
}

// Copies the process's smaps beside the others when asked, for a look at each mapping.
void keepSmaps(qint64 pid, const QByteArray &title)
{
    const QString dir = qEnvironmentVariable("GANTRIX_BENCH_SMAPS_DIR");
    if (dir.isEmpty())
        return;
    static int appRuns = 0;
    static int bareRuns = 0;
    const bool bare = title == "Bare window";
    QFile in(QStringLiteral("/proc/%1/smaps").arg(pid));
    QFile out(QStringLiteral("%1/%2-%3.smaps")
                  .arg(dir, bare ? QStringLiteral("bare") : QStringLiteral("app"))
                  .arg(bare ? bareRuns++ : appRuns++));
    if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
        out.write(in.readAll());
}

int measuredSeconds()
{
    bool ok = false;
    const int s = qEnvironmentVariableIntValue("GANTRIX_BENCH_APP_SECONDS", &ok);
    return ok && s > 4 ? s : 60;
}

// ---- the X server ----

struct Display
{
    QString name;
    std::unique_ptr<QProcess> server;
    // Held open for the whole benchmark: an X server resets when its last client leaves, and
    // a run that connects during the reset (between one process and the next) is refused.
    xcb_connection_t *keeper = nullptr;
};

bool connects(const QString &name)
{
    xcb_connection_t *c = xcb_connect(name.toLocal8Bit().constData(), nullptr);
    const bool ok = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return ok;
}

Display &display()
{
    static Display d = [] {
        Display made;
        made.name = qEnvironmentVariable("GANTRIX_BENCH_DISPLAY");
        if (!made.name.isEmpty()) {
            made.keeper = xcb_connect(made.name.toLocal8Bit().constData(), nullptr);
            return made;
        }
        // The server picks a free display itself and writes its number once it accepts
        // clients: two benchmarks started at once cannot both take one number, which probing
        // lock files left to a race (the loser then measured on the winner's server).
        auto server = std::make_unique<QProcess>();
        server->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server->start(QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1440x900x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp")});
        if (!server->waitForStarted())
            return made; // no Xvfb here
        QByteArray written;
        QDeadlineTimer deadline(20000);
        while (!written.contains('\n') && server->state() == QProcess::Running && !deadline.hasExpired()) {
            server->waitForReadyRead(100);
            written += server->readAllStandardOutput();
        }
        bool ok = false;
        const int number = written.trimmed().toInt(&ok);
        const QString name = QStringLiteral(":%1").arg(number);
        if (ok && server->state() == QProcess::Running && connects(name)) {
            made.name = name;
            made.keeper = xcb_connect(name.toLocal8Bit().constData(), nullptr);
            made.server = std::move(server);
            return made;
        }
        server->kill();
        server->waitForFinished();
        return made;
    }();
    return d;
}

// Watches the screen's top-level windows being mapped.
class MapWatch
{
public:
    MapWatch()
    {
        m_c = xcb_connect(display().name.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_c);
        m_ok = true;
    }
    ~MapWatch() { xcb_disconnect(m_c); }
    bool ok() const { return m_ok; }

    // Waits for a window titled `title` to be mapped; its time on `clock`, in ms.
    std::optional<double> waitForMapped(const QByteArray &title, const QElapsedTimer &clock, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            xcb_generic_event_t *e = xcb_poll_for_event(m_c);
            if (!e) {
                pollfd p{xcb_get_file_descriptor(m_c), POLLIN, 0};
                ::poll(&p, 1, 50);
                if (xcb_connection_has_error(m_c))
                    return std::nullopt;
                continue;
            }
            const double at = clock.nsecsElapsed() / 1e6;
            const bool map = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
            const xcb_window_t w = map ? reinterpret_cast<xcb_map_notify_event_t *>(e)->window : 0;
            free(e);
            if (map && titleOf(w) == title)
                return at;
        }
        return std::nullopt;
    }

private:
    QByteArray titleOf(xcb_window_t w)
    {
        auto cookie = xcb_get_property(m_c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
        xcb_get_property_reply_t *reply = xcb_get_property_reply(m_c, cookie, nullptr);
        if (!reply)
            return {};
        const QByteArray name(
            static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
        free(reply);
        return name;
    }

    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = 0;
    bool m_ok = false;
};

// ---- /proc ----

using gantrix::bench::Memory;
using gantrix::bench::readMemory;

// The main thread's time on a CPU so far, in ns.
qint64 mainThreadNs(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/task/%1/schedstat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').value(0).toLongLong();
}

// The whole process's user and system time so far, in seconds (dead threads included).
double processCpuSeconds(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = file.readAll();
    // Fields after the command name, which may hold spaces: state is field 3, utime 14, stime 15.
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (f.value(11).toDouble() + f.value(12).toDouble()) / double(::sysconf(_SC_CLK_TCK));
}

// ---- processes ----

std::unique_ptr<QProcess> start(const QString &program, const QProcessEnvironment &env)
{
    auto p = std::make_unique<QProcess>();
    p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(program, {});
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

// A home with the engine where the app looks for it, past onboarding, polling every 2 s.
struct Home
{
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString log;
    double statusMb = 0;

    explicit Home(bool frozen)
    {
        const QString h = dir.path();
        QDir().mkpath(h + QStringLiteral("/.local/bin"));
        QDir().mkpath(h + QStringLiteral("/run"));
        QFile::setPermissions(h + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(h + QStringLiteral("/.config/gantrix"));
        QFile ini(h + QStringLiteral("/.config/gantrix/gantrix.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[General]\ngantrix.pref.hasCompletedOnboarding=true\ngantrix.pref.pollInterval=2\n");
        log = h + QStringLiteral("/calls.log");
        env.insert(QStringLiteral("HOME"), h);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), h + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), h + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), h + QStringLiteral("/run"));
        env.insert(QStringLiteral("DISPLAY"), display().name);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("GANTRIX_STANDIN_STATUS_PAD"), QString::number(kPadFor1MB));

        // The status as the app asks for it at launch.
        QProcess once;
        once.setProcessEnvironment(env);
        once.start(QStringLiteral(GANTRIX_STANDIN_PATH),
            {QStringLiteral("status"), QStringLiteral("--window"), QStringLiteral("24h"), QStringLiteral("--json")});
        once.waitForFinished(30000);
        const QByteArray status = once.readAllStandardOutput();
        statusMb = double(status.size()) / (1024.0 * 1024.0);
        const QString frozenPath = h + QStringLiteral("/status.json");
        QFile out(frozenPath);
        if (out.open(QIODevice::WriteOnly))
            out.write(status);

        // Every call is logged, one line each; the status is served frozen or from the stand-in.
        const QString script = h + QStringLiteral("/.local/bin/gantrix");
        QFile s(script);
        if (s.open(QIODevice::WriteOnly)) {
            s.write("#!/bin/sh\necho \"$1\" >> '" + log.toLocal8Bit() + "'\n");
            if (frozen)
                s.write("[ \"$1\" = status ] && exec cat '" + frozenPath.toLocal8Bit() + "'\n");
            s.write("exec '" GANTRIX_STANDIN_PATH "' \"$@\"\n");
            s.close();
            s.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    qsizetype statusCalls() const
    {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? f.readAll().count("status\n") : 0;
    }
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

struct Run
{
    double startupMs = 0;
    std::vector<double> pollMs; // main-thread time per poll
    double cpuPercent = 0;
    Memory memory;
};

// Starts `program`, waits for `title` mapped, then measures for `seconds`, splitting the main
// thread's time at each status call when `home` has any.
std::optional<Run> measure(const QString &program, const QByteArray &title, Home &home, int seconds)
{
    MapWatch watch;
    if (!watch.ok()) {
        qWarning("no connection to the X server %s", qPrintable(display().name));
        return std::nullopt;
    }
    QElapsedTimer clock;
    clock.start();
    auto p = start(program, home.env);
    if (!p) {
        qWarning("%s did not start", qPrintable(program));
        return std::nullopt;
    }
    Run run;
    const auto mapped = watch.waitForMapped(title, clock, 60000);
    if (!mapped) {
        qWarning("%s: no window titled \"%s\" mapped (%s)", qPrintable(program), title.constData(),
            p->state() == QProcess::Running ? "still running" : "ended");
        stop(*p);
        return std::nullopt;
    }
    run.startupMs = *mapped;
    const qint64 pid = p->processId();
    // Past the launch: the first polls after it build what the Overview shows.
    QThread::msleep(8000);
    const double cpu0 = processCpuSeconds(pid);
    QElapsedTimer window;
    window.start();
    qsizetype calls = home.statusCalls();
    qint64 lastNs = mainThreadNs(pid);
    bool started = false;
    while (window.elapsed() < qint64(seconds) * 1000 && p->state() == QProcess::Running) {
        QThread::msleep(5);
        const qsizetype now = home.statusCalls();
        if (now == calls)
            continue;
        calls = now;
        const qint64 ns = mainThreadNs(pid);
        if (started)
            run.pollMs.push_back(double(ns - lastNs) / 1e6);
        started = true;
        lastNs = ns;
    }
    const double cpu1 = processCpuSeconds(pid);
    run.cpuPercent = 100.0 * (cpu1 - cpu0) / (window.nsecsElapsed() / 1e9);
    const auto memory = readMemory(pid);
    keepSmaps(pid, title);
    const bool alive = p->state() == QProcess::Running;
    stop(*p);
    if (!memory || !alive) {
        qWarning("%s: ended before it was measured (exit %d, %s)", qPrintable(program), p->exitCode(),
            p->exitStatus() == QProcess::CrashExit ? "crashed" : "exited");
        return std::nullopt;
    }
    run.memory = *memory;
    return run;
}

void BM_RunningApp(benchmark::State &state)
{
    if (display().name.isEmpty()) {
        state.SkipWithError("no X server (Xvfb) to run on");
        return;
    }
    const bool frozen = state.range(0) == 0;
    const int seconds = measuredSeconds();
    for (auto _ : state) {
        Home home(frozen);
        const QString program = qEnvironmentVariable("GANTRIX_BENCH_APP", QStringLiteral(GANTRIX_APP_PATH));
        const auto app = measure(program, QByteArrayLiteral("corvantix"), home, seconds);
        // The floor idles as long as the app polled, so both are read after the same time.
        const auto bare
            = measure(QStringLiteral(GANTRIX_BARE_WINDOW_PATH), QByteArrayLiteral("Bare window"), home, seconds);
        if (!app || !bare) {
            state.SkipWithError("a run did not map its window or ended early");
            return;
        }
        const double appStartup = app->startupMs - kOpenDelayMs;
        state.counters["status_MB"] = home.statusMb;
        state.counters["polls"] = double(app->pollMs.size());
        state.counters["poll_main_ms_p50"] = percentile(app->pollMs, 0.5);
        state.counters["poll_main_ms_p99"] = percentile(app->pollMs, 0.99);
        state.counters["poll_main_ms_max"] = percentile(app->pollMs, 1.0);
        state.counters["cpu_pct"] = app->cpuPercent;
        state.counters["bare_cpu_pct"] = bare->cpuPercent;
        state.counters["app_rss_MB"] = app->memory.rssMb;
        state.counters["bare_rss_MB"] = bare->memory.rssMb;
        state.counters["rss_ratio"] = app->memory.rssMb / bare->memory.rssMb;
        state.counters["app_private_MB"] = app->memory.privateMb;
        state.counters["bare_private_MB"] = bare->memory.privateMb;
        state.counters["startup_net_ms"] = appStartup;
        state.counters["bare_startup_ms"] = bare->startupMs;
        state.counters["startup_ratio"] = appStartup / bare->startupMs;
    }
}

// A repetition that was skipped leaves no value: its statistics are 0, not a read past the end.
const auto minimum
    = [](const std::vector<double> &v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); };
const auto maximum
    = [](const std::vector<double> &v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };

BENCHMARK(BM_RunningApp)
    ->ArgName("changed")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(measuredRuns())
    ->ComputeStatistics("min", minimum)
    ->ComputeStatistics("max", maximum)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (display().keeper)
        xcb_disconnect(display().keeper);
    if (display().server)
        stop(*display().server);
    return 0;
}
