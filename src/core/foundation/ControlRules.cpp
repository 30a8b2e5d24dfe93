/*
 * Computes labels, insets, gradient stops, grid positions and emblem sizes for shared controls, as
 * pure functions of their arguments. The two named sweeps feed their own constants into one common
 * band calculation. Time is passed in by the caller, so the same second gives the same picture.
 */
#include "core/foundation/ControlRules.h"

#include <QList>

#include <algorithm>
#include <cmath>

namespace gantrix {

QString softBadgeLabel(const QString &text, std::optional<int> count)
{
    if (!count)
        return text;
    if (*count > 99)
        return QStringLiteral("99+");
    return QString::number(std::max(*count, 0));
}

bool softBadgeHaloPulses(bool livePulse, SoftTone tone, bool reduceMotion, bool staticPreview)
{
    return livePulse && (tone == SoftTone::warning || tone == SoftTone::danger) && !reduceMotion && !staticPreview;
}

SoftBadgeMetrics softBadgeMetrics(SoftBadgeSize size, bool leadingDot, bool livePulse, bool hasCount)
{
    SoftBadgeMetrics m{};
    const bool md = size == SoftBadgeSize::md;
    m.height = md ? 20 : 18;
    m.fontSize = md ? 11 : 10.5;
    // A count takes the indicator's place, even on a live badge.
    m.showsIndicator = !hasCount && (leadingDot || livePulse);
    m.indicatorBox = livePulse ? 11 : 8;
    if (hasCount) {
        m.leadingInset = 5;
        m.trailingInset = 5;
        m.minWidth = m.height;
    } else {
        const double base = md ? 8 : 7;
        // An indicator pulls the leading edge in by one: a medium badge with a dot gets 7 before
        // and 8 after.
        m.leadingInset = m.showsIndicator ? base - 1 : base;
        m.trailingInset = base;
        m.minWidth = 0;
    }
    return m;
}

SweepBand sweepBand(double seconds, double period, double scale, double offset, double halfWidth)
{
    // Phase runs from 0 up to 1 and restarts each period. For the skeleton at 1.1 s it is 0.5, so
    // the centre is 0.5 * 1.8 - 0.4 = 0.5 and the stops are 0.26, 0.5 and 0.74.
    const double phase = std::fmod(seconds, period) / period;
    const double centre = phase * scale - offset;
    return {centre, std::max(centre - halfWidth, 0.0), std::min(std::max(centre, 0.0), 1.0),
        std::min(centre + halfWidth, 1.0)};
}

SweepBand skeletonSweep(double seconds)
{
    return sweepBand(seconds, 2.2, 1.8, 0.4, 0.24);
}

SweepBand shimmerSweep(double seconds, double duration)
{
    // A zero or negative duration becomes one second, since the period is a divisor.
    return sweepBand(seconds, duration > 0 ? duration : 1.0, 1.7, 0.35, 0.22);
}

QList<double> gridLinePositions(double extent, double spacing)
{
    QList<double> out;
    // Written as a negation so that a NaN extent is rejected too.
    if (!(extent >= 0) || spacing <= 0)
        return out;
    for (int i = 0; i * spacing <= extent + 1e-9; ++i)
        out.append(i * spacing);
    return out;
}

EmblemGeometry apertureEmblemGeometry(double size)
{
    EmblemGeometry g{};
    g.ringRadius = 0.3 * size;
    g.lineWidth = std::max(0.082 * size, 1.5);
    g.notchLength = std::max(0.11 * size, 2.0);
    g.notchThickness = std::max(0.058 * size, 1.15);
    g.dotDiameter = 0.25 * size;
    g.haloDiameter = 1.12 * size;
    return g;
}

} // namespace gantrix
