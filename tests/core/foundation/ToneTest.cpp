/*
 * Pins how protection modes, risk words and action words map to tones, and how the preview
 * directory is read from an argument list. Almost all inputs are literals with the expected result
 * beside them, so the tests share no state. The last expectation instead reads the state of the
 * running test process.
 */
#include "core/store/ToastAccent.h"
#include "core/foundation/GantrixThemeRules.h"
#include "core/foundation/ModePresentation.h"

#include <gtest/gtest.h>

using namespace gantrix;

// The mode switch's toast shows the dot of the tone the mode's badge wears, for every mode.
TEST(SoftTone, ModeToastDotsMatchTheModeBadges)
{
    for (ProtectionMode mode : allProtectionModes) {
        const ToastAccent accent = toastAccentForMode(mode);
        EXPECT_TRUE(isToneDot(accent)) << rawValue(mode).toStdString();
        // The accent and the tone are different types, so they are matched by text: a dot's token
        // name has to stay equal to the raw value of its tone.
        EXPECT_EQ(tokenName(accent), rawValue(modeTone(mode))) << rawValue(mode).toStdString();
    }
}

TEST(ToneMaps, RiskAndActionFoldCase)
{
    struct Case
    {
        const char *text;
        SoftTone tone;
    };
    // Unknown and empty risks fall back to neutral.
    const Case risks[] = {{"critical", SoftTone::danger}, {"HIGH", SoftTone::danger}, {"High", SoftTone::danger},
        {"medium", SoftTone::warning}, {"Mutating", SoftTone::warning}, {"low", SoftTone::neutral},
        {"whatever", SoftTone::neutral}, {"", SoftTone::neutral}};
    for (const auto &c : risks)
        EXPECT_EQ(GantrixTheme::toneForRisk(c.text), c.tone) << c.text;
    // An empty action falls back to info, not to neutral as a risk does.
    const Case actions[] = {{"blocked", SoftTone::danger}, {"Denied", SoftTone::danger},
        {"READ_ONLY_BLOCKED", SoftTone::danger}, {"redacted", SoftTone::warning}, {"Approved", SoftTone::success},
        {"allowed", SoftTone::info}, {"", SoftTone::info}};
    for (const auto &c : actions)
        EXPECT_EQ(GantrixTheme::toneForAction(c.text), c.tone) << c.text;
}

TEST(StaticPreview, NeedsADirectoryAfterTheFlag)
{
    using GantrixTheme::previewDirectoryArgument;
    EXPECT_EQ(previewDirectoryArgument({"app", "--render-previews", "/tmp/out"}), QString("/tmp/out"));
    EXPECT_EQ(previewDirectoryArgument({"app", "--background", "--render-previews", "out"}), QString("out"));
    // A bare flag must not switch a live app into still previews.
    EXPECT_EQ(previewDirectoryArgument({"app", "--render-previews"}), std::nullopt);
    // A word that starts with dashes is taken as the next flag, not as a directory.
    EXPECT_EQ(previewDirectoryArgument({"app", "--render-previews", "--background"}), std::nullopt);
    EXPECT_EQ(previewDirectoryArgument({"app", "--render-previews", ""}), std::nullopt);
    // The joined form is not split at the equals sign, and the flag is matched case-sensitively.
    EXPECT_EQ(previewDirectoryArgument({"app", "--render-previews=out"}), std::nullopt);
    EXPECT_EQ(previewDirectoryArgument({"app", "--RENDER-PREVIEWS", "out"}), std::nullopt);
    // The test process itself was started without it.
    EXPECT_FALSE(GantrixTheme::isStaticPreview());
}
