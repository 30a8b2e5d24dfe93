/*
 * Checks the shape of the animation curves and how a preset is replaced when motion is reduced or
 * switched off. Both switches are global state, so the test sets them before relying on them and
 * clears them at the end.
 */
#include "core/platform/AccessibilitySettings.h"
#include "core/foundation/GantrixMotion.h"

#include <gtest/gtest.h>

using namespace gantrix;

TEST(GantrixMotion, PresetsAndTheirReducedForms)
{
    // Critically damped springs never overshoot; the snappy one does, slightly; all end at 1.
    const QEasingCurve calm = GantrixMotion::calm().easing();
    const QEasingCurve snappy = GantrixMotion::snappySpring().easing();
    double calmMax = 0, snappyMax = 0;
    // Overshoot shows only between the end points, so the curves are sampled at 101 steps and the
    // highest value of each is kept.
    for (int i = 0; i <= 100; ++i) {
        calmMax = std::max(calmMax, calm.valueForProgress(i / 100.0));
        snappyMax = std::max(snappyMax, snappy.valueForProgress(i / 100.0));
    }
    EXPECT_LE(calmMax, 1.0);
    EXPECT_GT(snappyMax, 1.0);
    EXPECT_LT(snappyMax, 1.05);
    EXPECT_DOUBLE_EQ(calm.valueForProgress(1.0), 1.0);
    EXPECT_NEAR(GantrixMotion::hover().easing().valueForProgress(0.5), 0.75, 0.1);

    GantrixMotion::setAnimationsSettled(false);
    AccessibilitySettings::setReduceMotion(false);
    EXPECT_EQ(GantrixMotion::choose(GantrixMotion::calm(), GantrixMotion::Reduced::Fade), GantrixMotion::calm());
    AccessibilitySettings::setReduceMotion(true);
    // With reduced motion on, the second argument decides: Fade swaps in the short fade, None
    // drops the animation and Same keeps the preset.
    EXPECT_EQ(GantrixMotion::choose(GantrixMotion::calm(), GantrixMotion::Reduced::Fade), GantrixMotion::reducedFade());
    EXPECT_EQ(GantrixMotion::choose(GantrixMotion::hover(), GantrixMotion::Reduced::None), std::nullopt);
    EXPECT_EQ(GantrixMotion::choose(GantrixMotion::press(), GantrixMotion::Reduced::Same), GantrixMotion::press());
    AccessibilitySettings::setReduceMotion(false);
    // The global switch settles everything.
    GantrixMotion::setAnimationsSettled(true);
    // Reduced motion is off and Same would keep the preset, so the empty result comes from the
    // global switch alone.
    EXPECT_EQ(GantrixMotion::choose(GantrixMotion::calm(), GantrixMotion::Reduced::Same), std::nullopt);
    GantrixMotion::setAnimationsSettled(false);
}
