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
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <csignal>
#include <cstring>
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

// Engine processes still running, by pid. When the application object goes away (quit, or the
// end of a test) they are killed and their workers get a moment to finish: a worker left
// running into static destruction would post to an event dispatcher that no longer exists.
struct LiveRuns
{
    std::mutex mutex;
    QSet<qint64> pids;
};

LiveRuns &liveRuns()
{
    static LiveRuns *runs = new LiveRuns;
    return *runs;
}

void stopLiveRunsAtExit()
{
    {
        LiveRuns &runs = liveRuns();
        std::lock_guard lock(runs.mutex);
        for (qint64 pid : std::as_const(runs.pids))
            ::kill(pid_t(pid), SIGKILL);
    }
    enginePool()->waitForDone(2000);
}

class LiveRun
{
public:
    explicit LiveRun(qint64 pid)
        : m_pid(pid)
    {
        LiveRuns &runs = liveRuns();
        std::lock_guard lock(runs.mutex);
        runs.pids.insert(m_pid);
    }
    ~LiveRun()
    {
        LiveRuns &runs = liveRuns();
        std::lock_guard lock(runs.mutex);
        runs.pids.remove(m_pid);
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

// One engine run, start to exit, on the calling (worker) thread.
QByteArray runBlocking(const QString &binary, const QStringList &args, const std::optional<QByteArray> &input,
    std::chrono::milliseconds limit)
{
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
    if (!process.waitForFinished(int(std::min<qint64>(limitMs, std::numeric_limits<int>::max())))) {
        if (process.state() != QProcess::NotRunning) {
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

    const QByteArray out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();
    const int status = process.exitCode();
    if (process.exitStatus() == QProcess::NormalExit && status == 0)
        return out;

    QString message = trimmedUtf8(err);
    if (message.isEmpty())
        message = trimmedUtf8(out);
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
    return QtConcurrent::run(enginePool(), [binary, invocation = std::move(invocation), convert]() -> T {
        const QByteArray out = runBlocking(binary, invocation.args, invocation.stdinData, invocation.timeLimit);
        return convert(out);
    });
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
