/*
 * Maps JSON keys to struct members through compile-time tables that generic code can walk without
 * knowing the record. The helpers required, optional and defaulted each build one FieldEntry, the
 * macro gathers a record's entries into a tuple behind RecordFields<R>::fields(), and IsRecord
 * reports whether a type has such a table, which lets generic code recurse into nested records. A
 * table has to be visible before generic code first asks about its type. The order of entries is
 * also the order in which a record is written when its keys are not sorted.
 */
#pragma once

// Each engine record's fields, declared once: JSON key, member, presence, default. The generic
// reader and writer in RecordDecoder.cpp walk these tables; nothing else names a key.
// Private to the engine folder.

#include "core/engine/EngineRecords.h"

#include <string_view>
#include <tuple>

namespace gantrix::detail {

// Says what a missing key means to the reader: an error, an empty std::optional, or the entry's
// default value. The writer does not look at it and goes by the member's type instead.
enum class Presence { required, optional, defaulted };

// Ties one key to one member. The member's type is part of the entry's type, so code walking the
// table picks the right overload at compile time; it is also why a table is a tuple and not an
// array.
template <typename R, typename M> struct FieldEntry
{
    using Record = R;
    using Member = M;
    // Not owned, so the characters must outlive the table. The string literals used below last for
    // the whole run.
    std::string_view key;
    M R::*member;
    Presence presence;
    // Has a meaning for defaulted entries alone; the other two helpers fill it with an empty
    // value.
    M defaultValue;
};

// M is deduced from the member, so a table never spells out a type. M{} is a mere filler, but it
// does require M to be default constructible.
template <typename R, typename M> FieldEntry<R, M> required(std::string_view key, M R::*member)
{
    return {key, member, Presence::required, M{}};
}

// Accepts std::optional members only; a plain member here does not compile. That keeps a missing
// value distinct from a zero or an empty text.
template <typename R, typename T>
FieldEntry<R, std::optional<T>> optional(std::string_view key, std::optional<T> R::*member)
{
    return {key, member, Presence::optional, std::nullopt};
}

// M comes from the member alone, and the default is converted to it explicitly. Such a conversion
// may narrow without a compile error, so give a default that fits the member's type.
template <typename R, typename M, typename D>
FieldEntry<R, M> defaulted(std::string_view key, M R::*member, D &&defaultValue)
{
    return {key, member, Presence::defaulted, M(std::forward<D>(defaultValue))};
}

// Defined for every record: static const auto &fields() returning a tuple of FieldEntry.
template <typename R> struct RecordFields;

// The answer for a type without a table. RecordFields is only declared in general, so naming
// fields() on it fails quietly during substitution and this version is chosen.
template <typename T, typename = void> struct IsRecord : std::false_type
{
};
// Chosen when RecordFields<T> is specialised. The answer is fixed the first time it is asked for a
// type, so a table must come before any code that uses IsRecord on its record.
template <typename T> struct IsRecord<T, std::void_t<decltype(RecordFields<T>::fields())>> : std::true_type
{
};

// The alias R lets entries be written as &R::member whatever the record is called. The table is a
// local static: built on the first call, with initialisation guarded by the language against
// concurrent first calls, and shared by reference afterwards. Use the macro inside this namespace,
// after the record's full definition, and end it with a semicolon.
#define GANTRIX_RECORD_FIELDS(Type, ...)                                                                               \
    template <> struct RecordFields<Type>                                                                              \
    {                                                                                                                  \
        using R = Type;                                                                                                \
        static const auto &fields()                                                                                    \
        {                                                                                                              \
            static const auto table = std::make_tuple(__VA_ARGS__);                                                    \
            return table;                                                                                              \
        }                                                                                                              \
    }

// Policy records.
GANTRIX_RECORD_FIELDS(AllowRule, required("id", &R::id), optional("scope_project", &R::scopeProject),
    required("pattern", &R::pattern), required("created_ms", &R::createdMs));

// Each key has a default, so an empty object is a complete policy: active mode, no roots or rules,
// and every switch on except require_touch_id_critical. Because unknown keys are ignored, a
// misspelt key here is not reported; the field silently takes its default.
GANTRIX_RECORD_FIELDS(PolicyConfig, defaulted("mode", &R::mode, ProtectionMode::active),
    defaulted("secret_redaction", &R::secretRedaction, true),
    defaulted("prompt_destructive", &R::promptDestructive, true),
    defaulted("guard_force_push", &R::guardForcePush, true),
    defaulted("guard_pipe_to_shell", &R::guardPipeToShell, true),
    defaulted("guard_sensitive_paths", &R::guardSensitivePaths, true),
    defaulted("allowed_roots", &R::allowedRoots, QList<QString>{}),
    defaulted("allow_rules", &R::allowRules, QList<AllowRule>{}),
    defaulted("pricing_preset", &R::pricingPreset, QStringLiteral("all-tools")),
    defaulted("kernel_sandbox", &R::kernelSandbox, true),
    defaulted("require_touch_id_critical", &R::requireTouchIdCritical, false),
    defaulted("auto_checkpoint", &R::autoCheckpoint, true));

// No key may be left out, so an agent that is not detected still has to come with its config_path
// and its flags.
GANTRIX_RECORD_FIELDS(AgentDetail, required("id", &R::id), required("name", &R::name),
    required("detected", &R::detected), required("configured", &R::configured), required("config_path", &R::configPath),
    required("rules_installed", &R::rulesInstalled), required("hooks_installed", &R::hooksInstalled),
    required("supports_hooks", &R::supportsHooks));

// The key is require_touch_id_for_critical here but require_touch_id_critical in PolicyConfig.
// Keep both spellings, since neither table accepts the other's. A missing mode_floor stays empty
// and does not turn into a default mode.
GANTRIX_RECORD_FIELDS(RepoPolicySummary, required("path", &R::path), optional("mode_floor", &R::modeFloor),
    required("require_touch_id_for_critical", &R::requireTouchIdForCritical),
    required("kernel_sandbox", &R::kernelSandbox), required("auto_checkpoint", &R::autoCheckpoint),
    required("protected_branches", &R::protectedBranches), required("blocked_commands", &R::blockedCommands),
    required("require_approval_tools", &R::requireApprovalTools));

// Audit, checkpoint, vault and MCP records.
GANTRIX_RECORD_FIELDS(AuditEvent, required("id", &R::id), required("ts", &R::ts), required("action", &R::action),
    required("client", &R::client), required("project", &R::project), required("risk_level", &R::riskLevel),
    required("command_preview", &R::commandPreview), required("reasons", &R::reasons),
    required("categories", &R::categories), required("secret_count", &R::secretCount));

// The table does not tie restored_ts to restored: a record marked as restored may come without a
// time, so test the optional before using it.
GANTRIX_RECORD_FIELDS(CheckpointRecord, required("id", &R::id), required("ts", &R::ts), required("client", &R::client),
    required("project", &R::project), required("cwd", &R::cwd), required("cmd", &R::cmd),
    required("file_count", &R::fileCount), required("total_bytes", &R::totalBytes),
    required("apfs_cloned", &R::apfsCloned), required("restored", &R::restored),
    optional("restored_ts", &R::restoredTs));

// A diff with nothing deleted must still send `deleted`; leaving a key out is an error, not a way
// to say "none".
GANTRIX_RECORD_FIELDS(CheckpointDiff, required("id", &R::id), required("project", &R::project),
    required("cwd", &R::cwd), required("added", &R::added), required("modified", &R::modified),
    required("deleted", &R::deleted), required("unchanged_count", &R::unchangedCount));

// Without a safety_checkpoint_id the member stays empty, which differs from an id that is an empty
// string.
GANTRIX_RECORD_FIELDS(RewindResult, required("id", &R::id), required("restored_files", &R::restoredFiles),
    required("deleted_new_files", &R::deletedNewFiles), optional("safety_checkpoint_id", &R::safetyCheckpointId));

// A missing last_used_ms stays empty and is not read as time 0, while use_count must be sent even
// when it is zero.
GANTRIX_RECORD_FIELDS(VaultSecretEntry, required("name", &R::name), required("env_var", &R::envVar),
    required("handle", &R::handle), required("created_ms", &R::createdMs), required("use_count", &R::useCount),
    optional("last_used_ms", &R::lastUsedMs));

// Three different keys identify things here: id for the entry, agent_id for the agent and
// server_name for the server. A server started without arguments must still send args.
GANTRIX_RECORD_FIELDS(DiscoveredMcpServer, required("id", &R::id), required("agent_id", &R::agentId),
    required("agent_name", &R::agentName), required("server_name", &R::serverName),
    required("config_path", &R::configPath), required("proxied", &R::proxied), required("command", &R::command),
    required("args", &R::args));

// Sizes are raw_bytes and sent_bytes here, while the dashboard records use keys such as
// effective_raw_b and sent_b. The spelling belongs to each table and cannot be unified on this
// side alone.
GANTRIX_RECORD_FIELDS(McpTrafficEvent, required("id", &R::id), required("ts", &R::ts), required("server", &R::server),
    required("tool", &R::tool), required("client", &R::client), required("action", &R::action),
    required("latency_ms", &R::latencyMs), required("raw_bytes", &R::rawBytes), required("sent_bytes", &R::sentBytes),
    required("secrets_scrubbed", &R::secretsScrubbed), required("args_preview", &R::argsPreview),
    optional("reason", &R::reason));

// Pricing records.
GANTRIX_RECORD_FIELDS(ToolPricingEntry, required("id", &R::id), required("name", &R::name),
    required("short_name", &R::shortName), required("usd_per_million", &R::usdPerMillion),
    required("derivation", &R::derivation));

// Holds the tool's name as well as its id, and both the old and the new price, so a change can be
// read without looking the tool up in the catalog.
GANTRIX_RECORD_FIELDS(PricingChangeRecord, required("ts_ms", &R::tsMs), required("trigger", &R::trigger),
    required("source", &R::source), required("tool_id", &R::toolId), required("tool_name", &R::toolName),
    required("old_usd_per_million", &R::oldUsdPerMillion), required("new_usd_per_million", &R::newUsdPerMillion));

// `stale` is taken as sent; it is not worked out here from checked_at_ms and ttl_hours. The etag
// alone may be missing.
GANTRIX_RECORD_FIELDS(PricingCatalogSummary, required("source", &R::source), required("source_url", &R::sourceUrl),
    optional("etag", &R::etag), required("checked_at_ms", &R::checkedAtMs), required("updated_at_ms", &R::updatedAtMs),
    required("ttl_hours", &R::ttlHours), required("auto_sync", &R::autoSync), required("stale", &R::stale),
    required("last_trigger", &R::lastTrigger), required("tracked_models", &R::trackedModels),
    required("tools", &R::tools), required("recent_changes", &R::recentChanges));

// A sync that changed nothing must still send `changes` and a full `summary`, since both are
// required whatever `status` and `changed` say.
GANTRIX_RECORD_FIELDS(PricingSyncResult, required("status", &R::status), required("changed", &R::changed),
    required("trigger", &R::trigger), required("source", &R::source), required("checked_at_ms", &R::checkedAtMs),
    required("updated_at_ms", &R::updatedAtMs), required("tracked_models", &R::trackedModels),
    required("changes", &R::changes), required("message", &R::message), required("summary", &R::summary));

// Status payload and dashboard records.
GANTRIX_RECORD_FIELDS(MeasuredTotals, required("events", &R::events), required("commands", &R::commands),
    required("batches", &R::batches), required("dag_batches", &R::dagBatches),
    required("turns_avoided", &R::turnsAvoided), required("avg_batch_size", &R::avgBatchSize),
    required("builtin_jobs", &R::builtinJobs), required("external_jobs", &R::externalJobs),
    required("builtin_pct", &R::builtinPct), required("failed_jobs", &R::failedJobs),
    required("timed_out_jobs", &R::timedOutJobs), required("reaped_helpers", &R::reapedHelpers),
    required("web_hits", &R::webHits), required("web_cached", &R::webCached),
    required("effective_raw_b", &R::effectiveRawB), required("web_raw_b", &R::webRawB), required("sent_b", &R::sentB),
    required("bytes_saved", &R::bytesSaved), required("web_trimmed_b", &R::webTrimmedB),
    required("shell_trimmed_b", &R::shellTrimmedB), required("compression_ratio", &R::compressionRatio),
    required("est_tokens_saved", &R::estTokensSaved), required("median_ms", &R::medianMs),
    required("p95_ms", &R::p95Ms), required("total_exec_ms", &R::totalExecMs), required("spills", &R::spills),
    required("host_spill_risks", &R::hostSpillRisks), required("secrets_redacted", &R::secretsRedacted),
    required("threats_blocked", &R::threatsBlocked), required("est_usd_saved", &R::estUsdSaved));

// The key for failed work is `failures` here, `failed` in ClientRow and failed_jobs in
// MeasuredTotals. Check the table at hand before copying an entry from another one.
GANTRIX_RECORD_FIELDS(TimeBucket, required("start_ms", &R::startMs), required("end_ms", &R::endMs),
    required("events", &R::events), required("commands", &R::commands), required("turns_avoided", &R::turnsAvoided),
    required("bytes_saved", &R::bytesSaved), required("sent_b", &R::sentB), required("spills", &R::spills),
    required("failures", &R::failures));

// est_usd_saved may be missing for a client although MeasuredTotals requires it, so code adding up
// rows has to handle an empty value. last_seen_ms may be missing too.
GANTRIX_RECORD_FIELDS(ClientRow, required("id", &R::id), required("name", &R::name), required("detected", &R::detected),
    required("configured", &R::configured), optional("last_seen_ms", &R::lastSeenMs), required("events", &R::events),
    required("commands", &R::commands), required("turns_avoided", &R::turnsAvoided),
    required("bytes_saved", &R::bytesSaved), optional("est_usd_saved", &R::estUsdSaved), required("avg_ms", &R::avgMs),
    required("failed", &R::failed));

// There is no id key; `project` is what names the row. Failures come as fail_pct, not as the count
// that ClientRow carries.
GANTRIX_RECORD_FIELDS(ProjectRow, required("project", &R::project), required("events", &R::events),
    required("commands", &R::commands), required("bytes_saved", &R::bytesSaved),
    required("effective_raw_b", &R::effectiveRawB), required("sent_b", &R::sentB), required("fail_pct", &R::failPct),
    required("avg_ms", &R::avgMs));

// An alert may name a client, a project, both or neither, so code that shows alerts must cope with
// each case.
GANTRIX_RECORD_FIELDS(DiagnosticAlert, required("severity", &R::severity), required("kind", &R::kind),
    required("title", &R::title), required("detail", &R::detail), optional("client", &R::client),
    optional("project", &R::project));

// One ledger entry with its own figures. It shares keys such as sent_b and secrets_redacted with
// MeasuredTotals, but the tables are independent, so a renamed key must be changed in both.
GANTRIX_RECORD_FIELDS(MetricEvent, required("ts", &R::ts), required("client", &R::client),
    required("project", &R::project), required("tool", &R::tool), required("ops", &R::ops),
    required("op_sig", &R::opSig), required("jobs", &R::jobs), required("failed", &R::failed),
    required("effective_raw_b", &R::effectiveRawB), required("sent_b", &R::sentB), required("ms", &R::ms),
    required("secrets_redacted", &R::secretsRedacted), required("threats_blocked", &R::threatsBlocked));

// A window without activity must still send all ten keys. Since a record is never partial, one bad
// key deep inside, such as `events` in `totals`, fails the snapshot and the status payload around
// it.
GANTRIX_RECORD_FIELDS(DashboardSnapshot, required("window", &R::window), required("now_ms", &R::nowMs),
    required("total_ledger_events", &R::totalLedgerEvents), required("filtered_events", &R::filteredEvents),
    required("totals", &R::totals), required("buckets", &R::buckets), required("by_client", &R::byClient),
    required("by_project", &R::byProject), required("alerts", &R::alerts), required("recent", &R::recent));

// The first five keys must be present, though `policy` may be an empty object because its own keys
// have defaults. A missing list becomes an empty one, so "not sent" and "none" look the same;
// repo_policy and pricing_catalog stay empty and keep that difference. A default covers a missing
// list only: each item in a list that is sent must still meet its own table.
GANTRIX_RECORD_FIELDS(GantrixStatusPayload, required("version", &R::version),
    required("hud_connected", &R::hudConnected), required("socket_path", &R::socketPath),
    required("policy", &R::policy), required("snapshot", &R::snapshot),
    defaulted("agent_details", &R::agentDetails, QList<AgentDetail>{}),
    defaulted("audit", &R::audit, QList<AuditEvent>{}),
    defaulted("checkpoints", &R::checkpoints, QList<CheckpointRecord>{}),
    defaulted("vault_secrets", &R::vaultSecrets, QList<VaultSecretEntry>{}),
    defaulted("mcp_servers", &R::mcpServers, QList<DiscoveredMcpServer>{}),
    defaulted("mcp_events", &R::mcpEvents, QList<McpTrafficEvent>{}),
    defaulted("sandbox_available", &R::sandboxAvailable, false), optional("repo_policy", &R::repoPolicy),
    optional("pricing_catalog", &R::pricingCatalog));

// Usage scan records.
GANTRIX_RECORD_FIELDS(ModelUsageEntry, required("model", &R::model), required("total_tokens", &R::totalTokens),
    required("input_tokens", &R::inputTokens), required("cached_read_tokens", &R::cachedReadTokens),
    required("cache_write_tokens", &R::cacheWriteTokens), required("output_tokens", &R::outputTokens),
    required("est_spend_usd", &R::estSpendUsd));

// Strict where SourceUsageEntry is lenient: a provider without, say, `sessions` is an error.
// total_tokens is read as sent, and nothing in the table compares it with the four token counts
// beside it.
GANTRIX_RECORD_FIELDS(ProviderUsageEntry, required("id", &R::id), required("name", &R::name),
    required("total_tokens", &R::totalTokens), required("input_tokens", &R::inputTokens),
    required("cached_read_tokens", &R::cachedReadTokens), required("cache_write_tokens", &R::cacheWriteTokens),
    required("output_tokens", &R::outputTokens), required("est_spend_usd", &R::estSpendUsd),
    required("est_gantrix_saved_tokens", &R::estGantrixSavedTokens),
    required("est_gantrix_saved_usd", &R::estGantrixSavedUsd), required("sessions", &R::sessions),
    required("models", &R::models));

// Only id and name are required. An entry holding just those two is valid and reads as zero use,
// so a zero here can also mean that the key was not sent.
GANTRIX_RECORD_FIELDS(SourceUsageEntry, required("id", &R::id), required("name", &R::name),
    defaulted("sessions", &R::sessions, quint64(0)), defaulted("total_tokens", &R::totalTokens, quint64(0)),
    defaulted("input_tokens", &R::inputTokens, quint64(0)),
    defaulted("cached_read_tokens", &R::cachedReadTokens, quint64(0)),
    defaulted("cache_write_tokens", &R::cacheWriteTokens, quint64(0)),
    defaulted("output_tokens", &R::outputTokens, quint64(0)), defaulted("usage_share_pct", &R::usageSharePct, 0.0),
    defaulted("est_spend_usd", &R::estSpendUsd, 0.0),
    defaulted("est_gantrix_saved_tokens", &R::estGantrixSavedTokens, quint64(0)),
    defaulted("est_gantrix_saved_usd", &R::estGantrixSavedUsd, 0.0),
    defaulted("usage_saved_pct", &R::usageSavedPct, 0.0));

// An empty object is a valid report, but not an all-zero one: window is "all",
// measured_compression_pct 75.0, savings_rate_pct 22.5, and pricing_source the shared constant. A
// report without measurements thus still shows these rates. Token keys carry a total_ prefix here,
// as in total_input_tokens, unlike input_tokens in the provider and source entries.
GANTRIX_RECORD_FIELDS(UsageScanReport, defaulted("window", &R::window, QStringLiteral("all")),
    defaulted("scan_ms", &R::scanMs, quint64(0)), defaulted("sessions_scanned", &R::sessionsScanned, quint64(0)),
    defaulted("days_observed", &R::daysObserved, quint64(0)), defaulted("total_tokens", &R::totalTokens, quint64(0)),
    defaulted("total_input_tokens", &R::totalInputTokens, quint64(0)),
    defaulted("total_cached_read_tokens", &R::totalCachedReadTokens, quint64(0)),
    defaulted("total_cache_write_tokens", &R::totalCacheWriteTokens, quint64(0)),
    defaulted("total_output_tokens", &R::totalOutputTokens, quint64(0)),
    defaulted("est_total_spend_usd", &R::estTotalSpendUsd, 0.0),
    defaulted("est_gantrix_saved_tokens", &R::estGantrixSavedTokens, quint64(0)),
    defaulted("est_gantrix_saved_usd", &R::estGantrixSavedUsd, 0.0),
    defaulted("gantrix_already_saved_tokens", &R::gantrixAlreadySavedTokens, quint64(0)),
    defaulted("gantrix_already_saved_usd", &R::gantrixAlreadySavedUsd, 0.0),
    defaulted("context_share_pct", &R::contextSharePct, 0.0),
    defaulted("measured_compression_pct", &R::measuredCompressionPct, 75.0),
    defaulted("savings_rate_pct", &R::savingsRatePct, 22.5),
    defaulted("total_usage_saved_pct", &R::totalUsageSavedPct, 0.0),
    defaulted("quota_runway_gain_pct", &R::quotaRunwayGainPct, 0.0),
    defaulted("pricing_source", &R::pricingSource, QString::fromLatin1(kDefaultUsagePricingSource)),
    defaulted("pricing_updated_at_ms", &R::pricingUpdatedAtMs, quint64(0)),
    defaulted("unknown_models_seen", &R::unknownModelsSeen, QList<QString>{}),
    defaulted("providers", &R::providers, QList<ProviderUsageEntry>{}),
    defaulted("sources", &R::sources, QList<SourceUsageEntry>{}));

// Doctor and redaction records.
GANTRIX_RECORD_FIELDS(DoctorToolInfo, required("name", &R::name), optional("path", &R::path));

// shell_baseline_label is required but shell_baseline_ms is not, so a label can arrive without a
// timing. The storage keys may be missing as well, each on its own.
GANTRIX_RECORD_FIELDS(DoctorReport, required("binary", &R::binary), required("os", &R::os), required("cpus", &R::cpus),
    optional("storage_root", &R::storageRoot), optional("storage_fs", &R::storageFs),
    required("builtin_median_ms", &R::builtinMedianMs), required("parallel_burst_ms", &R::parallelBurstMs),
    required("external_median_ms", &R::externalMedianMs), required("shell_baseline_label", &R::shellBaselineLabel),
    optional("shell_baseline_ms", &R::shellBaselineMs), required("pipe_rg_pass", &R::pipeRgPass),
    required("cache_enabled", &R::cacheEnabled), required("cache_trees", &R::cacheTrees),
    required("cache_entries", &R::cacheEntries), required("cache_lru_kb", &R::cacheLruKb),
    required("cache_hits", &R::cacheHits), required("cache_misses", &R::cacheMisses),
    required("hud_connected", &R::hudConnected), required("tools", &R::tools), required("total_ms", &R::totalMs));

// Text in which nothing was redacted must still come with `count` and `categories`.
GANTRIX_RECORD_FIELDS(
    RedactionReport, required("text", &R::text), required("count", &R::count), required("categories", &R::categories));

// Approval messages.
GANTRIX_RECORD_FIELDS(ApprovalRequest, required("id", &R::id), required("client", &R::client), required("cmd", &R::cmd),
    required("raw_cmd", &R::rawCmd), required("cwd", &R::cwd), required("project", &R::project),
    required("risk_level", &R::riskLevel), defaulted("reasons", &R::reasons, QList<QString>{}),
    defaulted("suggested_pattern", &R::suggestedPattern, QString()), required("timeout_ms", &R::timeoutMs),
    required("ts", &R::ts), defaulted("requires_touch_id", &R::requiresTouchId, false));

// This record is written, so the order here is the order on the line: decision, then pattern and
// reason where set. A denial with a reason but no pattern has two keys. There is no request id, so
// the answer must be matched to its request by other means.
GANTRIX_RECORD_FIELDS(ApprovalResponse, required("decision", &R::decision), optional("pattern", &R::pattern),
    optional("reason", &R::reason));

// The lenient private replies of three operations.
struct VaultDeleteResponse
{
    // Initialised so that a default-constructed reply never claims a deletion.
    bool deleted = false;
};
struct RepoPolicyInitResponse
{
    QString path;
};
struct McpProxyToggleResponse
{
    // Has three states: true, false and not sent. Test that it holds a value before reading it,
    // since an empty one is not a reported failure.
    std::optional<bool> ok;
    QString message;
};

// These tables follow the structs because &R::member needs the complete type.
GANTRIX_RECORD_FIELDS(VaultDeleteResponse, required("deleted", &R::deleted));
GANTRIX_RECORD_FIELDS(RepoPolicyInitResponse, required("path", &R::path));
// `message` must be present even when `ok` is left out.
GANTRIX_RECORD_FIELDS(McpProxyToggleResponse, optional("ok", &R::ok), required("message", &R::message));

#undef GANTRIX_RECORD_FIELDS

} // namespace gantrix::detail
