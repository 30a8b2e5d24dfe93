#pragma once

#include "core/engine/RecordHash.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace gantrix {

// One entry of the engine's audit ledger.
struct AuditEvent
{
    QString id;
    quint64 ts = 0;
    QString action;
    QString client;
    QString project;
    QString riskLevel;
    QString commandPreview;
    QList<QString> reasons;
    QList<QString> categories;
    quint32 secretCount = 0;

    bool operator==(const AuditEvent &) const = default;
};

inline size_t qHash(const AuditEvent &e, size_t seed = 0)
{
    return detail::RecordHasher(seed)
        .add(e.id)
        .add(e.ts)
        .add(e.action)
        .add(e.client)
        .add(e.project)
        .add(e.riskLevel)
        .add(e.commandPreview)
        .add(e.reasons)
        .add(e.categories)
        .add(e.secretCount)
        .result();
}

// The audit export file: a pretty-printed JSON array of the events, every object's keys sorted,
// " : " after each key, "/" escaped, and no line feed after the closing bracket. An empty list
// gives "[]".
QByteArray encodeAuditExport(const QList<AuditEvent> &events);
// The same text for events[selection[from]] … events[selection[to - 1]], without copying them.
QByteArray encodeAuditExport(
    const QList<AuditEvent> &events, const QList<qsizetype> &selection, qsizetype from, qsizetype to);

// One workspace snapshot the engine can rewind to.
struct CheckpointRecord
{
    QString id;
    quint64 ts = 0;
    QString client;
    QString project;
    QString cwd;
    QString cmd;
    qint64 fileCount = 0;
    quint64 totalBytes = 0;
    bool apfsCloned = false;
    bool restored = false;
    std::optional<quint64> restoredTs;

    bool operator==(const CheckpointRecord &) const = default;
};

inline size_t qHash(const CheckpointRecord &c, size_t seed = 0)
{
    return detail::RecordHasher(seed)
        .add(c.id)
        .add(c.ts)
        .add(c.client)
        .add(c.project)
        .add(c.cwd)
        .add(c.cmd)
        .add(c.fileCount)
        .add(c.totalBytes)
        .add(c.apfsCloned)
        .add(c.restored)
        .add(c.restoredTs)
        .result();
}

// Files of a checkpoint's folder added, modified or deleted since the snapshot.
struct CheckpointDiff
{
    QString id;
    QString project;
    QString cwd;
    QList<QString> added;
    QList<QString> modified;
    QList<QString> deleted;
    qint64 unchangedCount = 0;

    bool operator==(const CheckpointDiff &) const = default;
};

inline size_t qHash(const CheckpointDiff &d, size_t seed = 0)
{
    return detail::RecordHasher(seed)
        .add(d.id)
        .add(d.project)
        .add(d.cwd)
        .add(d.added)
        .add(d.modified)
        .add(d.deleted)
        .add(d.unchangedCount)
        .result();
}

// What a rewind did.
struct RewindResult
{
    QString id;
    qint64 restoredFiles = 0;
    qint64 deletedNewFiles = 0;
    std::optional<QString> safetyCheckpointId;

    bool operator==(const RewindResult &) const = default;
};

// What the app may know about one vault secret; never its value.
struct VaultSecretEntry
{
    QString name;
    QString envVar;
    QString handle;
    quint64 createdMs = 0;
    quint64 useCount = 0;
    std::optional<quint64> lastUsedMs;

    QString id() const { return name; }

    bool operator==(const VaultSecretEntry &) const = default;
};

inline size_t qHash(const VaultSecretEntry &v, size_t seed = 0)
{
    return detail::RecordHasher(seed)
        .add(v.name)
        .add(v.envVar)
        .add(v.handle)
        .add(v.createdMs)
        .add(v.useCount)
        .add(v.lastUsedMs)
        .result();
}

// An MCP server found in an agent's configuration file.
struct DiscoveredMcpServer
{
    QString id;
    QString agentId;
    QString agentName;
    QString serverName;
    QString configPath;
    bool proxied = false;
    QString command;
    QList<QString> args;

    bool operator==(const DiscoveredMcpServer &) const = default;
};

inline size_t qHash(const DiscoveredMcpServer &s, size_t seed = 0)
{
    return detail::RecordHasher(seed)
        .add(s.id)
        .add(s.agentId)
        .add(s.agentName)
        .add(s.serverName)
        .add(s.configPath)
        .add(s.proxied)
        .add(s.command)
        .add(s.args)
        .result();
}

// One tool call that passed through the engine's MCP proxy.
struct McpTrafficEvent
{
    QString id;
    quint64 ts = 0;
    QString server;
    QString tool;
    QString client;
    QString action;
    quint64 latencyMs = 0;
    quint64 rawBytes = 0;
    quint64 sentBytes = 0;
    qint64 secretsScrubbed = 0;
    QString argsPreview;
    std::optional<QString> reason;

    bool operator==(const McpTrafficEvent &) const = default;
};

inline size_t qHash(const McpTrafficEvent &e, size_t seed = 0)
{
    return detail::RecordHasher(seed)
        .add(e.id)
        .add(e.ts)
        .add(e.server)
        .add(e.tool)
        .add(e.client)
        .add(e.action)
        .add(e.latencyMs)
        .add(e.rawBytes)
        .add(e.sentBytes)
        .add(e.secretsScrubbed)
        .add(e.argsPreview)
        .add(e.reason)
        .result();
}

} // namespace gantrix
