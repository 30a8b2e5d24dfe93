#include "core/engine/EngineBridge.h"

#include "core/engine/RecordDecoder.h"
#include "core/platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QStringDecoder>
#include <QHash>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace gantrix {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// How long a terminated engine gets to exit before it is killed (never more than its limit).
constexpr std::chrono::milliseconds kTerminateGrace = 2s;

// Read-only engine runs block a worker for their whole length (test-approval waits for a
// person), so they get a pool of their own instead of starving the global one; runs that change
// state never take one of its threads (ChangeRunner), so a hung change cannot keep a status read
// from running. Never destroyed: a run still going at exit must not hold up the process.
QThreadPool *enginePool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(64);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return pool;
}

// How long quitting waits for the read-only runs it stops to end and hand over. Runs that change
// state are not waited for: they go on in their own process group, writing to files, and
// finish on their own; their results are dropped.
constexpr std::chrono::milliseconds kExitWait = 2s;

// The read-only engine processes still running, by pid: when the application object goes away
// (quit, or the end of a test) they are killed; runs that change state are left running.
// Nothing is delivered after that: a delivery running into static destruction would post to an
// event dispatcher that no longer exists.
struct LiveRuns
{
    std::mutex mutex;
    std::condition_variable ended;
    QSet<qint64> reads;
    // Held while a run hands its result over, and by the exit routine when it closes the
    // door: no result is delivered after that.
    std::mutex delivery;
    bool closed = false;
    // Replies being decoded. Decoding uses the JSON library's process-wide implementation
    // objects, which static destruction tears down; the exit routine waits for these to end, and
    // none starts once it has closed the door.
    int decoding = 0;
    std::condition_variable decoded;
};

LiveRuns &liveRuns()
{
    static LiveRuns *runs = new LiveRuns;
    return *runs;
}

void stopLiveRunsAtExit()
{
    LiveRuns &runs = liveRuns();
    {
        std::lock_guard door(runs.delivery);
        if (runs.closed)
            return;
    }
    const auto deadline = std::chrono::steady_clock::now() + kExitWait;
    bool readsLeft = false;
    {
        std::unique_lock lock(runs.mutex);
        for (const qint64 pid : std::as_const(runs.reads))
            ::kill(pid_t(pid), SIGKILL);
        readsLeft = !runs.ended.wait_until(lock, deadline, [&] { return runs.reads.isEmpty(); });
    }
    // Workers whose engine has exited hand their results over now.
    if (!readsLeft) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        enginePool()->waitForDone(int(std::max<qint64>(1, left.count())));
    }
    std::unique_lock door(runs.delivery);
    runs.closed = true;
    runs.decoded.wait(door, [&] { return runs.decoding == 0; });
}

// Registered from the caller's thread (the main thread in the app), once for the process: not
// once per kind of run, or quitting would wait once for each.
void registerExitRoutine()
{
    static std::once_flag once;
    std::call_once(once, [] { qAddPostRoutine(stopLiveRunsAtExit); });
}

// A thread whose run ended after the exit routine: it stays here until the process ends.
[[noreturn]] void parkForever()
{
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock lock(mutex);
    for (;;)
        never.wait(lock);
}

// Runs `step` with the door held, unless the exit routine has closed it (the thread then stays
// parked).
template <typename Step> void throughDoor(Step step)
{
    LiveRuns &runs = liveRuns();
    std::unique_lock door(runs.delivery);
    if (runs.closed) {
        door.unlock();
        parkForever();
    }
    step();
}

// Decodes a reply with `decode`, unless the exit routine has closed the door (the thread then
// stays parked); the exit routine waits while it runs.
template <typename Decode> auto decodeBeforeExit(Decode decode) -> decltype(decode())
{
    throughDoor([] { ++liveRuns().decoding; });
    struct Done
    {
        ~Done()
        {
            LiveRuns &runs = liveRuns();
            {
                std::lock_guard door(runs.delivery);
                --runs.decoding;
            }
            runs.decoded.notify_all();
        }
    } done;
    return decode();
}

// A read-only run in progress, for the exit routine to stop.
class LiveRun
{
public:
    explicit LiveRun(qint64 pid)
        : m_pid(pid)
    {
        LiveRuns &runs = liveRuns();
        std::lock_guard lock(runs.mutex);
        runs.reads.insert(m_pid);
    }
    ~LiveRun()
    {
        LiveRuns &runs = liveRuns();
        std::lock_guard lock(runs.mutex);
        runs.reads.remove(m_pid);
        runs.ended.notify_all();
    }
    LiveRun(const LiveRun &) = delete;
    LiveRun &operator=(const LiveRun &) = delete;

private:
    qint64 m_pid;
};

// A write to the standard input of an engine that has already exited must not kill the app.
void ignoreSigpipe()
{
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

QString trimmedUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text.trimmed();
}

QString secondsText(std::chrono::milliseconds limit)
{
    const qint64 ms = limit.count();
    if (ms % 1000 == 0)
        return QString::number(ms / 1000) + u" s"_s;
    return QString::number(ms) + u" ms"_s;
}

// How a finished engine ended and what it printed.
struct RunOutcome
{
    QByteArray out;
    QByteArray err;
    bool signalled = false; // ended by a signal: `code` is the signal's number
    int code = 0; // else its exit status
};

// Standard output of a run that exited 0; otherwise the engine's own words (standard error,
// else standard output), or, when it said nothing, how it ended.
QByteArray outputOrThrow(const RunOutcome &outcome)
{
    if (!outcome.signalled && outcome.code == 0)
        return outcome.out;
    QString message = trimmedUtf8(outcome.err);
    if (message.isEmpty())
        message = trimmedUtf8(outcome.out);
    if (message.isEmpty())
        message = outcome.signalled ? EngineError::signalMessage(outcome.code) : EngineError::exitMessage(outcome.code);
    throw EngineError(message, EngineError::Kind::ExitStatus);
}

// One read-only engine run, start to exit, on the calling (worker) thread; stopped at its limit.
QByteArray runBlocking(const QString &binary, const EngineInvocation &invocation)
{
    const QStringList &args = invocation.args;
    const std::optional<QByteArray> &input = invocation.stdinData;
    const std::chrono::milliseconds limit = invocation.timeLimit;
    if (!EngineBridge::isExecutableFile(binary))
        throw EngineError(u"corvantix engine binary not found at "_s + binary, EngineError::Kind::NotFound);

    ignoreSigpipe();
    QProcess process;
    process.setProgram(binary);
    process.setArguments(args);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    if (!input)
        process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(-1))
        throw EngineError(process.errorString(), EngineError::Kind::LaunchFailed);
    const LiveRun live(process.processId());
    if (input) {
        // QProcess writes the input from its own buffer while the waits below also drain both
        // output pipes, so neither side can stall the other. An engine that stops reading gets
        // EPIPE (SIGPIPE is ignored); the run goes on with its output and status.
        if (!input->isEmpty())
            process.write(*input);
        process.closeWriteChannel();
    }

    const qint64 limitMs = std::max<qint64>(1, limit.count());
    if (!process.waitForFinished(int(std::min<qint64>(limitMs, std::numeric_limits<int>::max())))
        && process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(int(std::min(kTerminateGrace, limit).count()))) {
            process.kill();
            process.waitForFinished(-1);
        }
        throw EngineError(u"The engine did not finish \""_s + engineCommandName(args) + u"\" within "_s
                + secondsText(limit) + u" and was stopped."_s,
            EngineError::Kind::TimedOut);
    }

    RunOutcome outcome;
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    // After a crash QProcess keeps the signal's number as the exit code.
    outcome.signalled = process.exitStatus() != QProcess::NormalExit;
    outcome.code = process.exitCode();
    return outputOrThrow(outcome);
}

// Runs the engine runs that change state. They are never stopped, so nothing may wait on one
// with a thread of its own: one thread starts them, feeds their input, watches every one of
// them for its exit and its time limit in a single poll loop, and hands each outcome over.
// Their output goes to unlinked temporary files instead of pipes, so an engine that outlives
// the application never meets a closed pipe. Each runs in its own process group: a Ctrl-C or a
// hang-up sent to the application's group does not stop it half-way. The thread is never
// ended; an engine it started is the child of a thread that lives as long as the process.
class ChangeRunner
{
public:
    struct Job
    {
        QString binary;
        QStringList args;
        std::optional<QByteArray> input;
        std::chrono::milliseconds limit{0};
        std::vector<QByteArray> environment; // "NAME=value", as it was when the run was asked for
        std::function<void()> overdue; // once, when the limit passes with the engine still going
        std::function<void(std::exception_ptr error, RunOutcome outcome)> ended; // once, at the end
    };

    static ChangeRunner &instance()
    {
        static ChangeRunner *runner = new ChangeRunner; // never destroyed, like its thread
        return *runner;
    }

    void submit(Job job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_incoming.push_back(std::move(job));
        }
        const char byte = 1;
        while (::write(m_wake[1], &byte, 1) < 0 && errno == EINTR) { }
    }

private:
    struct Live
    {
        Job job;
        pid_t pid = -1;
        int pidfd = -1; // -1: the kernel has none; the loop then looks every few milliseconds
        int input = -1; // the write end of the input pipe while input is left to write
        qsizetype written = 0;
        int out = -1;
        int err = -1;
        std::chrono::steady_clock::time_point deadline;
        bool overdue = false;
    };

    ChangeRunner()
    {
        if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
            qFatal("engine runner: no pipe");
        std::thread([this] { loop(); }).detach();
    }

    static int scratchFile()
    {
        QByteArray path = QFile::encodeName(QDir::tempPath()) + "/gantrix-run-XXXXXX";
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(path.constData()); // the engine gets the descriptor; nothing stays behind
        return fd;
    }

    static QByteArray readFromStart(int fd)
    {
        QByteArray bytes;
        if (::lseek(fd, 0, SEEK_SET) != 0)
            return bytes;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            bytes.append(buffer, n);
        }
        return bytes;
    }

    static void closeFd(int &fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    static void fail(Job &job, const EngineError &error) { job.ended(std::make_exception_ptr(error), RunOutcome{}); }

    // Starts one engine; on failure its job has ended and nothing is returned.
    std::optional<Live> start(Job job)
    {
        if (!EngineBridge::isExecutableFile(job.binary)) {
            fail(
                job, EngineError(u"corvantix engine binary not found at "_s + job.binary, EngineError::Kind::NotFound));
            return std::nullopt;
        }
        Live live;
        live.out = scratchFile();
        live.err = scratchFile();
        int inputPipe[2] = {-1, -1};
        if (live.out < 0 || live.err < 0 || (job.input && ::pipe2(inputPipe, O_CLOEXEC) != 0)) {
            closeFd(live.out);
            closeFd(live.err);
            fail(job,
                EngineError(
                    u"Could not create a temporary file for the engine's output."_s, EngineError::Kind::LaunchFailed));
            return std::nullopt;
        }

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (job.input)
            posix_spawn_file_actions_adddup2(&actions, inputPipe[0], STDIN_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, live.out, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, live.err, STDERR_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE); // ignored here; the engine gets the default back
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(
            &attributes, short(POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));

        const QByteArray program = QFile::encodeName(job.binary);
        std::vector<QByteArray> words{program};
        for (const QString &arg : job.args)
            words.push_back(arg.toUtf8());
        std::vector<char *> argv;
        for (QByteArray &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<char *> envp;
        for (QByteArray &entry : job.environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        const int spawned
            = ::posix_spawn(&live.pid, program.constData(), &actions, &attributes, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (job.input)
            ::close(inputPipe[0]);
        if (spawned != 0) {
            if (job.input)
                ::close(inputPipe[1]);
            closeFd(live.out);
            closeFd(live.err);
            fail(job, EngineError(QString::fromLocal8Bit(std::strerror(spawned)), EngineError::Kind::LaunchFailed));
            return std::nullopt;
        }
        live.pidfd = int(::syscall(SYS_pidfd_open, live.pid, 0));
        if (job.input) {
            live.input = inputPipe[1];
            ::fcntl(live.input, F_SETFL, ::fcntl(live.input, F_GETFL) | O_NONBLOCK);
            if (job.input->isEmpty())
                closeFd(live.input);
        }
        live.deadline = std::chrono::steady_clock::now() + std::max(job.limit, std::chrono::milliseconds(1));
        live.job = std::move(job);
        return live;
    }

    // Writes what the pipe takes now; closes it when all is written or the engine stopped reading.
    static void feed(Live &live)
    {
        const QByteArray &input = *live.job.input;
        while (live.input >= 0 && live.written < input.size()) {
            const ssize_t n
                = ::write(live.input, input.constData() + live.written, size_t(input.size() - live.written));
            if (n > 0)
                live.written += n;
            else if (n < 0 && errno == EINTR)
                continue;
            else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            else
                break;
        }
        closeFd(live.input);
    }

    // Reaps the engine when it has exited and hands the outcome over; false while it runs.
    static bool reap(Live &live)
    {
        siginfo_t info{};
        if (::waitid(P_PID, id_t(live.pid), &info, WEXITED | WNOHANG) != 0) {
            if (errno == EINTR)
                return false;
            info.si_pid = live.pid; // already gone (ECHILD): nothing more will come
            info.si_code = CLD_KILLED;
            info.si_status = SIGKILL;
        }
        if (info.si_pid == 0)
            return false;
        RunOutcome outcome;
        outcome.signalled = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
        outcome.code = info.si_status;
        outcome.out = readFromStart(live.out);
        outcome.err = readFromStart(live.err);
        closeFd(live.input);
        closeFd(live.out);
        closeFd(live.err);
        closeFd(live.pidfd);
        live.job.ended(nullptr, std::move(outcome));
        return true;
    }

    void loop()
    {
        std::vector<Live> running;
        for (;;) {
            std::vector<Job> incoming;
            {
                std::lock_guard lock(m_mutex);
                incoming.swap(m_incoming);
            }
            for (Job &job : incoming) {
                if (std::optional<Live> live = start(std::move(job)))
                    running.push_back(std::move(*live));
            }

            std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}};
            auto now = std::chrono::steady_clock::now();
            std::optional<std::chrono::steady_clock::duration> wait;
            const auto waitAtMost
                = [&](std::chrono::steady_clock::duration d) { wait = wait ? std::min(*wait, d) : d; };
            for (const Live &live : running) {
                if (live.pidfd >= 0)
                    fds.push_back({live.pidfd, POLLIN, 0});
                else
                    waitAtMost(20ms);
                if (live.input >= 0)
                    fds.push_back({live.input, POLLOUT, 0});
                if (!live.overdue)
                    waitAtMost(std::max(live.deadline - now, std::chrono::steady_clock::duration::zero()));
            }
            const int timeout
                = wait ? int(std::min<qint64>(std::chrono::ceil<std::chrono::milliseconds>(*wait).count(), 60000)) : -1;
            if (::poll(fds.data(), nfds_t(fds.size()), timeout) < 0 && errno != EINTR)
                std::this_thread::sleep_for(10ms);
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) { }

            now = std::chrono::steady_clock::now();
            for (auto it = running.begin(); it != running.end();) {
                if (it->input >= 0)
                    feed(*it);
                if (reap(*it)) {
                    it = running.erase(it);
                    continue;
                }
                if (!it->overdue && now >= it->deadline) {
                    it->overdue = true;
                    it->job.overdue();
                }
                ++it;
            }
        }
    }

    std::mutex m_mutex;
    std::vector<Job> m_incoming;
    int m_wake[2] = {-1, -1};
};

std::vector<QByteArray> currentEnvironment()
{
    std::vector<QByteArray> entries;
    for (char **entry = environ; entry && *entry; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

std::atomic<int> &runsInFlightCount()
{
    static std::atomic<int> count{0};
    return count;
}

// Ends one run's count once everything it hands over has been handed over.
void runHandedOver()
{
    runsInFlightCount().fetch_sub(1, std::memory_order_release);
}

template <typename T> QFuture<T> failedFuture(const EngineError &error)
{
    QPromise<T> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(error));
    promise.finish();
    return promise.future();
}

template <typename T, typename Convert>
QFuture<T> runThen(const QString &binary, EngineInvocation invocation, Convert convert)
{
    if (!invocation.refusal)
        invocation.refusal = argumentRefusal(invocation.args);
    if (invocation.refusal)
        return failedFuture<T>(EngineError(*invocation.refusal, EngineError::Kind::Refused));
    registerExitRoutine();
    ignoreSigpipe();
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    runsInFlightCount().fetch_add(1, std::memory_order_relaxed);

    // Hands an outcome over once, unless the exit routine has closed the door.
    const auto deliver = [promise](const auto &give) {
        throughDoor([&] {
            give();
            promise->finish();
        });
    };
    if (!invocation.changesState) {
        enginePool()->start([binary, invocation = std::move(invocation), convert, promise, deliver] {
            try {
                const QByteArray out = runBlocking(binary, invocation);
                T value = decodeBeforeExit([&] { return convert(out); });
                deliver([&] { promise->addResult(std::move(value)); });
            } catch (...) {
                const std::exception_ptr error = std::current_exception();
                deliver([&] { promise->setException(error); });
            }
            runHandedOver();
        });
        return future;
    }

    // A run that changes state: past its limit the caller hears that it goes on (with a future
    // that ends with it), and its late outcome is dropped.
    auto ended = std::make_shared<QPromise<void>>();
    ended->start();
    auto settled = std::make_shared<bool>(false); // touched only on the runner's thread
    ChangeRunner::Job job;
    job.binary = binary;
    job.args = invocation.args;
    job.input = invocation.stdinData;
    job.limit = invocation.timeLimit;
    job.environment = currentEnvironment();
    job.overdue = [promise, ended, settled, deliver, name = invocation.commandName(), limit = invocation.timeLimit] {
        *settled = true;
        deliver([&] {
            EngineError error(u"The engine has not finished \""_s + name + u"\" within "_s + secondsText(limit)
                    + u"; it goes on and finishes on its own."_s,
                EngineError::Kind::TimedOut);
            error.runEnded = ended->future();
            promise->setException(std::make_exception_ptr(error));
        });
    };
    job.ended = [promise, ended, settled, deliver, convert](std::exception_ptr error, const RunOutcome &outcome) {
        if (!*settled) {
            try {
                if (error)
                    std::rethrow_exception(error);
                T value = decodeBeforeExit([&] { return convert(outputOrThrow(outcome)); });
                deliver([&] { promise->addResult(std::move(value)); });
            } catch (...) {
                const std::exception_ptr failure = std::current_exception();
                deliver([&] { promise->setException(failure); });
            }
        }
        throughDoor([&] { ended->finish(); });
        runHandedOver();
    };
    ChangeRunner::instance().submit(std::move(job));
    return future;
}

template <typename R> QFuture<R> runDecoded(const QString &binary, EngineInvocation invocation)
{
    return runThen<R>(binary, std::move(invocation), [](const QByteArray &out) { return decodeRecordOrThrow<R>(out); });
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

int EngineBridge::runsInFlight()
{
    return runsInFlightCount().load(std::memory_order_acquire);
}

EngineBridge &EngineBridge::shared()
{
    static EngineBridge bridge(locateBinary());
    return bridge;
}

EngineBridge::EngineBridge(QString binaryPath, std::optional<std::chrono::milliseconds> timeLimitOverride)
    : m_binaryPath(std::move(binaryPath))
    , m_timeLimitOverride(timeLimitOverride)
{ }

bool EngineBridge::isExecutableFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return ::access(native.constData(), X_OK) == 0;
}

QStringList EngineBridge::binaryCandidates(const QString &resourcesDirectory, const QString &homeDirectory)
{
    QStringList candidates;
    if (!resourcesDirectory.isEmpty() && QFileInfo(resourcesDirectory).isDir())
        candidates << resourcesDirectory + u"/bin/gantrix"_s;
    candidates << homeDirectory + u"/.local/bin/gantrix"_s << u"/usr/local/bin/gantrix"_s
               << u"/opt/homebrew/bin/gantrix"_s;
    return candidates;
}

QString EngineBridge::locateBinaryAmong(const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        if (isExecutableFile(candidate))
            return candidate;
    }
    return u"/usr/local/bin/gantrix"_s;
}

QString EngineBridge::locateBinary()
{
    return locateBinaryAmong(binaryCandidates(paths::resourcesDirectory(), paths::homeDirectory()));
}

EngineInvocation EngineBridge::limited(EngineInvocation invocation) const
{
    if (m_timeLimitOverride)
        invocation.timeLimit = *m_timeLimitOverride;
    return invocation;
}

QFuture<QByteArray> EngineBridge::run(
    const QStringList &args, const std::optional<QByteArray> &stdinData, std::chrono::milliseconds timeLimit) const
{
    return run(EngineInvocation{args, stdinData, timeLimit, false, std::nullopt});
}

QFuture<QByteArray> EngineBridge::run(const EngineInvocation &invocation) const
{
    return runThen<QByteArray>(m_binaryPath, limited(invocation), [](const QByteArray &out) { return out; });
}

QFuture<GantrixStatusPayload> EngineBridge::fetchStatus(const QString &window) const
{
    return runDecoded<GantrixStatusPayload>(m_binaryPath, limited(commands::fetchStatus(window)));
}

ReplyDigest ReplyDigest::of(QByteArrayView bytes)
{
    // Two seeds of Qt's byte hash (AES-based where the CPU has it: a 1 MB reply in well under
    // a millisecond) make the chance of two different replies agreeing negligible.
    return {bytes.size(), qHashBits(bytes.data(), size_t(bytes.size()), 0x9e3779b97f4a7c15u),
        qHashBits(bytes.data(), size_t(bytes.size()), 0xc2b2ae3d27d4eb4fu)};
}

QFuture<StatusFetch> EngineBridge::fetchStatusIfChanged(
    const QString &window, std::optional<ReplyDigest> unlessDigest) const
{
    return runThen<StatusFetch>(
        m_binaryPath, limited(commands::fetchStatus(window)), [unlessDigest](const QByteArray &out) {
            StatusFetch fetch;
            fetch.digest = ReplyDigest::of(out);
            if (unlessDigest && *unlessDigest == fetch.digest)
                return fetch;
            fetch.payload = std::shared_ptr<const GantrixStatusPayload>(
                new GantrixStatusPayload(decodeRecordOrThrow<GantrixStatusPayload>(out)),
                [](const GantrixStatusPayload *payload) {
                    const QCoreApplication *app = QCoreApplication::instance();
                    if (app && QThread::currentThread() == app->thread())
                        QThreadPool::globalInstance()->start([payload] { delete payload; });
                    else
                        delete payload;
                });
            return fetch;
        });
}

QFuture<PolicyConfig> EngineBridge::updatePolicy(const QStringList &args) const
{
    return runDecoded<PolicyConfig>(m_binaryPath, limited(commands::updatePolicy(args)));
}

QFuture<QString> EngineBridge::enableAgent(
    const QString &id, bool withRules, bool noHooks, const std::optional<QString> &root) const
{
    return runThen<QString>(m_binaryPath, limited(commands::enableAgent(id, withRules, noHooks, root)),
        [id](const QByteArray &out) { return commands::enableAgentResult(out, id); });
}

QFuture<QString> EngineBridge::disableAgent(const QString &id) const
{
    return runThen<QString>(m_binaryPath, limited(commands::disableAgent(id)),
        [id](const QByteArray &out) { return commands::disableAgentResult(out, id); });
}

QFuture<DoctorReport> EngineBridge::runDoctor() const
{
    return runDecoded<DoctorReport>(m_binaryPath, limited(commands::runDoctor()));
}

QFuture<RedactionReport> EngineBridge::redactText(const QString &text) const
{
    return runDecoded<RedactionReport>(m_binaryPath, limited(commands::redactText(text)));
}

QFuture<QString> EngineBridge::triggerTestApproval(
    const QString &cmd, const QString &client, const std::optional<QString> &cwd) const
{
    return runThen<QString>(m_binaryPath, limited(commands::triggerTestApproval(cmd, client, cwd)),
        [](const QByteArray &out) { return commands::testApprovalResult(out); });
}

QFuture<CheckpointDiff> EngineBridge::checkpointDiff(const QString &id) const
{
    return runDecoded<CheckpointDiff>(m_binaryPath, limited(commands::checkpointDiff(id)));
}

QFuture<RewindResult> EngineBridge::rewindCheckpoint(const QString &id) const
{
    return runDecoded<RewindResult>(m_binaryPath, limited(commands::rewindCheckpoint(id)));
}

QFuture<CheckpointRecord> EngineBridge::createCheckpoint(
    const QString &cwd, const QString &cmd, const QString &client) const
{
    return runDecoded<CheckpointRecord>(m_binaryPath, limited(commands::createCheckpoint(cwd, cmd, client)));
}

QFuture<VaultSecretEntry> EngineBridge::setVaultSecret(
    const QString &name, const QString &envVar, const QString &value) const
{
    return runDecoded<VaultSecretEntry>(m_binaryPath, limited(commands::setVaultSecret(name, envVar, value)));
}

QFuture<bool> EngineBridge::deleteVaultSecret(const QString &name) const
{
    return runThen<bool>(m_binaryPath, limited(commands::deleteVaultSecret(name)),
        [](const QByteArray &out) { return commands::deleteVaultSecretResult(out); });
}

QFuture<QString> EngineBridge::toggleMcpProxy(const QString &agentId, const QString &serverName, bool wrap) const
{
    return runThen<QString>(m_binaryPath, limited(commands::toggleMcpProxy(agentId, serverName, wrap)),
        [serverName, wrap](const QByteArray &out) { return commands::toggleMcpProxyResult(out, serverName, wrap); });
}

QFuture<QString> EngineBridge::initRepoPolicy(const QString &cwd) const
{
    return runThen<QString>(m_binaryPath, limited(commands::initRepoPolicy(cwd)),
        [cwd](const QByteArray &out) { return commands::initRepoPolicyResult(out, cwd); });
}

QFuture<PricingSyncResult> EngineBridge::syncPricing(bool force, bool ifStale, const QString &trigger) const
{
    return runDecoded<PricingSyncResult>(m_binaryPath, limited(commands::syncPricing(force, ifStale, trigger)));
}

QFuture<PricingCatalogSummary> EngineBridge::setPricingAutoSync(bool enabled) const
{
    return runDecoded<PricingCatalogSummary>(m_binaryPath, limited(commands::setPricingAutoSync(enabled)));
}

QFuture<UsageScanReport> EngineBridge::fetchUsageScan(const QString &window) const
{
    return runDecoded<UsageScanReport>(m_binaryPath, limited(commands::fetchUsageScan(window)));
}

QFuture<QString> EngineBridge::fetchLicenses() const
{
    return runThen<QString>(m_binaryPath, limited(commands::fetchLicenses()),
        [](const QByteArray &out) { return commands::licensesResult(out); });
}

QString EngineBridge::cliLinkPath()
{
    return paths::homeDirectory() + u"/.local/bin/gantrix"_s;
}

bool EngineBridge::isCliInstalledOnPath() const
{
    return isExecutableFile(cliLinkPath());
}

QString EngineBridge::installCliSymlink() const
{
    const QString linkPath = cliLinkPath();
    const QString folder = QFileInfo(linkPath).path();
    const QString target = QDir::cleanPath(QFileInfo(m_binaryPath).absoluteFilePath());

    const auto refuseSelfLink = [&] {
        return EngineError(u"The engine is "_s + linkPath + u" itself; a link there would point at itself."_s,
            EngineError::Kind::File);
    };
    if (target == QDir::cleanPath(linkPath))
        throw refuseSelfLink();
    if (!QDir().mkpath(folder))
        throw EngineError(u"Could not create the folder "_s + folder + u"."_s, EngineError::Kind::File);
    // The same place reached through linked folders (a linked home, say) is the link too.
    const QString targetFolder = QFileInfo(QFileInfo(target).path()).canonicalFilePath();
    if (!targetFolder.isEmpty() && QFileInfo(target).fileName() == QFileInfo(linkPath).fileName()
        && targetFolder == QFileInfo(folder).canonicalFilePath())
        throw refuseSelfLink();

    const QByteArray nativeLink = QFile::encodeName(linkPath);
    struct stat st;
    if (::lstat(nativeLink.constData(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        const QString what = S_ISDIR(st.st_mode) ? u"A folder"_s : u"A file"_s;
        throw EngineError(what + u" already stands at "_s + linkPath
                + u"; it was left untouched. Move it away to install the command-line link."_s,
            EngineError::Kind::File);
    }

    // Made under a temporary name and renamed over the old link, so a failure never leaves none.
    const QByteArray nativeTemp = QFile::encodeName(
        folder + u"/.gantrix-link-"_s + QString::number(QRandomGenerator::global()->generate64(), 16));
    if (::symlink(QFile::encodeName(target).constData(), nativeTemp.constData()) != 0)
        throw EngineError(u"Could not create a link in "_s + folder + u": "_s + errnoText(), EngineError::Kind::File);
    if (::rename(nativeTemp.constData(), nativeLink.constData()) != 0) {
        const QString reason = errnoText();
        ::unlink(nativeTemp.constData());
        throw EngineError(u"Could not put the link at "_s + linkPath + u": "_s + reason, EngineError::Kind::File);
    }
    return u"Linked "_s + linkPath + u" -> "_s + target;
}

} // namespace gantrix
