#pragma once

// A stand-in state file at the size a long-lived install reaches: 100,000 audit events, 200 MCP
// servers and 500 fence roots (a `status` of about 39 MB). The stand-in writes its demo state
// first; the bulk is added to it here, so the rest of the demo (agents, checkpoints, vault) stays.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace gantrix::bench {

struct StressSize
{
    int auditEvents = 100000;
    int mcpServers = 200;
    int fenceRoots = 500;
};

// Writes the state to `statePath` for a stand-in run with `home` as HOME; false when the stand-in
// did not write its demo state.
inline bool writeStressState(
    const QString &standin, const QString &statePath, const QString &home, const StressSize &size = StressSize())
{
    QProcess seed;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("GANTRIX_STANDIN_STATE"), statePath);
    env.remove(QStringLiteral("GANTRIX_STANDIN_STATUS_PAD"));
    seed.setProcessEnvironment(env);
    // Any change makes the stand-in save its demo state.
    seed.start(
        standin, {QStringLiteral("policy"), QStringLiteral("set"), QStringLiteral("--mode"), QStringLiteral("active")});
    if (!seed.waitForFinished(30000) || seed.exitCode() != 0)
        return false;
    QFile file(statePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();

    static const char *const agents[][2]
        = {{"claude-code", "Claude Code"}, {"cursor", "Cursor"}, {"codex", "Codex"}, {"windsurf", "Windsurf"}};
    QJsonArray servers = root.value(QStringLiteral("mcp_servers")).toArray();
    for (int i = servers.size(); i < size.mcpServers; ++i) {
        const auto &agent = agents[i % 4];
        const QString name = QStringLiteral("server-%1").arg(i);
        servers.append(QJsonObject{{QStringLiteral("agent_id"), QLatin1String(agent[0])},
            {QStringLiteral("agent_name"), QLatin1String(agent[1])},
            {QStringLiteral("args"),
                QJsonArray{QStringLiteral("-y"), QStringLiteral("@acme/mcp-") + name, QStringLiteral("--root"),
                    home + QStringLiteral("/code/project-%1").arg(i)}},
            {QStringLiteral("command"), QStringLiteral("npx")},
            {QStringLiteral("config_path"), home + QStringLiteral("/.config/agent-%1/mcp.json").arg(i % 4)},
            {QStringLiteral("id"), QLatin1String(agent[0]) + QLatin1Char(':') + name},
            {QStringLiteral("proxied"), i % 3 == 0}, {QStringLiteral("server_name"), name}});
    }
    root.insert(QStringLiteral("mcp_servers"), servers);

    QJsonObject policy = root.value(QStringLiteral("policy")).toObject();
    QJsonArray roots = policy.value(QStringLiteral("allowed_roots")).toArray();
    for (int i = roots.size(); i < size.fenceRoots; ++i)
        roots.append(home + QStringLiteral("/code/workspace-%1/services/payments-ledger").arg(i));
    policy.insert(QStringLiteral("allowed_roots"), roots);
    root.insert(QStringLiteral("policy"), policy);

    // Ledger entries as the engine writes them, about 390 bytes each in the status.
    static const char *const actions[] = {"approved", "blocked", "redacted", "read_only_blocked", "denied"};
    static const char *const risks[] = {"low", "high", "medium", "critical", "high"};
    QJsonArray audit = root.value(QStringLiteral("audit")).toArray();
    const qint64 now = root.value(QStringLiteral("clock_ms")).toInteger();
    for (int i = audit.size(); i < size.auditEvents; ++i) {
        const int k = i % 5;
        audit.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("evt_%1").arg(i, 6, 10, QLatin1Char('0'))},
            {QStringLiteral("ts"), now - qint64(i) * 37000}, {QStringLiteral("action"), QLatin1String(actions[k])},
            {QStringLiteral("client"), QLatin1String(agents[i % 4][0])},
            {QStringLiteral("project"), QStringLiteral("workspace-%1").arg(i % 23)},
            {QStringLiteral("risk_level"), QLatin1String(risks[k])},
            {QStringLiteral("command_preview"),
                QStringLiteral("pnpm --filter @acme/payments-settlement-core exec vitest run --shard %1/400 "
                               "--reporter=verbose --coverage ./services/ledger")
                    .arg(i % 400)},
            {QStringLiteral("reasons"),
                QJsonArray{QStringLiteral("Command writes outside the workspace fence"),
                    QStringLiteral("Network access from a build step")}},
            {QStringLiteral("categories"), k == 2 ? QJsonArray{QStringLiteral("AWS_KEY")} : QJsonArray{}},
            {QStringLiteral("secret_count"), k == 2 ? 2 : 0}});
    }
    root.insert(QStringLiteral("audit"), audit);

    QFile out(statePath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return out.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) > 0;
}

} // namespace gantrix::bench
