// The panel on desktops with and without a compositor: translucent with a shadow margin, or the
// opaque card cut to its rounded shape (a transparent pixel there would show black).
#include "core/hud/ApprovalHUDModel.h"
#include "ui/hud/ApprovalHUDPanel.h"
#include "ui/hud/ApprovalHUDView.h"

#include "core/hud/HudTestHost.h"
#include "core/hud/HudPlacement.h"
#include "core/hud/ManualHudClock.h"
#include "ui/platform/Appearance.h"
#include "ui/platform/WindowCompositing.h"
#include "support/TestSupport.h"
#include "core/foundation/GantrixMotion.h"

#include <QImage>
#include <QPixmap>
#include <QWindow>

#include <gtest/gtest.h>

using namespace gantrix;
using namespace gantrix::test;

namespace {

// One mode of the suite. The name goes into the test name and the saved image's file name; the
// flag is the answer forced for window compositing.
struct CompositingCase
{
    const char *name;
    bool translucent;
};

class HudCompositing : public ::testing::TestWithParam<CompositingCase>
{
protected:
    void SetUp() override
    {
        // Both switches are set before the test body builds its panel, so construction already
        // sees the forced mode and the grabbed pixels do not depend on an animation in progress.
        GantrixMotion::setAnimationsSettled(true);
        platform::setTranslucentWindowsSupportedForTesting(GetParam().translucent);
    }
    void TearDown() override
    {
        // The overrides are global to the process. Passing nullopt drops the forced answer, so
        // tests that run later do not inherit it.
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
    // An arriving request reaches the panel through this callback: the host presents it, then the
    // model syncs with the host.
    host.onPresented = [&model] { model.sync(); };
    ApprovalHUDPanel panel(model);
    panel.view()->setHomeDirectory(test::testHome());
    host.arrive(makeRequest("r1"));
    // Sized as the window controller sizes it: at least the minimum, so wider than the card.
    panel.resize(HudPlacement::panelSize(panel.fittingSize(), std::nullopt, 0));

    EXPECT_EQ(panel.isTranslucent(), translucent);
    EXPECT_EQ(panel.testAttribute(Qt::WA_TranslucentBackground), translucent);
    const QRect card = panel.cardRect();
    EXPECT_EQ(card.topLeft(), QPoint(ApprovalHUDPanel::kShadowPadding, ApprovalHUDPanel::kShadowPadding))
        << "the card sits in the same place either way";
    EXPECT_EQ(panel.view()->geometry(), card);

    QImage image;
    // The order matters for the pixel checks further down: image is overwritten on each pass, so
    // they read the light grab, which comes last.
    for (const bool dark : {true, false}) {
        Appearance::setWidgetAppearance(&panel, dark);
        image = panel.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // What the screen shows: the window cut to its mask, if it has one.
        QImage shown(panel.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, so it is cleared before rendering; otherwise the
        // area outside the mask would hold noise in the saved picture.
        shown.fill(Qt::transparent);
        // An empty mask means the window is not cut at all, so the whole rectangle is drawn.
        panel.render(&shown, {}, panel.mask().isEmpty() ? QRegion(panel.rect()) : panel.mask());
        shown.save(test::artefactDir("hud") + "/compositing-" + (dark ? "dark-" : "light-") + GetParam().name + ".png");
    }
    if (translucent) {
        EXPECT_TRUE(panel.mask().isEmpty());
        EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0) << "the margin's corner shows the desktop";
        // Drawn everywhere, but the pointer is taken only on the card: the margin and the room
        // below a short card belong to the windows beneath.
        const QRegion input = platform::inputRegion(&panel);
        // The bounding box equals the card while its corner point is excluded below; together
        // these show a rounded region that reaches all four edges.
        EXPECT_EQ(input.boundingRect(), card);
        EXPECT_TRUE(input.contains(card.center()));
        EXPECT_FALSE(input.contains(card.topLeft())) << "rounded corners";
        EXPECT_FALSE(input.contains(QPoint(card.center().x(), card.bottom() + 10))) << "below the card";
        EXPECT_FALSE(input.contains(QPoint(4, card.center().y()))) << "the margin";
        return;
    }
    const QRegion mask = panel.mask();
    // Stops the test here because the pixel loop below looks only inside the mask: with an empty
    // one it would count nothing and pass.
    ASSERT_FALSE(mask.isEmpty()) << "the window system cuts the card out";
    EXPECT_EQ(mask.boundingRect(), card) << "neither the margin nor the room beside the card is shown";
    for (const QPoint corner : {card.topLeft(), card.topRight(), card.bottomLeft(), card.bottomRight()})
        EXPECT_FALSE(mask.contains(corner)) << corner.x() << "," << corner.y();
    EXPECT_TRUE(mask.contains(card.center()));
    // Counts pixels inside the mask that are not fully opaque. Those outside are skipped, since
    // the window system never shows them.
    int transparent = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (mask.contains(QPoint(x, y)) && qAlpha(image.pixel(x, y)) != 255)
                ++transparent;
    EXPECT_EQ(transparent, 0) << "every pixel the window shows is drawn";

    // A taller card (a longer command) is cut out anew.
    auto longer = makeRequest("r2");
    longer.cmd = "make install\nmake check\nmake dist\nmake distcheck";
    host.arrive(longer);
    model.sync();
    panel.resize(HudPlacement::panelSize(panel.fittingSize(), std::nullopt, panel.height()));
    EXPECT_EQ(panel.mask().boundingRect(), panel.cardRect());
}

// Shows and hides the panel in one mode, flips the compositing answer while it is hidden, then
// expects the next show to have switched the attribute, the mask and the window's surface format
// together.
TEST_P(HudCompositing, ACompositorStartingWhileHiddenIsSeenAtTheNextShow)
{
    auto clock = std::make_shared<ManualHudClock>();
    HudTestHost host(*clock);
    ManualPresence presence;
    ApprovalHUDModel model(host, &presence, clock, {});
    host.onPresented = [&model] { model.sync(); };
    ApprovalHUDPanel panel(model);
    // Lets show() run its normal course, including creating the native window, without anything
    // appearing on the desktop.
    panel.setAttribute(Qt::WA_DontShowOnScreen);
    host.arrive(makeRequest("r1"));
    panel.show();
    panel.hide();

    // Each parameter tests the switch away from its own mode: "translucent" ends opaque and
    // "opaque" ends translucent.
    const bool flipped = !GetParam().translucent;
    platform::setTranslucentWindowsSupportedForTesting(flipped);
    panel.show();
    EXPECT_EQ(panel.isTranslucent(), flipped);
    EXPECT_EQ(panel.testAttribute(Qt::WA_TranslucentBackground), flipped);
    EXPECT_EQ(panel.mask().isEmpty(), flipped);
    // A translucent background needs an alpha channel in the native window's format, so changing
    // the widget attribute alone would not be enough. The window handle exists because show() has
    // created it.
    EXPECT_EQ(panel.windowHandle()->requestedFormat().hasAlpha(), flipped);
    panel.hide();
}

// The last argument names each instance after its case, so a failure reads "translucent" or
// "opaque" instead of an index.
INSTANTIATE_TEST_SUITE_P(Modes, HudCompositing,
    ::testing::Values(CompositingCase{"translucent", true}, CompositingCase{"opaque", false}),
    [](const auto &info) { return std::string(info.param.name); });
