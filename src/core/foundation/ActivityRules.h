#pragma once

#include "core/engine/StatusRecords.h"
#include "core/foundation/SoftTone.h"

#include <QList>
#include <QString>

#include <optional>

namespace gantrix {

// One point of an activity sparkline. `date` is seconds since 1970.
struct SparkPoint
{
    QString id;
    double date = 0;
    double value = 0; // negative counts as 0
    QString label;
    std::optional<QString> detail;
    std::optional<SoftTone> tone;

    bool operator==(const SparkPoint &) const = default;
};

// The points of a status payload's time buckets (empty when there is no activity at all).
QList<SparkPoint> activityPoints(const GantrixStatusPayload &status);
QList<SparkPoint> activityPoints(const QList<TimeBucket> &buckets, const QList<AuditEvent> &audit);

// Horizontal positions in 0..1: by time, or evenly by index when all dates fall within a
// second; one point sits in the middle.
QList<double> normalizedXPositions(const QList<SparkPoint> &points);

// The Gaussian-smoothed curve: 128 samples and their peak (at least 0.001).
struct CurveSamples
{
    QList<double> samples;
    double peak = 1;
};
double sparklineKernelWidth(qsizetype pointCount);
CurveSamples curveSamples(const QList<SparkPoint> &points, const QList<double> &xs);
// The kernel sum at one position (where a point's dot sits on the curve).
double curveValueAt(const QList<SparkPoint> &points, const QList<double> &xs, double x);

// The plot area inside a view of `width` x `height`.
struct SparklinePlot
{
    double left = 8;
    double top = 14;
    double width = 1;
    double height = 1;
    double baseline = 15;
};
SparklinePlot sparklinePlot(double width, double height);

// The point under the pointer at `px`: the nearest position (lower index on ties).
std::optional<int> sparklineHoverIndex(const QList<double> &xs, double px, const SparklinePlot &plot);

// Where the tooltip box goes for a hovered point at `px` in a view `width` wide.
struct TooltipPlacement
{
    double left;
    double width;
    bool trailingAligned; // content at the box's trailing edge
};
TooltipPlacement sparklineTooltipPlacement(double px, double width);

// The time labels under the sparkline: first to last point's date in n = min(points - 1,
// intervals) steps (at least one: fewer intervals draw as one), formatted by the span.
QStringList activityAxisLabels(const QList<SparkPoint> &points, int intervals);
enum class AxisLabelFormat { hourMinute, monthDay, monthYear };
AxisLabelFormat axisLabelFormat(double spanSeconds);
QString formatAxisDate(double dateSeconds, AxisLabelFormat format);

} // namespace gantrix
