#pragma once

#include "core/engine/ApprovalMessages.h"
#include "core/engine/AuditRecords.h"
#include "core/engine/DiagnosticRecords.h"
#include "core/engine/EngineCommands.h"
#include "core/engine/EngineError.h"
#include "core/engine/PolicyRecords.h"
#include "core/engine/PricingRecords.h"
#include "core/engine/StatusRecords.h"
#include "core/engine/UsageRecords.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace gantrix {

// A reply's bytes in brief: equal digests are, for all practical purposes, the same bytes.
struct ReplyDigest
{
    qsizetype size = -1;
    size_t first = 0;
    size_t second = 0;

    static ReplyDigest of(QByteArrayView bytes);
    bool operator==(const ReplyDigest &) const = default;
};

// A status reply and its digest. No payload: the reply's bytes were those the caller already
// has, so nothing was decoded. The payload is released off the main thread whoever drops it
// last: a large status is thousands of small allocations.
struct StatusFetch
{
    std::shared_ptr<const GantrixStatusPayload> payload;
    ReplyDigest digest;
};

// Runs the engine executable, one child process per operation, and decodes its replies.
//
// Every operation returns at once with a QFuture; the engine runs and its reply is decoded on a
// worker thread, never on the caller's. A failed operation's future carries an EngineError
// (not found, launch failure, non-zero exit with the engine's own message, time limit, decoding
// error); result() rethrows it. Continue with .then(QtFuture::Launch::Sync, ...) and post the
// value to the main thread through a QPointer-guarded queued call (AppState does so): Qt 6.4's
// .then(context, ...) asserts when its context is destroyed first.
//
// Never call result() or waitForFinished() on the main thread. An operation cannot be cancelled:
// the engine is left to finish (or to reach its time limit) and the result is simply ignored.
//
// The bridge keeps only the engine's path; operations capture a copy of it, so a future stays
// valid after the bridge that started it is gone. Any number of operations may run at once.
class EngineBridge
{
public:
    // The process-wide bridge; it locates the engine once, at first use.
    static EngineBridge &shared();

    // A bridge on a given engine path (tests, benchmarks). `timeLimitOverride`, when set,
    // replaces every operation's time limit.
    explicit EngineBridge(QString binaryPath, std::optional<std::chrono::milliseconds> timeLimitOverride = {});

    // The engine executable (absolute path); fixed for the bridge's life. It may name a file
    // that does not exist (the search's last fallback). Settings shows it; the MCP snippet uses it.
    const QString &binaryPath() const { return m_binaryPath; }

    // The search: the bundle's resources folder + "bin/gantrix", then "~/.local/bin/gantrix",
    // "/usr/local/bin/gantrix", "/opt/homebrew/bin/gantrix"; the first executable file wins,
    // else "/usr/local/bin/gantrix".
    static QString locateBinary();
    static QStringList binaryCandidates(const QString &resourcesDirectory, const QString &homeDirectory);
    static QString locateBinaryAmong(const QStringList &candidates);

    // An existing regular file the user may execute, links followed.
    static bool isExecutableFile(const QString &path);

    // Runs the engine once: standard output when it exits 0; an EngineError otherwise.
    // `stdinData` absent: standard input is the null device; present (even empty): a pipe that
    // gets the bytes and is then closed. Past `timeLimit` a read-only run is terminated, then
    // killed; a run that changes state (EngineInvocation::changesState) is never stopped: its
    // future fails with Kind::TimedOut at the limit, and that error's `runEnded` finishes when
    // the engine really exits. Such runs hold no worker thread while they go, so any number of
    // them leaves room for reads. A vector the engine would misread (a NUL in a word, a value
    // in a value's place starting with "-") fails at once with Kind::Refused, nothing run.
    QFuture<QByteArray> run(
        const QStringList &args, const std::optional<QByteArray> &stdinData, std::chrono::milliseconds timeLimit) const;
    QFuture<QByteArray> run(const EngineInvocation &invocation) const;

    // The engine operations. Vectors, input, limits and fallbacks: EngineCommands.h.
    QFuture<GantrixStatusPayload> fetchStatus(const QString &window) const;
    // The same, decoded only when the reply's digest differs from `unlessDigest`.
    QFuture<StatusFetch> fetchStatusIfChanged(const QString &window, std::optional<ReplyDigest> unlessDigest) const;
    QFuture<PolicyConfig> updatePolicy(const QStringList &args) const;
    QFuture<QString> enableAgent(
        const QString &id, bool withRules, bool noHooks, const std::optional<QString> &root = {}) const;
    QFuture<QString> disableAgent(const QString &id) const;
    QFuture<DoctorReport> runDoctor() const;
    QFuture<RedactionReport> redactText(const QString &text) const;
    QFuture<QString> triggerTestApproval(
        const QString &cmd, const QString &client, const std::optional<QString> &cwd = {}) const;
    QFuture<CheckpointDiff> checkpointDiff(const QString &id) const;
    QFuture<RewindResult> rewindCheckpoint(const QString &id) const;
    QFuture<CheckpointRecord> createCheckpoint(const QString &cwd, const QString &cmd, const QString &client) const;
    QFuture<VaultSecretEntry> setVaultSecret(const QString &name, const QString &envVar, const QString &value) const;
    QFuture<bool> deleteVaultSecret(const QString &name) const;
    QFuture<QString> toggleMcpProxy(const QString &agentId, const QString &serverName, bool wrap) const;
    QFuture<QString> initRepoPolicy(const QString &cwd) const;
    QFuture<PricingSyncResult> syncPricing(bool force, bool ifStale, const QString &trigger) const;
    QFuture<PricingCatalogSummary> setPricingAutoSync(bool enabled) const;
    QFuture<UsageScanReport> fetchUsageScan(const QString &window) const;
    QFuture<QString> fetchLicenses() const;

    // The command-line link "~/.local/bin/gantrix" (home read at each call).
    static QString cliLinkPath();
    // Whether the link's target exists and is executable.
    bool isCliInstalledOnPath() const;
    // Creates or replaces the link to binaryPath(); returns "Linked <link> -> <engine>".
    // Synchronous (a few file-system calls). Replaces only a symbolic link (dangling or not):
    // a regular file or a folder there is left alone and the call fails. The new link is made
    // under a temporary name and renamed over the old one. Throws EngineError (Kind::File).
    QString installCliSymlink() const;

    // Engine runs started and not yet handed over, across every bridge: a run counts from its
    // start until its future has finished and the continuations attached to it by then have run
    // (for a run that changes state, until its engine has exited and `runEnded` finished too).
    // Tests wait for it to fall to show that nothing more follows; it never blocks anyone.
    static int runsInFlight();

private:
    EngineInvocation limited(EngineInvocation invocation) const;

    QString m_binaryPath;
    std::optional<std::chrono::milliseconds> m_timeLimitOverride;
};

} // namespace gantrix
