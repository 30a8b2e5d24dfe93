// Pricing sync against a simulated registry, the automatic-sync switch, and the token-usage
// scan over the demo's agent sessions.
#include "Commands.h"
#include "Dashboard.h"
#include "Faults.h"
#include "State.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace standin {

namespace {

// 86,400,000 milliseconds; dividing a timestamp by it gives a day number.
constexpr quint64 kDay = 24ull * 3600 * 1000;
constexpr int kRecentChangesKept = 20;

// For amounts in dollars: 12.3456 becomes 12.35. Sums are kept unrounded and pass through here
// only when they are written out, so rounding errors do not add up.
double round2(double v)
{
    return std::round(v * 100.0) / 100.0;
}
// For percentages: 22.46 becomes 22.5.
double round1(double v)
{
    return std::round(v * 10.0) / 10.0;
}

// The engine keeps its catalogue in pricing.json beside its state; the app watches that
// file to notice syncs it did not start.
void writePricingFile(const QJsonObject &root, quint64 now)
{
    // QSaveFile writes to a temporary file and puts it in place on commit, so a watcher does not
    // see a half-written catalogue. If the file cannot be opened, the old one stays and the
    // command goes on.
    QSaveFile f(QFileInfo(State::filePath()).absolutePath() + QStringLiteral("/pricing.json"));
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QJsonDocument(pricingCatalogSummary(root, now)).toJson(QJsonDocument::Indented));
        f.commit();
    }
}

QString providerOf(const QJsonObject &root, const QString &model)
{
    // An entry in the model list wins over the name prefixes below. Those serve models without an
    // entry: one that a sync is about to add, or one that a usage scan meets without a price.
    for (const QJsonValue &v : root.value(QStringLiteral("models")).toArray()) {
        if (v.toObject().value(QStringLiteral("model")).toString() == model)
            return v.toObject().value(QStringLiteral("provider")).toString();
    }
    if (model.startsWith(QLatin1String("claude")))
        return QStringLiteral("anthropic");
    if (model.startsWith(QLatin1String("gpt")) || model.startsWith(QLatin1String("o4")))
        return QStringLiteral("openai");
    if (model.startsWith(QLatin1String("gemini")))
        return QStringLiteral("google");
    if (model.startsWith(QLatin1String("glm")))
        return QStringLiteral("zhipu");
    return QStringLiteral("other");
}

QString providerName(const QString &id)
{
    static const QHash<QString, QString> names{{"anthropic", "Anthropic"}, {"openai", "OpenAI"}, {"google", "Google"},
        {"zhipu", "Zhipu AI"}, {"other", "Other providers"}};
    // An id without a display name is shown as it is.
    return names.value(id, id);
}

QString sourceName(const QJsonObject &root, const QString &id)
{
    for (const QJsonValue &v : root.value(QStringLiteral("agents")).toArray()) {
        if (v.toObject().value(QStringLiteral("id")).toString() == id)
            return v.toObject().value(QStringLiteral("name")).toString();
    }
    // A source that is not among the agents is shown by its id.
    return id;
}

// Holds either one session or the sum of a group of them. The scan fills one for each session and
// adds it to several groups.
struct Tokens
{
    quint64 input = 0, cachedRead = 0, cacheWrite = 0, output = 0, sessions = 0;
    double spend = 0, savedUsd = 0;
    quint64 saved = 0;
    // saved is left out on purpose: it is an estimated share of tokens already counted here, so
    // adding it would count them twice.
    quint64 total() const { return input + cachedRead + cacheWrite + output; }
    // A new field must be added here as well, or it stays at zero in all the group sums.
    void add(const Tokens &o)
    {
        input += o.input;
        cachedRead += o.cachedRead;
        cacheWrite += o.cacheWrite;
        output += o.output;
        sessions += o.sessions;
        spend += o.spend;
        saved += o.saved;
        savedUsd += o.savedUsd;
    }
};

// The part that model, provider and source rows have in common. Savings and session counts are
// added by the callers, since model rows do not carry them.
QJsonObject tokenFields(const Tokens &t)
{
    return {{QStringLiteral("total_tokens"), u64(t.total())}, {QStringLiteral("input_tokens"), u64(t.input)},
        {QStringLiteral("cached_read_tokens"), u64(t.cachedRead)},
        {QStringLiteral("cache_write_tokens"), u64(t.cacheWrite)}, {QStringLiteral("output_tokens"), u64(t.output)},
        {QStringLiteral("est_spend_usd"), round2(t.spend)}};
}

// Largest total first. QMap hands out its keys in order and the stable sort keeps that order for
// ties: a with 10, b with 30 and c with 10 come out as b, a, c. A QHash here would make the order
// of ties unpredictable.
template <typename Map> QStringList keysByTotal(const Map &map)
{
    QStringList keys = map.keys();
    std::stable_sort(keys.begin(), keys.end(),
        [&](const QString &a, const QString &b) { return map.value(a).total() > map.value(b).total(); });
    return keys;
}

} // namespace

void cmdPricingSync(Invocation &inv, const Faults &)
{
    const QString cmd = QStringLiteral("pricing sync");
    const Flags f = parseFlags(cmd, inv.words, {QStringLiteral("--trigger")},
        {QStringLiteral("--json"), QStringLiteral("--force"), QStringLiteral("--if-stale")});
    if (!f.positional.isEmpty())
        usage(cmd + QStringLiteral(": unexpected argument ") + f.positional.first());
    const QString trigger = f.values.value(QStringLiteral("--trigger"), QStringLiteral("manual"));
    // The default covers only a missing flag; a blank word given explicitly is refused.
    if (trigger.trimmed().isEmpty())
        usage(cmd + QStringLiteral(": --trigger needs a word"));
    const bool force = f.has(QStringLiteral("--force"));
    const quint64 now = nowMs();

    State state(State::Access::Write);
    QJsonObject pricing = state.root.value(QStringLiteral("pricing")).toObject();
    // Taken before anything changes: it decides whether the prices are stale and later serves to
    // tell whether the tracked count moved.
    const QJsonObject before = pricingCatalogSummary(state.root, now);
    // Just these three triggers obey the auto_sync switch. Any other word, such as manual or
    // unknown_model:, syncs even while the switch is off.
    const bool automatic = trigger == QLatin1String("app_launch") || trigger == QLatin1String("mac_wake")
        || trigger == QLatin1String("network_online");

    QString status;
    QString message;
    QJsonArray changes;
    bool changed = false;
    // The pause is tested before freshness, so an automatic run with --if-stale reports "skipped"
    // while the switch is off, however old the prices are. A missing auto_sync reads as off.
    // --force passes both tests. Neither of the two early results saves the state or rewrites
    // pricing.json.
    if (automatic && !force && !pricing.value(QStringLiteral("auto_sync")).toBool()) {
        status = QStringLiteral("skipped");
        message = QStringLiteral("Automatic pricing sync is paused");
    } else if (f.has(QStringLiteral("--if-stale")) && !force && !before.value(QStringLiteral("stale")).toBool()) {
        status = QStringLiteral("fresh");
        message = QStringLiteral("Pricing is up to date (%1 models tracked)")
                      .arg(before.value(QStringLiteral("tracked_models")).toInteger());
    } else {
        // The registry is an object inside the state itself, so a sync needs no network and gives
        // the same result for the same state.
        const QJsonObject registry = pricing.value(QStringLiteral("registry")).toObject();
        const QJsonObject rates = registry.value(QStringLiteral("rates")).toObject();
        const QString source = registry.value(QStringLiteral("source")).toString();
        QJsonArray tools = pricing.value(QStringLiteral("tools")).toArray();
        for (qsizetype i = 0; i < tools.size(); ++i) {
            QJsonObject t = tools.at(i).toObject();
            const QString id = t.value(QStringLiteral("id")).toString();
            // A tool the registry does not list keeps its present rate.
            if (!rates.contains(id))
                continue;
            const double oldRate = t.value(QStringLiteral("usd_per_million")).toDouble();
            const double newRate = rates.value(id).toDouble();
            // Rates are doubles, so a tiny difference counts as equal and does not produce a
            // change entry.
            if (std::abs(oldRate - newRate) < 1e-9)
                continue;
            // Recorded while both rates are at hand. A tool that had no rate yet shows up as a
            // change from 0.
            changes.append(QJsonObject{{QStringLiteral("ts_ms"), u64(now)}, {QStringLiteral("trigger"), trigger},
                {QStringLiteral("source"), source}, {QStringLiteral("tool_id"), id},
                {QStringLiteral("tool_name"), t.value(QStringLiteral("name"))},
                {QStringLiteral("old_usd_per_million"), oldRate}, {QStringLiteral("new_usd_per_million"), newRate}});
            t.insert(QStringLiteral("usd_per_million"), newRate);
            // t is a copy, so it has to be put back into the array. The same holds for tools
            // within pricing and for pricing within the root further down.
            tools[i] = t;
        }
        // The larger count wins, so a sync does not lower it. If an added model raised the state
        // to 121 while the registry says 120, the next sync keeps 121 and does not report a change
        // for it.
        qint64 tracked = std::max(pricing.value(QStringLiteral("tracked_models")).toInteger(),
            registry.value(QStringLiteral("tracked_models")).toInteger());
        // A usage scan met a model without a price: the registry knows it now.
        QString newModel;
        if (trigger.startsWith(QLatin1String("unknown_model:"))) {
            // The model name follows the colon: "unknown_model:abc" gives "abc".
            const QString model = trigger.mid(int(qstrlen("unknown_model:"))).trimmed();
            QJsonArray models = state.root.value(QStringLiteral("models")).toArray();
            // A blank name counts as known, so no nameless model is added.
            bool known = model.isEmpty();
            for (const QJsonValue &m : models)
                known = known || m.toObject().value(QStringLiteral("model")).toString() == model;
            if (!known) {
                // The new entry gets fixed rates in dollars per million tokens, the unit
                // cmdUsageScan divides by. Once it is saved, later scans find a price and no
                // longer list the model as unknown.
                models.append(QJsonObject{{QStringLiteral("model"), model},
                    {QStringLiteral("provider"), providerOf(state.root, model)}, {QStringLiteral("input"), 0.60},
                    {QStringLiteral("output"), 2.20}, {QStringLiteral("cached_read"), 0.11},
                    {QStringLiteral("cache_write"), 0.0}});
                state.root.insert(QStringLiteral("models"), models);
                tracked += 1;
                newModel = model;
            }
        }
        // A new price, a new model or a different tracked count each make this an update.
        changed = !changes.isEmpty() || !newModel.isEmpty()
            || tracked != before.value(QStringLiteral("tracked_models")).toInteger();
        pricing.insert(QStringLiteral("tools"), tools);
        pricing.insert(QStringLiteral("source"), source);
        // Without an etag in the registry the previous one stays.
        if (registry.value(QStringLiteral("etag")).isString())
            pricing.insert(QStringLiteral("etag"), registry.value(QStringLiteral("etag")));
        // Each completed sync moves the check time, even when nothing was new; the update time
        // moves only with a real change.
        pricing.insert(QStringLiteral("checked_at_ms"), u64(now));
        if (changed)
            pricing.insert(QStringLiteral("updated_at_ms"), u64(now));
        pricing.insert(QStringLiteral("last_trigger"), trigger);
        pricing.insert(QStringLiteral("tracked_models"), tracked);
        // Newest first: this run's changes lead and older ones fill up to the limit. With 3 new
        // and 20 old entries, 17 old ones stay. The new ones are not cut, so a run with more than
        // 20 changes keeps them all.
        QJsonArray recent = changes;
        for (const QJsonValue &c : pricing.value(QStringLiteral("recent_changes")).toArray()) {
            if (recent.size() < kRecentChangesKept)
                recent.append(c);
        }
        pricing.insert(QStringLiteral("recent_changes"), recent);
        // Must come before the save and the file below, since both work from the root and not from
        // this copy.
        state.root.insert(QStringLiteral("pricing"), pricing);
        state.save();
        // Written after the state, so an app woken by the changed file finds the new prices
        // already saved.
        writePricingFile(state.root, now);

        status = changed ? QStringLiteral("updated") : QStringLiteral("unchanged");
        // The pieces are joined with a semicolon, as in "Updated 2 prices from X; now pricing Y".
        QStringList parts;
        if (!changes.isEmpty())
            parts << QStringLiteral("Updated %1 %2 from %3")
                         .arg(changes.size())
                         .arg(changes.size() == 1 ? QStringLiteral("price") : QStringLiteral("prices"), source);
        if (!newModel.isEmpty())
            parts << QStringLiteral("now pricing ") + newModel;
        if (parts.isEmpty())
            parts << QStringLiteral("Prices unchanged (%1 models tracked)").arg(tracked);
        message = parts.join(QStringLiteral("; "));
        // At least one piece is present by now, so there is a first character. This turns a
        // message that begins with "now pricing" into "Now pricing".
        message[0] = message.at(0).toUpper();
    }

    // Built again from the root, so after a sync it shows the new values. On the skipped and fresh
    // paths the root was not touched.
    const QJsonObject summary = pricingCatalogSummary(state.root, now);
    inv.out = jsonLine({{QStringLiteral("status"), status}, {QStringLiteral("changed"), changed},
        {QStringLiteral("trigger"), trigger}, {QStringLiteral("source"), summary.value(QStringLiteral("source"))},
        {QStringLiteral("checked_at_ms"), summary.value(QStringLiteral("checked_at_ms"))},
        {QStringLiteral("updated_at_ms"), summary.value(QStringLiteral("updated_at_ms"))},
        {QStringLiteral("tracked_models"), summary.value(QStringLiteral("tracked_models"))},
        {QStringLiteral("changes"), changes}, {QStringLiteral("message"), message},
        {QStringLiteral("summary"), summary}});
}

void cmdPricingSetAuto(Invocation &inv, const Faults &)
{
    const QString cmd = QStringLiteral("pricing set-auto");
    const Flags f = parseFlags(cmd, inv.words, {}, {QStringLiteral("--json")});
    if (f.positional.size() != 1)
        usage(cmd + QStringLiteral(": expected true or false"));
    // Parsed before the state is opened for writing, so the word is checked ahead of any change.
    const bool enabled = parseBool(cmd, QStringLiteral("the switch"), f.positional.first());
    State state(State::Access::Write);
    QJsonObject pricing = state.root.value(QStringLiteral("pricing")).toObject();
    // Only the switch changes; rates, check time and recent changes stay as they were.
    pricing.insert(QStringLiteral("auto_sync"), enabled);
    state.root.insert(QStringLiteral("pricing"), pricing);
    state.save();
    // The file is refreshed after a switch just as after a sync. The reply is the bare summary,
    // without the status and change list that a sync returns.
    writePricingFile(state.root, nowMs());
    inv.out = jsonLine(pricingCatalogSummary(state.root, nowMs()));
}

void cmdUsageScan(Invocation &inv, const Faults &)
{
    const QString cmd = QStringLiteral("usage-scan");
    const Flags f = parseFlags(cmd, inv.words, {QStringLiteral("--window")}, {QStringLiteral("--json")});
    if (!f.positional.isEmpty())
        usage(cmd + QStringLiteral(": unexpected argument ") + f.positional.first());
    const QString window = f.values.value(QStringLiteral("--window"), QStringLiteral("30d"));
    if (!isWindow(window))
        usage(cmd + QStringLiteral(": unknown window \"") + window + QStringLiteral("\" (use 24h, 7d, 30d or all)"));
    State state(State::Access::Read);
    const QJsonObject &root = state.root;
    const quint64 now = nowMs();
    const quint64 from = windowStartMs(window, now);
    // An assumed share in percent, the same for all models and sources. It is reported as
    // savings_rate_pct beside the figures based on it.
    constexpr double kSavingsRatePct = 22.5;

    // Indexed by name so that each session needs one lookup instead of a walk through the list. If
    // a model is listed twice, the later entry counts.
    QHash<QString, QJsonObject> rates;
    for (const QJsonValue &v : root.value(QStringLiteral("models")).toArray())
        rates.insert(v.toObject().value(QStringLiteral("model")).toString(), v.toObject());

    // QMap rather than QHash, because keysByTotal relies on ordered keys for a stable output.
    QMap<QString, Tokens> byModel, bySource, byProvider;
    QMap<QString, QMap<QString, Tokens>> providerModels;
    QHash<QString, QSet<QString>> providerSessions;
    // A set, so several sessions on one day count as one observed day.
    QSet<quint64> days;
    QStringList unknown;
    Tokens all;
    quint64 sessions = 0;
    for (const QJsonValue &v : root.value(QStringLiteral("usage_sessions")).toArray()) {
        const QJsonObject s = v.toObject();
        const quint64 ts = toU64(s.value(QStringLiteral("ts")));
        // Both ends of the window are included; sessions dated after now are left out.
        if (ts < from || ts > now)
            continue;
        const QString model = s.value(QStringLiteral("model")).toString();
        Tokens t;
        t.input = toU64(s.value(QStringLiteral("input")));
        t.cachedRead = toU64(s.value(QStringLiteral("cached_read")));
        t.cacheWrite = toU64(s.value(QStringLiteral("cache_write")));
        t.output = toU64(s.value(QStringLiteral("output")));
        // Each record is one session, so summing this field in add counts the sessions of a group.
        t.sessions = 1;
        const auto rate = rates.constFind(model);
        // A model without a price is noted once. Its tokens still enter all the totals, but its
        // spend and its saved dollars stay at zero.
        if (rate == rates.constEnd()) {
            if (!unknown.contains(model))
                unknown << model;
        } else {
            const QJsonObject r = *rate;
            // Rates are per million tokens: 1,000,000 input tokens at 0.60 and 500,000 output
            // tokens at 2.20 cost 0.60 + 1.10 = 1.70 dollars.
            t.spend = (double(t.input) * r.value(QStringLiteral("input")).toDouble()
                          + double(t.output) * r.value(QStringLiteral("output")).toDouble()
                          + double(t.cachedRead) * r.value(QStringLiteral("cached_read")).toDouble()
                          + double(t.cacheWrite) * r.value(QStringLiteral("cache_write")).toDouble())
                / 1e6;
        }
        // What trimming tool output would save: a share of the context the agent re-reads.
        t.saved = quint64(double(t.input + t.cachedRead + t.cacheWrite) * kSavingsRatePct / 100.0);
        // Saved tokens are valued at the plain input rate, also where they were cached. Of
        // 1,000,000 context tokens 225,000 count as saved, which at 0.60 per million is 0.135
        // dollars. The iterator is still valid, as rates does not change during the loop.
        t.savedUsd
            = rate == rates.constEnd() ? 0.0 : double(t.saved) * rate->value(QStringLiteral("input")).toDouble() / 1e6;
        const QString provider = providerOf(root, model);
        // Indexing creates an empty sum on first use. Each session goes once into each grouping
        // and once into all, so the groups of one kind add up to the grand total.
        byModel[model].add(t);
        bySource[s.value(QStringLiteral("source")).toString()].add(t);
        byProvider[provider].add(t);
        providerModels[provider][model].add(t);
        all.add(t);
        // Whole-number division: 86,399,999 falls on day 0 and 86,400,000 on day 1.
        days.insert(ts / kDay);
        ++sessions;
    }

    QJsonArray providers;
    for (const QString &p : keysByTotal(byProvider)) {
        // value() returns a copy; binding it to a const reference keeps that copy alive until the
        // end of the loop body.
        const Tokens &t = byProvider.value(p);
        QJsonArray models;
        const QMap<QString, Tokens> &pm = providerModels.value(p);
        // Models are ranked within their own provider, by the same rule as the providers
        // themselves.
        for (const QString &m : keysByTotal(pm)) {
            QJsonObject mo = tokenFields(pm.value(m));
            mo.insert(QStringLiteral("model"), m);
            models.append(mo);
        }
        QJsonObject po = tokenFields(t);
        po.insert(QStringLiteral("id"), p);
        po.insert(QStringLiteral("name"), providerName(p));
        po.insert(QStringLiteral("est_gantrix_saved_tokens"), u64(t.saved));
        po.insert(QStringLiteral("est_gantrix_saved_usd"), round2(t.savedUsd));
        po.insert(QStringLiteral("sessions"), u64(t.sessions));
        po.insert(QStringLiteral("models"), models);
        providers.append(po);
    }
    QJsonArray sources;
    for (const QString &s : keysByTotal(bySource)) {
        const Tokens &t = bySource.value(s);
        QJsonObject so = tokenFields(t);
        so.insert(QStringLiteral("id"), s);
        so.insert(QStringLiteral("name"), sourceName(root, s));
        so.insert(QStringLiteral("sessions"), u64(t.sessions));
        // The source's part of all tokens: 300 of 1,200 gives 25.0. The test avoids dividing by
        // zero when all the sessions have no tokens. Each share is rounded on its own, so together
        // they may miss 100 slightly.
        so.insert(QStringLiteral("usage_share_pct"),
            all.total() ? round1(double(t.total()) * 100.0 / double(all.total())) : 0.0);
        so.insert(QStringLiteral("est_gantrix_saved_tokens"), u64(t.saved));
        so.insert(QStringLiteral("est_gantrix_saved_usd"), round2(t.savedUsd));
        // Measured against this source's own tokens, unlike the usage share above, which is
        // measured against all of them.
        so.insert(
            QStringLiteral("usage_saved_pct"), t.total() ? round1(double(t.saved) * 100.0 / double(t.total())) : 0.0);
        sources.append(so);
    }
    // The list is in order of first appearance until here. Sorting puts the unpriced model with
    // the most tokens first and keeps the earlier order for ties.
    std::stable_sort(unknown.begin(), unknown.end(),
        [&](const QString &a, const QString &b) { return byModel.value(a).total() > byModel.value(b).total(); });

    // Uses the same window and the same moment as the scan, so savings already made and estimated
    // savings cover the same period.
    const QJsonObject totals = dashboardSnapshot(root, window, now).value(QStringLiteral("totals")).toObject();
    const quint64 alreadySaved = toU64(totals.value(QStringLiteral("est_tokens_saved")));
    const quint64 raw = toU64(totals.value(QStringLiteral("effective_raw_b")));
    // Saved bytes as a percentage of the raw bytes: 800 of 1,000 gives 80.0. With no raw bytes in
    // the window it is a fixed 75.0.
    const double compression
        = raw ? round1(double(toU64(totals.value(QStringLiteral("bytes_saved")))) * 100.0 / double(raw)) : 75.0;
    const QJsonObject pricing = root.value(QStringLiteral("pricing")).toObject();
    // Everything the model reads; output tokens are left out.
    const double context = double(all.input + all.cachedRead + all.cacheWrite);
    const quint64 total = all.total();

    // scan_ms is calculated, not measured: 100 sessions give 40 + 300 = 340, so equal data gives
    // an equal figure. The runway gain is how much further the same quota would reach: with
    // 1,000,000 tokens and 200,000 saved, 1,000,000 / 800,000 - 1 is 25.0 percent. Its test that
    // the total exceeds the savings prevents both a division by zero and an unsigned subtraction
    // that wraps around.
    inv.out = jsonLine({
        {QStringLiteral("window"), window},
        {QStringLiteral("scan_ms"), u64(40 + sessions * 3)},
        {QStringLiteral("sessions_scanned"), u64(sessions)},
        {QStringLiteral("days_observed"), u64(quint64(days.size()))},
        {QStringLiteral("total_tokens"), u64(total)},
        {QStringLiteral("total_input_tokens"), u64(all.input)},
        {QStringLiteral("total_cached_read_tokens"), u64(all.cachedRead)},
        {QStringLiteral("total_cache_write_tokens"), u64(all.cacheWrite)},
        {QStringLiteral("total_output_tokens"), u64(all.output)},
        {QStringLiteral("est_total_spend_usd"), round2(all.spend)},
        {QStringLiteral("est_gantrix_saved_tokens"), u64(all.saved)},
        {QStringLiteral("est_gantrix_saved_usd"), round2(all.savedUsd)},
        {QStringLiteral("gantrix_already_saved_tokens"), u64(alreadySaved)},
        {QStringLiteral("gantrix_already_saved_usd"), totals.value(QStringLiteral("est_usd_saved"))},
        {QStringLiteral("context_share_pct"), total ? round1(context * 100.0 / double(total)) : 0.0},
        {QStringLiteral("measured_compression_pct"), compression},
        {QStringLiteral("savings_rate_pct"), kSavingsRatePct},
        {QStringLiteral("total_usage_saved_pct"), total ? round1(double(all.saved) * 100.0 / double(total)) : 0.0},
        {QStringLiteral("quota_runway_gain_pct"),
            total > all.saved ? round1((double(total) / double(total - all.saved) - 1.0) * 100.0) : 0.0},
        {QStringLiteral("pricing_source"), pricing.value(QStringLiteral("source"))},
        {QStringLiteral("pricing_updated_at_ms"), pricing.value(QStringLiteral("updated_at_ms"))},
        {QStringLiteral("unknown_models_seen"), stringArray(unknown)},
        {QStringLiteral("providers"), providers},
        {QStringLiteral("sources"), sources},
    });
}

} // namespace standin
