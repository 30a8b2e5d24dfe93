/*
 * Turns status buckets and audit events into the points, curve, axis labels and hover geometry of
 * an activity sparkline. activityPoints makes one point per bucket, converting epoch milliseconds
 * to seconds, and normalizedXPositions places the points between 0 and 1. That one position list
 * has to go to both the curve and the hover functions, in point order, so that they agree. The
 * curve is a sum of Gaussian bumps, one for each point with a positive value.
 */
#include "core/foundation/ActivityRules.h"

#include "core/foundation/GantrixFormat.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace gantrix {

namespace {
// A fixed locale keeps month names and AM/PM in English whatever the user's settings are.
const QLocale &english()
{
    static const QLocale l(QLocale::English, QLocale::UnitedStates);
    return l;
}

QDateTime localTime(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(seconds * 1000.0))).toLocalTime();
}

// The match is exact, so the caller lower-cases the text and the words must be given in lower
// case.
bool isOneOf(const QString &lowered, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (lowered == QLatin1String(w))
            return true;
    return false;
}

// What an audit event can give its bucket's tone, read once per event: a poll's status holds
// thousands of events, and every bucket looks at every one that falls inside it.
struct ToneEvent
{
    quint64 ts = 0;
    bool danger = false;
    bool redacted = false;
    bool approved = false;
};

QList<ToneEvent> toneEvents(const QList<AuditEvent> &audit)
{
    QList<ToneEvent> out;
    for (const AuditEvent &e : audit) {
        const QString a = e.action.toLower();
        ToneEvent t{e.ts, isOneOf(a, {"blocked", "denied", "read_only_blocked"}), isOneOf(a, {"redacted"}),
            isOneOf(a, {"approved"})};
        // Events that cannot affect a tone are dropped here, which shortens the scan that every
        // bucket repeats.
        if (t.danger || t.redacted || t.approved)
            out.append(t);
    }
    return out;
}
} // namespace

// The span is in seconds: under 2 days (172800) gives clock times, up to and including 180 days
// (15552000) gives month and day, and anything longer gives month and year.
AxisLabelFormat axisLabelFormat(double span)
{
    if (span < 172800)
        return AxisLabelFormat::hourMinute;
    if (span <= 15552000)
        return AxisLabelFormat::monthDay;
    return AxisLabelFormat::monthYear;
}

QString formatAxisDate(double dateSeconds, AxisLabelFormat format)
{
    const QDateTime dt = localTime(dateSeconds);
    switch (format) {
    case AxisLabelFormat::hourMinute:
        return english().toString(dt, QStringLiteral("h:mm AP"));
    case AxisLabelFormat::monthDay:
        return english().toString(dt, QStringLiteral("MMM d"));
    case AxisLabelFormat::monthYear:
        return english().toString(dt, QStringLiteral("MMM yy"));
    }
    return {};
}

QList<SparkPoint> activityPoints(const GantrixStatusPayload &status)
{
    return activityPoints(status.snapshot.buckets, status.audit);
}

QList<SparkPoint> activityPoints(const QList<TimeBucket> &buckets, const QList<AuditEvent> &audit)
{
    QList<SparkPoint> out;
    // Without this activity the result is empty; failures alone do not count. The early return
    // also covers an empty bucket list, on which max_element, first() and last() below would be
    // invalid.
    const bool any = std::any_of(buckets.begin(), buckets.end(),
        [](const TimeBucket &b) { return b.events || b.commands || b.bytesSaved || b.sentB; });
    if (!any)
        return out;

    QList<double> values;
    values.reserve(buckets.size());
    for (const TimeBucket &b : buckets) {
        // The value is the traffic in KiB, or the larger count when no bytes moved: 1024 saved
        // plus 1024 sent gives 2, while no bytes, 3 events and 5 commands give 5.
        double v = (double(b.bytesSaved) + double(b.sentB)) / 1024.0;
        if (!(v > 0))
            v = double(std::max(b.events, b.commands));
        values.append(v);
    }
    const double largest = *std::max_element(values.begin(), values.end());
    int peak = -1;
    // The exact comparison works because largest was copied from this list; on a tie the earliest
    // bucket is the peak.
    if (largest > 0)
        peak = int(std::find(values.begin(), values.end(), largest) - values.begin());

    // Converting before subtracting keeps unsigned arithmetic from wrapping if the last bucket
    // starts before the first.
    const double span = (double(buckets.last().startMs) - double(buckets.first().startMs)) / 1000.0;
    const AxisLabelFormat detailFormat = span < 172800 ? AxisLabelFormat::hourMinute : AxisLabelFormat::monthDay;

    const QList<ToneEvent> toned = toneEvents(audit);
    for (int i = 0; i < buckets.size(); ++i) {
        const TimeBucket &b = buckets[i];
        bool danger = false, redacted = false, approved = false;
        for (const ToneEvent &e : toned) {
            // Both ends are inclusive, so an event on an edge shared by two buckets tones both.
            if (e.ts < b.startMs || e.ts > b.endMs)
                continue;
            danger = danger || e.danger;
            redacted = redacted || e.redacted;
            approved = approved || e.approved;
        }
        // The first match wins: a bucket with a blocked and an approved event is danger, and the
        // peak gets info only if nothing else set a tone.
        std::optional<SoftTone> tone;
        if (danger)
            tone = SoftTone::danger;
        else if (redacted || b.failures > 0)
            tone = SoftTone::warning;
        else if (approved)
            tone = SoftTone::success;
        else if (i == peak)
            tone = SoftTone::info;

        SparkPoint p;
        p.id = QString::number(b.startMs);
        p.date = double(b.startMs) / 1000.0;
        p.value = values[i];
        p.label = GantrixFormat::compactCount(b.commands) + QStringLiteral(" cmds · ")
            + Formatters::compactBytes(b.bytesSaved) + QStringLiteral(" trimmed");
        p.detail = formatAxisDate(p.date, detailFormat);
        p.tone = tone;
        out.append(p);
    }
    return out;
}

QList<double> normalizedXPositions(const QList<SparkPoint> &points)
{
    const qsizetype n = points.size();
    if (n == 0)
        return {};
    if (n == 1)
        return {0.5};
    double tmin = points[0].date, tmax = points[0].date;
    for (const auto &p : points) {
        tmin = std::min(tmin, p.date);
        tmax = std::max(tmax, p.date);
    }
    QList<double> xs;
    xs.reserve(n);
    // Dates at most one second apart are spaced by index instead, which also avoids dividing by
    // zero: three equal dates give 0, 0.5 and 1.
    if (tmax - tmin > 1) {
        for (const auto &p : points)
            xs.append((p.date - tmin) / (tmax - tmin));
    } else {
        for (qsizetype i = 0; i < n; ++i)
            xs.append(double(i) / double(n - 1));
    }
    return xs;
}

double sparklineKernelWidth(qsizetype n)
{
    return std::clamp(0.55 / double(std::max<qsizetype>(n, 3)), 0.032, 0.095);
}

namespace {
// Needs a positive vmax, which maxValue ensures. Each weight is the point's share of vmax, with
// negative values taken as 0.
double kernelSum(const QList<SparkPoint> &points, const QList<double> &xs, double t, double vmax, double sigma)
{
    double s = 0;
    for (qsizetype k = 0; k < points.size() && k < xs.size(); ++k) {
        const double w = std::max(points[k].value, 0.0) / vmax;
        // Written as a negation so that a NaN weight is skipped too.
        if (!(w > 0))
            continue;
        const double d = t - xs[k];
        s += w * std::exp(-(d * d) / (2 * sigma * sigma));
    }
    return s;
}

double maxValue(const QList<SparkPoint> &points)
{
    double vmax = 0.000001;
    for (const auto &p : points)
        vmax = std::max(vmax, p.value);
    return vmax;
}
} // namespace

// Samples the curve at 128 even steps from 0 to 1, both ends included. The peak can pass 1 where
// bumps overlap, and it is never below 0.001, so a caller can divide by it; no points give no
// samples and a peak of 1.
CurveSamples curveSamples(const QList<SparkPoint> &points, const QList<double> &xs)
{
    CurveSamples out;
    if (points.isEmpty()) {
        out.peak = 1;
        return out;
    }
    const double vmax = maxValue(points);
    const double sigma = sparklineKernelWidth(points.size());
    out.samples.reserve(128);
    double peak = 0.001;
    for (int j = 0; j < 128; ++j) {
        const double s = kernelSum(points, xs, j / 127.0, vmax, sigma);
        out.samples.append(s);
        peak = std::max(peak, s);
    }
    out.peak = peak;
    return out;
}

// Uses the same vmax and width as curveSamples, so the result is on the scale of the raw samples,
// not yet divided by their peak.
double curveValueAt(const QList<SparkPoint> &points, const QList<double> &xs, double x)
{
    if (points.isEmpty())
        return 0;
    return kernelSum(points, xs, x, maxValue(points), sparklineKernelWidth(points.size()));
}

// Takes 16 off the width and 22 off the height: 100 by 60 gives 84 by 38 with the baseline at 52.
// The minimum of 1 keeps sparklineHoverIndex from dividing by zero.
SparklinePlot sparklinePlot(double width, double height)
{
    SparklinePlot p;
    p.width = (width - 16 >= 1 && width >= 1) ? width - 16 : 1;
    p.height = std::max(height - 22, 1.0);
    p.baseline = p.height + 14;
    return p;
}

std::optional<int> sparklineHoverIndex(const QList<double> &xs, double px, const SparklinePlot &plot)
{
    if (xs.isEmpty())
        return std::nullopt;
    if (xs.size() == 1)
        return 0;
    // A pointer outside the plot is clamped to its nearer edge, so it still selects a point.
    const double u = std::clamp((px - plot.left) / plot.width, 0.0, 1.0);
    int best = 0;
    double bestD = std::fabs(xs[0] - u);
    for (int i = 1; i < xs.size(); ++i) {
        const double d = std::fabs(xs[i] - u);
        // The strict comparison gives a tie to the lower index.
        if (d < bestD) {
            best = i;
            bestD = d;
        }
    }
    return best;
}

TooltipPlacement sparklineTooltipPlacement(double px, double width)
{
    const double W = std::max(width, 1.0);
    const double widest = std::max(std::min(W - 24, 220.0), 60.0);
    // Past 55% of the width the tooltip goes left of the pointer, otherwise right, with a gap of
    // 10 where there is room. For width 300, px 250 gives left 20 and width 220; px 100 gives left
    // 110 and width 180.
    if (px > 0.55 * W) {
        const double w = std::min(std::max(std::min(px - 20, W - 20), 60.0), widest);
        return {std::max(px - 10 - w, 10.0), w, true};
    }
    const double left = std::min(std::max(W - 70, 10.0), px + 10);
    const double w = std::min(std::max(W - 10 - left, 60.0), widest);
    return {left, w, false};
}

// Labels mark even steps between the first and last dates, not the points' own dates. Five points
// with 3 intervals give 4 labels; a last date not after the first gives none.
QStringList activityAxisLabels(const QList<SparkPoint> &points, int intervals)
{
    if (points.isEmpty())
        return {};
    const double first = points.first().date;
    const double last = points.last().date;
    if (!(last > first))
        return {};
    const double span = last - first;
    // Callers pass at least one interval; fewer draws as one rather than dividing by zero.
    const qsizetype n = std::max<qsizetype>(1, std::min<qsizetype>(points.size() - 1, intervals));
    const AxisLabelFormat format = axisLabelFormat(span);
    QStringList out;
    for (qsizetype i = 0; i <= n; ++i)
        out.append(formatAxisDate(first + span * double(i) / double(n), format));
    return out;
}

} // namespace gantrix
