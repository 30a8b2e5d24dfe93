#include "platform/Appearance.h"
#include "ui/foundation/GantrixTheme.h"

#include <gtest/gtest.h>

#include <QWidget>

using namespace gantrix;

namespace {
QString hexa(const QColor &c)
{
    return c.name(QColor::HexRgb).toUpper() + QStringLiteral("@") + QString::number(c.alphaF(), 'f', 3);
}
} // namespace

TEST(GantrixTheme, TokenPairsAndAliases)
{
    struct Case
    {
        const DynamicColor &token;
        const char *light;
        const char *dark;
    } cases[] = {
        {GantrixTheme::windowBg(), "#F5F5F5@1.000", "#0C0C0D@1.000"},
        {GantrixTheme::traySubtle(), "#000000@0.030", "#FFFFFF@0.040"},
        {GantrixTheme::cardStroke(), "#0A0A0A@0.055", "#FFFFFF@0.100"},
        {GantrixTheme::primaryRing(), "#0D0D0D@1.000", "#000000@0.600"},
        {GantrixTheme::primaryKbdBg(), "#FFFFFF@0.140", "#000000@0.080"},
        {GantrixTheme::primaryKbdFg(), "#FFFFFF@0.720", "#19191B@0.600"},
        {GantrixTheme::accent(), "#1E8A4F@1.000", "#7DCF9F@1.000"},
        {GantrixTheme::emerald(), "#1E8A4F@1.000", "#7DCF9F@1.000"},
        {GantrixTheme::slate(), "#737373@1.000", "#8F8F92@1.000"},
        {GantrixTheme::chartBlue(), "#0190FE@1.000", "#2F9BFF@1.000"},
        {GantrixTheme::chartAmber(), "#E8B000@1.000", "#E6C24D@1.000"},
        {GantrixTheme::crimson(), "#F04438@1.000", "#FF6B5F@1.000"},
        {GantrixTheme::amber(), "#F28A2E@1.000", "#FFB35C@1.000"},
        {toneColors(SoftTone::neutral).dot, "#A3A3A3@1.000", "#6B6B72@1.000"},
        {toneColors(SoftTone::purple).fill, "#F4EBFD@1.000", "#2A1C3D@1.000"},
        {toneColors(SoftTone::neutral).fill, "#000000@0.065", "#FFFFFF@0.095"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(hexa(c.token.light), c.light);
        EXPECT_EQ(hexa(c.token.dark), c.dark);
    }
    EXPECT_EQ(GantrixTheme::ink(), GantrixTheme::primary());
    EXPECT_EQ(GantrixTheme::slate(), GantrixTheme::muted());
    EXPECT_EQ(GantrixTheme::accent(), toneColors(SoftTone::success).dot);
}

TEST(GantrixTheme, ResolvesFromWindowThenPreferenceThenSystem)
{
    Appearance::setSystemDarkForTesting(false);
    Appearance::setPreferred(Appearance::Choice::System);
    QWidget window;
    QWidget child(&window);
    const DynamicColor &ink = GantrixTheme::ink();
    EXPECT_EQ(ink.resolve(&child), ink.light);
    Appearance::setSystemDarkForTesting(true);
    EXPECT_EQ(ink.resolve(&child), ink.dark);
    Appearance::setPreferred(Appearance::Choice::Light);
    EXPECT_EQ(ink.resolve(&child), ink.light);
    // A window's own appearance beats the preference, for every child.
    Appearance::setWidgetAppearance(&window, true);
    EXPECT_EQ(ink.resolve(&child), ink.dark);
    Appearance::setWidgetAppearance(&window, std::nullopt);
    EXPECT_EQ(ink.resolve(&child), ink.light);
    EXPECT_EQ(ink.resolve(nullptr), ink.light);
    Appearance::setPreferred(Appearance::Choice::System);
    Appearance::setSystemDarkForTesting(std::nullopt);
}

TEST(GantrixTheme, OpacityScalesBothMembers)
{
    const DynamicColor c = GantrixTheme::ink().opacity(0.85);
    EXPECT_NEAR(c.light.alphaF(), 0.85, 0.005);
    EXPECT_NEAR(c.dark.alphaF(), 0.85, 0.005);
    EXPECT_NEAR(GantrixTheme::border().opacity(0.5).dark.alphaF(), 0.07, 0.005);
}
