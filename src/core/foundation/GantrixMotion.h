#pragma once

#include <QEasingCurve>

#include <optional>

namespace gantrix {

// One animation preset: an ease-out or timing curve of a fixed duration, or a spring given
// by its response and damping fraction (run for 1.5 responses, by when it has settled).
struct MotionPreset
{
    enum class Curve { EaseOut, Spring, TimingCurve };
    Curve curve = Curve::EaseOut;
    double duration = 0; // seconds (ease-out and timing curves)
    double response = 0; // seconds (springs)
    double dampingFraction = 1; // springs: 1 is critically damped, below 1 overshoots
    double blendDuration = 0;
    double x1 = 0, y1 = 0, x2 = 0.58, y2 = 1; // control points of the timing curve

    static MotionPreset easeOut(double seconds);
    static MotionPreset spring(double response, double dampingFraction, double blendDuration = 0);
    static MotionPreset timingCurve(double x1, double y1, double x2, double y2, double seconds);

    // How long the animation runs, in milliseconds.
    int durationMs() const;
    QEasingCurve easing() const;

    bool operator==(const MotionPreset &) const = default;
};

// The shared presets, and the one switch that settles every animation (static previews, tests).
namespace GantrixMotion {

const MotionPreset &hover();
const MotionPreset &press();
const MotionPreset &quick();
const MotionPreset &calm();
const MotionPreset &morph();
const MotionPreset &snappySpring();
const MotionPreset &reducedFade();

// What a view does under Reduce Motion instead of its preset.
enum class Reduced { Fade, None, Same };

// The preset to run now: none when animations are settled; under Reduce Motion the
// reduced fade, nothing, or the same preset, as the view asks.
std::optional<MotionPreset> choose(const MotionPreset &preset, Reduced reduced);

// True in static previews (from the first use on) and wherever a test settles them: every
// animation then jumps to its end and clock-driven effects draw their resting state.
bool animationsSettled();
void setAnimationsSettled(bool settled);

// Reduce Motion is on (AccessibilitySettings).
bool reduceMotion();

} // namespace GantrixMotion
} // namespace gantrix
