/*
 * Checks the pure calculations behind an activity chart, from raw buckets to drawn positions. Time
 * buckets and audit events become points with a value, tone and label; those points are then
 * spread along the x axis, smoothed into a sampled curve, matched to a pointer position and given
 * axis labels. The helpers build inputs with fixed times, so expected numbers can be worked out by
 * hand. Text that depends on the local time zone is matched by pattern instead.
 */
#include "core/foundation/ActivityRules.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace gantrix;

namespace {
// Each bucket spans exactly one hour, so buckets whose starts are H apart share a boundary: the
// end of one equals the start of the next.
TimeBucket bucket(quint64 startMs, quint64 events, quint64 commands, quint64 saved, quint64 sent, quint64 failures = 0)
{
    TimeBucket b;
    b.startMs = startMs;
    b.endMs = startMs + 3600000;
    b.events = events;
    b.commands = commands;
    b.bytesSaved = saved;
    b.sentB = sent;
    b.failures = failures;
    return b;
}

AuditEvent event(quint64 ts, const char *action)
{
    AuditEvent e;
    e.ts = ts;
    e.action = action;
    return e;
}

// The id is derived from the date, so two points with the same date also share an id.
SparkPoint at(double date, double value = 1)
{
    SparkPoint p;
    p.id = QString::number(date);
    p.date = date;
    p.value = value;
    return p;
}

const quint64 T0 = 1700000000000ULL;
const quint64 H = 3600000ULL;
} // namespace

TEST(ActivityPoints, ValuesTonesAndLabels)
{
    // Failures alone do not count as activity: when every value is 0 the result is an empty list,
    // even though the first bucket holds 3 failures.
    EXPECT_TRUE(activityPoints({bucket(T0, 0, 0, 0, 0, 3), bucket(T0 + H, 0, 0, 0, 0)}, {}).isEmpty());
    EXPECT_TRUE(activityPoints({}, {}).isEmpty());

    const QList<TimeBucket> buckets{
        bucket(T0, 7, 9, 0, 0), // value 9 from commands
        bucket(T0 + H, 1, 1, 1536, 512), // value 2 from bytes
        bucket(T0 + 2 * H, 0, 30, 0, 0), // peak (30), first of two
        bucket(T0 + 3 * H, 0, 30, 0, 0, 2), // same value, failures: warning
        bucket(T0 + 4 * H, 1, 1, 0, 0),
        bucket(T0 + 5 * H, 1, 1, 0, 0),
    };
    const QList<AuditEvent> audit{
        event(T0 + 10, "approved"), event(T0 + 20, "Denied"), // bucket 0: danger
        event(T0 + 4 * H + 5, "redacted"), event(T0 + 4 * H + 6, "approved"), // bucket 4: warning
        event(T0 + 5 * H + 5, "approved"), // bucket 5: success
        event(T0 + H, "blocked"), // on the 0/1 boundary: both
    };
    const auto pts = activityPoints(buckets, audit);
    // ASSERT rather than EXPECT, because the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(pts.size(), 6);
    EXPECT_EQ(pts[0].value, 9);
    // 1536 saved plus 512 sent is 2048 bytes, or 2 KB, which beats the single event and single
    // command.
    EXPECT_EQ(pts[1].value, 2.0);
    EXPECT_EQ(pts[0].tone, SoftTone::danger);
    EXPECT_EQ(pts[1].tone, SoftTone::danger) << "an event on a shared boundary belongs to both buckets";
    EXPECT_EQ(pts[2].tone, SoftTone::info) << "only the first peak";
    // This bucket ties with the peak of 30, but its 2 failures give it a warning tone.
    EXPECT_EQ(pts[3].tone, SoftTone::warning);
    // One redacted and one approved event fall in this bucket, and the more serious of the two
    // sets the tone.
    EXPECT_EQ(pts[4].tone, SoftTone::warning);
    EXPECT_EQ(pts[5].tone, SoftTone::success);
    EXPECT_EQ(pts[0].id, QString::number(T0));
    // Buckets count milliseconds while points carry seconds; the id keeps the millisecond start.
    EXPECT_DOUBLE_EQ(pts[0].date, T0 / 1000.0);
    // The label reports only the 1536 bytes saved (1.5 KB), although the value above also includes
    // the bytes sent.
    EXPECT_EQ(pts[1].label, "1 cmds · 1.5 KB trimmed");
    ASSERT_TRUE(pts[0].detail);
    EXPECT_TRUE(QRegularExpression("^\\d{1,2}:\\d\\d (AM|PM)$").match(*pts[0].detail).hasMatch())
        << pts[0].detail->toStdString();

    // A span of exactly two days switches details to month and day.
    const auto wide = activityPoints({bucket(T0, 1, 1, 0, 0), bucket(T0 + 48 * H, 1, 1, 0, 0)}, {});
    EXPECT_TRUE(QRegularExpression("^[A-Z][a-z]{2} \\d{1,2}$").match(*wide[0].detail).hasMatch());
    // All-zero values except events: no peak tone when the largest value is 0 cannot happen
    // here (events count), so check the flat case directly through the curve.
}

TEST(Sparkline, PositionsKernelAndSamples)
{
    EXPECT_TRUE(normalizedXPositions({}).isEmpty());
    EXPECT_EQ(normalizedXPositions({at(5)}), QList<double>{0.5});
    // These dates lie within half a second, so the points are spaced evenly by index. Scaled by
    // date they would land at 0, 1 and 0.4.
    EXPECT_EQ(normalizedXPositions({at(100), at(100.5), at(100.2)}), (QList<double>{0, 0.5, 1}));
    EXPECT_EQ(normalizedXPositions({at(0), at(50), at(100)}), (QList<double>{0, 0.5, 1}));
    // The kernel narrows as points are added, so a crowded curve keeps its separate bumps.
    EXPECT_DOUBLE_EQ(sparklineKernelWidth(3), 0.095);
    EXPECT_DOUBLE_EQ(sparklineKernelWidth(10), 0.055);
    EXPECT_DOUBLE_EQ(sparklineKernelWidth(40), 0.032);

    const QList<SparkPoint> flat{at(0, 0), at(1, 0), at(2, 0)};
    const auto c = curveSamples(flat, normalizedXPositions(flat));
    ASSERT_EQ(c.samples.size(), 128);
    // With all values at 0 the peak is held at 0.001 instead of 0, while the samples themselves
    // stay at 0.
    EXPECT_EQ(c.peak, 0.001);
    EXPECT_EQ(*std::max_element(c.samples.begin(), c.samples.end()), 0);
    EXPECT_TRUE(curveSamples({}, {}).samples.isEmpty());
    EXPECT_EQ(curveSamples({}, {}).peak, 1);
    const QList<SparkPoint> one{at(0, 0), at(10, 5), at(20, -3)};
    const auto xs = normalizedXPositions(one);
    const auto s = curveSamples(one, xs);
    // The middle point, value 5 at x 0.5, dominates its neighbours 0 and -3. The tolerance allows
    // for no sample landing exactly on 0.5.
    EXPECT_NEAR(s.peak, curveValueAt(one, xs, 0.5), 0.01);
}

TEST(Sparkline, HoverAndTooltipPlacement)
{
    const auto plot = sparklinePlot(216, 80);
    // 216 wide leaves 8 on each side. The baseline sits 8 above the bottom of 80, which puts the
    // top of the plot at 72 - 58 = 14.
    EXPECT_EQ(plot.width, 200);
    EXPECT_EQ(plot.height, 58);
    EXPECT_EQ(plot.baseline, 72);
    // Subtracting the margins from 10 would give -6, so the width is held at 1 or more.
    EXPECT_EQ(sparklinePlot(10, 10).width, 1);
    const QList<double> xs{0, 0.5, 1};
    EXPECT_EQ(sparklineHoverIndex({}, 50, plot), std::nullopt);
    EXPECT_EQ(sparklineHoverIndex({0.5}, 500, plot), 0);
    EXPECT_EQ(sparklineHoverIndex(xs, -40, plot), 0);
    EXPECT_EQ(sparklineHoverIndex(xs, 400, plot), 2);
    // The plot starts at x 8, so this is 50 / 200 = 0.25, exactly halfway between 0 and 0.5. One
    // pixel further gives 0.255, which is nearer to index 1.
    EXPECT_EQ(sparklineHoverIndex(xs, 8 + 50, plot), 0) << "a tie goes to the lower index";
    EXPECT_EQ(sparklineHoverIndex(xs, 8 + 51, plot), 1);

    const auto right = sparklineTooltipPlacement(300, 320);
    // To the right of x 300 only 20 remain, so the tooltip goes to the left of the pointer: its
    // right edge is at 290 and its left edge at 70.
    EXPECT_TRUE(right.trailingAligned);
    EXPECT_DOUBLE_EQ(right.width, 220);
    EXPECT_DOUBLE_EQ(right.left, 300 - 10 - 220);
    const auto left = sparklineTooltipPlacement(20, 320);
    EXPECT_FALSE(left.trailingAligned);
    EXPECT_DOUBLE_EQ(left.left, 30);
    EXPECT_DOUBLE_EQ(left.width, 220);
}

TEST(ActivityAxis, LabelsBySpanAndCount)
{
    EXPECT_TRUE(activityAxisLabels({}, 4).isEmpty());
    EXPECT_TRUE(activityAxisLabels({at(1.7e9)}, 4).isEmpty());
    EXPECT_TRUE(activityAxisLabels({at(1.7e9), at(1.7e9)}, 4).isEmpty());
    EXPECT_TRUE(activityAxisLabels({at(1.7e9 + 10), at(1.7e9)}, 4).isEmpty()) << "list order, not date order";
    const auto hour = activityAxisLabels({at(1.7e9), at(1.7e9 + 3600)}, 4);
    // Four intervals were requested, but two points can supply only two labels.
    EXPECT_EQ(hour.size(), 2);
    EXPECT_TRUE(QRegularExpression("^\\d{1,2}:\\d\\d (AM|PM)$").match(hour[0]).hasMatch());
    // Ten points spread evenly over three days, more than the five labels that four intervals
    // need.
    QList<SparkPoint> ten;
    for (int i = 0; i < 10; ++i)
        ten.append(at(1.7e9 + i * 3 * 86400 / 9.0));
    EXPECT_EQ(activityAxisLabels(ten, 4).size(), 5);
    // The limits are two days (172800 s) and 180 days (15552000 s). Exactly two days already shows
    // month and day, and exactly 180 days still does.
    EXPECT_EQ(axisLabelFormat(172799), AxisLabelFormat::hourMinute);
    EXPECT_EQ(axisLabelFormat(172800), AxisLabelFormat::monthDay);
    EXPECT_EQ(axisLabelFormat(15552000), AxisLabelFormat::monthDay);
    EXPECT_EQ(axisLabelFormat(15552001), AxisLabelFormat::monthYear);
    EXPECT_TRUE(QRegularExpression("^[A-Z][a-z]{2} \\d\\d$")
                    .match(formatAxisDate(1.7e9, AxisLabelFormat::monthYear))
                    .hasMatch());
    // Fewer than one interval draws as one: two labels, no division by zero.
    EXPECT_EQ(activityAxisLabels(ten, 0).size(), 2);
    EXPECT_EQ(activityAxisLabels(ten, -5).size(), 2);
}
