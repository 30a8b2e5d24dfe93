/*
 * Builds the argument vectors for the engine's operations and turns the output of some of them
 * into results. Each builder passes its words and time limit through make() or change(), which
 * decide whether the run may be stopped, and positional() then guards values the engine reads by
 * place. The policyArgs functions produce flag and value pairs that are joined and handed to
 * updatePolicy(). The result functions take standard output and fall back to a text or value of
 * their own when it cannot be read. Nothing here starts a process, and no state is kept between
 * calls beyond a constant word list.
 */
#include "core/engine/EngineCommands.h"

#include "core/engine/RecordDecoder.h"
#include "core/engine/RecordFields.h"

#include <QDir>
#include <QStringDecoder>

namespace gantrix {

using namespace Qt::StringLiterals;

QString engineCommandName(const QStringList &args)
{
    // The second word counts as part of the name only for these commands, and only when it is not
    // a flag: "policy", "set", "--mode" gives "policy set", while "status", "--window" gives
    // "status".
    static const QStringList withSubcommands{
        u"policy"_s, u"agent"_s, u"checkpoint"_s, u"vault"_s, u"mcp-servers"_s, u"pricing"_s};
    if (args.isEmpty())
        return QString();
    if (args.size() >= 2 && withSubcommands.contains(args.at(0)) && !args.at(1).startsWith(u"--"))
        return args.at(0) + u' ' + args.at(1);
    return args.at(0);
}

// Checks every word, flags and values alike, and stops at the first NUL. The message names the
// command but not the offending value.
std::optional<QString> argumentRefusal(const QStringList &args)
{
    for (const QString &word : args) {
        if (word.contains(QChar(u'\0')))
            return u"An argument of \""_s + engineCommandName(args)
                + u"\" holds a NUL character, which a command line cannot carry; nothing was run."_s;
    }
    return std::nullopt;
}

QString EngineInvocation::commandName() const
{
    return engineCommandName(args);
}

namespace commands {

namespace {

// Leaves changesState false, so the run may be stopped at its limit. Without an input the optional
// stays empty, which is different from an empty byte array.
EngineInvocation make(QStringList args, std::chrono::milliseconds limit, std::optional<QByteArray> input = {})
{
    return EngineInvocation{std::move(args), std::move(input), limit, false, std::nullopt};
}

// A run that changes the engine's state: never stopped once started.
EngineInvocation change(QStringList args, std::chrono::milliseconds limit, std::optional<QByteArray> input = {})
{
    return EngineInvocation{std::move(args), std::move(input), limit, true, std::nullopt};
}

// Standard output as text, or nothing when it is not valid UTF-8.
std::optional<QString> utf8Text(const QByteArray &out)
{
    // Stateless makes a multi-byte sequence cut off at the end count as an error instead of being
    // held back for a later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(out);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// A value the engine reads by its place (an id, the command to simulate): one starting with "-"
// would be read as an option, so the run is refused instead. `what` names the value.
EngineInvocation positional(EngineInvocation invocation, qsizetype index, const QString &what)
{
    // The index counts from the first argument and must lie within the vector: the id in "agent",
    // "enable", id is at 2.
    const QString &value = invocation.args.at(index);
    // A refusal that is already set is kept, so the first reason is the one reported.
    if (value.startsWith(u'-') && !invocation.refusal)
        invocation.refusal = what + u" \""_s + value
            + u"\" starts with \"-\", so the engine would take it for an option; nothing was run."_s;
    return invocation;
}

QString trimmedText(const QByteArray &out)
{
    // Invalid UTF-8 and blank output both come back as an empty string, so callers need a single
    // isEmpty() test before using their fallback.
    return utf8Text(out).value_or(QString()).trimmed();
}

} // namespace

EngineInvocation fetchStatus(const QString &window)
{
    return make({u"status"_s, u"--window"_s, window, u"--json"_s}, timeLimits::status);
}

EngineInvocation updatePolicy(const QStringList &args)
{
    // The pairs follow "policy set" in the order given, so lists from policyArgs can be
    // concatenated into one run.
    return change(QStringList{u"policy"_s, u"set"_s} + args, timeLimits::policySet);
}

EngineInvocation enableAgent(const QString &id, bool withRules, bool noHooks, const std::optional<QString> &root)
{
    QStringList args{u"agent"_s, u"enable"_s, id};
    if (withRules)
        args << u"--with-rules"_s;
    if (noHooks)
        args << u"--no-hooks"_s;
    // The trimming is for the test alone: a blank root is left out, but another root is passed
    // with its spaces intact.
    if (root && !root->trimmed().isEmpty())
        args << u"--root"_s << *root;
    return positional(change(args, timeLimits::agentToggle), 2, u"The agent id"_s);
}

EngineInvocation disableAgent(const QString &id)
{
    return positional(change({u"agent"_s, u"disable"_s, id}, timeLimits::agentToggle), 2, u"The agent id"_s);
}

EngineInvocation runDoctor()
{
    return make({u"doctor"_s, u"--json"_s}, timeLimits::doctor);
}

EngineInvocation redactText(const QString &text)
{
    // The text travels on standard input rather than as an argument, so the checks on argument
    // words do not apply to it.
    return make({u"redact"_s, u"--stdin"_s, u"--json"_s}, timeLimits::redact, text.toUtf8());
}

EngineInvocation triggerTestApproval(const QString &cmd, const QString &client, const std::optional<QString> &cwd)
{
    QStringList args{u"test-approval"_s, cmd, u"--client"_s, client};
    if (cwd && !cwd->isEmpty())
        args << u"--cwd"_s << *cwd;
    // The limit of 135 s outlasts the 120 s a person has to answer by 15 s, so the engine can
    // still report the outcome.
    return positional(make(args, timeLimits::testApproval), 1, u"The command to simulate"_s);
}

EngineInvocation checkpointDiff(const QString &id)
{
    return positional(
        make({u"checkpoint"_s, u"diff"_s, id, u"--json"_s}, timeLimits::checkpointDiff), 2, u"The checkpoint id"_s);
}

EngineInvocation rewindCheckpoint(const QString &id)
{
    return positional(change({u"checkpoint"_s, u"rewind"_s, id, u"--json"_s}, timeLimits::checkpointRewind), 2,
        u"The checkpoint id"_s);
}

EngineInvocation createCheckpoint(const QString &cwd, const QString &cmd, const QString &client)
{
    return change({u"checkpoint"_s, u"create"_s, u"--cwd"_s, cwd, u"--cmd"_s, cmd, u"--client"_s, client, u"--json"_s},
        timeLimits::checkpointCreate);
}

EngineInvocation setVaultSecret(const QString &name, const QString &envVar, const QString &value)
{
    // The secret goes through standard input, and "--value-stdin" tells the engine so; the
    // argument vector holds just its name and variable.
    return change({u"vault"_s, u"set"_s, u"--name"_s, name, u"--env"_s, envVar, u"--value-stdin"_s, u"--json"_s},
        timeLimits::vault, value.toUtf8());
}

EngineInvocation deleteVaultSecret(const QString &name)
{
    return change({u"vault"_s, u"delete"_s, u"--name"_s, name, u"--json"_s}, timeLimits::vault);
}

EngineInvocation toggleMcpProxy(const QString &agentId, const QString &serverName, bool wrap)
{
    return change({u"mcp-servers"_s, wrap ? u"wrap"_s : u"unwrap"_s, u"--agent"_s, agentId, u"--server"_s, serverName},
        timeLimits::mcpProxyToggle);
}

EngineInvocation initRepoPolicy(const QString &cwd)
{
    return change({u"policy"_s, u"init-repo"_s, u"--cwd"_s, cwd}, timeLimits::initRepoPolicy);
}

EngineInvocation syncPricing(bool force, bool ifStale, const QString &trigger)
{
    QStringList args{u"pricing"_s, u"sync"_s, u"--trigger"_s, trigger, u"--json"_s};
    // The two switches are independent: with both true, both flags are sent.
    if (force)
        args << u"--force"_s;
    if (ifStale)
        args << u"--if-stale"_s;
    return change(args, timeLimits::pricingSync);
}

EngineInvocation setPricingAutoSync(bool enabled)
{
    return change(
        {u"pricing"_s, u"set-auto"_s, enabled ? u"true"_s : u"false"_s, u"--json"_s}, timeLimits::pricingSetAuto);
}

EngineInvocation fetchUsageScan(const QString &window)
{
    return make({u"usage-scan"_s, u"--window"_s, window, u"--json"_s}, timeLimits::usageScan);
}

EngineInvocation fetchLicenses()
{
    return make({u"licenses"_s}, timeLimits::licenses);
}

QString enableAgentResult(const QByteArray &out, const QString &id)
{
    // The fallback serves invalid UTF-8 only; empty output is returned as an empty string, and
    // nothing is trimmed.
    return utf8Text(out).value_or(u"Enabled "_s + id);
}

QString disableAgentResult(const QByteArray &out, const QString &id)
{
    return utf8Text(out).value_or(u"Disabled "_s + id);
}

QString testApprovalResult(const QByteArray &out)
{
    return trimmedText(out);
}

bool deleteVaultSecretResult(const QByteArray &out)
{
    const auto reply = decodeRecord<detail::VaultDeleteResponse>(out);
    // A reply that cannot be decoded counts as deleted, since the run itself succeeded; only a
    // decoded record can yield false.
    return reply.value ? reply.value->deleted : true;
}

QString toggleMcpProxyResult(const QByteArray &out, const QString &serverName, bool wrap)
{
    // Tries three sources in turn: the record's message, the trimmed output, then a sentence built
    // from the server name.
    const auto reply = decodeRecord<detail::McpProxyToggleResponse>(out);
    if (reply.value && !reply.value->message.isEmpty())
        return reply.value->message;
    const QString text = trimmedText(out);
    if (!text.isEmpty())
        return text;
    return (wrap ? u"Proxied "_s : u"Unwrapped "_s) + serverName;
}

QString initRepoPolicyResult(const QByteArray &out, const QString &cwd)
{
    const auto reply = decodeRecord<detail::RepoPolicyInitResponse>(out);
    if (reply.value && !reply.value->path.isEmpty())
        return reply.value->path;
    const QString text = trimmedText(out);
    if (!text.isEmpty())
        return text;
    // With neither a path nor any text in the output, the path is worked out from cwd.
    return repoPolicyFilePath(cwd);
}

QString repoPolicyFilePath(const QString &cwd)
{
    // The folder as given ("..", "." and doubled slashes stay, as the engine names the file),
    // made absolute from the working directory like a file URL, without its trailing slashes.
    QString folder = cwd.startsWith(u'/') ? cwd : QDir::currentPath() + u'/' + cwd;
    // Stopping at one character keeps the root: "/work/app//" becomes "/work/app", and "//"
    // becomes "/".
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    // The root is emptied because the suffix brings its own slash; otherwise the result would be
    // "//gantrix.toml".
    if (folder == u"/"_s)
        folder.clear();
    return folder + u"/gantrix.toml"_s;
}

QString licensesResult(const QByteArray &out)
{
    return utf8Text(out).value_or(QString());
}

} // namespace commands

namespace policyArgs {

QStringList mode(ProtectionMode m)
{
    return {u"--mode"_s, rawValue(m)};
}

QStringList toggle(Toggle t, bool on)
{
    return {flag(t), on ? u"true"_s : u"false"_s};
}

QStringList pricing(const QString &presetId)
{
    return {u"--pricing"_s, presetId};
}

QStringList addRoot(const QString &path)
{
    return {u"--add-root"_s, path};
}

QStringList removeRoot(const QString &path)
{
    return {u"--remove-root"_s, path};
}

QStringList removeRule(const QString &ruleId)
{
    return {u"--remove-rule"_s, ruleId};
}

QStringList onboarding(ProtectionMode m, bool secretRedaction, bool promptDestructive, bool guardForcePush,
    bool guardPipeToShell, bool guardSensitivePaths, bool touchIdCritical, bool autoCheckpoint,
    std::optional<bool> kernelSandboxWhenAvailable)
{
    QStringList args = mode(m);
    args << toggle(Toggle::secretRedaction, secretRedaction) << toggle(Toggle::promptDestructive, promptDestructive)
         << toggle(Toggle::guardForcePush, guardForcePush) << toggle(Toggle::guardPipeToShell, guardPipeToShell)
         << toggle(Toggle::guardSensitivePaths, guardSensitivePaths) << toggle(Toggle::touchIdCritical, touchIdCritical)
         << toggle(Toggle::autoCheckpoint, autoCheckpoint);
    // Tests whether a value is present, not whether it is true: false still sends the flag with
    // "false", while nullopt leaves it out. The vector thus has 16 words, or 18 with the sandbox.
    if (kernelSandboxWhenAvailable)
        args << toggle(Toggle::kernelSandbox, *kernelSandboxWhenAvailable);
    return args;
}

} // namespace policyArgs

} // namespace gantrix
