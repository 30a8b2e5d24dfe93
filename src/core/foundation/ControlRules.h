#pragma once

#include "core/foundation/SoftTone.h"

#include <QString>

#include <optional>

// The measurements and choices of the shared controls, as plain functions so tests can
// hold them to their tables without drawing anything.
namespace gantrix {

enum class SoftBadgeSize { sm, md };

// "99+" above 99, negatives as "0", the text when there is no count.
QString softBadgeLabel(const QString &text, std::optional<int> count);

// The halo pulses only for a live warning or danger badge, with motion allowed.
bool softBadgeHaloPulses(bool livePulse, SoftTone tone, bool reduceMotion, bool staticPreview);

struct SoftBadgeMetrics
{
    double height;
    double leadingInset;
    double trailingInset;
    bool showsIndicator;
    double indicatorBox; // 11 with a halo, 8 with a dot alone
    double fontSize;
    double minWidth; // a count badge is at least as wide as it is high
};
SoftBadgeMetrics softBadgeMetrics(SoftBadgeSize size, bool leadingDot, bool livePulse, bool hasCount);

// Skeleton and shimmer sweep: the three gradient stops (clear, highlight, clear) at the
// time `seconds`, for period P, scale S, offset O and half-width h.
struct SweepBand
{
    double centre;
    double start;
    double mid;
    double end;
};
SweepBand sweepBand(double seconds, double period, double scale, double offset, double halfWidth);
SweepBand skeletonSweep(double seconds);
SweepBand shimmerSweep(double seconds, double duration);

// Onboarding grid lines at 0, 44, 88... up to and including `extent`.
QList<double> gridLinePositions(double extent, double spacing = 44);

// Outcome glyph stroke width.
inline double strokeCheckmarkLineWidth(double size)
{
    return size * 0.09 > 1.6 ? size * 0.09 : 1.6;
}

// Emblem measurements for a tile of `size`.
struct EmblemGeometry
{
    double ringRadius;
    double lineWidth;
    double notchLength;
    double notchThickness;
    double dotDiameter;
    double haloDiameter;
};
EmblemGeometry apertureEmblemGeometry(double size);

} // namespace gantrix
