// The menu's floating panel on desktops with and without a compositor.
#include "ui/platform/WindowCompositing.h"
#include "support/CompositingTest.h"
#include "ui/foundation/Dropdown.h"
#include "core/foundation/GantrixMotion.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QVBoxLayout>

using namespace gantrix;

namespace {

// Adds only a suite name to the shared fixture; the bool parameter says whether windows are
// translucent.
class DropdownCompositing : public test::CompositingTest
{
};

} // namespace

// Opens the menu once per mode and checks size and position alike, then splits: a translucent
// panel needs clear corners and no mask, an opaque one needs a mask that cuts the corners off.
TEST_P(DropdownCompositing, PanelHoldsAShadowMarginOnlyWhenTranslucent)
{
    const bool translucent = GetParam();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *picker = new AffectDropdownPicker(
        {{"a", "Alpha", std::nullopt, DropdownLeadingIcon::none()},
            {"b", "Beta", QString("2"), DropdownLeadingIcon::none()}},
        "a", dropdowns::kPicker, [](const QString &) {}, [](bool) { return new QWidget; });
    layout->addWidget(picker);
    window.resize(300, 200);
    window.move(200, 200);
    window.show();
    QApplication::processEvents();

    picker->toggleDropdown();
    DropdownFloatingPanel *panel = picker->controller()->panel();
    ASSERT_NE(panel, nullptr);
    auto *card = panel->findChild<AffectDropdownMenuCard *>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(panel->isTranslucent(), translucent);
    EXPECT_EQ(panel->testAttribute(Qt::WA_TranslucentBackground), translucent);
    const QSizeF cardSize = card->cardSize();
    // A card of 200.5 x 100 gives a translucent panel of 241 x 140 (240.5 rounded up) and an
    // opaque one of 201 x 100.
    const double margin = translucent ? 20 : 0;
    EXPECT_EQ(panel->size(),
        QSize(int(std::ceil(cardSize.width() + 2 * margin)), int(std::ceil(cardSize.height() + 2 * margin))));
    // The card itself sits at the same place on screen either way: just under the trigger.
    const QPoint cardOnScreen = panel->mapToGlobal(QPoint(int(card->margin()), int(card->margin())));
    // Adding the card's margin to the panel's origin cancels the shadow space, so one range, 0 to
    // 12 below the trigger, holds for both modes.
    EXPECT_GE(cardOnScreen.y(), picker->mapToGlobal(QPoint(0, picker->height())).y());
    EXPECT_LE(cardOnScreen.y(), picker->mapToGlobal(QPoint(0, picker->height())).y() + 12);

    const QImage image = panel->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (translucent) {
        EXPECT_TRUE(panel->mask().isEmpty());
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        // Closes without a fade, before the local window is destroyed.
        picker->controller()->dismiss(false);
        return;
    }
    const QRegion mask = panel->mask();
    ASSERT_FALSE(mask.isEmpty());
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    // Coordinates start at 0, so the last pixel is at width - 1 and height - 1.
    EXPECT_FALSE(mask.contains(QPoint(panel->width() - 1, panel->height() - 1)));
    // Without a compositor nothing blends with the desktop, so each pixel inside the mask must be
    // fully opaque. Counting them makes a failure show how many are not.
    int transparent = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (mask.contains(QPoint(x, y)) && qAlpha(image.pixel(x, y)) != 255)
                ++transparent;
    EXPECT_EQ(transparent, 0);
    picker->controller()->dismiss(false);
}

TEST_P(DropdownCompositing, DestroyingTheWindowWithTheMenuOpenIsSafe)
{
    // Held by pointer so that the test can destroy it, and the picker with it, while the menu is
    // open.
    auto window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    auto *picker = new AffectDropdownPicker(
        {{"a", "Alpha", std::nullopt, DropdownLeadingIcon::none()}}, "a", dropdowns::kPicker, [](const QString &) {},
        [](bool) { return new QWidget; });
    layout->addWidget(picker);
    window->show();
    QApplication::processEvents();
    picker->toggleDropdown();
    ASSERT_TRUE(picker->controller()->isPresented());
    window.reset();
    // Lets events still queued for the menu run after its window is gone, where a stale pointer
    // would show up.
    QApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(Modes, DropdownCompositing, ::testing::Bool(),
    [](const auto &info) { return std::string(info.param ? "translucent" : "opaque"); });
