/*
 * Checks a parsed JSON object against a table of expected keys and kinds, and scans raw JSON text
 * for integers written with a fraction or exponent. shapeProblems() walks a table's rows and hands
 * each present, non-null value to check(), which calls shapeProblems() again for nested objects,
 * so the key path grows with the depth. integerKeys() gathers the names that nonIntegerTokens()
 * then looks for in the text. The tables at the end refer to one another by address and are read
 * only when a check runs. The walk follows the table and not the object, so a key the table does
 * not list goes unreported.
 */
#include "RecordShapes.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace gantrix::test {

namespace {

// Each phrase completes the "expected ..." message built in check(), so it needs its own article.
// The switch has no default, which lets a compiler warn when a new Kind is left out.
QString kindName(Kind k)
{
    switch (k) {
    case Kind::Str:
        return QStringLiteral("a string");
    case Kind::Bool:
        return QStringLiteral("a boolean");
    case Kind::U64:
        return QStringLiteral("an unsigned integer");
    case Kind::U32:
        return QStringLiteral("an unsigned 32-bit integer");
    case Kind::I64:
        return QStringLiteral("an integer");
    case Kind::Dbl:
        return QStringLiteral("a number");
    case Kind::StrList:
        return QStringLiteral("a list of strings");
    case Kind::Obj:
        return QStringLiteral("an object");
    case Kind::ObjList:
        return QStringLiteral("a list of objects");
    case Kind::Enum:
        return QStringLiteral("one of the enumeration's words");
    }
    // Reached only if k holds a value outside the enumerators.
    return {};
}

// JSON numbers arrive as doubles, so 3 and 3.0 both pass here and 2.5 fails (floor gives 2). The
// finite test is needed because floor of infinity equals infinity. Telling 3 from 3.0 takes the
// raw text, which is the job of nonIntegerTokens().
bool isWhole(const QJsonValue &v)
{
    return v.isDouble() && std::floor(v.toDouble()) == v.toDouble() && std::isfinite(v.toDouble());
}

// Appends to problems and never clears it, so one list collects the findings of a whole walk. The
// caller has already dealt with missing and null values.
void check(const QJsonValue &v, const FieldShape &f, const QString &path, QStringList &problems)
{
    const auto bad = [&] { problems << path + QStringLiteral(": expected ") + kindName(f.kind); };
    switch (f.kind) {
    case Kind::Str:
        if (!v.isString())
            bad();
        break;
    case Kind::Bool:
        if (!v.isBool())
            bad();
        break;
    case Kind::U64:
        if (!isWhole(v) || v.toDouble() < 0)
            bad();
        break;
    case Kind::U32:
        // The upper bound is 2^32 - 1 and is itself allowed: 4294967295 passes, 4294967296 is
        // reported.
        if (!isWhole(v) || v.toDouble() < 0 || v.toDouble() > 4294967295.0)
            bad();
        break;
    case Kind::I64:
        if (!isWhole(v))
            bad();
        break;
    case Kind::Dbl:
        // Whole numbers pass as well, so a ratio that happens to be written as 3 is fine.
        if (!v.isDouble())
            bad();
        break;
    case Kind::Enum:
        // The comparison is case-sensitive: with "paused" in the allowed list, "Paused" is
        // reported.
        if (!v.isString() || !f.allowed.contains(v.toString()))
            bad();
        break;
    case Kind::StrList:
        if (!v.isArray()) {
            bad();
            break;
        }
        // An empty list passes. The first element that is not a string ends the loop, so a list
        // yields at most one message, and that message names the list rather than the index.
        for (const QJsonValue &e : v.toArray()) {
            if (!e.isString()) {
                bad();
                break;
            }
        }
        break;
    case Kind::Obj:
        // An Obj or ObjList row must carry a sub table, since it is dereferenced without a test.
        // The path is passed on unchanged because shapeProblems() adds the dot and the nested key
        // itself.
        if (!v.isObject())
            bad();
        else
            problems << shapeProblems(v.toObject(), *f.sub, path);
        break;
    case Kind::ObjList: {
        if (!v.isArray()) {
            bad();
            break;
        }
        const QJsonArray a = v.toArray();
        // Unlike the string list, this goes on after a bad element, so each one is reported under
        // its own index, for example "buckets[2].start_ms: missing".
        for (qsizetype i = 0; i < a.size(); ++i) {
            const QString p = path + QStringLiteral("[%1]").arg(i);
            if (!a.at(i).isObject())
                problems << p + QStringLiteral(": expected an object");
            else
                problems << shapeProblems(a.at(i).toObject(), *f.sub, p);
        }
        break;
    }
    }
}

// Depth-first walk over a table and its sub tables. The seen set holds table addresses: a table
// reached by two routes is read once, and tables that referred back to each other would still end.
// From syncResult, changeRecord is reached through "changes" and again through the catalog's
// "recent_changes", and the second visit returns at once.
void collectIntegerKeys(const Shape &shape, QSet<QString> &keys, QSet<const Shape *> &seen)
{
    if (seen.contains(&shape))
        return;
    seen.insert(&shape);
    for (const FieldShape &f : shape.fields) {
        // Only the bare key is kept, without its path. A name that is an integer in one table must
        // therefore not be a Dbl in another table under the same root, or a valid fraction would
        // be flagged.
        if (f.kind == Kind::U64 || f.kind == Kind::U32 || f.kind == Kind::I64)
            keys.insert(QString::fromLatin1(f.key));
        if (f.sub)
            collectIntegerKeys(*f.sub, keys, seen);
    }
}

} // namespace

// Goes on after each problem, so one call reports them all. With an empty path the key stands
// alone ("policy"); one level down it becomes "policy.mode".
QStringList shapeProblems(const QJsonObject &o, const Shape &shape, const QString &path)
{
    QStringList problems;
    for (const FieldShape &f : shape.fields) {
        const QString key = QString::fromLatin1(f.key);
        const QString p = path.isEmpty() ? key : path + QLatin1Char('.') + key;
        if (!o.contains(key)) {
            if (!f.optional)
                problems << p + QStringLiteral(": missing");
            continue;
        }
        // Optional fields are left out when they have no value, never written as null.
        if (o.value(key).isNull()) {
            // Null is reported for required and optional fields alike. The continue keeps check()
            // from adding a second message about the same value.
            problems << p + QStringLiteral(": null");
            continue;
        }
        check(o.value(key), f, p, problems);
    }
    return problems;
}

// Works on the text because parsing turns 1 and 1.0 into the same double. For "ts": 1.7e12 with ts
// among the keys, the result is "ts written as 1.7e12". A key that occurs several times is
// reported for each bad occurrence, without its path.
QStringList nonIntegerTokens(const QByteArray &raw, const QStringList &keys)
{
    QStringList problems;
    // Group 1 is the key and group 2 the number after the colon. Keys may hold only lowercase
    // letters, digits and underscores, so a table key with other characters would go unchecked.
    // JSON quoted inside a string value does not match, because its closing key quote is preceded
    // by a backslash.
    static const QRegularExpression number(QStringLiteral("\"([a-z0-9_]+)\"\\s*:\\s*(-?[0-9][0-9.eE+\\-]*)"));
    const QString text = QString::fromUtf8(raw);
    auto it = number.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        if (keys.contains(m.captured(1)) && m.captured(2).contains(QRegularExpression(QStringLiteral("[.eE]"))))
            problems << m.captured(1) + QStringLiteral(" written as ") + m.captured(2);
    }
    return problems;
}

// The set removes duplicates but has no fixed order, so use the result for membership tests and do
// not compare it as a sequence.
QStringList integerKeys(const Shape &shape)
{
    QSet<QString> keys;
    QSet<const Shape *> seen;
    collectIntegerKeys(shape, keys, seen);
    return QStringList(keys.begin(), keys.end());
}

namespace shapes {

using K = Kind;

// A row reads key, kind, optional, sub, allowed, and trailing parts left out take their defaults.
// The header's extern declarations give these const tables external linkage; without them each
// would be private to this file.
const Shape allowRule{{{"id", K::Str}, {"scope_project", K::Str, true}, {"pattern", K::Str}, {"created_ms", K::U64}}};
// The nullptr only fills the sub position so that the list of allowed words can follow it.
const Shape policy{{{"mode", K::Enum, false, nullptr, {"active", "read_only", "strict", "paused"}},
    {"secret_redaction", K::Bool}, {"prompt_destructive", K::Bool}, {"guard_force_push", K::Bool},
    {"guard_pipe_to_shell", K::Bool}, {"guard_sensitive_paths", K::Bool}, {"allowed_roots", K::StrList},
    {"allow_rules", K::ObjList, false, &allowRule}, {"pricing_preset", K::Str}, {"kernel_sandbox", K::Bool},
    {"require_touch_id_critical", K::Bool}, {"auto_checkpoint", K::Bool}}};
const Shape agentDetail{{{"id", K::Str}, {"name", K::Str}, {"detected", K::Bool}, {"configured", K::Bool},
    {"config_path", K::Str}, {"rules_installed", K::Bool}, {"hooks_installed", K::Bool}, {"supports_hooks", K::Bool}}};
// The key here is require_touch_id_for_critical, while policy has require_touch_id_critical, so
// the rows cannot be shared. mode_floor is a plain string, so any word passes.
const Shape repoPolicy{{{"path", K::Str}, {"mode_floor", K::Str, true}, {"require_touch_id_for_critical", K::Bool},
    {"kernel_sandbox", K::Bool}, {"auto_checkpoint", K::Bool}, {"protected_branches", K::StrList},
    {"blocked_commands", K::StrList}, {"require_approval_tools", K::StrList}}};

// Counts, bytes and milliseconds are U64, so a negative or fractional value is reported. Averages,
// percentages, the ratio and the dollar estimate are Dbl.
const Shape totals{{{"events", K::U64}, {"commands", K::U64}, {"batches", K::U64}, {"dag_batches", K::U64},
    {"turns_avoided", K::U64}, {"avg_batch_size", K::Dbl}, {"builtin_jobs", K::U64}, {"external_jobs", K::U64},
    {"builtin_pct", K::Dbl}, {"failed_jobs", K::U64}, {"timed_out_jobs", K::U64}, {"reaped_helpers", K::U64},
    {"web_hits", K::U64}, {"web_cached", K::U64}, {"effective_raw_b", K::U64}, {"web_raw_b", K::U64},
    {"sent_b", K::U64}, {"bytes_saved", K::U64}, {"web_trimmed_b", K::U64}, {"shell_trimmed_b", K::U64},
    {"compression_ratio", K::Dbl}, {"est_tokens_saved", K::U64}, {"median_ms", K::U64}, {"p95_ms", K::U64},
    {"total_exec_ms", K::U64}, {"spills", K::U64}, {"host_spill_risks", K::U64}, {"secrets_redacted", K::U64},
    {"threats_blocked", K::U64}, {"est_usd_saved", K::Dbl}}};
const Shape bucket{{{"start_ms", K::U64}, {"end_ms", K::U64}, {"events", K::U64}, {"commands", K::U64},
    {"turns_avoided", K::U64}, {"bytes_saved", K::U64}, {"sent_b", K::U64}, {"spills", K::U64}, {"failures", K::U64}}};
// last_seen_ms and est_usd_saved must be left out when there is no value; a null would be
// reported.
const Shape clientRow{{{"id", K::Str}, {"name", K::Str}, {"detected", K::Bool}, {"configured", K::Bool},
    {"last_seen_ms", K::U64, true}, {"events", K::U64}, {"commands", K::U64}, {"turns_avoided", K::U64},
    {"bytes_saved", K::U64}, {"est_usd_saved", K::Dbl, true}, {"avg_ms", K::U64}, {"failed", K::U64}}};
const Shape projectRow{{{"project", K::Str}, {"events", K::U64}, {"commands", K::U64}, {"bytes_saved", K::U64},
    {"effective_raw_b", K::U64}, {"sent_b", K::U64}, {"fail_pct", K::Dbl}, {"avg_ms", K::U64}}};
const Shape alert{{{"severity", K::Str}, {"kind", K::Str}, {"title", K::Str}, {"detail", K::Str},
    {"client", K::Str, true}, {"project", K::Str, true}}};
// Mixed widths: 4294967296 is reported for jobs but accepted for sent_b.
const Shape metricEvent{{{"ts", K::U64}, {"client", K::Str}, {"project", K::Str}, {"tool", K::Str}, {"ops", K::StrList},
    {"op_sig", K::Str}, {"jobs", K::U32}, {"failed", K::U32}, {"effective_raw_b", K::U64}, {"sent_b", K::U64},
    {"ms", K::U64}, {"secrets_redacted", K::U32}, {"threats_blocked", K::U32}}};
// A problem in a nested row carries its index, as in "by_client[0].avg_ms: missing". The lists may
// be empty, but their keys must be present.
const Shape snapshot{{{"window", K::Str}, {"now_ms", K::U64}, {"total_ledger_events", K::U64},
    {"filtered_events", K::U64}, {"totals", K::Obj, false, &totals}, {"buckets", K::ObjList, false, &bucket},
    {"by_client", K::ObjList, false, &clientRow}, {"by_project", K::ObjList, false, &projectRow},
    {"alerts", K::ObjList, false, &alert}, {"recent", K::ObjList, false, &metricEvent}}};

const Shape auditEvent{{{"id", K::Str}, {"ts", K::U64}, {"action", K::Str}, {"client", K::Str}, {"project", K::Str},
    {"risk_level", K::Str}, {"command_preview", K::Str}, {"reasons", K::StrList}, {"categories", K::StrList},
    {"secret_count", K::U32}}};
// file_count is signed, so -1 would pass, while total_bytes rejects it. Nothing ties restored_ts
// to restored; each row is checked on its own.
const Shape checkpoint{{{"id", K::Str}, {"ts", K::U64}, {"client", K::Str}, {"project", K::Str}, {"cwd", K::Str},
    {"cmd", K::Str}, {"file_count", K::I64}, {"total_bytes", K::U64}, {"apfs_cloned", K::Bool}, {"restored", K::Bool},
    {"restored_ts", K::U64, true}}};
const Shape checkpointDiff{{{"id", K::Str}, {"project", K::Str}, {"cwd", K::Str}, {"added", K::StrList},
    {"modified", K::StrList}, {"deleted", K::StrList}, {"unchanged_count", K::I64}}};
const Shape rewindResult{{{"id", K::Str}, {"restored_files", K::I64}, {"deleted_new_files", K::I64},
    {"safety_checkpoint_id", K::Str, true}}};
const Shape vaultEntry{{{"name", K::Str}, {"env_var", K::Str}, {"handle", K::Str}, {"created_ms", K::U64},
    {"use_count", K::U64}, {"last_used_ms", K::U64, true}}};
const Shape mcpServer{{{"id", K::Str}, {"agent_id", K::Str}, {"agent_name", K::Str}, {"server_name", K::Str},
    {"config_path", K::Str}, {"proxied", K::Bool}, {"command", K::Str}, {"args", K::StrList}}};
const Shape mcpEvent{{{"id", K::Str}, {"ts", K::U64}, {"server", K::Str}, {"tool", K::Str}, {"client", K::Str},
    {"action", K::Str}, {"latency_ms", K::U64}, {"raw_bytes", K::U64}, {"sent_bytes", K::U64},
    {"secrets_scrubbed", K::I64}, {"args_preview", K::Str}, {"reason", K::Str, true}}};

const Shape toolEntry{
    {{"id", K::Str}, {"name", K::Str}, {"short_name", K::Str}, {"usd_per_million", K::Dbl}, {"derivation", K::Str}}};
const Shape changeRecord{{{"ts_ms", K::U64}, {"trigger", K::Str}, {"source", K::Str}, {"tool_id", K::Str},
    {"tool_name", K::Str}, {"old_usd_per_million", K::Dbl}, {"new_usd_per_million", K::Dbl}}};
// The etag may be absent, but tools and recent_changes are required even when they are empty.
const Shape pricingCatalog{{{"source", K::Str}, {"source_url", K::Str}, {"etag", K::Str, true},
    {"checked_at_ms", K::U64}, {"updated_at_ms", K::U64}, {"ttl_hours", K::U64}, {"auto_sync", K::Bool},
    {"stale", K::Bool}, {"last_trigger", K::Str}, {"tracked_models", K::I64}, {"tools", K::ObjList, false, &toolEntry},
    {"recent_changes", K::ObjList, false, &changeRecord}}};
const Shape syncResult{{{"status", K::Str}, {"changed", K::Bool}, {"trigger", K::Str}, {"source", K::Str},
    {"checked_at_ms", K::U64}, {"updated_at_ms", K::U64}, {"tracked_models", K::I64},
    {"changes", K::ObjList, false, &changeRecord}, {"message", K::Str}, {"summary", K::Obj, false, &pricingCatalog}}};

// The widest root: integerKeys() on it also gathers the integer names of the snapshot, audit,
// checkpoint and catalog tables. The two optional objects are skipped when absent and checked in
// full when present.
const Shape status{
    {{"version", K::Str}, {"hud_connected", K::Bool}, {"socket_path", K::Str}, {"policy", K::Obj, false, &policy},
        {"snapshot", K::Obj, false, &snapshot}, {"agent_details", K::ObjList, false, &agentDetail},
        {"audit", K::ObjList, false, &auditEvent}, {"checkpoints", K::ObjList, false, &checkpoint},
        {"vault_secrets", K::ObjList, false, &vaultEntry}, {"mcp_servers", K::ObjList, false, &mcpServer},
        {"mcp_events", K::ObjList, false, &mcpEvent}, {"sandbox_available", K::Bool},
        {"repo_policy", K::Obj, true, &repoPolicy}, {"pricing_catalog", K::Obj, true, &pricingCatalog}}};

const Shape modelEntry{
    {{"model", K::Str}, {"total_tokens", K::U64}, {"input_tokens", K::U64}, {"cached_read_tokens", K::U64},
        {"cache_write_tokens", K::U64}, {"output_tokens", K::U64}, {"est_spend_usd", K::Dbl}}};
// Shares its token and spend keys with modelEntry, so a message is told apart by its path, such as
// "providers[0].models[1].output_tokens".
const Shape providerEntry{{{"id", K::Str}, {"name", K::Str}, {"total_tokens", K::U64}, {"input_tokens", K::U64},
    {"cached_read_tokens", K::U64}, {"cache_write_tokens", K::U64}, {"output_tokens", K::U64},
    {"est_spend_usd", K::Dbl}, {"est_gantrix_saved_tokens", K::U64}, {"est_gantrix_saved_usd", K::Dbl},
    {"sessions", K::U64}, {"models", K::ObjList, false, &modelEntry}}};
const Shape sourceEntry{{{"id", K::Str}, {"name", K::Str}, {"sessions", K::U64}, {"total_tokens", K::U64},
    {"input_tokens", K::U64}, {"cached_read_tokens", K::U64}, {"cache_write_tokens", K::U64}, {"output_tokens", K::U64},
    {"usage_share_pct", K::Dbl}, {"est_spend_usd", K::Dbl}, {"est_gantrix_saved_tokens", K::U64},
    {"est_gantrix_saved_usd", K::Dbl}, {"usage_saved_pct", K::Dbl}}};
// Token counts are integers while the _usd and _pct fields are Dbl, so only the latter may carry a
// fraction in the raw text.
const Shape usageReport{{{"window", K::Str}, {"scan_ms", K::U64}, {"sessions_scanned", K::U64},
    {"days_observed", K::U64}, {"total_tokens", K::U64}, {"total_input_tokens", K::U64},
    {"total_cached_read_tokens", K::U64}, {"total_cache_write_tokens", K::U64}, {"total_output_tokens", K::U64},
    {"est_total_spend_usd", K::Dbl}, {"est_gantrix_saved_tokens", K::U64}, {"est_gantrix_saved_usd", K::Dbl},
    {"gantrix_already_saved_tokens", K::U64}, {"gantrix_already_saved_usd", K::Dbl}, {"context_share_pct", K::Dbl},
    {"measured_compression_pct", K::Dbl}, {"savings_rate_pct", K::Dbl}, {"total_usage_saved_pct", K::Dbl},
    {"quota_runway_gain_pct", K::Dbl}, {"pricing_source", K::Str}, {"pricing_updated_at_ms", K::U64},
    {"unknown_models_seen", K::StrList}, {"providers", K::ObjList, false, &providerEntry},
    {"sources", K::ObjList, false, &sourceEntry}}};

const Shape doctorTool{{{"name", K::Str}, {"path", K::Str, true}}};
// The medians and the shell baseline are Dbl, but total_ms is U64: 12.5 fails the shape check,
// while 12.0 passes it and is caught only by nonIntegerTokens().
const Shape doctorReport{{{"binary", K::Str}, {"os", K::Str}, {"cpus", K::I64}, {"storage_root", K::Str, true},
    {"storage_fs", K::Str, true}, {"builtin_median_ms", K::Dbl}, {"parallel_burst_ms", K::U64},
    {"external_median_ms", K::Dbl}, {"shell_baseline_label", K::Str}, {"shell_baseline_ms", K::Dbl, true},
    {"pipe_rg_pass", K::Bool}, {"cache_enabled", K::Bool}, {"cache_trees", K::I64}, {"cache_entries", K::I64},
    {"cache_lru_kb", K::I64}, {"cache_hits", K::U64}, {"cache_misses", K::U64}, {"hud_connected", K::Bool},
    {"tools", K::ObjList, false, &doctorTool}, {"total_ms", K::U64}}};
const Shape redaction{{{"text", K::Str}, {"count", K::U32}, {"categories", K::StrList}}};

} // namespace shapes

} // namespace gantrix::test
