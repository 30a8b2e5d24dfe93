/*
 * Computes what the Overview tab shows from status, audit events and measured totals, with no
 * state kept between calls. Audit events are reduced to small ranking keys, ordered by urgency and
 * age, and then copied out in that order. Money passes through one clamping step before it is
 * formatted. For the split bar, the totals become weighted slices, and the slices then become
 * positioned segments that refer back to them by index. The remaining functions choose sections,
 * layout sizes and wording.
 */
#include "core/commandcenter/overview/OverviewRules.h"

#include "core/foundation/GantrixFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gantrix::OverviewRules {

namespace {

// Compares without regard to case, cheapest checks first: length, exact match, first letter, then
// the full folded comparison. The length check also keeps front() from being called on an empty
// string.
bool sameWord(const QString &action, QLatin1String word)
{
    // Words of other lengths or another first letter never fold to the same letters, and the
    // engine writes its actions in lower case: ranking a whole ledger per poll compares every
    // event against five words.
    if (action.size() != word.size() || action.isEmpty())
        return action.size() == word.size();
    if (action == word)
        return true;
    return action.front().toCaseFolded() == QChar(word.front()).toCaseFolded()
        && action.compare(word, Qt::CaseInsensitive) == 0;
}

// Holds an index instead of the event, so ranking moves small records and copies an AuditEvent
// just for the output.
struct RankedEvent
{
    int priority;
    quint64 ts;
    qsizetype index;

    // Lower priority first, then newer, then the received order: a total order, so the
    // result never depends on the sort.
    bool operator<(const RankedEvent &o) const
    {
        if (priority != o.priority)
            return priority < o.priority;
        if (ts != o.ts)
            return ts > o.ts;
        return index < o.index;
    }
};

} // namespace

Sections sections(bool hasStatus, bool statusUnavailable, int connectedAgentCount)
{
    Sections s;
    // An agent count of 0 means something only once a status exists; without that test the
    // first-run banner would appear during loading.
    s.banner = hasStatus && connectedAgentCount == 0;
    s.offline = statusUnavailable;
    s.dashboard = hasStatus;
    // The offline card and the dashboard can show together when an earlier status is kept after a
    // failure. Loading needs both flags to be false.
    s.loading = !hasStatus && !statusUnavailable;
    return s;
}

QString bannerTitle(int detectedAgentCount)
{
    if (detectedAgentCount > 0)
        return GantrixFormat::plural(detectedAgentCount, QStringLiteral("AI coding agent"))
            + QStringLiteral(" detected on this computer");
    return QStringLiteral("No AI coding agents detected on this computer");
}

QString offlineDetail(bool hasStatus, const StatusFailure &failure)
{
    const QString lastActivity = QStringLiteral("Showing the last available activity.");
    // Without a status there is no earlier activity on screen to refer to, so the failure is told
    // alone.
    if (!hasStatus)
        return failure.sentence();
    return failure.unreadable ? failure.sentence() + u' ' + lastActivity : lastActivity;
}

QString retryTitle(bool isRefreshing)
{
    return isRefreshing ? QStringLiteral("Refreshing…") : QStringLiteral("Retry");
}

QList<WindowOption> windowOptions()
{
    return {{QStringLiteral("24h"), QStringLiteral("24h")}, {QStringLiteral("7d"), QStringLiteral("7d")},
        {QStringLiteral("all"), QStringLiteral("All")}};
}

bool workspacesSideBySide(double contentWidth)
{
    return contentWidth >= workspacesSideBySideWidth;
}

QList<ClientRow> agentSavingsRows(const QList<ClientRow> &rows)
{
    QList<ClientRow> out;
    for (const ClientRow &row : rows)
        if (row.events != 0)
            out.append(row);
    return out;
}

int actionPriority(const QString &action)
{
    if (sameWord(action, QLatin1String("blocked")) || sameWord(action, QLatin1String("denied"))
        || sameWord(action, QLatin1String("read_only_blocked")))
        return 0;
    if (sameWord(action, QLatin1String("redacted")))
        return 1;
    if (sameWord(action, QLatin1String("approved")))
        return 2;
    return 3;
}

// Events with (priority, time) of (3, 50), (0, 10) and (0, 20) come out as the third, the second,
// then the first: urgency outweighs age, and newer wins within it.
QList<AuditEvent> prioritizeAuditEvents(const QList<AuditEvent> &events)
{
    QList<RankedEvent> ranked;
    ranked.reserve(events.size());
    for (qsizetype i = 0; i < events.size(); ++i)
        ranked.append({actionPriority(events[i].action), events[i].ts, i});
    std::stable_sort(ranked.begin(), ranked.end());
    QList<AuditEvent> out;
    out.reserve(events.size());
    for (const RankedEvent &r : ranked)
        out.append(events[r.index]);
    return out;
}

QList<AuditEvent> mostUrgentAuditEvents(const QList<AuditEvent> &events, qsizetype limit)
{
    if (limit <= 0)
        return {};
    // A short sorted list of the best so far: one pass, no copy of the whole ledger.
    QList<RankedEvent> best;
    best.reserve(limit + 1);
    for (qsizetype i = 0; i < events.size(); ++i) {
        const RankedEvent r{actionPriority(events[i].action), events[i].ts, i};
        // Once the list is full, an event that does not beat the worst one kept cannot enter the
        // result, so most of a long ledger costs one comparison here.
        if (best.size() == limit && !(r < best.back()))
            continue;
        // Inserting at the upper bound keeps the list sorted, which the test against back() and
        // the removal of the last entry rely on. The list holds limit + 1 entries for a moment,
        // hence the reserve above.
        best.insert(std::upper_bound(best.begin(), best.end(), r), r);
        if (best.size() > limit)
            best.removeLast();
    }
    QList<AuditEvent> out;
    out.reserve(best.size());
    for (const RankedEvent &r : best)
        out.append(events[r.index]);
    return out;
}

QString firewallBadgeLabel(const QString &action)
{
    const QString lower = action.toLower();
    if (lower == u"read_only_blocked")
        return QStringLiteral("Read-only");
    if (lower == u"blocked")
        return QStringLiteral("Blocked");
    if (lower == u"denied")
        return QStringLiteral("Denied");
    if (lower == u"redacted")
        return QStringLiteral("Redacted");
    if (lower == u"approved")
        return QStringLiteral("Approved");
    // Unknown actions still get a readable label: "TOOL_call" is lower-cased, becomes "tool call"
    // and ends as "Tool Call".
    QString out = lower;
    out.replace(QLatin1Char('_'), QLatin1Char(' '));
    bool wordStart = true;
    for (QChar &c : out) {
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            c = c.toUpper();
            wordStart = false;
        }
    }
    return out;
}

QString firewallSubtitle(const AuditEvent &event, quint64 nowMs)
{
    return event.client + QStringLiteral(" · ") + GantrixFormat::safeRelativeTimeMs(event.ts, nowMs);
}

double sanitizedUsd(double amount)
{
    // NaN needs its own test because it compares false with everything: it would slip past the
    // check for negatives and come out of std::min unchanged.
    if (std::isnan(amount) || amount < 0)
        return 0;
    return std::min(amount, maxUsd);
}

QString formattedUsd(double amount)
{
    const double x = sanitizedUsd(amount);
    // The choice is made before rounding, so 99.6 still goes to Formatters::usd. From 100 up,
    // 100.5 gives 100 and 101.5 gives 102.
    if (x >= 100) {
        // Halves to the even neighbour (the default rounding mode), then a conversion that
        // is defined: x is at most maxUsd.
        return QStringLiteral("$") + GantrixFormat::groupedInt(quint64(std::nearbyint(x)));
    }
    return Formatters::usd(x);
}

QString agentUsd(double amount)
{
    return QStringLiteral("$") + formatFixed(sanitizedUsd(amount), 2);
}

quint64 saturatingAdd(quint64 a, quint64 b)
{
    quint64 sum = 0;
    // The builtin returns true when the sum wrapped around.
    if (__builtin_add_overflow(a, b, &sum))
        return std::numeric_limits<quint64>::max();
    return sum;
}

// Average bytes handled per command, used to give counts a width comparable with byte totals. With
// 3000 bytes sent, 1000 saved and 8 commands, one secret or threat weighs 4000 / 8 = 500.
double tickCountWeight(const MeasuredTotals &totals)
{
    const quint64 s = saturatingAdd(totals.sentB, totals.bytesSaved);
    if (s == 0)
        return 1;
    // Zero commands divide by 1. The saturated sum matters here, since a wrapped one could give
    // huge totals a tiny weight.
    const double k = double(s) / double(std::max<quint64>(totals.commands, 1));
    return (std::isnan(k) || k < 1) ? 1 : k;
}

// The value sets a slice's width, while the formatted text keeps the real figure: at a weight of
// 500, 3 secrets measure 1500 but still read as 3.
QList<TickSlice> buildTickSlices(const MeasuredTotals &totals)
{
    const double k = tickCountWeight(totals);
    return {
        {QStringLiteral("trimmed"), QStringLiteral("Trimmed"), double(totals.bytesSaved),
            Formatters::compactBytes(totals.bytesSaved), ChartColor::blue},
        {QStringLiteral("sent"), QStringLiteral("Sent"), double(totals.sentB), Formatters::compactBytes(totals.sentB),
            ChartColor::purple},
        {QStringLiteral("scrubbed"), QStringLiteral("Scrubbed"), k * double(totals.secretsRedacted),
            GantrixFormat::compactCount(totals.secretsRedacted), ChartColor::amber},
        {QStringLiteral("blocked"), QStringLiteral("Blocked"), k * double(totals.threatsBlocked),
            GantrixFormat::compactCount(totals.threatsBlocked), ChartColor::danger},
    };
}

// Two passes: the first finds the total and the number of visible slices, the second places them.
// With values 1000, 3000, 0, 0 and a width of 203, one gap leaves 200, giving segments of 50 at x
// 0 and 150 at x 53.
QList<SplitSegment> splitSegments(const QList<TickSlice> &slices, double barWidth)
{
    QList<SplitSegment> out;
    double total = 0;
    int visible = 0;
    for (const TickSlice &s : slices) {
        if (s.value > 0) {
            total += s.value;
            ++visible;
        }
    }
    if (visible == 0)
        return out;
    // Gaps come off before the width is shared out. A bar too narrow for its gaps gets segments of
    // width 0 instead of negative ones.
    const double usable = std::max(0.0, barWidth - splitGap * double(visible - 1));
    const double d = total <= 1 ? 1 : total;
    double x = 0;
    for (int i = 0; i < slices.size(); ++i) {
        // This must match the test in the first pass, or the gap count would be off. Written this
        // way it also skips NaN.
        if (!(slices[i].value > 0))
            continue;
        const double w = usable * slices[i].value / d;
        // The index is the position in the full list, skipped slices included, so callers can look
        // up the slice directly.
        out.append({i, x, w});
        x += w + splitGap;
    }
    return out;
}

double segmentOpacity(const std::optional<QString> &hovered, const QString &sliceId)
{
    return (!hovered || *hovered == sliceId) ? 1.0 : splitDimmedOpacity;
}

QString segmentTooltip(const TickSlice &slice)
{
    return slice.label + QStringLiteral(" · ") + slice.formattedValue;
}

SavingsLayout savingsLayout(double width)
{
    const bool narrow = width < savingsNarrowBelow;
    SavingsLayout l;
    l.narrow = narrow;
    l.horizontalPadding = narrow ? 13 : 16;
    l.stacked = narrow;
    // Tiles take 61% of the width up to 408: a width of 600 gives 366, and the cap applies from
    // about 669.
    l.tileGroupMaxWidth = narrow ? std::nullopt : std::optional<double>(std::min(width * 0.61, 408.0));
    l.amountFontSize = narrow ? 27 : 31;
    l.tileLeadingPadding = narrow ? 8 : 12;
    l.sparklineHeight = narrow ? 88 : 106;
    l.axisIntervals = narrow ? 4 : 6;
    return l;
}

qint64 trimmedShare(quint64 bytesSaved, quint64 sentB)
{
    // Adding as doubles avoids the wrap-around that two large unsigned totals could cause. Saving
    // 1000 bytes and sending 2000 gives 33.
    const double t = double(bytesSaved) + double(sentB);
    if (!(t > 0))
        return 0;
    return qint64(std::round(double(bytesSaved) * 100.0 / t));
}

QString tokensSavedLine(quint64 estTokensSaved)
{
    return Formatters::compactTokens(estTokensSaved) + QStringLiteral(" tokens saved");
}

QString tokensSavedTooltip(quint64 estTokensSaved)
{
    return GantrixFormat::plural(estTokensSaved, QStringLiteral("token")) + QStringLiteral(" saved");
}

QString compressionValue(double compressionRatio)
{
    // A ratio the engine could not compute reads as "no compression".
    const double r = (std::isfinite(compressionRatio) && compressionRatio >= 0) ? compressionRatio : 1.0;
    return formatFixed(r, 1) + QStringLiteral("×");
}

QString compressionTooltip(const MeasuredTotals &totals)
{
    return QString::number(trimmedShare(totals.bytesSaved, totals.sentB)) + QStringLiteral("% trimmed · ")
        + QString::number(totals.medianMs) + QStringLiteral(" ms median");
}

QString secretsTooltip(quint64 secretsRedacted)
{
    return GantrixFormat::plural(secretsRedacted, QStringLiteral("secret")) + QStringLiteral(" scrubbed");
}

QString threatsTooltip(quint64 threatsBlocked)
{
    return GantrixFormat::plural(threatsBlocked, QStringLiteral("threat")) + QStringLiteral(" stopped");
}

QString commandsReadout(quint64 commands)
{
    return GantrixFormat::plural(commands, QStringLiteral("command"));
}

// A label that is present but empty still replaces the count, because the test is for presence,
// not content.
QString activityReadout(const std::optional<QString> &hoveredLabel, quint64 commands)
{
    return hoveredLabel ? *hoveredLabel : commandsReadout(commands);
}

} // namespace gantrix::OverviewRules
