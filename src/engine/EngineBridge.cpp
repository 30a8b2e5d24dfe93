#include "engine/EngineBridge.h"

#include "engine/RecordDecoder.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QStringDecoder>
#include <QHash>
#include <QPromise>
#include <QTemporaryFile>
#include <QThreadPool>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace gantrix {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// How long a terminated engine gets to exit before it is killed (never more than its limit).
constexpr std::chrono::milliseconds kTerminateGrace = 2s;

// Engine runs block a worker for their whole length (test-approval waits for a person), so they
// get a pool of their own instead of starving the global one. Never destroyed: a run still going
// at exit must not hold up the process.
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

// How long quitting waits for engine runs that change state to finish (read-only ones are
// stopped at once). Past it they are left to finish on their own; their results are dropped.
constexpr std::chrono::milliseconds kExitWait = 2s;

// Engine processes still running, by pid, with whether they may be stopped. When the
// application object goes away (quit, or the end of a test) the read-only ones are killed;
// runs that change state are waited for a moment and otherwise left running. Workers still
// busy after that never deliver their result: a worker running into static destruction would
// post to an event dispatcher that no longer exists.
struct LiveRuns
{
    std::mutex mutex;
    std::condition_variable ended;
    QHash<qint64, bool> mayStop;
    // Held while a worker hands its result over, and by the exit routine when it closes the
    // door: no result is delivered after that.
    std::mutex delivery;
    bool closed = false;
};

LiveRuns &liveRuns()
{
    static LiveRuns *runs = new LiveRuns;
    return *runs;
}

void stopLiveRunsAtExit()
{
    LiveRuns &runs = liveRuns();
    const auto deadline = std::chrono::steady_clock::now() + kExitWait;
    bool changesLeft = false;
    {
        std::unique_lock lock(runs.mutex);
        for (auto it = runs.mayStop.cbegin(); it != runs.mayStop.cend(); ++it) {
            if (it.value())
                ::kill(pid_t(it.key()), SIGKILL);
        }
        changesLeft = !runs.ended.wait_until(lock, deadline, [&] { return runs.mayStop.isEmpty(); });
    }
    // Workers whose engine has exited hand their results over now; a worker whose engine
    // still changes state would hold the wait to its end, so it is not waited for.
    if (!changesLeft) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        enginePool()->waitForDone(int(std::max<qint64>(1, left.count())));
    }
    std::lock_guard door(runs.delivery);
    runs.closed = true;
}

// A worker whose run ended after the exit routine: it stays here until the process ends.
[[noreturn]] void parkForever()
{
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock lock(mutex);
    for (;;)
        never.wait(lock);
}

class LiveRun
{
public:
    LiveRun(qint64 pid, bool mayStop)
        : m_pid(pid)
    {
        LiveRuns &runs = liveRuns();
        std::lock_guard lock(runs.mutex);
        runs.mayStop.insert(m_pid, mayStop);
    }
    ~LiveRun()
    {
        LiveRuns &runs = liveRuns();
        std::lock_guard lock(runs.mutex);
        runs.mayStop.remove(m_pid);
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

// An unlinked temporary file: where an engine run that changes state writes instead of pipes,
// so that it never meets a closed pipe when the application has gone before it.
class ScratchFile
{
public:
    bool open()
    {
        m_file.setFileTemplate(QDir::tempPath() + u"/gantrix-run-XXXXXX"_s);
        return m_file.open();
    }
    QString path() const { return m_file.fileName(); }
    // Once the engine has it open, the name is no longer needed: nothing stays behind.
    void unlink() { ::unlink(QFile::encodeName(m_file.fileName()).constData()); }
    QByteArray readAll()
    {
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    QTemporaryFile m_file;
};

// One engine run, start to exit, on the calling (worker) thread. `overdue` is called once
// when a run that changes state passes its limit; the run is then waited for to its end.
QByteArray runBlocking(const QString &binary, const EngineInvocation &invocation, const std::function<void()> &overdue)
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

    const bool durable = invocation.changesState;
    ScratchFile out, err;
    if (durable) {
        if (!out.open() || !err.open())
            throw EngineError(
                u"Could not create a temporary file for the engine's output."_s, EngineError::Kind::LaunchFailed);
        process.setStandardOutputFile(out.path());
        process.setStandardErrorFile(err.path());
        // Its own process group: a Ctrl-C or a hang-up sent to the application's group does
        // not stop it half-way.
        process.setChildProcessModifier([] { ::setpgid(0, 0); });
    }
    if (!input)
        process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(-1))
        throw EngineError(process.errorString(), EngineError::Kind::LaunchFailed);
    const LiveRun live(process.processId(), !durable);
    if (durable) {
        out.unlink();
        err.unlink();
    }
    if (input) {
        // QProcess writes the input from its own buffer while the waits below also drain both
        // output pipes, so neither side can stall the other. An engine that stops reading gets
        // EPIPE (SIGPIPE is ignored); the run goes on with its output and status. (The input is
        // a few bytes, a secret's value: it is in the pipe long before anyone quits.)
        if (!input->isEmpty())
            process.write(*input);
        process.closeWriteChannel();
    }

    const qint64 limitMs = std::max<qint64>(1, limit.count());
    if (!process.waitForFinished(int(std::min<qint64>(limitMs, std::numeric_limits<int>::max())))) {
        if (process.state() != QProcess::NotRunning && durable) {
            // Stopping it now could leave a half-made change: the caller hears of the delay,
            // and the engine finishes on its own.
            if (overdue)
                overdue();
            process.waitForFinished(-1);
        } else if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(int(std::min(kTerminateGrace, limit).count()))) {
                process.kill();
                process.waitForFinished(-1);
            }
            throw EngineError(u"The engine did not finish \""_s + engineCommandName(args) + u"\" within "_s
                    + secondsText(limit) + u" and was stopped."_s,
                EngineError::Kind::TimedOut);
        }
    }

    const QByteArray stdoutBytes = durable ? out.readAll() : process.readAllStandardOutput();
    const QByteArray stderrBytes = durable ? err.readAll() : process.readAllStandardError();
    const int status = process.exitCode();
    if (process.exitStatus() == QProcess::NormalExit && status == 0)
        return stdoutBytes;

    QString message = trimmedUtf8(stderrBytes);
    if (message.isEmpty())
        message = trimmedUtf8(stdoutBytes);
    if (message.isEmpty())
        message = u"exit status "_s + QString::number(status);
    throw EngineError(message, EngineError::Kind::ExitStatus);
}

template <typename T, typename Convert>
QFuture<T> runThen(const QString &binary, EngineInvocation invocation, Convert convert)
{
    // Registered from the caller's thread (the main thread in the app), once.
    static std::once_flag once;
    std::call_once(once, [] { qAddPostRoutine(stopLiveRunsAtExit); });
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    enginePool()->start([binary, invocation = std::move(invocation), convert, promise] {
        LiveRuns &runs = liveRuns();
        bool settled = false;
        // Hands the outcome over, unless the exit routine has closed the door.
        const auto deliver = [&](const auto &give) {
            std::unique_lock door(runs.delivery);
            if (runs.closed) {
                door.unlock();
                parkForever();
            }
            if (!settled) {
                settled = true;
                give();
                promise->finish();
            }
        };
        const auto overdue = [&] {
            deliver([&] {
                promise->setException(std::make_exception_ptr(
                    EngineError(u"The engine has not finished \""_s + invocation.commandName() + u"\" within "_s
                            + secondsText(invocation.timeLimit) + u"; it goes on and finishes on its own."_s,
                        EngineError::Kind::TimedOut)));
            });
        };
        try {
            const QByteArray out = runBlocking(binary, invocation, overdue);
            if (settled) {
                deliver([] {}); // parks when quitting; the late result is dropped
                return;
            }
            T value = convert(out);
            deliver([&] { promise->addResult(std::move(value)); });
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            deliver([&] { promise->setException(error); });
        }
    });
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
    return run(EngineInvocation{args, stdinData, timeLimit});
}

QFuture<QByteArray> EngineBridge::run(const EngineInvocation &invocation) const
{
    return runThen<QByteArray>(m_binaryPath, limited(invocation), [](const QByteArray &out) { return out; });
}

QFuture<GantrixStatusPayload> EngineBridge::fetchStatus(const QString &window) const
{
    return runDecoded<GantrixStatusPayload>(m_binaryPath, limited(commands::fetchStatus(window)));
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
