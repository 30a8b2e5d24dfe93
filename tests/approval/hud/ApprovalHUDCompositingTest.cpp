// The panel on desktops with and without a compositor: translucent with a shadow margin, or the
// opaque card cut to its rounded shape (a transparent pixel there would show black).
#include "approval/hud/ApprovalHUDModel.h"
#include "approval/hud/ApprovalHUDPanel.h"
#include "approval/hud/ApprovalHUDView.h"

#include "approval/hud/HudTestHost.h"
#include "approval/hud/ManualHudClock.h"
#include "platform/Appearance.h"
#include "platform/WindowCompositing.h"
#include "support/TestSupport.h"
#include "ui/foundation/GantrixMotion.h"

#include <QImage>
#include <QPixmap>
#include <QWindow>

#include <gtest/gtest.h>

using namespace gantrix;
using namespace gantrix::test;

namespace {

// One mode of the desktop; the name ends up in both the test's name and the image's file name.
struct CompositingCase
{
    const char *name;
    bool translucent;
};

// Forces the compositing answer and settles animations before a test body builds its panel, so the
// outcome doesn't depend on the desktop running the tests or on timing.
class HudCompositing : public ::testing::TestWithParam<CompositingCase>
{
protected:
    void SetUp() override
    {
        GantrixMotion::setAnimationsSettled(true);
        platform::setTranslucentWindowsSupportedForTesting(GetParam().translucent);
    }
    void TearDown() override
    {
        // Both settings outlive the fixture, so they are put back for the tests that follow.
        platform::setTranslucentWindowsSupportedForTesting(std::nullopt);
        GantrixMotion::setAnimationsSettled(false);
    }
};

} // namespace

TEST_P(HudCompositing, PanelIsTranslucentOnlyWhereWindowsAreComposited)
{
    const bool translucent = GetParam().translucent;
    auto clock = std::make_shared<ManualHudClock>();
    HudTestHost host(*clock);
    ManualPresence presence;
    ApprovalHUDModel model(host, &presence, clock, {});
    // Hooked up before the request arrives, so that presenting it also brings the model up to
    // date.
    host.onPresented = [&model] { model.sync(); };
    ApprovalHUDPanel panel(model);
    panel.view()->setHomeDirectory(test::testHome());
    host.arrive(makeRequest("r1"));
    // The panel is never shown in this test, so its size is set by hand before anything is
    // measured or grabbed.
    panel.resize(panel.fittingSize());

    EXPECT_EQ(panel.isTranslucent(), translucent);
    EXPECT_EQ(panel.testAttribute(Qt::WA_TranslucentBackground), translucent);
    // The padding counts on both sides: a padding of 10 would make the panel 20 wider than the
    // tray and put the view at (10, 10).
    const int padding = translucent ? ApprovalHUDPanel::kShadowPadding : 0;
    EXPECT_EQ(panel.width(), ApprovalHUDView::kTrayWidth + 2 * padding) << "a margin only for the shadow";
    EXPECT_EQ(panel.view()->geometry().topLeft(), QPoint(padding, padding));

    QImage image;
    // Light comes last, so the pixel checks after the loop look at the light image; the dark one
    // is just saved.
    for (const bool dark : {true, false}) {
        Appearance::setWidgetAppearance(&panel, dark);
        image = panel.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        image.save(test::artefactDir("hud") + "/compositing-" + (dark ? "dark-" : "light-") + GetParam().name + ".png");
    }
    if (translucent) {
        // An empty mask means the window isn't cut at all, which leaves the rounding to alpha.
        EXPECT_TRUE(panel.mask().isEmpty());
        EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0) << "the margin's corner shows the desktop";
        return;
    }
    const QRegion mask = panel.mask();
    ASSERT_FALSE(mask.isEmpty()) << "the corners are cut out by the window system";
    EXPECT_EQ(mask.boundingRect(), panel.rect());
    // The last pixel of a row is at width - 1, so these are the four outermost pixels, and
    // rounding must drop each of them.
    for (const QPoint corner : {QPoint(0, 0), QPoint(panel.width() - 1, 0), QPoint(0, panel.height() - 1),
             QPoint(panel.width() - 1, panel.height() - 1)})
        EXPECT_FALSE(mask.contains(corner)) << corner.x() << "," << corner.y();
    EXPECT_TRUE(mask.contains(panel.rect().center()));
    // Counts pixels inside the mask that are not fully opaque. Those outside are cut away, so
    // their alpha doesn't matter.
    int transparent = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (mask.contains(QPoint(x, y)) && qAlpha(image.pixel(x, y)) != 255)
                ++transparent;
    EXPECT_EQ(transparent, 0) << "every pixel the window shows is drawn";
}

TEST_P(HudCompositing, ACompositorStartingWhileHiddenIsSeenAtTheNextShow)
{
    auto clock = std::make_shared<ManualHudClock>();
    HudTestHost host(*clock);
    ManualPresence presence;
    ApprovalHUDModel model(host, &presence, clock, {});
    host.onPresented = [&model] { model.sync(); };
    ApprovalHUDPanel panel(model);
    // Lets show() and hide() run their usual course without a window appearing on the screen.
    panel.setAttribute(Qt::WA_DontShowOnScreen);
    host.arrive(makeRequest("r1"));
    // The first show settles the panel in the starting mode, so the second has something to
    // change.
    panel.show();
    panel.hide();

    // The translucent case flips to opaque and the opaque case to translucent, so a compositor's
    // stopping is covered as well as its starting.
    const bool flipped = !GetParam().translucent;
    platform::setTranslucentWindowsSupportedForTesting(flipped);
    panel.resize(panel.fittingSize());
    panel.show();
    EXPECT_EQ(panel.isTranslucent(), flipped);
    EXPECT_EQ(panel.testAttribute(Qt::WA_TranslucentBackground), flipped);
    EXPECT_EQ(panel.mask().isEmpty(), flipped);
    // The widget attribute could change while the native window kept its old surface, so the
    // format requested for the window is checked too.
    EXPECT_EQ(panel.windowHandle()->requestedFormat().hasAlpha(), flipped);
    panel.hide();
}

// The third argument builds readable suffixes, such as Modes/HudCompositing.(test name)/opaque
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Modes, HudCompositing,
    ::testing::Values(CompositingCase{"translucent", true}, CompositingCase{"opaque", false}),
    [](const auto &info) { return std::string(info.param.name); });
