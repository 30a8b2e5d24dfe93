/*
 * Checks where a dropdown card opens, how the keyboard moves through its rows, and how pricing
 * presets turn into rows. Placement picks a direction from the free space and then pushes the card
 * 8 points inside the screen. Pricing lookups take either an empty catalogue, which selects the
 * built-in tools, or a live one, which replaces them.
 */
#include "core/foundation/DropdownRules.h"
#include "core/foundation/PricingModelOption.h"

#include <gtest/gtest.h>

using namespace gantrix;
using A = DropdownHorizontalAlignment;

TEST(DropdownPlacement, DirectionAndClamping)
{
    const QRectF screen(0, 0, 1440, 900);
    const QSizeF card(200, 90);
    struct Case
    {
        const char *what;
        QRectF anchor;
        A align;
        QPointF topLeft;
        bool upward;
    } cases[] = {
        // 110 free below: downward whatever is above; card top 5 below the trigger.
        {"room below", QRectF(600, 765, 120, 25), A::leading, QPointF(600, 795), false},
        // 100 free below (< 90 + 17) and more above: upward, bottom 5 above the trigger.
        {"near bottom", QRectF(600, 775, 120, 25), A::trailing, QPointF(520, 680), true},
        // Trailing under a trigger at the left edge: pushed to 8 inside.
        {"left edge", QRectF(10, 100, 60, 25), A::trailing, QPointF(8, 130), false},
        {"right edge", QRectF(1400, 100, 60, 25), A::leading, QPointF(1232, 130), false},
    };
    for (const auto &c : cases) {
        // In the near-bottom case the trailing edges line up at 600 + 120 = 720, so x is 720 - 200
        // = 520, and the card's bottom at 770 gives y 680. At the right edge, x is 1440 - 200 - 8
        // = 1232.
        const auto p = placeDropdown(c.anchor, screen, card, c.align);
        EXPECT_EQ(p.opensUpward, c.upward) << c.what;
        EXPECT_NEAR(p.topLeft.x(), c.topLeft.x(), 1e-9) << c.what;
        EXPECT_NEAR(p.topLeft.y(), c.topLeft.y(), 1e-9) << c.what;
    }
    // Equal room above and below: downward.
    const QRectF tall(0, 0, 400, 250);
    // The trigger spans 100 to 150 on a screen 250 high, leaving 100 on each side, and the card of
    // 150 fits in neither.
    const auto tie = placeDropdown(QRectF(100, 100, 50, 50), tall, QSizeF(100, 150), A::leading);
    EXPECT_FALSE(tie.opensUpward);
    // A card wider than the screen starts 8 from the left edge.
    const auto wide = placeDropdown(QRectF(700, 100, 50, 20), screen, QSizeF(2000, 90), A::trailing);
    // Both horizontal limits cannot hold for such a card, so the left one wins and the right side
    // runs off the screen.
    EXPECT_EQ(wide.topLeft.x(), 8);
    // A card taller than the screen keeps 8 points above the screen's bottom.
    const auto huge = placeDropdown(QRectF(700, 100, 50, 20), screen, QSizeF(200, 1200), A::leading);
    // The top therefore lands at 892 - 1200 = -308, above the screen: vertically the bottom limit
    // wins.
    EXPECT_NEAR(huge.topLeft.y() + 1200, 892, 1e-9);
}

TEST(DropdownKeys, ArrowStepsWrap)
{
    // With no row highlighted, down enters at the first row and up at the last.
    EXPECT_EQ(dropdownArrowStep(std::nullopt, 4, DropdownArrow::down), 0);
    EXPECT_EQ(dropdownArrowStep(std::nullopt, 4, DropdownArrow::up), 3);
    EXPECT_EQ(dropdownArrowStep(3, 4, DropdownArrow::down), 0);
    EXPECT_EQ(dropdownArrowStep(0, 4, DropdownArrow::up), 3);
    EXPECT_EQ(dropdownArrowStep(1, 4, DropdownArrow::down), 2);
    // An empty list has no row to step to, so the result is no highlight rather than index 0.
    EXPECT_EQ(dropdownArrowStep(std::nullopt, 0, DropdownArrow::down), std::nullopt);
    const QList<DropdownOption> opts{{"a", "A", {}, {}}, {"b", "B", {}, {}}};
    EXPECT_EQ(dropdownInitialHighlight(opts, "b"), 1);
    // A selected value that is not among the options highlights the first row.
    EXPECT_EQ(dropdownInitialHighlight(opts, "zz"), 0);
    // The width comes from the larger figure, 236, plus 10. Three rows of 27, two gaps of 2 and 10
    // of padding make a height of 95.
    EXPECT_EQ(dropdownCardSize(3, 100, 236), QSizeF(246, 3 * 27 + 2 * 2 + 10));
}

TEST(PricingModelOption, ResolvesPresetsAndAliases)
{
    const auto &builtIn = PricingModelOption::builtIn();
    ASSERT_EQ(builtIn.size(), 7);
    EXPECT_EQ(PricingModelOption::resolvedOptions({}), builtIn);
    struct Case
    {
        const char *preset;
        // The cases cover surrounding whitespace, letter case, model names that map to a tool, and
        // unknown or empty presets, which end at all-tools.
        const char *id;
    } cases[] = {{" claude-code\n", "claude-code"}, {"CLAUDE-CODE", "claude-code"}, {"Sonnet", "claude-code"},
        {"opus", "claude-code"}, {"gpt-4o", "codex"}, {"GPT5", "codex"}, {"gemini", "antigravity"},
        {"llama-3", "all-tools"}, {"", "all-tools"}};
    for (const auto &c : cases)
        EXPECT_EQ(PricingModelOption::resolve(c.preset, {}).id, c.id) << c.preset;

    const QList<ToolPricingEntry> live{{"cursor", "Cursor", "Cursor", 2.5, "x"},
        {"all-tools", "All Tools", "All", 0, "y"}, {"zed", "Zed", "Zed", 1.2345, "z"}};
    const auto opts = PricingModelOption::resolvedOptions(live);
    // The live catalogue is used alone, in its own order: three entries in, three out, with none
    // of the seven built-in ones added.
    ASSERT_EQ(opts.size(), 3);
    EXPECT_EQ(opts[0].rateLabel, "$2.50/M");
    EXPECT_EQ(opts[1].rateLabel, "$0.00/M");
    // The all-tools row has no brand, so it gets a system symbol, whereas zed gets a logo looked
    // up by its id.
    EXPECT_EQ(opts[1].icon, DropdownLeadingIcon::systemImage("square.grid.2x2"));
    EXPECT_EQ(opts[2].rateLabel, "$1.23/M");
    EXPECT_EQ(opts[2].icon, DropdownLeadingIcon::brandLogo("zed"));
    // An alias whose target the catalogue lacks falls back to its first tool.
    EXPECT_EQ(PricingModelOption::resolve("sonnet", live).id, "cursor");
    const auto rows = PricingModelOption::dropdownOptions({});
    EXPECT_EQ(rows[1].value, "claude-code");
    EXPECT_EQ(rows[1].trailingDetail, QString("$3.00/M"));
    EXPECT_EQ(rows[5].title, "Claude Desktop");
}
