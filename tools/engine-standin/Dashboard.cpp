/*
 * Builds the status report as JSON from the stored root object. Metric rows inside the requested
 * time window are decoded by Metric::fromRow and folded into Sums accumulators, one for the totals
 * and one for each client, project and chart slice. dashboardSnapshot renders those sums,
 * statusPayload adds policy, audit and the other lists around them, and statusJson turns the
 * result into bytes. The root is only read, and the current time is passed in, so all parts of one
 * report agree on the same moment.
 */
#include "Dashboard.h"

#include "Common.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonArray>
#include <QMap>

#include <algorithm>
#include <sys/stat.h>

namespace standin {

namespace {

// Durations here are in milliseconds, the unit of the stored timestamps.
constexpr quint64 kHour = 3600ull * 1000;
constexpr quint64 kDay = 24 * kHour;
constexpr int kRecentEvents = 25;

// Running sums for one group of metrics. A fresh object is a valid empty group: its averages,
// percentiles and savings all come out as zero.
struct Sums
{
    quint64 events = 0, commands = 0, batches = 0, dagBatches = 0, turnsAvoided = 0;
    quint64 builtinJobs = 0, externalJobs = 0, failedJobs = 0, timedOutJobs = 0;
    quint64 webHits = 0, webCached = 0, rawB = 0, webRawB = 0, sentB = 0, webTrimmedB = 0, shellTrimmedB = 0;
    quint64 totalMs = 0, spills = 0, hostSpillRisks = 0, secretsRedacted = 0, threatsBlocked = 0;
    // Counts the ops of multi-op events only. It is the numerator of avg_batch_size, which
    // single-op events would otherwise pull down.
    quint64 batchCommands = 0;
    quint64 lastTs = 0;
    QList<quint64> durations;

    void add(const Metric &e)
    {
        const quint64 ops = quint64(e.ops.size());
        const bool web = e.tool == QLatin1String("web");
        events += 1;
        commands += ops;
        // An event with one op is no batch. Two ops make a batch that avoids one turn; three ops
        // avoid two turns and also count as a dag batch below.
        if (ops > 1) {
            batches += 1;
            batchCommands += ops;
            turnsAvoided += ops - 1;
        }
        if (ops > 2)
            dagBatches += 1;
        builtinJobs += e.builtin;
        externalJobs += e.external;
        failedJobs += e.failed;
        timedOutJobs += e.timedOut;
        rawB += e.rawB;
        sentB += e.sentB;
        if (web) {
            webHits += 1;
            webCached += e.webCached ? 1 : 0;
            webRawB += e.rawB;
            // This unsigned subtraction cannot wrap because fromRow caps sentB at rawB. Each event
            // goes to either the web or the shell figure, so the two add up to bytesSaved().
            webTrimmedB += e.rawB - e.sentB;
        } else {
            shellTrimmedB += e.rawB - e.sentB;
        }
        totalMs += e.ms;
        // Single durations are kept because a percentile cannot be worked out from a running sum.
        durations.append(e.ms);
        spills += e.spilled ? 1 : 0;
        hostSpillRisks += e.hostSpillRisk ? 1 : 0;
        secretsRedacted += e.secretsRedacted;
        threatsBlocked += e.threatsBlocked;
        // Taking the maximum makes the result independent of the order in which events are added.
        lastTs = std::max(lastTs, e.ts);
    }
    quint64 bytesSaved() const { return rawB - sentB; }
    // Estimates one token for every four bytes and drops the remainder: 4003 bytes saved count as
    // 1000 tokens.
    quint64 tokensSaved() const { return bytesSaved() / 4; }
    quint64 avgMs() const { return events ? totalMs / events : 0; }
    quint64 percentileMs(double p) const
    {
        if (durations.isEmpty())
            return 0;
        // Sorts a copy, so the method stays const and durations keep their order. Each call sorts
        // again.
        QList<quint64> sorted = durations;
        std::sort(sorted.begin(), sorted.end());
        // Picks the nearest stored value without interpolating. With 20 durations and p = 0.95,
        // 0.95 * 19 + 0.5 = 18.55 gives index 18, the 19th smallest; with 4 durations and p = 0.5,
        // 1.5 + 0.5 gives index 2.
        const qsizetype idx = std::min<qsizetype>(sorted.size() - 1, qsizetype(p * double(sorted.size() - 1) + 0.5));
        return sorted.at(idx);
    }
};

double pct(quint64 part, quint64 whole)
{
    // An empty whole yields 0 rather than a division by zero, whose NaN or infinity JSON cannot
    // represent.
    return whole ? double(part) * 100.0 / double(whole) : 0.0;
}

double roundTo(double v, int digits)
{
    // Scales, rounds to an integer and scales back: 12.3456 with two digits becomes 1234.56, then
    // 1235, then 12.35.
    double f = 1;
    for (int i = 0; i < digits; ++i)
        f *= 10;
    return double(qRound64(v * f)) / f;
}

QJsonObject totalsObject(const Sums &s, double usdPerMillion)
{
    // Ratios need a defined value for an empty group: the average batch size falls back to 0 and
    // the compression ratio to 1, meaning no change. For the money estimate, 2,000,000 bytes saved
    // are 500,000 tokens, which at 3 dollars per million give 1.5.
    const quint64 jobs = s.builtinJobs + s.externalJobs;
    return {{QStringLiteral("events"), u64(s.events)}, {QStringLiteral("commands"), u64(s.commands)},
        {QStringLiteral("batches"), u64(s.batches)}, {QStringLiteral("dag_batches"), u64(s.dagBatches)},
        {QStringLiteral("turns_avoided"), u64(s.turnsAvoided)},
        {QStringLiteral("avg_batch_size"), s.batches ? roundTo(double(s.batchCommands) / double(s.batches), 2) : 0.0},
        {QStringLiteral("builtin_jobs"), u64(s.builtinJobs)}, {QStringLiteral("external_jobs"), u64(s.externalJobs)},
        {QStringLiteral("builtin_pct"), roundTo(pct(s.builtinJobs, jobs), 1)},
        {QStringLiteral("failed_jobs"), u64(s.failedJobs)}, {QStringLiteral("timed_out_jobs"), u64(s.timedOutJobs)},
        {QStringLiteral("reaped_helpers"), u64(s.timedOutJobs)}, {QStringLiteral("web_hits"), u64(s.webHits)},
        {QStringLiteral("web_cached"), u64(s.webCached)}, {QStringLiteral("effective_raw_b"), u64(s.rawB)},
        {QStringLiteral("web_raw_b"), u64(s.webRawB)}, {QStringLiteral("sent_b"), u64(s.sentB)},
        {QStringLiteral("bytes_saved"), u64(s.bytesSaved())}, {QStringLiteral("web_trimmed_b"), u64(s.webTrimmedB)},
        {QStringLiteral("shell_trimmed_b"), u64(s.shellTrimmedB)},
        {QStringLiteral("compression_ratio"), s.sentB ? roundTo(double(s.rawB) / double(s.sentB), 2) : 1.0},
        {QStringLiteral("est_tokens_saved"), u64(s.tokensSaved())},
        {QStringLiteral("median_ms"), u64(s.percentileMs(0.5))}, {QStringLiteral("p95_ms"), u64(s.percentileMs(0.95))},
        {QStringLiteral("total_exec_ms"), u64(s.totalMs)}, {QStringLiteral("spills"), u64(s.spills)},
        {QStringLiteral("host_spill_risks"), u64(s.hostSpillRisks)},
        {QStringLiteral("secrets_redacted"), u64(s.secretsRedacted)},
        {QStringLiteral("threats_blocked"), u64(s.threatsBlocked)},
        {QStringLiteral("est_usd_saved"), roundTo(double(s.tokensSaved()) * usdPerMillion / 1e6, 2)}};
}

// The chart's slices: hours for a day, quarter days for a week, days for a month, and for
// "all" thirty equal slices from the oldest event.
void bucketLayout(const QString &window, quint64 now, quint64 oldest, quint64 *start, quint64 *size, int *count)
{
    // The fixed layouts span exactly what windowStartMs allows: 24 hours, 28 * 6 hours = 7 days,
    // and 30 days. Changing one function without the other would leave events outside the chart or
    // slices without data.
    if (window == QLatin1String("24h")) {
        *size = kHour;
        *count = 24;
    } else if (window == QLatin1String("7d")) {
        *size = 6 * kHour;
        *count = 28;
    } else if (window == QLatin1String("30d")) {
        *size = kDay;
        *count = 30;
    } else {
        *count = 30;
        // With no event in the window, oldest is 0 and one day is assumed. The division below
        // rounds up so that thirty slices cover the whole span, with one hour as the minimum: 60
        // days give slices of 2 days, while one day would give 48 minutes and is raised to an
        // hour.
        const quint64 span = oldest && oldest < now ? now - oldest : kDay;
        *size = std::max<quint64>(kHour, (span + quint64(*count) - 1) / quint64(*count));
    }
    *start = now >= *size * quint64(*count) ? now - *size * quint64(*count) : 0;
}

QJsonObject metricEventJson(const Metric &e)
{
    // op_sig is the op list joined with "+", the same form in which toRow stores it.
    return {{QStringLiteral("ts"), u64(e.ts)}, {QStringLiteral("client"), e.client},
        {QStringLiteral("project"), e.project}, {QStringLiteral("tool"), e.tool},
        {QStringLiteral("ops"), stringArray(e.ops)}, {QStringLiteral("op_sig"), e.ops.join(QLatin1Char('+'))},
        {QStringLiteral("jobs"), u64(e.builtin + e.external)}, {QStringLiteral("failed"), u64(e.failed)},
        {QStringLiteral("effective_raw_b"), u64(e.rawB)}, {QStringLiteral("sent_b"), u64(e.sentB)},
        {QStringLiteral("ms"), u64(e.ms)}, {QStringLiteral("secrets_redacted"), u64(e.secretsRedacted)},
        {QStringLiteral("threats_blocked"), u64(e.threatsBlocked)}};
}

QJsonArray sortedByTsDesc(QJsonArray list)
{
    QList<QJsonValue> v(list.begin(), list.end());
    // The sort is stable, so entries with equal times keep their stored order. An entry without a
    // ts counts as 0 and goes to the end.
    std::stable_sort(v.begin(), v.end(), [](const QJsonValue &a, const QJsonValue &b) {
        return toU64(a.toObject().value(QStringLiteral("ts"))) > toU64(b.toObject().value(QStringLiteral("ts")));
    });
    QJsonArray out;
    for (const QJsonValue &e : v)
        out.append(e);
    return out;
}

// Large payloads for tests, written as text: building tens of thousands of Qt JSON objects
// would cost seconds. Every field is plain ASCII, so nothing needs escaping.
QByteArray paddingAuditJson(int count, quint64 now)
{
    static const char *const kActions[] = {"blocked", "denied", "read_only_blocked", "redacted", "approved"};
    static const char *const kRisks[] = {"critical", "high", "medium", "low"};
    static const char *const kClients[] = {"claude-code", "cursor", "codex"};
    QByteArray out;
    // Only a capacity hint that avoids repeated reallocation while appending; the output may be
    // shorter or longer.
    out.reserve(qsizetype(count) * 330);
    // Every field follows from the index and now, so the same arguments give the same bytes.
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (i > 0)
            out += ',';
        // Keys are written in alphabetical order, as QJsonObject writes them, so padded events
        // look like the real ones.
        out += "{\"action\":\"";
        out += kActions[i % 5];
        out += "\",\"categories\":[\"padding\"],\"client\":\"";
        out += kClients[i % 3];
        out += "\",\"command_preview\":\"npm run generate -- --shard " + n + " --out build/shard-" + n;
        out += "\",\"id\":\"pad_" + n + "\",\"project\":\"load-test-" + QByteArray::number(i % 17);
        out += "\",\"reasons\":[\"Synthetic padding event\",\"Large payload test\"],\"risk_level\":\"";
        out += kRisks[i % 4];
        out += "\",\"secret_count\":" + QByteArray::number(i % 3);
        // The first event lies 7919 ms before now and each later one another 7919 ms back, so the
        // padding runs from newest to oldest.
        out += ",\"ts\":" + QByteArray::number(now - quint64(i + 1) * 7919) + '}';
    }
    return out;
}

QJsonArray withoutKeys(const QJsonArray &list, const QStringList &keys)
{
    QJsonArray out;
    for (const QJsonValue &v : list) {
        // Removal works on a copy, so the stored entry keeps its keys. Removing a key that is
        // absent does nothing.
        QJsonObject o = v.toObject();
        for (const QString &k : keys)
            o.remove(k);
        out.append(o);
    }
    return out;
}

} // namespace

// Decodes a row by position, so the indexes must match the order written by toRow. A row with
// fewer than 15 columns gives a default Metric, and extra columns are ignored.
Metric Metric::fromRow(const QJsonArray &row)
{
    Metric m;
    if (row.size() < 15)
        return m;
    m.ts = toU64(row.at(0));
    m.client = row.at(1).toString();
    m.project = row.at(2).toString();
    m.tool = row.at(3).toString();
    // Skipping empty parts makes an empty column an empty op list; otherwise it would count as one
    // op with no name.
    m.ops = row.at(4).toString().split(QLatin1Char('+'), Qt::SkipEmptyParts);
    m.builtin = toU64(row.at(5));
    m.external = toU64(row.at(6));
    m.failed = toU64(row.at(7));
    m.timedOut = toU64(row.at(8));
    m.rawB = toU64(row.at(9));
    // Capping sent bytes at raw bytes is what lets Sums subtract the two unsigned values without
    // wrapping.
    m.sentB = std::min(m.rawB, toU64(row.at(10)));
    m.ms = toU64(row.at(11));
    m.secretsRedacted = toU64(row.at(12));
    m.threatsBlocked = toU64(row.at(13));
    // Three booleans share this column as bits: 5, for example, means spilled and webCached
    // without hostSpillRisk.
    const qint64 flags = row.at(14).toInteger();
    m.spilled = flags & 1;
    m.hostSpillRisk = flags & 2;
    m.webCached = flags & 4;
    return m;
}

QJsonArray Metric::toRow() const
{
    // The inverse of fromRow. A new column belongs at the end, since fromRow reads by index. Op
    // names must not contain "+", which separates them in the stored text.
    return {u64(ts), client, project, tool, ops.join(QLatin1Char('+')), u64(builtin), u64(external), u64(failed),
        u64(timedOut), u64(rawB), u64(sentB), u64(ms), u64(secretsRedacted), u64(threatsBlocked),
        (spilled ? 1 : 0) | (hostSpillRisk ? 2 : 0) | (webCached ? 4 : 0)};
}

// The gate for window names. windowStartMs and bucketLayout treat any name they do not know as
// "all", so a misspelt window that skips this check would widen the report without an error.
bool isWindow(const QString &w)
{
    return w == QLatin1String("24h") || w == QLatin1String("7d") || w == QLatin1String("30d")
        || w == QLatin1String("all");
}

quint64 windowStartMs(const QString &window, quint64 now)
{
    quint64 span = 0;
    if (window == QLatin1String("24h"))
        span = kDay;
    else if (window == QLatin1String("7d"))
        span = 7 * kDay;
    else if (window == QLatin1String("30d"))
        span = 30 * kDay;
    else
        return 0;
    // Guards the unsigned subtraction: a now smaller than the span gives 0, which, as for "all",
    // means no lower limit.
    return now > span ? now - span : 0;
}

double toolRate(const QJsonObject &root, const QString &toolId)
{
    const QJsonArray tools = root.value(QStringLiteral("pricing")).toObject().value(QStringLiteral("tools")).toArray();
    // An exact id match returns at once, while the "all-tools" rate is only remembered, so the
    // order of the entries does not matter. With neither present the rate is 0 and so are the
    // money estimates.
    double fallback = 0;
    for (const QJsonValue &t : tools) {
        const QJsonObject o = t.toObject();
        if (o.value(QStringLiteral("id")).toString() == toolId)
            return o.value(QStringLiteral("usd_per_million")).toDouble();
        if (o.value(QStringLiteral("id")).toString() == QLatin1String("all-tools"))
            fallback = o.value(QStringLiteral("usd_per_million")).toDouble();
    }
    return fallback;
}

QJsonObject dashboardSnapshot(const QJsonObject &root, const QString &window, quint64 now)
{
    const quint64 from = windowStartMs(window, now);
    const double rate = toolRate(
        root, root.value(QStringLiteral("policy")).toObject().value(QStringLiteral("pricing_preset")).toString());
    const QJsonArray metrics = root.value(QStringLiteral("metrics")).toArray();

    QList<Metric> inWindow;
    quint64 oldest = 0;
    for (const QJsonValue &v : metrics) {
        const QJsonArray row = v.toArray();
        // The time is read from column 0 of the raw row, so rows outside the window are dropped
        // before the full decoding. Both limits are inclusive, and events later than now are left
        // out.
        const quint64 ts = toU64(row.at(0));
        if (ts < from || ts > now)
            continue;
        inWindow.append(Metric::fromRow(row));
        if (!oldest || ts < oldest)
            oldest = ts;
    }

    Sums totals;
    QMap<QString, Sums> byClient;
    QMap<QString, Sums> byProject;
    quint64 bStart = 0, bSize = 0;
    int bCount = 0;
    // Has to follow the filtering loop, because the "all" layout depends on the oldest event found
    // there.
    bucketLayout(window, now, oldest, &bStart, &bSize, &bCount);
    QList<Sums> buckets(bCount);
    for (const Metric &e : inWindow) {
        totals.add(e);
        byClient[e.client].add(e);
        byProject[e.project].add(e);
        const quint64 ts = e.ts;
        // An event stamped exactly now would land one past the end: for "24h" the division gives
        // 24, which is cut to 23. Anything before the first slice goes into slice 0, so every
        // event is charted and the slices add up to the totals.
        const quint64 idx = ts < bStart ? 0 : std::min<quint64>(quint64(bCount - 1), (ts - bStart) / bSize);
        buckets[qsizetype(idx)].add(e);
    }

    QJsonArray bucketList;
    for (int i = 0; i < bCount; ++i) {
        const Sums &b = buckets.at(i);
        // The last slice is reported as ending at now, matching the events at that exact time that
        // were placed in it.
        const quint64 start = bStart + quint64(i) * bSize;
        bucketList.append(QJsonObject{{QStringLiteral("start_ms"), u64(start)},
            {QStringLiteral("end_ms"), u64(i == bCount - 1 ? now : start + bSize)},
            {QStringLiteral("events"), u64(b.events)}, {QStringLiteral("commands"), u64(b.commands)},
            {QStringLiteral("turns_avoided"), u64(b.turnsAvoided)},
            {QStringLiteral("bytes_saved"), u64(b.bytesSaved())}, {QStringLiteral("sent_b"), u64(b.sentB)},
            {QStringLiteral("spills"), u64(b.spills)}, {QStringLiteral("failures"), u64(b.failedJobs)}});
    }

    // Every detected or measured agent gets a row, in the order of the agent list.
    QJsonArray clients;
    for (const QJsonValue &v : root.value(QStringLiteral("agents")).toArray()) {
        const QJsonObject a = v.toObject();
        const QString id = a.value(QStringLiteral("id")).toString();
        // constFind looks the client up without adding an empty entry, as operator[] would. Only
        // agents in the stored list get a row; metrics of any other client still count in the
        // totals, projects and slices.
        const auto it = byClient.constFind(id);
        if (it == byClient.constEnd() && !a.value(QStringLiteral("detected")).toBool())
            continue;
        const Sums s = it == byClient.constEnd() ? Sums{} : *it;
        QJsonObject row{{QStringLiteral("id"), id}, {QStringLiteral("name"), a.value(QStringLiteral("name"))},
            {QStringLiteral("detected"), a.value(QStringLiteral("detected"))},
            {QStringLiteral("configured"), a.value(QStringLiteral("configured"))},
            {QStringLiteral("events"), u64(s.events)}, {QStringLiteral("commands"), u64(s.commands)},
            {QStringLiteral("turns_avoided"), u64(s.turnsAvoided)},
            {QStringLiteral("bytes_saved"), u64(s.bytesSaved())}, {QStringLiteral("avg_ms"), u64(s.avgMs())},
            {QStringLiteral("failed"), u64(s.failedJobs)}};
        // An agent without events has no last-seen time. Leaving the key out keeps a reader from
        // taking 0 for a date in 1970.
        if (s.events) {
            row.insert(QStringLiteral("last_seen_ms"), u64(s.lastTs));
            row.insert(QStringLiteral("est_usd_saved"), roundTo(double(s.tokensSaved()) * rate / 1e6, 2));
        }
        clients.append(row);
    }

    QList<QPair<QString, Sums>> projects;
    for (auto it = byProject.constBegin(); it != byProject.constEnd(); ++it)
        projects.append({it.key(), it.value()});
    // QMap yields the projects sorted by name, and the stable sort keeps that order among projects
    // with equal command counts.
    std::stable_sort(projects.begin(), projects.end(),
        [](const auto &a, const auto &b) { return a.second.commands > b.second.commands; });
    QJsonArray projectRows;
    for (const auto &[name, s] : projects) {
        projectRows.append(QJsonObject{{QStringLiteral("project"), name}, {QStringLiteral("events"), u64(s.events)},
            {QStringLiteral("commands"), u64(s.commands)}, {QStringLiteral("bytes_saved"), u64(s.bytesSaved())},
            {QStringLiteral("effective_raw_b"), u64(s.rawB)}, {QStringLiteral("sent_b"), u64(s.sentB)},
            {QStringLiteral("fail_pct"), roundTo(pct(s.failedJobs, s.builtinJobs + s.externalJobs), 1)},
            {QStringLiteral("avg_ms"), u64(s.avgMs())}});
    }

    // Reordering the list in place is fine here because the sums are complete; after this, only
    // the newest events and the list's size are needed.
    std::stable_sort(inWindow.begin(), inWindow.end(), [](const Metric &a, const Metric &b) { return a.ts > b.ts; });
    QJsonArray recent;
    for (qsizetype i = 0; i < inWindow.size() && i < kRecentEvents; ++i)
        recent.append(metricEventJson(inWindow.at(i)));

    QJsonArray alerts = root.value(QStringLiteral("alerts")).toArray();
    const QString mode = root.value(QStringLiteral("policy")).toObject().value(QStringLiteral("mode")).toString();
    // This alert is derived from the policy for each report and not stored, so it disappears as
    // soon as the mode changes. Prepending puts it ahead of the stored alerts.
    if (mode == QLatin1String("paused")) {
        alerts.prepend(QJsonObject{{QStringLiteral("severity"), QStringLiteral("critical")},
            {QStringLiteral("kind"), QStringLiteral("protection_paused")},
            {QStringLiteral("title"), QStringLiteral("Protection is paused")},
            {QStringLiteral("detail"), QStringLiteral("Agents' commands run without any guard until you resume.")}});
    }

    // total_ledger_events ignores the window: it adds the archived count to all stored rows.
    // filtered_events counts only the rows inside the window.
    return {{QStringLiteral("window"), window}, {QStringLiteral("now_ms"), u64(now)},
        {QStringLiteral("total_ledger_events"),
            u64(toU64(root.value(QStringLiteral("ledger_archived"))) + quint64(metrics.size()))},
        {QStringLiteral("filtered_events"), u64(quint64(inWindow.size()))},
        {QStringLiteral("totals"), totalsObject(totals, rate)}, {QStringLiteral("buckets"), bucketList},
        {QStringLiteral("by_client"), clients}, {QStringLiteral("by_project"), projectRows},
        {QStringLiteral("alerts"), alerts}, {QStringLiteral("recent"), recent}};
}

QJsonObject pricingCatalogSummary(const QJsonObject &root, quint64 now)
{
    QJsonObject p = root.value(QStringLiteral("pricing")).toObject();
    // The registry is left out of the summary; the other pricing fields pass through unchanged.
    p.remove(QStringLiteral("registry"));
    const quint64 checked = toU64(p.value(QStringLiteral("checked_at_ms")));
    const quint64 ttl = toU64(p.value(QStringLiteral("ttl_hours"))) * kHour;
    // Staleness is worked out for each report. With a ttl of 24 hours, a catalog is still fresh
    // exactly 86,400,000 ms after its check and stale one millisecond later.
    p.insert(QStringLiteral("stale"), now > checked + ttl);
    return p;
}

bool approvalDisplayListening()
{
    struct stat st
    {
    };
    // Judges by the file alone: the path must exist and be a socket. No connection is attempted,
    // so the check does not disturb the display or wait for it.
    const QByteArray path = approvalSocketPath().toLocal8Bit();
    return ::stat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

QJsonObject statusPayload(const QJsonObject &root, const QString &window, quint64 now)
{
    // Audit, checkpoints and MCP events are sorted newest first here, so readers need not rely on
    // the stored order. Vault entries lose their salt and value hash before they enter the
    // payload.
    const QJsonArray audit = sortedByTsDesc(root.value(QStringLiteral("audit")).toArray());
    QJsonObject payload{{QStringLiteral("version"), root.value(QStringLiteral("engine_version")).toString()},
        {QStringLiteral("hud_connected"), approvalDisplayListening()},
        {QStringLiteral("socket_path"), approvalSocketPath()},
        {QStringLiteral("policy"), root.value(QStringLiteral("policy"))},
        {QStringLiteral("snapshot"), dashboardSnapshot(root, window, now)},
        {QStringLiteral("agent_details"), root.value(QStringLiteral("agents"))}, {QStringLiteral("audit"), audit},
        {QStringLiteral("checkpoints"), sortedByTsDesc(root.value(QStringLiteral("checkpoints")).toArray())},
        {QStringLiteral("vault_secrets"),
            withoutKeys(root.value(QStringLiteral("vault")).toArray(),
                {QStringLiteral("salt"), QStringLiteral("value_sha256")})},
        {QStringLiteral("mcp_servers"), root.value(QStringLiteral("mcp_servers"))},
        {QStringLiteral("mcp_events"), sortedByTsDesc(root.value(QStringLiteral("mcp_events")).toArray())},
        {QStringLiteral("sandbox_available"), root.value(QStringLiteral("sandbox_available")).toBool()},
        {QStringLiteral("pricing_catalog"), pricingCatalogSummary(root, now)}};
    // The key is present only when a repository policy object exists, so its absence means there
    // is none.
    if (root.value(QStringLiteral("repo_policy")).isObject())
        payload.insert(QStringLiteral("repo_policy"), root.value(QStringLiteral("repo_policy")));
    return payload;
}

QByteArray statusJson(const QJsonObject &root, const QString &window, quint64 now, int padEvents)
{
    QJsonObject payload = statusPayload(root, window, now);
    // Without padding the payload is serialized directly; the text splicing below serves only the
    // large test payloads.
    if (padEvents <= 0)
        return jsonLine(payload);
    // The audit list goes in as a marker and is spliced back as text with the padding.
    static const QByteArray marker = QByteArrayLiteral("@@standin-audit@@");
    const QByteArray audit
        = QJsonDocument(payload.value(QStringLiteral("audit")).toArray()).toJson(QJsonDocument::Compact);
    // The marker stands in as a plain string, so the serializer writes it in quotes at the place
    // where the audit array belongs.
    payload.insert(QStringLiteral("audit"), QString::fromLatin1(marker));
    QByteArray out = jsonLine(payload);
    // Drops the closing bracket so that events can be appended. An empty list "[]" leaves just
    // "[", size 1, and needs no comma; "[{...}]" leaves "[{...}" and does.
    QByteArray list = audit.left(audit.size() - 1);
    if (list.size() > 1)
        list += ',';
    list += paddingAuditJson(padEvents, now) + ']';
    // The quotes are replaced together with the marker; otherwise the array would end up inside a
    // JSON string.
    out.replace('"' + marker + '"', list);
    return out;
}

} // namespace standin
