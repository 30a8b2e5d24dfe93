#include "ui/platform/Appearance.h"
#include "ui/foundation/GantrixTheme.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <cmath>

using namespace gantrix;

namespace {
// WCAG relative luminance and contrast ratio of opaque colours.
double luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

// Text stays readable on every surface it sits on, in both appearances: body ink at the usual
// 4.5:1, secondary (muted) text at 3:1, the primary button's label on its face at 4.5:1.
TEST(GantrixTheme, TextReadsOnItsSurfacesInBothAppearances)
{
    struct Case
    {
        const char *name;
        const DynamicColor &text;
        const DynamicColor &surface;
        double minimum;
    } cases[] = {
        {"ink on window", GantrixTheme::ink(), GantrixTheme::windowBg(), 4.5},
        {"ink on surface", GantrixTheme::ink(), GantrixTheme::surface(), 4.5},
        {"ink on tray", GantrixTheme::ink(), GantrixTheme::trayBg(), 4.5},
        {"muted on window", GantrixTheme::muted(), GantrixTheme::windowBg(), 3.0},
        {"muted on surface", GantrixTheme::muted(), GantrixTheme::surface(), 3.0},
        {"label on primary", GantrixTheme::onPrimary(), GantrixTheme::primary(), 4.5},
    };
    for (const Case &c : cases) {
        EXPECT_GE(contrast(c.text.light, c.surface.light), c.minimum) << c.name << " (light)";
        EXPECT_GE(contrast(c.text.dark, c.surface.dark), c.minimum) << c.name << " (dark)";
    }
}

// A control's edge (an off switch, an empty split track) stands out 3:1 from every surface it
// lies on, in both appearances.
TEST(GantrixTheme, ControlBoundaryShowsOnItsSurfaces)
{
    const auto over = [](const QColor &base, const QColor &veil) {
        const double a = veil.alphaF();
        return QColor::fromRgbF(base.redF() * (1 - a) + veil.redF() * a, base.greenF() * (1 - a) + veil.greenF() * a,
            base.blueF() * (1 - a) + veil.blueF() * a);
    };
    const DynamicColor &edge = GantrixTheme::controlBoundary();
    for (const DynamicColor *surface :
        {&GantrixTheme::surface(), &GantrixTheme::windowBg(), &GantrixTheme::trayBg(), &GantrixTheme::recessedBg()}) {
        EXPECT_GE(contrast(over(surface->light, edge.light), surface->light), 3.0)
            << surface->light.name().toStdString();
        EXPECT_GE(contrast(over(surface->dark, edge.dark), surface->dark), 3.0) << surface->dark.name().toStdString();
        // Over the off track's own fill too.
        const QColor light = over(surface->light, GantrixTheme::borderStrong().light);
        const QColor dark = over(surface->dark, GantrixTheme::borderStrong().dark);
        EXPECT_GE(contrast(over(light, edge.light), surface->light), 3.0);
        EXPECT_GE(contrast(over(dark, edge.dark), surface->dark), 3.0);
    }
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
