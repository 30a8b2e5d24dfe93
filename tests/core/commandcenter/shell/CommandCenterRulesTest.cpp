// The Command Center's geometry table.
#include <gtest/gtest.h>

#include "core/commandcenter/CommandCenterRules.h"

using namespace gantrix;

namespace {

// Builds the full input for one geometry call. An empty resized width means no drag is in
// progress, so the stored width counts.
CommandCenterGeometryInput input(double width, double height, SidebarVisibility sidebar, double stored,
    std::optional<double> resized = std::nullopt, CommandTab tab = CommandTab::Overview)
{
    CommandCenterGeometryInput in;
    in.width = width;
    in.height = height;
    in.sidebar = sidebar;
    in.storedSidebarWidth = stored;
    in.resizedWidth = resized;
    in.tab = tab;
    return in;
}

// Sets the compact flag from the same 768 limit that the geometry uses, so flag and width agree in
// the table. The last test passes default flags to make them disagree.
SidebarVisibility shownFor(double width)
{
    SidebarVisibility v;
    v.compact = width < 768;
    return v;
}

} // namespace

// For a regular window the sidebar may take at most width - 584, capped at 320. That keeps 544
// points of content plus two pads of 20: at 768 the maximum is 184, and 768 - 184 - 40 = 544. A
// stored or dragged width above the maximum is cut to it.
TEST(CommandCenterGeometry, Table)
{
    struct Case
    {
        const char *what;
        CommandCenterGeometryInput in;
        bool compact;
        // The inline width is what the sidebar takes away from the content, and it is zero when
        // the sidebar floats above it or is collapsed. The sidebar width itself is still reported
        // then.
        double sidebarMaximum, sidebarWidth, inlineWidth, horizontalPad, verticalPad, contentWidth;
    };
    // The overlay is 300 wide but takes no room, so the content is 700 minus two compact pads of
    // 14, which is 672.
    SidebarVisibility overlay = shownFor(700);
    overlay.overlayPresented = true;
    // Collapsing frees the whole row: 1000 - 40 = 960, while the width of 208 is kept.
    SidebarVisibility collapsed = shownFor(1000);
    collapsed.collapsed = true;
    // At 1400 the free room is 1400 - 208 - 40 = 1152, which is cut to 1120 on the Overview and to
    // 760 on the Agents tab. The vertical pad depends on the height alone and changes from 6 to 9
    // at exactly 560.
    const Case cases[] = {
        {"768 is regular", input(768, 600, shownFor(768), 208), false, 184, 184, 184, 20, 9, 544},
        {"767.5 is compact", input(767.5, 600, shownFor(767.5), 208), true, 320, 208, 0, 14, 9, 739.5},
        {"800 with a stored 260", input(800, 600, shownFor(800), 260), false, 216, 216, 216, 20, 9, 544},
        {"compact overlay keeps the content width", input(700, 600, overlay, 300), true, 320, 300, 0, 14, 9, 672},
        {"H 559 pads 6 on top", input(1000, 559, shownFor(1000), 208), false, 320, 208, 208, 20, 6, 752},
        {"H 560 pads 9", input(1000, 560, shownFor(1000), 208), false, 320, 208, 208, 20, 9, 752},
        {"W 1400 caps the Overview at 1120", input(1400, 800, shownFor(1400), 208), false, 320, 208, 208, 20, 9, 1120},
        {"W 1400 caps other tabs at 760", input(1400, 800, shownFor(1400), 208, std::nullopt, CommandTab::Agents),
            false, 320, 208, 208, 20, 9, 760},
        {"collapsed takes no room", input(1000, 600, collapsed, 208), false, 320, 208, 0, 20, 9, 960},
        {"a drag wins over the stored width", input(1000, 600, shownFor(1000), 208, 250), false, 320, 250, 250, 20, 9,
            710},
        {"the smallest window", input(560, 460, shownFor(560), 208), true, 320, 208, 0, 14, 6, 532},
    };
    for (const Case &c : cases) {
        const CommandCenterGeometry g = commandCenterGeometry(c.in);
        EXPECT_EQ(g.compact, c.compact) << c.what;
        EXPECT_DOUBLE_EQ(g.sidebarMaximum, c.sidebarMaximum) << c.what;
        EXPECT_DOUBLE_EQ(g.sidebarWidth, c.sidebarWidth) << c.what;
        EXPECT_DOUBLE_EQ(g.inlineWidth, c.inlineWidth) << c.what;
        EXPECT_DOUBLE_EQ(g.horizontalPad, c.horizontalPad) << c.what;
        EXPECT_DOUBLE_EQ(g.verticalPad, c.verticalPad) << c.what;
        EXPECT_DOUBLE_EQ(g.contentWidth, c.contentWidth) << c.what;
        // The toast limit is derived from the expected content width instead of having a column:
        // 420, or the content width where that is smaller.
        EXPECT_DOUBLE_EQ(g.toastMaxWidth, std::min(420.0, c.contentWidth)) << c.what;
    }
}

TEST(CommandCenterGeometry, TheLayoutFollowsTheWidthBeforeTheFlagsCatchUp)
{
    // Narrowed to 700 while the store still says regular and shown: the pane already takes the
    // whole width (the shell sets the flag on the same pass).
    const CommandCenterGeometry g = commandCenterGeometry(input(700, 600, {}, 260));
    // Compactness comes from the width, 700 being below 768, although the flag passed in still
    // says regular. The shown state, by contrast, is taken from the flags.
    EXPECT_TRUE(g.compact);
    EXPECT_TRUE(g.sidebarShown);
    EXPECT_DOUBLE_EQ(g.inlineWidth, 0);
    EXPECT_DOUBLE_EQ(g.sidebarMaximum, 320);
    EXPECT_DOUBLE_EQ(g.contentWidth, 672);
}
