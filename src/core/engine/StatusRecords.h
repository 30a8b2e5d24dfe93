#pragma once

#include "core/engine/AuditRecords.h"
#include "core/engine/PolicyRecords.h"
#include "core/engine/PricingRecords.h"

#include <QList>
#include <QString>

#include <optional>

namespace gantrix {

// The window's totals.
struct MeasuredTotals
{
    quint64 events = 0;
    quint64 commands = 0;
    quint64 batches = 0;
    quint64 dagBatches = 0;
    quint64 turnsAvoided = 0;
    double avgBatchSize = 0;
    quint64 builtinJobs = 0;
    quint64 externalJobs = 0;
    double builtinPct = 0;
    quint64 failedJobs = 0;
    quint64 timedOutJobs = 0;
    quint64 reapedHelpers = 0;
    quint64 webHits = 0;
    quint64 webCached = 0;
    quint64 effectiveRawB = 0;
    quint64 webRawB = 0;
    quint64 sentB = 0;
    quint64 bytesSaved = 0;
    quint64 webTrimmedB = 0;
    quint64 shellTrimmedB = 0;
    double compressionRatio = 0;
    quint64 estTokensSaved = 0;
    quint64 medianMs = 0;
    quint64 p95Ms = 0;
    quint64 totalExecMs = 0;
    quint64 spills = 0;
    quint64 hostSpillRisks = 0;
    quint64 secretsRedacted = 0;
    quint64 threatsBlocked = 0;
    double estUsdSaved = 0;

    bool operator==(const MeasuredTotals &) const = default;
};

// One bucket of the activity chart.
struct TimeBucket
{
    quint64 startMs = 0;
    quint64 endMs = 0;
    quint64 events = 0;
    quint64 commands = 0;
    quint64 turnsAvoided = 0;
    quint64 bytesSaved = 0;
    quint64 sentB = 0;
    quint64 spills = 0;
    quint64 failures = 0;

    quint64 id() const { return startMs; }

    bool operator==(const TimeBucket &) const = default;
};

// The window's totals for one agent client.
struct ClientRow
{
    QString id;
    QString name;
    bool detected = false;
    bool configured = false;
    std::optional<quint64> lastSeenMs;
    quint64 events = 0;
    quint64 commands = 0;
    quint64 turnsAvoided = 0;
    quint64 bytesSaved = 0;
    std::optional<double> estUsdSaved;
    quint64 avgMs = 0;
    quint64 failed = 0;

    bool operator==(const ClientRow &) const = default;
};

// The window's totals for one project.
struct ProjectRow
{
    QString project;
    quint64 events = 0;
    quint64 commands = 0;
    quint64 bytesSaved = 0;
    quint64 effectiveRawB = 0;
    quint64 sentB = 0;
    double failPct = 0;
    quint64 avgMs = 0;

    QString id() const { return project; }

    // "my-cool_app" reads "My Cool App"; a name that is not lower-case words joined by "-" or "_"
    // is returned unchanged.
    QString displayTitle() const;

    bool operator==(const ProjectRow &) const = default;
};

// The display title rule on its own, for names without a row.
QString projectDisplayTitle(const QString &project);

// One alert about the window's activity.
struct DiagnosticAlert
{
    QString severity;
    QString kind;
    QString title;
    QString detail;
    std::optional<QString> client;
    std::optional<QString> project;

    // "<kind>-<title>", nothing trimmed
    QString id() const { return kind + QLatin1Char('-') + title; }

    bool operator==(const DiagnosticAlert &) const = default;
};

// One recent measured engine operation.
struct MetricEvent
{
    quint64 ts = 0;
    QString client;
    QString project;
    QString tool;
    QList<QString> ops;
    QString opSig;
    quint32 jobs = 0;
    quint32 failed = 0;
    quint64 effectiveRawB = 0;
    quint64 sentB = 0;
    quint64 ms = 0;
    quint32 secretsRedacted = 0;
    quint32 threatsBlocked = 0;

    // "<ts>-<opSig>-<ms>"
    QString id() const
    {
        return QString::number(ts) + QLatin1Char('-') + opSig + QLatin1Char('-') + QString::number(ms);
    }

    bool operator==(const MetricEvent &) const = default;
};

// What the engine measured in one time window.
struct DashboardSnapshot
{
    QString window;
    quint64 nowMs = 0;
    quint64 totalLedgerEvents = 0;
    quint64 filteredEvents = 0;
    MeasuredTotals totals;
    QList<TimeBucket> buckets;
    QList<ClientRow> byClient;
    QList<ProjectRow> byProject;
    QList<DiagnosticAlert> alerts;
    QList<MetricEvent> recent;

    bool operator==(const DashboardSnapshot &) const = default;
};

// The reply of "status --window W --json": the engine's whole picture for one window.
struct GantrixStatusPayload
{
    QString version;
    bool hudConnected = false;
    QString socketPath;
    PolicyConfig policy;
    DashboardSnapshot snapshot;
    QList<AgentDetail> agentDetails;
    QList<AuditEvent> audit;
    QList<CheckpointRecord> checkpoints;
    QList<VaultSecretEntry> vaultSecrets;
    QList<DiscoveredMcpServer> mcpServers;
    QList<McpTrafficEvent> mcpEvents;
    bool sandboxAvailable = false;
    std::optional<RepoPolicySummary> repoPolicy;
    std::optional<PricingCatalogSummary> pricingCatalog;

    bool operator==(const GantrixStatusPayload &) const = default;
};

} // namespace gantrix
