#include "core/engine/EngineBridgeRuns.h"

#include "core/engine/EngineBridge.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace gantrix::engineruns {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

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
    using Job = ChangeJob;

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

} // namespace

void submitChange(ChangeJob job)
{
    ChangeRunner::instance().submit(std::move(job));
}

std::vector<QByteArray> currentEnvironment()
{
    std::vector<QByteArray> entries;
    for (char **entry = environ; entry && *entry; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

} // namespace gantrix::engineruns
