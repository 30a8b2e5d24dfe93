#include "core/engine/EngineBridgeRuns.h"

#include "core/engine/EngineBridge.h"

#include <QProcess>
#include <QThreadPool>

#include <limits>

namespace gantrix::engineruns {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// How long a terminated engine gets to exit before it is killed (never more than its limit).
constexpr std::chrono::milliseconds kTerminateGrace = 2s;

} // namespace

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

namespace {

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

} // namespace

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

} // namespace gantrix::engineruns
