/*
 * Matches the first words of a command line against a table and implements the policy, agent, MCP
 * and licence commands along with status. A handler that changes something checks its arguments,
 * edits copies of the JSON values held in the state, puts them back and saves; the reply goes to
 * the invocation's output. JSON values are copies, so an edit that is not inserted again at each
 * level up to the root is lost. Bad arguments end in usage() and failed operations in fail(), and
 * neither returns to its caller.
 */
#include "Commands.h"

#include "Dashboard.h"
#include "Faults.h"
#include "State.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <functional>
#include <optional>

namespace standin {

namespace {

// The table's answer for commands that take no input from stdin. Like the two functions below, it
// only judges the arguments and reads nothing itself.
bool noStdin(const QStringList &)
{
    return false;
}
// Whether stdin is needed depends on the flag, which may stand anywhere among the arguments.
bool redactReadsStdin(const QStringList &argv)
{
    return argv.contains(QStringLiteral("--stdin"));
}
bool vaultSetReadsStdin(const QStringList &argv)
{
    return argv.contains(QStringLiteral("--value-stdin"));
}

// Built on the first call and kept for the life of the process, so the pointers handed out by
// findCommand() stay valid. The first match wins: no entry is now the beginning of another, and an
// added shorter one such as "policy" would have to stand after "policy set".
const QList<Command> &commandTable()
{
    static const QList<Command> table{
        {{"status"}, noStdin, cmdStatus},
        {{"policy", "set"}, noStdin, cmdPolicySet},
        {{"policy", "init-repo"}, noStdin, cmdPolicyInitRepo},
        {{"agent", "enable"}, noStdin, cmdAgentEnable},
        {{"agent", "disable"}, noStdin, cmdAgentDisable},
        {{"checkpoint", "create"}, noStdin, cmdCheckpointCreate},
        {{"checkpoint", "diff"}, noStdin, cmdCheckpointDiff},
        {{"checkpoint", "rewind"}, noStdin, cmdCheckpointRewind},
        {{"vault", "set"}, vaultSetReadsStdin, cmdVaultSet},
        {{"vault", "delete"}, noStdin, cmdVaultDelete},
        {{"mcp-servers", "wrap"}, noStdin, cmdMcpWrap},
        {{"mcp-servers", "unwrap"}, noStdin, cmdMcpUnwrap},
        {{"pricing", "sync"}, noStdin, cmdPricingSync},
        {{"pricing", "set-auto"}, noStdin, cmdPricingSetAuto},
        {{"usage-scan"}, noStdin, cmdUsageScan},
        {{"doctor"}, noStdin, cmdDoctor},
        {{"redact"}, redactReadsStdin, cmdRedact},
        {{"test-approval"}, noStdin, cmdTestApproval},
        {{"licenses"}, noStdin, cmdLicenses},
        {{"mcp"}, noStdin, cmdMcpServe},
    };
    return table;
}

// Returns a copy of the first match and its position, or an empty object and -1. A caller that
// changes the copy has to write it back to the array at that position. The index pointer must not
// be null.
QJsonObject findById(const QJsonArray &list, const QString &key, const QString &id, qsizetype *index)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject o = list.at(i).toObject();
        if (o.value(key).toString() == id) {
            *index = i;
            return o;
        }
    }
    *index = -1;
    return {};
}

// The valid choices come from the state's own pricing list, not from a fixed set. If that list is
// missing or empty, every id is refused.
bool knownPricingId(const QJsonObject &root, const QString &id)
{
    const QJsonArray tools = root.value(QStringLiteral("pricing")).toObject().value(QStringLiteral("tools")).toArray();
    for (const QJsonValue &t : tools) {
        if (t.toObject().value(QStringLiteral("id")).toString() == id)
            return true;
    }
    return false;
}

// "/work/app//" becomes "/work/app", while "/" stays as it is because the last character is never
// cut. Adding and removing a root both go through this, so either spelling finds the same entry.
QString withTrailingSlashRemoved(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Wrapping and unwrapping differ only in the value written and the wording. A server is identified
// by agent and server name together, since the same server name can occur under several agents.
void toggleMcp(Invocation &inv, bool wrap)
{
    const QString cmd = wrap ? QStringLiteral("mcp-servers wrap") : QStringLiteral("mcp-servers unwrap");
    const Flags f = parseFlags(
        cmd, inv.words, {QStringLiteral("--agent"), QStringLiteral("--server")}, {QStringLiteral("--json")});
    if (!f.positional.isEmpty())
        usage(cmd + QStringLiteral(": unexpected argument ") + f.positional.first());
    const QString agentId = requireValue(cmd, f, QStringLiteral("--agent"));
    const QString server = requireValue(cmd, f, QStringLiteral("--server"));
    State state(State::Access::Write);
    QJsonArray servers = state.root.value(QStringLiteral("mcp_servers")).toArray();
    for (qsizetype i = 0; i < servers.size(); ++i) {
        QJsonObject s = servers.at(i).toObject();
        if (s.value(QStringLiteral("agent_id")).toString() != agentId
            || s.value(QStringLiteral("server_name")).toString() != server)
            continue;
        const QString agentName = s.value(QStringLiteral("agent_name")).toString();
        QString message;
        // Asking for the state that already holds is a success with its own message, and nothing
        // is saved. An entry without the key counts as not proxied.
        if (s.value(QStringLiteral("proxied")).toBool() == wrap) {
            message = server
                + (wrap ? QStringLiteral(" is already proxied for ") : QStringLiteral(" is not proxied for "))
                + agentName;
        } else {
            s.insert(QStringLiteral("proxied"), wrap);
            // The changed entry goes back into the array, and the array into the root, before the
            // save.
            servers[i] = s;
            state.root.insert(QStringLiteral("mcp_servers"), servers);
            state.save();
            message = (wrap ? QStringLiteral("Proxied ") : QStringLiteral("Unwrapped ")) + server
                + (wrap ? QStringLiteral(" through gantrix for ") : QStringLiteral(" for ")) + agentName;
        }
        inv.out = jsonLine({{QStringLiteral("ok"), true}, {QStringLiteral("message"), message}});
        return;
    }
    fail(1,
        cmd + QStringLiteral(": no MCP server named \"") + server + QStringLiteral("\" in the configuration of ")
            + agentId);
}

} // namespace

// Compares whole words, so "mcp-servers wrap" does not match the entry "mcp". Words after the
// matched ones are left to the handler: "policy set --mode strict" matches on its first two.
const Command *findCommand(const QStringList &argv)
{
    for (const Command &c : commandTable()) {
        // Also keeps the index below within range when the command line is shorter than the entry.
        if (argv.size() < c.words.size())
            continue;
        bool match = true;
        for (qsizetype i = 0; i < c.words.size() && match; ++i)
            match = argv.at(i) == c.words.at(i);
        if (match)
            return &c;
    }
    return nullptr;
}

// Only the exact lower-case words count; "True", "1" and an empty value end in a usage error
// instead of being read as false.
bool parseBool(const QString &command, const QString &flag, const QString &value)
{
    if (value == QLatin1String("true"))
        return true;
    if (value == QLatin1String("false"))
        return false;
    usage(command + QStringLiteral(": ") + flag + QStringLiteral(" takes true or false, not \"") + value
        + QStringLiteral("\""));
}

void cmdStatus(Invocation &inv, const Faults &faults)
{
    const Flags f
        = parseFlags(QStringLiteral("status"), inv.words, {QStringLiteral("--window")}, {QStringLiteral("--json")});
    if (!f.positional.isEmpty())
        usage(QStringLiteral("status: unexpected argument ") + f.positional.first());
    const QString window = f.values.value(QStringLiteral("--window"), QStringLiteral("24h"));
    // Checked before the state is opened, so a wrong window is reported whatever condition the
    // state is in.
    if (!isWindow(window))
        usage(QStringLiteral("status: unknown window \"") + window + QStringLiteral("\" (use 24h, 7d, 30d or all)"));
    State state(State::Access::Read);
    // This is the one handler here that uses the fault settings: the padding is passed on to
    // statusJson().
    inv.out = statusJson(state.root, window, nowMs(), faults.statusPad);
}

void cmdPolicySet(Invocation &inv, const Faults &)
{
    // The two lists are read in parallel: the position of a flag here is the position of its
    // policy key below, so both need the same order and length. The names are not always a plain
    // translation, as --touch-id-critical sets require_touch_id_critical.
    static const QStringList boolFlags{"--secret-redaction", "--prompt-destructive", "--guard-force-push",
        "--guard-pipe-to-shell", "--guard-sensitive-paths", "--touch-id-critical", "--auto-checkpoint",
        "--kernel-sandbox"};
    static const QStringList boolKeys{"secret_redaction", "prompt_destructive", "guard_force_push",
        "guard_pipe_to_shell", "guard_sensitive_paths", "require_touch_id_critical", "auto_checkpoint",
        "kernel_sandbox"};
    static const QStringList modes{"active", "read_only", "strict", "paused"};
    const QString cmd = QStringLiteral("policy set");

    // Opened before the arguments are checked because a pricing choice can only be judged against
    // the state. The values taken from it are copies, so a usage error on a later pair discards
    // the earlier changes too.
    State state(State::Access::Write);
    QJsonObject policy = state.root.value(QStringLiteral("policy")).toObject();
    QJsonArray roots = policy.value(QStringLiteral("allowed_roots")).toArray();
    QJsonArray rules = policy.value(QStringLiteral("allow_rules")).toArray();

    // Every pair is checked before anything changes: one bad value leaves the policy as it was.
    const QStringList &w = inv.words;
    // Words are taken as flag and value pairs and applied in order, so adding and then removing
    // the same root leaves it out. With three words, the second round starts at index 2, finds no
    // index 3 and reports the missing value.
    for (qsizetype i = 0; i < w.size(); i += 2) {
        const QString flag = w.at(i);
        const qsizetype b = boolFlags.indexOf(flag);
        const bool known = b >= 0 || flag == QLatin1String("--mode") || flag == QLatin1String("--pricing")
            || flag == QLatin1String("--add-root") || flag == QLatin1String("--remove-root")
            || flag == QLatin1String("--remove-rule");
        if (!known)
            usage(cmd + QStringLiteral(": unknown flag ") + flag);
        if (i + 1 >= w.size())
            usage(cmd + QStringLiteral(": ") + flag + QStringLiteral(" needs a value"));
        const QString value = w.at(i + 1);
        if (b >= 0) {
            policy.insert(boolKeys.at(b), parseBool(cmd, flag, value));
        } else if (flag == QLatin1String("--mode")) {
            if (!modes.contains(value))
                usage(cmd + QStringLiteral(": unknown mode \"") + value
                    + QStringLiteral("\" (use active, read_only, strict or paused)"));
            policy.insert(QStringLiteral("mode"), value);
        } else if (flag == QLatin1String("--pricing")) {
            if (!knownPricingId(state.root, value))
                usage(cmd + QStringLiteral(": unknown pricing choice \"") + value + QStringLiteral("\""));
            policy.insert(QStringLiteral("pricing_preset"), value);
        } else if (flag == QLatin1String("--add-root")) {
            if (value.trimmed().isEmpty() || !QDir::isAbsolutePath(value))
                usage(cmd + QStringLiteral(": --add-root needs an absolute folder path, not \"") + value
                    + QStringLiteral("\""));
            const QString root = withTrailingSlashRemoved(value);
            // A root already in the list is not added twice. The comparison is on text, after
            // trailing slashes are gone.
            if (!roots.contains(QJsonValue(root)))
                roots.append(root);
        } else if (flag == QLatin1String("--remove-root")) {
            const QString root = withTrailingSlashRemoved(value);
            // Runs from the end because removeAt() moves the later entries down, and a forward
            // loop would skip the one after each removal.
            for (qsizetype k = roots.size() - 1; k >= 0; --k) {
                if (roots.at(k).toString() == root)
                    roots.removeAt(k);
            }
        } else {
            // Only --remove-rule gets this far, since unknown flags were refused above. A flag
            // added to the known list without a branch of its own would have its value treated as
            // a rule id. An id that is not in the list changes nothing and is no error.
            qsizetype index = -1;
            findById(rules, QStringLiteral("id"), value, &index);
            if (index >= 0)
                rules.removeAt(index);
        }
    }
    // Both lists are put back even if they are empty, so the reply carries them in any case.
    policy.insert(QStringLiteral("allowed_roots"), roots);
    policy.insert(QStringLiteral("allow_rules"), rules);
    // Without arguments the command just prints the current policy and saves nothing.
    if (!w.isEmpty()) {
        state.root.insert(QStringLiteral("policy"), policy);
        state.save();
    }
    inv.out = jsonLine(policy);
}

void cmdPolicyInitRepo(Invocation &inv, const Faults &)
{
    const QString cmd = QStringLiteral("policy init-repo");
    const Flags f = parseFlags(cmd, inv.words, {QStringLiteral("--cwd")}, {QStringLiteral("--json")});
    if (!f.positional.isEmpty())
        usage(cmd + QStringLiteral(": unexpected argument ") + f.positional.first());
    const QString cwd = f.values.value(QStringLiteral("--cwd"), QDir::currentPath());
    const QFileInfo dir(cwd);
    if (!dir.isDir())
        fail(1, cmd + QStringLiteral(": ") + cwd + QStringLiteral(" is not a folder"));
    const QString path = QDir(dir.absoluteFilePath()).filePath(QStringLiteral("gantrix.toml"));
    // An existing policy file is the team's: it is reported, never overwritten.
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        // NewOnly makes the open fail if the file has appeared since the check above, so even then
        // it is not overwritten.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            fail(1, cmd + QStringLiteral(": cannot create ") + path + QStringLiteral(": ") + file.errorString());
        file.write("# Repository policy for gantrix: committed with the code, it tightens the\n"
                   "# protection for everyone who works in this repository.\n\n"
                   "[policy]\n"
                   "mode_floor = \"active\"\n"
                   "require_touch_id_for_critical = true\n"
                   "kernel_sandbox = true\n"
                   "auto_checkpoint = true\n\n"
                   "[git]\n"
                   "protected_branches = [\"main\", \"release/*\"]\n\n"
                   "[commands]\n"
                   "blocked = [\"rm -rf /\", \"git push --force\", \"curl * | sh\"]\n\n"
                   "[mcp]\n"
                   "require_approval_tools = [\"github.delete_branch\", \"postgres.execute\"]\n");
        // Writes are buffered, so a full disk may only show up when the buffer is flushed.
        if (!file.flush())
            fail(1, cmd + QStringLiteral(": cannot write ") + path);
    }
    State state(State::Access::Write);
    // These values repeat the template text above as JSON; a change to one has to be made in the
    // other as well.
    state.root.insert(QStringLiteral("repo_policy"),
        QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("mode_floor"), QStringLiteral("active")},
            {QStringLiteral("require_touch_id_for_critical"), true}, {QStringLiteral("kernel_sandbox"), true},
            {QStringLiteral("auto_checkpoint"), true},
            {QStringLiteral("protected_branches"), QJsonArray{"main", "release/*"}},
            {QStringLiteral("blocked_commands"), QJsonArray{"rm -rf /", "git push --force", "curl * | sh"}},
            {QStringLiteral("require_approval_tools"), QJsonArray{"github.delete_branch", "postgres.execute"}}});
    state.save();
    // The reply is the same whether the file was created now or was already there.
    inv.out = jsonLine({{QStringLiteral("path"), path}});
}

namespace {

// Changes one agent in the state (an unknown id fails) and records or clears its root folder.
QJsonObject updateAgent(const QString &cmd, const Flags &f, const std::function<void(QJsonObject &)> &change,
    const std::optional<QString> &root)
{
    // Checked before the state is opened. The flags were already parsed by the caller, which knows
    // the ones its command accepts.
    if (f.positional.size() != 1)
        usage(cmd + QStringLiteral(": expected one agent id"));
    const QString id = f.positional.first();
    State state(State::Access::Write);
    QJsonArray agents = state.root.value(QStringLiteral("agents")).toArray();
    qsizetype index = -1;
    QJsonObject a = findById(agents, QStringLiteral("id"), id, &index);
    if (index < 0)
        fail(1, cmd + QStringLiteral(": unknown agent \"") + id + QStringLiteral("\""));
    // Runs only once the agent has been found, on a copy that is then written back. The callback
    // can therefore read the agent's own fields and pass results out through its captures.
    change(a);
    agents[index] = a;
    state.root.insert(QStringLiteral("agents"), agents);
    QJsonObject roots = state.root.value(QStringLiteral("agent_roots")).toObject();
    // No root means that an earlier one is forgotten: enabling an agent again without --root
    // clears the folder recorded before.
    if (root)
        roots.insert(id, *root);
    else
        roots.remove(id);
    state.root.insert(QStringLiteral("agent_roots"), roots);
    state.save();
    return a;
}

} // namespace

void cmdAgentEnable(Invocation &inv, const Faults &)
{
    const QString cmd = QStringLiteral("agent enable");
    const Flags f = parseFlags(cmd, inv.words, {QStringLiteral("--root")},
        {QStringLiteral("--with-rules"), QStringLiteral("--no-hooks"), QStringLiteral("--json")});
    const bool rules = f.has(QStringLiteral("--with-rules"));
    // Set inside the callback below, because whether the agent supports hooks is known only after
    // it has been looked up. It is read again for the reply once updateAgent() has returned.
    bool hooks = false;
    std::optional<QString> root;
    // Tests for presence, so that a flag left out stays apart from one given with an empty value.
    if (f.values.contains(QStringLiteral("--root")))
        root = f.value(QStringLiteral("--root"));
    const QJsonObject a = updateAgent(
        cmd, f,
        [&](QJsonObject &agent) {
            // Hooks are on by default but need the agent's support: for an agent without it the
            // reply says "no hooks" even when --no-hooks was not given.
            hooks = agent.value(QStringLiteral("supports_hooks")).toBool() && !f.has(QStringLiteral("--no-hooks"));
            agent.insert(QStringLiteral("configured"), true);
            agent.insert(QStringLiteral("rules_installed"), rules);
            agent.insert(QStringLiteral("hooks_installed"), hooks);
        },
        root);

    QString text
        = QStringLiteral("Connected ") + a.value(QStringLiteral("name")).toString() + QStringLiteral(" to gantrix");
    QStringList parts;
    parts << (rules ? QStringLiteral("rules installed") : QStringLiteral("no rules"));
    parts << (hooks ? QStringLiteral("hooks installed") : QStringLiteral("no hooks"));
    if (root)
        parts << QStringLiteral("root ") + *root;
    // The reply is plain text of two lines, for example "Connected X to gantrix (no rules, hooks
    // installed)" followed by the backup path, which is the agent's config_path with a suffix.
    text += QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QStringLiteral(")\nBackup saved: ")
        + a.value(QStringLiteral("config_path")).toString() + QStringLiteral(".gantrix-backup\n");
    inv.out = text.toUtf8();
}

void cmdAgentDisable(Invocation &inv, const Faults &)
{
    const QString cmd = QStringLiteral("agent disable");
    const Flags f = parseFlags(cmd, inv.words, {}, {QStringLiteral("--json")});
    // Clears the three flags that enabling sets, and passes no root so that the recorded folder is
    // dropped as well. An agent that is already disabled goes through the same steps and gives the
    // same reply.
    const QJsonObject a = updateAgent(
        cmd, f,
        [](QJsonObject &agent) {
            agent.insert(QStringLiteral("configured"), false);
            agent.insert(QStringLiteral("rules_installed"), false);
            agent.insert(QStringLiteral("hooks_installed"), false);
        },
        std::nullopt);
    inv.out = (QStringLiteral("Disconnected ") + a.value(QStringLiteral("name")).toString()
        + QStringLiteral(" from gantrix; its configuration was restored\n"))
                  .toUtf8();
}

void cmdMcpWrap(Invocation &inv, const Faults &)
{
    toggleMcp(inv, true);
}

void cmdMcpUnwrap(Invocation &inv, const Faults &)
{
    toggleMcp(inv, false);
}

// The engine's MCP proxy mode, named in the configuration the app lets users copy. A stand-in
// that answered it would pretend to guard tool calls it never sees.
void cmdMcpServe(Invocation &, const Faults &)
{
    // Fails before looking at the arguments, so no flag can change the outcome.
    fail(1, QStringLiteral("mcp: the stand-in engine does not proxy MCP servers; use the real engine"));
}

void cmdLicenses(Invocation &inv, const Faults &)
{
    // Both flag lists are empty: unlike most commands here, this one does not list --json, as its
    // reply is fixed text. It needs no state either.
    const Flags f = parseFlags(QStringLiteral("licenses"), inv.words, {}, {});
    if (!f.positional.isEmpty())
        usage(QStringLiteral("licenses: unexpected argument ") + f.positional.first());
    // The literal is built into the program, so the notices can be shown without any file next to
    // it.
    inv.out = QByteArrayLiteral("gantrix engine (development stand-in): open-source notices\n"
                                "\n"
                                "This stand-in engine is built with the following open-source software.\n"
                                "\n"
                                "Qt 6 Core\n"
                                "  Copyright (C) The Qt Company Ltd. and other contributors.\n"
                                "  Licensed under the GNU Lesser General Public License, version 3.\n"
                                "  https://www.qt.io/licensing/\n"
                                "\n"
                                "The GNU C++ Library (libstdc++)\n"
                                "  Copyright (C) Free Software Foundation, Inc.\n"
                                "  Licensed under the GNU General Public License, version 3, with the GCC Runtime\n"
                                "  Library Exception.\n"
                                "\n"
                                "The GNU C Library (glibc)\n"
                                "  Copyright (C) Free Software Foundation, Inc.\n"
                                "  Licensed under the GNU Lesser General Public License, version 2.1 or later.\n");
}

} // namespace standin
