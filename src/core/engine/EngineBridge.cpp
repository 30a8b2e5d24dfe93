/*
 * Runs the engine binary for the app and hands each outcome back as a QFuture. A command method
 * builds an invocation, limited() applies the time limit override, and runThen starts it with a
 * converter that turns the output bytes into the result type. Reading runs block a pool thread,
 * while runs that change state go to a runner as a ChangeJob and may outlive their limit. Refusals
 * and failed runs arrive through the future. The search for the binary and the command-line link
 * work directly on the file system, and installing the link throws to its caller.
 */
#include "core/engine/EngineBridge.h"

#include "core/engine/EngineBridgeRuns.h"
#include "core/engine/RecordDecoder.h"
#include "core/platform/HeapRelease.h"
#include "core/platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QHash>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace gantrix {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using namespace engineruns;

// From this size on, what reading a reply left in the arena is handed back after it.
constexpr qsizetype kLargeReplyBytes = 256 * 1024;

// Gives a future that is already finished and holds the error, so callers handle a refusal the
// same way as a run that failed.
template <typename T> QFuture<T> failedFuture(const EngineError &error)
{
    QPromise<T> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(error));
    promise.finish();
    return promise.future();
}

// Refuses, or starts the run on one of two paths chosen by changesState. The converter runs on
// another thread after this function has returned, so it must capture by value. Whatever it throws
// becomes the future's exception.
template <typename T, typename Convert>
QFuture<T> runThen(const QString &binary, EngineInvocation invocation, Convert convert)
{
    // A refusal already set while the invocation was built wins; the arguments are checked only
    // when there is none. A refused invocation returns before the run is counted or any process is
    // started.
    if (!invocation.refusal)
        invocation.refusal = argumentRefusal(invocation.args);
    if (invocation.refusal)
        return failedFuture<T>(EngineError(*invocation.refusal, EngineError::Kind::Refused));
    registerExitRoutine();
    ignoreSigpipe();
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    // Counted before the work is queued, so runsInFlight() includes runs still waiting for a
    // thread. Each path below must therefore reach runHandedOver() once, on success and on
    // failure.
    runsInFlightCount().fetch_add(1, std::memory_order_relaxed);

    // Hands an outcome over once, unless the exit routine has closed the door.
    const auto deliver = [promise](const auto &give) {
        // The outcome and finish() go through the door together, so a waiting caller cannot see a
        // finished future whose result is still to come.
        throughDoor([&] {
            give();
            promise->finish();
        });
    };
    if (!invocation.changesState) {
        enginePool()->start([binary, invocation = std::move(invocation), convert, promise, deliver] {
            try {
                QByteArray out = runBlocking(binary, invocation);
                T value = decodeBeforeExit([&] { return convert(out); });
                // A large reply comes through QProcess's buffers in this thread's arena, and once
                // freed their pages stay resident: an unchanged status frees nothing else that
                // would return them. Handed back here, off the main thread.
                if (out.size() > kLargeReplyBytes) {
                    // The buffer has to be dropped first, as memory still held by it could not be
                    // given back. The decoded value no longer needs it at this point.
                    out = QByteArray();
                    platform::releaseFreedHeap();
                }
                deliver([&] { promise->addResult(std::move(value)); });
            } catch (...) {
                const std::exception_ptr error = std::current_exception();
                deliver([&] { promise->setException(error); });
            }
            // Stands after the try block so that it follows delivery on both the success and the
            // error route.
            runHandedOver();
        });
        return future;
    }

    // A run that changes state: past its limit the caller hears that it goes on (with a future
    // that ends with it), and its late outcome is dropped.
    auto ended = std::make_shared<QPromise<void>>();
    // This second promise tells when the process has really ended, which can be long after the
    // caller's own future failed with TimedOut.
    ended->start();
    auto settled = std::make_shared<bool>(false); // touched only on the runner's thread
    ChangeJob job;
    job.binary = binary;
    job.args = invocation.args;
    job.input = invocation.stdinData;
    job.limit = invocation.timeLimit;
    job.environment = currentEnvironment();
    // Called when the limit passes with the run still going. Setting the flag first makes the
    // later ended callback skip conversion and delivery, since the caller's promise can be
    // finished only once.
    job.overdue = [promise, ended, settled, deliver, name = invocation.commandName(), limit = invocation.timeLimit] {
        *settled = true;
        deliver([&] {
            EngineError error(u"The engine has not finished \""_s + name + u"\" within "_s + secondsText(limit)
                    + u"; it goes on and finishes on its own."_s,
                EngineError::Kind::TimedOut);
            // Lets the caller wait for the real end of the change, for example before it reads
            // state the command may still be writing.
            error.runEnded = ended->future();
            promise->setException(std::make_exception_ptr(error));
        });
    };
    // Called when the run is over, whether or not it was overdue. A non-null error is rethrown so
    // that a failed run, a bad exit and a failed conversion share one catch block.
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
        // Runs for late outcomes too, and after the caller's promise is settled. Otherwise whoever
        // waits on runEnded would wait forever.
        throughDoor([&] { ended->finish(); });
        runHandedOver();
    };
    submitChange(std::move(job));
    return future;
}

// Shorthand for commands whose whole output is one record. Output that does not decode throws
// inside the converter and so fails the future.
template <typename R> QFuture<R> runDecoded(const QString &binary, EngineInvocation invocation)
{
    return runThen<R>(binary, std::move(invocation), [](const QByteArray &out) { return decodeRecordOrThrow<R>(out); });
}

// Must be called right after the failing system call, before another call can overwrite errno.
QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

// A snapshot only: other threads can start or end runs before the caller uses the number.
int EngineBridge::runsInFlight()
{
    return runsInFlightCount().load(std::memory_order_acquire);
}

// The binary is looked up once, at the first call, and the path is kept for the life of the
// process. An engine installed elsewhere later is not picked up by this instance.
EngineBridge &EngineBridge::shared()
{
    static EngineBridge bridge(locateBinary());
    return bridge;
}

EngineBridge::EngineBridge(QString binaryPath, std::optional<std::chrono::milliseconds> timeLimitOverride)
    : m_binaryPath(std::move(binaryPath))
    , m_timeLimitOverride(timeLimitOverride)
{ }

// Follows symbolic links, so a link to an executable counts and a dangling one does not. The
// regular-file test is needed because folders usually carry the execute bit as well.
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

// The order is the preference, as locateBinaryAmong takes the first match. The bundled engine
// leads, but only if the resources folder exists; otherwise the list holds just the home folder
// and the two system locations.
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
    // Returned unchecked when no candidate fits, so callers get a path in every case and a missing
    // engine shows up when a run is tried.
    return u"/usr/local/bin/gantrix"_s;
}

QString EngineBridge::locateBinary()
{
    return locateBinaryAmong(binaryCandidates(paths::resourcesDirectory(), paths::homeDirectory()));
}

// Without an override each command keeps the time limit it was built with. Every run started by
// this class passes through here, so one constructor argument changes them all.
EngineInvocation EngineBridge::limited(EngineInvocation invocation) const
{
    if (m_timeLimitOverride)
        invocation.timeLimit = *m_timeLimitOverride;
    return invocation;
}

// Marks the invocation as not changing state, so it takes the reading path. A command that changes
// something needs the overload that takes a full invocation.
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

// The hash values can differ between Qt versions and processors, so compare digests only within
// one process and do not store them.
ReplyDigest ReplyDigest::of(QByteArrayView bytes)
{
    // Two seeds of Qt's byte hash (AES-based where the CPU has it: a 1 MB reply in well under
    // a millisecond) make the chance of two different replies agreeing negligible.
    return {bytes.size(), qHashBits(bytes.data(), size_t(bytes.size()), 0x9e3779b97f4a7c15u),
        qHashBits(bytes.data(), size_t(bytes.size()), 0xc2b2ae3d27d4eb4fu)};
}

// The engine runs in either case; what a matching digest saves is the decoding. The payload is
// then null, while the digest is always filled in for the next call. With no digest given, the
// reply is always decoded.
QFuture<StatusFetch> EngineBridge::fetchStatusIfChanged(
    const QString &window, std::optional<ReplyDigest> unlessDigest) const
{
    return runThen<StatusFetch>(
        m_binaryPath, limited(commands::fetchStatus(window)), [unlessDigest](const QByteArray &out) {
            StatusFetch fetch;
            fetch.digest = ReplyDigest::of(out);
            if (unlessDigest && *unlessDigest == fetch.digest)
                return fetch;
            // The custom deleter runs wherever the last reference is dropped. On the main thread
            // it passes the payload to a pool thread, because freeing a large tree of records
            // there would hold up the interface.
            fetch.payload = std::shared_ptr<const GantrixStatusPayload>(
                new GantrixStatusPayload(decodeRecordOrThrow<GantrixStatusPayload>(out)),
                [](const GantrixStatusPayload *payload) {
                    // There may be no application object, early or late in the process; the
                    // payload is then deleted in place.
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
    // The id is copied into the converter because the reference parameter may be gone by the time
    // the reply arrives.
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

// The same path is among binaryCandidates, so the engine in use can be the very file at this
// place. That is why installCliSymlink checks for a link to itself.
QString EngineBridge::cliLinkPath()
{
    return paths::homeDirectory() + u"/.local/bin/gantrix"_s;
}

// True for any executable at that path, whether or not it leads to this bridge's binary.
bool EngineBridge::isCliInstalledOnPath() const
{
    return isExecutableFile(cliLinkPath());
}

// Works synchronously and throws EngineError on failure. An existing symbolic link is replaced,
// but a real file or folder is never touched.
QString EngineBridge::installCliSymlink() const
{
    const QString linkPath = cliLinkPath();
    const QString folder = QFileInfo(linkPath).path();
    // Made absolute because a relative target would be read from the link's own folder. Links
    // within the path are not resolved.
    const QString target = QDir::cleanPath(QFileInfo(m_binaryPath).absoluteFilePath());

    const auto refuseSelfLink = [&] {
        return EngineError(u"The engine is "_s + linkPath + u" itself; a link there would point at itself."_s,
            EngineError::Kind::File);
    };
    // Compared as text before anything is created, so this refusal leaves the disk unchanged.
    if (target == QDir::cleanPath(linkPath))
        throw refuseSelfLink();
    // Must come before the next check, since canonicalFilePath() gives an empty string for a
    // folder that does not exist.
    if (!QDir().mkpath(folder))
        throw EngineError(u"Could not create the folder "_s + folder + u"."_s, EngineError::Kind::File);
    // The same place reached through linked folders (a linked home, say) is the link too.
    const QString targetFolder = QFileInfo(QFileInfo(target).path()).canonicalFilePath();
    // Folders are resolved, not the files: an existing correct link resolves to the target, so
    // comparing files would refuse to renew it. If /Users/a links to /Volumes/x, a target in
    // /Volumes/x/.local/bin is caught here though the texts differ.
    if (!targetFolder.isEmpty() && QFileInfo(target).fileName() == QFileInfo(linkPath).fileName()
        && targetFolder == QFileInfo(folder).canonicalFilePath())
        throw refuseSelfLink();

    const QByteArray nativeLink = QFile::encodeName(linkPath);
    struct stat st;
    // lstat looks at the link itself, so even a dangling link may be replaced. When nothing is
    // there the call fails and installation goes on.
    if (::lstat(nativeLink.constData(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        const QString what = S_ISDIR(st.st_mode) ? u"A folder"_s : u"A file"_s;
        throw EngineError(what + u" already stands at "_s + linkPath
                + u"; it was left untouched. Move it away to install the command-line link."_s,
            EngineError::Kind::File);
    }

    // Made under a temporary name and renamed over the old link, so a failure never leaves none.
    const QByteArray nativeTemp = QFile::encodeName(
        folder + u"/.gantrix-link-"_s + QString::number(QRandomGenerator::global()->generate64(), 16));
    // The temporary link sits in the same folder because rename cannot cross file systems. symlink
    // fails if the name exists, so nothing is overwritten.
    if (::symlink(QFile::encodeName(target).constData(), nativeTemp.constData()) != 0)
        throw EngineError(u"Could not create a link in "_s + folder + u": "_s + errnoText(), EngineError::Kind::File);
    if (::rename(nativeTemp.constData(), nativeLink.constData()) != 0) {
        // Read before unlink, which could change errno.
        const QString reason = errnoText();
        ::unlink(nativeTemp.constData());
        throw EngineError(u"Could not put the link at "_s + linkPath + u": "_s + reason, EngineError::Kind::File);
    }
    return u"Linked "_s + linkPath + u" -> "_s + target;
}

} // namespace gantrix
