/*
 * Puts together a sample status from small record builders, choosing values that reach different
 * display cases: long names, zero bytes, a checkpoint already rewound, a secret never used. Times
 * are counted back from the current clock, so ages stay the same from run to run while absolute
 * values do not. The tests repeat ids, sizes and counts from here in their expectations, so a
 * change to a value has to be made in both places.
 */
#pragma once

// Status values the tool tab tests fill a store without services with.

#include "core/engine/StatusRecords.h"

#include <QDateTime>
#include <QString>

namespace gantrix::test {

// The subtraction is unsigned and would wrap if ms exceeded the time since the epoch; the longest
// span used here is two days.
inline quint64 msAgo(quint64 ms)
{
    return quint64(QDateTime::currentMSecsSinceEpoch()) - ms;
}

inline CheckpointRecord checkpoint(
    const QString &id, const QString &project, qint64 files, quint64 bytes, bool apfs = true, bool restored = false)
{
    CheckpointRecord c;
    c.id = id;
    c.ts = msAgo(5 * 60 * 1000);
    c.client = QStringLiteral("claude-code");
    c.project = project;
    c.cwd = QStringLiteral("/home/dev/src/") + project;
    c.cmd = QStringLiteral("npm run migrate -- --env production --force-reset-of-the-whole-database");
    c.fileCount = files;
    c.totalBytes = bytes;
    c.apfsCloned = apfs;
    c.restored = restored;
    // Set only for a rewound checkpoint. At 90 seconds ago it lies after the creation time of five
    // minutes ago, so the order of events is plausible.
    if (restored)
        c.restoredTs = msAgo(90 * 1000);
    return c;
}

// The caller decides the outcome: sent below raw means that bytes were saved, as in 2048 against
// 512, and a reason is given only where the action needs explaining.
inline McpTrafficEvent mcpEvent(const QString &id, const QString &action, quint64 raw, quint64 sent, qint64 scrubbed,
    const std::optional<QString> &reason = std::nullopt)
{
    McpTrafficEvent e;
    e.id = id;
    e.ts = msAgo(42 * 1000);
    e.server = QStringLiteral("files");
    e.tool = QStringLiteral("read_file");
    e.client = QStringLiteral("cursor");
    e.action = action;
    e.latencyMs = 1234;
    e.rawBytes = raw;
    e.sentBytes = sent;
    e.secretsScrubbed = scrubbed;
    e.argsPreview = QStringLiteral("{\"path\": \"/etc/hosts\"}");
    e.reason = reason;
    return e;
}

// The index sets the variety: event i is i minutes old, so 0 is the newest; multiples of three
// come from codex and the others from claude-code; odd ones carry two reasons and even ones none.
inline AuditEvent auditEvent(int i, const QString &action, const QString &project)
{
    AuditEvent e;
    e.id = QStringLiteral("evt-") + QString::number(i);
    e.ts = msAgo(quint64(i) * 60'000ULL);
    e.action = action;
    e.client = i % 3 ? QStringLiteral("claude-code") : QStringLiteral("codex");
    e.project = project;
    e.riskLevel = QStringLiteral("high");
    e.commandPreview = QStringLiteral("rm -rf ./build/cache-") + QString::number(i);
    if (i % 2)
        e.reasons = {QStringLiteral("Deletes files outside the workspace fence"), QStringLiteral("second reason")};
    return e;
}

inline VaultSecretEntry vaultEntry(const QString &name, const QString &env, quint64 uses)
{
    VaultSecretEntry v;
    v.name = name;
    v.envVar = env;
    v.handle = QStringLiteral("gantrix_ghost_") + name + QStringLiteral("_7f3a9c21d4e8b650");
    v.createdMs = msAgo(2 * 86'400'000ULL);
    v.useCount = uses;
    // A secret with no uses keeps its last-used time at the default, so the view's never-used case
    // can be reached.
    if (uses)
        v.lastUsedMs = msAgo(3 * 60'000ULL);
    return v;
}

inline GantrixStatusPayload toolsStatus()
{
    GantrixStatusPayload s;
    // The sizes cover three cases: 1536 bytes is 1.5 KB, cp-2 has one file of zero bytes and was
    // not cloned, and 5u << 20 is 5 MB. Only cp-3 is already rewound, so two rows offer a rewind.
    s.checkpoints = {checkpoint(QStringLiteral("cp-1"), QStringLiteral("web"), 12, 1536),
        checkpoint(QStringLiteral("cp-2"), QStringLiteral("api-gateway-with-a-rather-long-name"), 1, 0, false),
        checkpoint(QStringLiteral("cp-3"), QStringLiteral("web"), 340, 5u << 20, true, true)};
    s.mcpEvents = {mcpEvent(QStringLiteral("m1"), QStringLiteral("blocked"), 2048, 2048, 0,
                       QStringLiteral("Writes outside the fence")),
        mcpEvent(QStringLiteral("m2"), QStringLiteral("redacted"), 2048, 512, 3),
        mcpEvent(QStringLiteral("m3"), QStringLiteral("rate_limited"), 100, 100, 0)};
    DiscoveredMcpServer server;
    // Joins the client and server names that mcpEvent() gives its events, so the one proxied
    // server fits the traffic listed.
    server.id = QStringLiteral("cursor:files");
    server.proxied = true;
    s.mcpServers = {server};
    const QString actions[] = {QStringLiteral("blocked"), QStringLiteral("redacted"), QStringLiteral("approved"),
        QStringLiteral("read_only_blocked"), QStringLiteral("denied"), QStringLiteral("tool_error")};
    // The bound has to match the number of actions above. Even indexes belong to project api and
    // odd ones to web, so filters by action and by project select different sets.
    for (int i = 0; i < 6; ++i)
        s.audit.append(auditEvent(i, actions[i], i % 2 ? QStringLiteral("web") : QStringLiteral("api")));
    s.vaultSecrets = {vaultEntry(QStringLiteral("stripe_live"), QStringLiteral("STRIPE_API_KEY"), 3),
        vaultEntry(QStringLiteral("db url with spaces"), QStringLiteral("DATABASE_URL"), 0)};
    return s;
}

} // namespace gantrix::test
