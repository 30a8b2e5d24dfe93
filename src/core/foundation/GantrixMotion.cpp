/*
 * Describes animations as small value presets, turns a preset into a duration and a QEasingCurve,
 * and decides whether it may run now. Callers take a shared preset, pass it to choose(), and read
 * durationMs() and easing() from the result if there is one. A spring is played as a fixed-length
 * curve, so its response shows up in the duration and not in the curve. The settled state is one
 * process-wide atomic that falls back to the static-preview flag.
 */
#include "core/foundation/GantrixMotion.h"

#include "core/platform/AccessibilitySettings.h"
#include "core/foundation/GantrixThemeRules.h"

#include <QPointF>

#include <atomic>
#include <cmath>

namespace gantrix {

namespace {
constexpr double kSpringRunLength = 1.5; // responses until a spring counts as settled

// Springs normalised to their run length: with omega = 2 pi / response and run length
// k x response, omega t = 2 pi k u for u in [0, 1], whatever the response.
double springValue(double u, double zeta)
{
    // At u = 1 the critical spring has only reached about 0.9992 (wt is about 9.42), so the clamp
    // makes the animation end exactly on its target.
    if (u >= 1)
        return 1;
    if (u <= 0)
        return 0;
    const double wt = 2 * M_PI * kSpringRunLength * u;
    if (zeta >= 1)
        return 1 - (1 + wt) * std::exp(-wt);
    // Damping of 1 or more has returned above, so wd can't be zero in the division below.
    const double wd = std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * wt) * (std::cos(wd * wt) + zeta / wd * std::sin(wd * wt));
}
qreal criticalSpring(qreal u)
{
    return springValue(u, 1.0);
}
qreal bouncySpring(qreal u)
{
    // With damping 0.85 the curve peaks about 0.6% above the target near u = 0.63, then falls
    // back.
    return springValue(u, 0.85);
}

// -1: not set, so the static-preview flag decides; 0 or 1: set explicitly, which overrides that
// flag in both directions.
std::atomic<int> g_settled{-1};
} // namespace

MotionPreset MotionPreset::easeOut(double seconds)
{
    MotionPreset p;
    p.curve = Curve::EaseOut;
    p.duration = seconds;
    return p;
}

MotionPreset MotionPreset::spring(double response, double dampingFraction, double blendDuration)
{
    MotionPreset p;
    p.curve = Curve::Spring;
    p.response = response;
    p.dampingFraction = dampingFraction;
    p.blendDuration = blendDuration;
    // For a response of 0.22 s this gives 0.33 s, the run length that springValue() assumes.
    p.duration = response * kSpringRunLength;
    return p;
}

MotionPreset MotionPreset::timingCurve(double x1, double y1, double x2, double y2, double seconds)
{
    MotionPreset p;
    p.curve = Curve::TimingCurve;
    p.duration = seconds;
    p.x1 = x1;
    p.y1 = y1;
    p.x2 = x2;
    p.y2 = y2;
    return p;
}

int MotionPreset::durationMs() const
{
    // Rounds rather than truncates, so a product just below a whole number doesn't lose a
    // millisecond.
    return int(std::lround(duration * 1000));
}

QEasingCurve MotionPreset::easing() const
{
    switch (curve) {
    case Curve::Spring: {
        QEasingCurve c;
        // A custom easing function receives nothing but the progress, so the damping has to be
        // built into the function: any fraction below 1 selects the 0.85 curve.
        c.setCustomType(dampingFraction >= 1 ? criticalSpring : bouncySpring);
        return c;
    }
    case Curve::EaseOut: {
        // The platform ease-out: cubic-bezier(0, 0, 0.58, 1).
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }
    case Curve::TimingCurve: {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
        return c;
    }
    }
    return QEasingCurve(QEasingCurve::Linear);
}

namespace GantrixMotion {

const MotionPreset &hover()
{
    static const MotionPreset p = MotionPreset::easeOut(0.09);
    return p;
}
const MotionPreset &press()
{
    static const MotionPreset p = MotionPreset::easeOut(0.08);
    return p;
}
const MotionPreset &quick()
{
    static const MotionPreset p = MotionPreset::easeOut(0.15);
    return p;
}
const MotionPreset &calm()
{
    static const MotionPreset p = MotionPreset::spring(0.22, 1.0, 0);
    return p;
}
const MotionPreset &morph()
{
    static const MotionPreset p = MotionPreset::spring(0.26, 1.0, 0);
    return p;
}
const MotionPreset &snappySpring()
{
    static const MotionPreset p = MotionPreset::spring(0.22, 0.85, 0);
    return p;
}
const MotionPreset &reducedFade()
{
    static const MotionPreset p = MotionPreset::easeOut(0.14);
    return p;
}

std::optional<MotionPreset> choose(const MotionPreset &preset, Reduced reduced)
{
    // Tested first, so settled animations stay off even for views that ask for Reduced::Same.
    if (animationsSettled())
        return std::nullopt;
    if (!reduceMotion())
        return preset;
    switch (reduced) {
    case Reduced::Fade:
        return reducedFade();
    case Reduced::None:
        return std::nullopt;
    case Reduced::Same:
        return preset;
    }
    return preset;
}

bool animationsSettled()
{
    const int v = g_settled.load(std::memory_order_acquire);
    if (v >= 0)
        return v == 1;
    return GantrixTheme::isStaticPreview();
}

void setAnimationsSettled(bool settled)
{
    g_settled.store(settled ? 1 : 0, std::memory_order_release);
}

bool reduceMotion()
{
    return AccessibilitySettings::reduceMotion();
}

} // namespace GantrixMotion
} // namespace gantrix
