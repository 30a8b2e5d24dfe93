// Every shared control drawn through the preview procedures in dark and light, written to
// the gallery folder for people to open, and probed where a fault would show.
#include "Gallery.h"

#include "ui/foundation/ActivitySparkline.h"
#include "ui/foundation/AffectCheckbox.h"
#include "ui/foundation/AffectShimmerText.h"
#include "ui/foundation/AffectSkeletonBlock.h"
#include "ui/foundation/OnboardingGrid.h"
#include "ui/foundation/UsageMetric.h"
#include "ui/foundation/ApertureEmblem.h"
#include "ui/foundation/AutonomyDial.h"
#include "ui/foundation/BrandLogos.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/Dropdown.h"
#include "ui/foundation/PricingModelPicker.h"
#include "ui/foundation/GroupDivider.h"
#include "ui/foundation/NativeVibrancyView.h"
#include "ui/foundation/SegmentedControls.h"
#include "ui/foundation/StrokeCheckmark.h"
#include "ui/foundation/TactileRow.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/Keycap.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/TrayCard.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using namespace gantrix;
using namespace gantrix::test;

namespace {
// A tab bar of equal segments, taller than the tray default.
constexpr SegmentedStyle kWideTabs = [] {
    // Only three fields depart from the tray style; the rest keep the values of segmented::kTray.
    // The lambda runs at compile time, so it can read nothing but constexpr data.
    SegmentedStyle s = segmented::kTray;
    s.segmentHeight = 26;
    s.horizontalPadding = 12;
    s.equalWidth = true;
    return s;
}();

// A plain board so each gallery image reads like a window: background, padding, a column.
class Board : public QWidget
{
protected:
    // The colour is resolved for this widget on each paint and not stored, so the same Board
    // serves the dark and the light render.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), GantrixTheme::windowBg().resolve(this));
    }
};

// Builds a Board whose first row starts at point (16, 16). The probes in the tests below are sums
// of this margin, the row heights and the spacing, so changing 16 or the default of 10 moves every
// probe that counts on them. `fill` runs before the function returns, so holding it by reference
// is enough.
QWidget *board(const std::function<void(QVBoxLayout *)> &fill, int spacing = 10)
{
    auto *w = new Board;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(spacing);
    fill(col);
    // The stretch takes all the spare height. Without it the column would spread that height among
    // the rows, and the fixed probe points would land beside their targets.
    col->addStretch(1);
    return w;
}

// The row joins the column before it has any widgets, so whatever is added later becomes a child
// of the board at once and is deleted with it. Callers end the row with a stretch to pack its
// widgets to the left, or leave the stretch out to let them fill the width.
QHBoxLayout *row(QVBoxLayout *col, int spacing = 8)
{
    auto *r = new QHBoxLayout;
    r->setSpacing(spacing);
    col->addLayout(r);
    return r;
}

// Compares alpha as well as colour at one point of both images. It shows that the two variants
// differ there, not that either colour is the right one, so tests that know the token compare with
// it directly.
void expectDiffers(const GalleryPair &g, double x, double y)
{
    EXPECT_NE(pixelAt(g.dark, x, y).rgba(), pixelAt(g.light, x, y).rgba()) << "at " << x << "," << y;
}
} // namespace

TEST(Gallery, TrayCard)
{
    const auto g = renderGallery(
        "tray-card",
        [] {
            auto *card = new TrayCard(cards::kPadded);
            card->setContent(new GantrixLabel("Protection Mode", GantrixType::panelTitle));
            card->setContent(
                new GantrixLabel("Scrubs secrets and prompts before destructive commands.", GantrixType::detail));
            auto *footer = new GantrixLabel("Footer on the tray", GantrixType::detail);
            footer->setContentsMargins(8, 8, 8, 6);
            card->setFooter(footer);
            return card;
        },
        QSizeF(360, 130));
    // Images hold two pixels for each point: 360 by 130 points gives 720 by 260. This is an ASSERT
    // because the points probed below mean nothing on an image of another size.
    ASSERT_EQ(g.dark.size(), QSize(720, 260));
    // Rounded corners leave the very corner transparent; the tray and the card differ.
    EXPECT_EQ(pixelAt(g.dark, 0, 0).alpha(), 0);
    EXPECT_EQ(pixelAt(g.light, 0, 0).alpha(), 0);
    // x = 2 lies in the thin strip of tray to the left of the card, at pixel 4. The later probes
    // at x = 340 are 20 points from the right edge, on the card itself and clear of the labels.
    EXPECT_EQ(pixelAt(g.dark, 2, 60).rgb(), GantrixTheme::trayBg().dark.rgb());
    EXPECT_EQ(pixelAt(g.light, 2, 60).rgb(), GantrixTheme::trayBg().light.rgb());
    EXPECT_EQ(pixelAt(g.dark, 340, 40).rgb(), GantrixTheme::surface().dark.rgb());
    EXPECT_EQ(pixelAt(g.light, 340, 40).rgb(), GantrixTheme::surface().light.rgb());
}

TEST(Gallery, BadgesAndKeycaps)
{
    const auto g = renderGallery(
        "badges",
        [] {
            return board([](QVBoxLayout *col) {
                auto *r1 = row(col);
                // Looping over the list of tones means that a tone added to it shows up here too.
                // The row grows to the right, so the first badge, the one that is probed, stays
                // where it is.
                for (SoftTone t : kAllSoftTones)
                    r1->addWidget(new SoftBadge(rawValue(t), t, {.leadingDot = true}));
                r1->addStretch();
                auto *r2 = row(col);
                r2->addWidget(new SoftBadge(
                    "Active", SoftTone::success, {.size = SoftBadgeSize::sm, .leadingDot = true, .livePulse = true}));
                r2->addWidget(new SoftBadge("Live", SoftTone::danger, {.size = SoftBadgeSize::sm, .livePulse = true}));
                r2->addWidget(
                    new SoftBadge("bordered", SoftTone::neutral, {.size = SoftBadgeSize::sm, .bordered = true}));
                // A badge with no text still has to lay out its dot and count. This one and the
                // next try a one-digit and a three-digit count.
                r2->addWidget(new SoftBadge("", SoftTone::info, {.leadingDot = true, .livePulse = true, .count = 7}));
                r2->addWidget(new SoftBadge("", SoftTone::warning, {.count = 100}));
                r2->addWidget(new Keycap("K"));
                r2->addWidget(new Keycap("⌘↩"));
                r2->addStretch();
            });
        },
        QSizeF(560, 90));
    EXPECT_EQ(g.dark.size(), QSize(1120, 180));
    // The first badge's fill (info ink text aside) and the keycap's face differ between variants.
    expectDiffers(g, 20, 26);
}

TEST(Gallery, Buttons)
{
    const auto g = renderGallery(
        "buttons",
        [] {
            return board([](QVBoxLayout *col) {
                auto *r1 = row(col);
                auto *primary = new BeveledPrimaryButton("Approve");
                // The keycap and the symbols are set after construction but before the render, so
                // the button's size has to take them in as well as the label.
                primary->setKeycap("↩");
                r1->addWidget(primary);
                r1->addWidget(new QuietSecondaryButton("Block"));
                r1->addWidget(new QuietSecondaryButton("Delete", {.destructive = true}));
                r1->addWidget(new QuietSecondaryButton("Ghost", {.ghost = true}));
                auto *icon = new QuietSecondaryButton("", {.iconOnly = true});
                icon->setSymbol("gearshape");
                r1->addWidget(icon);
                auto *disabled = new BeveledPrimaryButton("Disabled");
                disabled->setEnabled(false);
                r1->addWidget(disabled);
                r1->addStretch();
                auto *r2 = row(col);
                // This row has no closing stretch, unlike the one above: the two full-width
                // buttons are meant to share all of its width.
                auto *wide = new BeveledPrimaryButton(
                    "Full width primary", {.controlHeight = 29, .cornerRadius = 7, .fullWidth = true});
                r2->addWidget(wide);
                auto *quietWide = new QuietSecondaryButton("Copy", {.fullWidth = true});
                quietWide->setSymbol("doc.on.doc");
                quietWide->setKeycap("⌘C");
                r2->addWidget(quietWide);
            });
        },
        QSizeF(520, 100));
    EXPECT_EQ(g.dark.size(), QSize(1040, 200));
    // The primary face inverts: dark in light mode, light in dark mode.
    const QColor lightFace = pixelAt(g.light, 22, 22);
    // (22, 22) is 6 points in and 6 down from the corner of the first button, on its face and left
    // of the label. The limits of 80 and 180 on the 0 to 255 lightness scale leave room for
    // shading on the face while still telling a dark face from a light one.
    const QColor darkFace = pixelAt(g.dark, 22, 22);
    EXPECT_LT(lightFace.lightness(), 80);
    EXPECT_GT(darkFace.lightness(), 180);
}

TEST(Gallery, LabelFollowsVariant)
{
    const auto g = renderGallery(
        "label", [] { return new GantrixLabel("MMMMMMMM", GantrixType::pageTitle); }, QSizeF(120, 30));
    // The text is a run of M because broad stems leave some pixels in the full ink colour; thin
    // strokes could be blended with the background everywhere. The tolerance of 8 per channel
    // takes up small rounding differences.
    EXPECT_TRUE(containsColor(g.dark, QRectF(0, 0, 120, 30), GantrixTheme::ink().dark, 8));
    EXPECT_TRUE(containsColor(g.light, QRectF(0, 0, 120, 30), GantrixTheme::ink().light, 8));
}

TEST(Gallery, ButtonLabelFollowsVariant)
{
    // The same check for text that a button draws. It goes through a different class from the
    // label above, so one can follow the variant while the other does not.
    const auto g = renderGallery(
        "button-label", [] { return new QuietSecondaryButton("MMMMMMMM"); }, QSizeF(120, 30));
    EXPECT_TRUE(containsColor(g.dark, QRectF(0, 0, 120, 30), GantrixTheme::ink().dark, 8));
    EXPECT_TRUE(containsColor(g.light, QRectF(0, 0, 120, 30), GantrixTheme::ink().light, 8));
}

TEST(Gallery, CheckboxGlyphsEmblemDivider)
{
    const auto g = renderGallery(
        "checkbox-glyphs",
        [] {
            return board([](QVBoxLayout *col) {
                auto *r1 = row(col, 16);
                auto *on = new AffectCheckbox("Always allow in this repository");
                on->setChecked(true);
                r1->addWidget(on);
                r1->addWidget(new AffectCheckbox("Off"));
                auto *longOne = new AffectCheckbox("a very long label that keeps its start and its end", true);
                // The label needs more than 150 points, so the fixed width is what forces it to be
                // shortened. At its natural width this case would show nothing.
                longOne->setFixedWidth(150);
                r1->addWidget(longOne);
                r1->addStretch();
                auto *r2 = row(col, 12);
                r2->addWidget(
                    new StrokeCheckmark({.size = 40}, SoftTone::success, true, StrokeCheckmark::Kind::checkmark));
                r2->addWidget(new StrokeCheckmark({.size = 40}, SoftTone::danger, true, StrokeCheckmark::Kind::cross));
                r2->addWidget(new StrokeCheckmark({.size = 40}, SoftTone::info, true, StrokeCheckmark::Kind::lock));
                r2->addWidget(
                    new StrokeCheckmark({.size = 40}, SoftTone::warning, true, StrokeCheckmark::Kind::timeout));
                r2->addWidget(
                    new StrokeCheckmark({.size = 16}, SoftTone::success, true, StrokeCheckmark::Kind::checkmark));
                r2->addWidget(new ApertureEmblem({.size = 28}, GantrixTheme::accent(), true));
                r2->addWidget(new ApertureEmblem({.size = 16}, GantrixTheme::accent()));
                r2->addStretch();
                col->addWidget(new GroupDivider({.leadingInset = 24}));
                // TactileRow brings its own layout and the label goes into that one; a widget can
                // hold only one layout, so a second must not be installed on it.
                auto *rowWidget = new TactileRow(tactilerows::kListRow, true);
                rowWidget->layout()->addWidget(new GantrixLabel("A tactile row", GantrixType::body));
                col->addWidget(rowWidget);
            });
        },
        QSizeF(560, 170));
    // The checked box is primary (dark in light mode, light in dark mode).
    EXPECT_LT(pixelAt(g.light, 16 + 3, 16 + 12).lightness(), 80);
    // The probe is at (19, 28): 3 points inside the left edge of the box, which starts at the
    // margin of 16, and 12 points below the top of the row. It meets the fill there and not the
    // tick.
    EXPECT_GT(pixelAt(g.dark, 16 + 3, 16 + 12).lightness(), 180);
    // The success disc's fill differs between variants and is not transparent.
    expectDiffers(g, 16 + 6, 16 + 24 + 10 + 20);
}

TEST(Gallery, SegmentedControls)
{
    const auto g = renderGallery(
        "segmented",
        [] {
            return board([](QVBoxLayout *col) {
                auto *r1 = row(col);
                r1->addWidget(new TraySegmentedControl(
                    {{"24h", "24h"}, {"7d", "7 days"}, {"30d", "30 days"}, {"all", "All time"}}, "7d",
                    segmented::kCompact));
                r1->addStretch();
                col->addWidget(
                    new TraySegmentedControl({{"a", "Overview"}, {"b", "Agents"}, {"c", "Firewall"}}, "c", kWideTabs));
                // This control gets the column's full width, 440 less two margins of 16, or 408
                // points. The compact one after it is held to 300 to show the same modes in a
                // tighter space.
                col->addWidget(new ModeSegmentedControl(ProtectionMode::active, segmented::kMode));
                auto *compact = new ModeSegmentedControl(ProtectionMode::paused, segmented::kModeCompact);
                compact->setFixedWidth(300);
                col->addWidget(compact);
                // The selected id "none" matches neither segment, so the control has to draw with
                // nothing selected.
                col->addWidget(
                    new TraySegmentedControl({{"x", "No match"}, {"y", "Anywhere"}}, "none", segmented::kCompact));
            });
        },
        QSizeF(440, 240));
    // The tray shows in both variants in its own colour.
    EXPECT_EQ(pixelAt(g.dark, 17, 28).rgb(), GantrixTheme::trayBg().dark.rgb());
    // x = 17 is one point inside the left edge of the first control, in the rim of tray between
    // that edge and the first segment. Further right the probe would meet a segment or its text.
    EXPECT_EQ(pixelAt(g.light, 17, 28).rgb(), GantrixTheme::trayBg().light.rgb());
}

TEST(Gallery, BrandLogos)
{
    // The order matters to the probes at the end. Glyphs are 24 points wide with 10 between them,
    // so they start 34 apart: claude-code, at index 1, starts at 16 + 34 = 50, and cursor, at
    // index 3, at 16 + 102 = 118. Inserting an id before either one shifts it.
    const QStringList ids{
        "antigravity", "claude-code", "claude-desktop", "cursor", "codex", "windsurf", "gpt-4o", "gemini", "opencode"};
    const auto g = renderGallery(
        "brand-logos",
        [ids] {
            return board([ids](QVBoxLayout *col) {
                auto *r1 = row(col, 10);
                for (const QString &id : ids)
                    r1->addWidget(new BrandLogoGlyph(BrandLogoKind::resolve(id), {.size = 24}));
                r1->addStretch();
                auto *r2 = row(col, 10);
                // The second argument is false for cursor alone, so the row shows both forms of
                // the badge side by side.
                for (const QString &id : ids)
                    r2->addWidget(new AgentLogoBadge(id, id != "cursor", {.tileSize = 28}));
                r2->addStretch();
                auto *r3 = row(col, 10);
                for (const QString &id : ids)
                    r3->addWidget(new BrandLogoGlyph(BrandLogoKind::resolve(id), {.size = 16, .monochrome = true}));
                // Five ids meet a limit of three visible tiles, and one agent is listed under two
                // spellings, claude-code and claude_code.
                r3->addWidget(new AgentLogoStack({"claude-code", "claude_code", "cursor", "codex", "cursor-agent"},
                    {.maxVisible = 3, .tileSize = 22}));
                r3->addStretch();
            });
        },
        QSizeF(420, 130));
    // Claude's brand orange is the same in both variants; the cursor mark is ink and flips.
    EXPECT_TRUE(containsColor(g.dark, QRectF(16 + 34, 16, 24, 24), QColor(0xD9, 0x77, 0x57), 4));
    // Each search rectangle is exactly one glyph wide. The first spans 50 to 74 and the next glyph
    // starts at 84, so a neighbour cannot supply the colour. A search is used because the mark
    // does not cover every point of its square.
    EXPECT_TRUE(containsColor(g.light, QRectF(16 + 34, 16, 24, 24), QColor(0xD9, 0x77, 0x57), 4));
    EXPECT_TRUE(containsColor(g.dark, QRectF(16 + 102, 16, 24, 24), GantrixTheme::ink().dark, 4));
    EXPECT_TRUE(containsColor(g.light, QRectF(16 + 102, 16, 24, 24), GantrixTheme::ink().light, 4));
}

TEST(Gallery, DropdownCardAndPricingPicker)
{
    const auto g = renderGallery(
        "dropdown",
        [] {
            return board([](QVBoxLayout *col) {
                auto *r1 = row(col, 12);
                r1->addWidget(new PricingModelPicker("claude-code", {}, pricingpickers::kFull, {}));
                r1->addWidget(new PricingModelPicker("gpt-4o", {}, pricingpickers::kCompact, {}));
                r1->addStretch();
                auto *r2 = row(col, 12);
                // Aligning to the top keeps the card at its own height and directly under the
                // pickers; the probe below counts its distance from the card's upper edge.
                r2->addWidget(AffectDropdownMenuCard::preview(PricingModelOption::dropdownOptions({}), "codex", 236), 0,
                    Qt::AlignTop);
                r2->addStretch();
            });
        },
        QSizeF(480, 320));
    // The preview card is drawn at full opacity on the overlay colour, which differs by variant.
    EXPECT_EQ(pixelAt(g.dark, 16 + 150, 16 + 25 + 10 + 4).rgb(), GantrixTheme::overlay().dark.rgb());
    // y = 16 margin + 25 for the picker row + 10 spacing + 4, which gives 55, just inside the
    // card's top edge and above the text of its first row. x = 166 is well clear of the rounded
    // corners.
    EXPECT_EQ(pixelAt(g.light, 16 + 150, 16 + 25 + 10 + 4).rgb(), GantrixTheme::overlay().light.rgb());
}

namespace {
// Twelve buckets of two hours (7,200,000 ms each) make one day of activity. The start is a
// constant and not the clock, so each run draws the same curve.
QList<SparkPoint> demoPoints()
{
    QList<TimeBucket> buckets;
    const quint64 t0 = 1700000000000ULL;
    const quint64 counts[] = {3, 8, 5, 14, 30, 22, 9, 12, 40, 18, 6, 10};
    for (int i = 0; i < 12; ++i) {
        TimeBucket b;
        b.startMs = t0 + quint64(i) * 7200000ULL;
        // Each bucket ends exactly where the next begins, so the day has no gaps and no overlaps.
        b.endMs = b.startMs + 7200000ULL;
        b.events = counts[i];
        b.commands = counts[i];
        b.bytesSaved = counts[i] * 2048;
        // One failure, in the bucket at index 5, which has 22 events. A single marked bucket is
        // easy to find in the image.
        b.failures = i == 5 ? 1 : 0;
        buckets.append(b);
    }
    AuditEvent blocked;
    // Three buckets after the start, plus 10 ms, is just inside the bucket at index 3, the one
    // with 14 events. Off the boundary, the event can belong to that bucket only.
    blocked.ts = t0 + 3 * 7200000ULL + 10;
    blocked.action = "blocked";
    return activityPoints(buckets, {blocked});
}
} // namespace

TEST(Gallery, SparklineAndAxis)
{
    const auto g = renderGallery(
        "sparkline",
        [] {
            return board(
                [](QVBoxLayout *col) {
                    auto *spark = new ActivitySparklineView(demoPoints(), 96, true);
                    col->addWidget(spark);
                    col->addWidget(new ActivityTimeAxis(demoPoints(), 4));
                    // A view with no points at all has to draw its empty state without reading a
                    // first or last point.
                    auto *empty = new ActivitySparklineView({}, 60, true);
                    col->addWidget(empty);
                },
                4);
        },
        QSizeF(420, 220));
    // The curve's blue is the chart token in each variant.
    EXPECT_TRUE(containsColor(g.dark, QRectF(16, 16, 388, 96), GantrixTheme::chartBlue().dark, 3));
    // The rectangle covers only the first chart: 420 less two margins is 388 wide, and 96 is the
    // height given to the view. The axis and the empty chart lie below it and cannot supply the
    // blue.
    EXPECT_TRUE(containsColor(g.light, QRectF(16, 16, 388, 96), GantrixTheme::chartBlue().light, 3));
}

TEST(Gallery, SparklineTooltip)
{
    const auto g = renderGallery(
        "sparkline-tooltip",
        [] {
            auto *spark = new ActivitySparklineView(demoPoints(), 110, true);
            // The size is set before the hover because the hover position is worked out for a
            // width of 360: less 8 on each side, 344 remain, and 72 percent of that plus 8 is x =
            // 255.68.
            spark->resize(360, 110);
            spark->hoverAt(8 + 344 * 0.72);
            return spark;
        },
        QSizeF(360, 110));
    // The tooltip box is the primary fill (dark in light mode, light in dark mode).
    EXPECT_TRUE(containsColor(g.light, QRectF(0, 4, 360, 30), GantrixTheme::primary().light, 2));
    // Only the strip from y = 4 to y = 34 is searched, where the tooltip box sits at the top of
    // the chart. The tight tolerance of 2 keeps blends of other colours from passing for the fill.
    EXPECT_TRUE(containsColor(g.dark, QRectF(0, 4, 360, 30), GantrixTheme::primary().dark, 2));
}

TEST(Gallery, AutonomyDial)
{
    // Every mode appears with its guards on, and active also with them off, so the dial is drawn
    // for a policy that departs from the first case in its guards alone.
    struct Case
    {
        const char *name;
        ProtectionMode mode;
        bool guardsOn;
    } cases[] = {{"autonomy-active", ProtectionMode::active, true},
        {"autonomy-active-unpinned", ProtectionMode::active, false},
        {"autonomy-read-only", ProtectionMode::readOnly, true}, {"autonomy-paused", ProtectionMode::paused, true}};
    for (const auto &c : cases) {
        PolicyConfig policy;
        // The chained assignment gives all four guards the one value. The policy is new on each
        // pass, so no setting carries over from the case before.
        policy.promptDestructive = policy.guardForcePush = policy.guardPipeToShell = policy.guardSensitivePaths
            = c.guardsOn;
        // The minimum of 520 by 0 fixes only the least width and leaves the height to the content.
        // So the test expects a width of 1040 pixels, and for the rest only that both variants
        // have the same size.
        const auto g = renderGalleryFitted(
            c.name, [&] { return new AutonomyDialCard(c.mode, policy, {}, {}); }, QSizeF(520, 0));
        EXPECT_EQ(g.dark.width(), 1040) << c.name;
        EXPECT_EQ(g.dark.size(), g.light.size());
        EXPECT_EQ(pixelAt(g.dark, 0, 0).alpha(), 0) << "rounded tray corner";
        // Point (8, 200) is pixel (16, 400), so this probe counts on the card being taller than
        // 200 points. The case name is printed because the four heights may differ.
        EXPECT_EQ(pixelAt(g.dark, 8, 200).rgb() == pixelAt(g.light, 8, 200).rgb(), false) << c.name;
    }
}

TEST(Gallery, PlaceholdersRestInPreviews)
{
    const auto g = renderGallery(
        "placeholders",
        [] {
            auto *root = new Board;
            // The grid is placed by hand and kept out of the column, so it spans the whole board.
            // Made before the other children, it is lowest in the stacking order and they are
            // drawn over it.
            auto *grid = new OnboardingGrid(root);
            grid->setGeometry(0, 0, 420, 200);
            auto *col = new QVBoxLayout(root);
            col->setContentsMargins(16, 16, 16, 16);
            col->setSpacing(10);
            // With no width given, the block takes the column's 388 points; the next one asks for
            // 120. The first covers y = 16 to 30, and the probes below run along its middle at 23.
            col->addWidget(new AffectSkeletonBlock({.height = 14, .cornerRadius = 5}));
            col->addWidget(new AffectSkeletonBlock({.width = 120, .height = 14, .cornerRadius = 5}));
            col->addWidget(new AffectShimmerText("Scanning local agent sessions…", ShimmerTextStyle{}));
            col->addWidget(new UsageMetric("1,284,019", {22, QFont::DemiBold, 0, true}, GantrixTheme::ink()));
            col->addStretch();
            return root;
        },
        QSizeF(420, 200));
    // In a still preview the skeleton is the plain tray colour, with no highlight band.
    EXPECT_EQ(pixelAt(g.dark, 200, 16 + 7).rgb(), GantrixTheme::trayBg().dark.rgb());
    EXPECT_EQ(pixelAt(g.light, 200, 16 + 7).rgb(), GantrixTheme::trayBg().light.rgb());
    // A second point on the same bar, because a highlight band could happen to miss the one at x =
    // 200.
    EXPECT_EQ(pixelAt(g.light, 100, 16 + 7).rgb(), GantrixTheme::trayBg().light.rgb());
}

TEST(Gallery, LabelsAreNotClipped)
{
    // A fitted render of controls with long labels: the label ink must end inside the
    // control's padding, never at its edge.
    struct Case
    {
        const char *name;
        std::function<QWidget *()> make;
        // The space in points between the end of the label and the control's right edge. It has to
        // match the control's own padding: too large a value would reach back into the text.
        double trailingPadding;
    } cases[] = {
        {"clip-quiet", [] { return new QuietSecondaryButton("Approve & allowlist for repo"); }, 11},
        {"clip-primary", [] { return new BeveledPrimaryButton("Lock engine read-only"); }, 12},
        {"clip-badge",
            [] {
                return new SoftBadge("Destructive", SoftTone::danger, {.size = SoftBadgeSize::sm, .leadingDot = true});
            },
            7},
        {"clip-keycap", [] { return new Keycap("⌘⇧↩"); }, 5},
    };
    for (const auto &c : cases) {
        // With no minimum size the control gets the width it asks for itself. If it measured its
        // text too short, the last glyph would run into the padding, which is what the scan looks
        // for.
        const auto g = renderGalleryFitted(c.name, c.make, QSizeF(0, 0));
        for (const QImage *img : {&g.dark, &g.light}) {
            ASSERT_FALSE(img->isNull()) << c.name;
            const double w = img->width() / 2.0, h = img->height() / 2.0;
            // Scan the trailing padding band for text-coloured pixels: the label's last glyph
            // must stay left of it (the face and border are flat colours along a row).
            const QColor face = pixelAt(*img, w - c.trailingPadding + 1, h / 2);
            int strays = 0;
            // Half a point is one pixel. With a padding of 11 the scan runs from w - 10 to w - 2,
            // 17 samples, and stops short of the border. The reference colour is the first of
            // these points; if a glyph covered it, the plain face after it would differ and be
            // counted instead.
            for (double x = w - c.trailingPadding + 1; x < w - 1.5; x += 0.5) {
                const QColor px = pixelAt(*img, x, h / 2);
                if (std::abs(px.lightness() - face.lightness()) > 40)
                    ++strays;
            }
            EXPECT_EQ(strays, 0) << c.name << (img == &g.dark ? " dark" : " light");
        }
    }
}

TEST(Gallery, HoverPressAndOpenStates)
{
    // Each control twice, at rest in the top row and in its state below it, every one at a fixed
    // size so each state is probed against its own twin: a state that draws like rest shows.
    constexpr int kW = 120, kH = 26, kGap = 8, kMargin = 16, kRowGap = 10;
    // sendEvent delivers the event before it returns, so the event may live on the stack and the
    // widget is already hovered when it is drawn. No leave event follows, so the state lasts until
    // the render, wherever the real cursor is.
    const auto hover = [](QWidget *w) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(w, &enter);
        return w;
    };
    // setDown changes the state without emitting pressed(), so the signal is emitted by hand for
    // anything in the button that listens to it.
    const auto press = [](QAbstractButton *b) {
        b->setDown(true);
        emit b->pressed();
        return b;
    };
    struct Control
    {
        const char *name;
        // Called once with false for the twin at rest and once with true for the one in its state.
        // It has to build a new widget each time, as both stand on the same board.
        std::function<QWidget *(bool inState)> make;
        // The state's face, where the theme fixes it.
        std::optional<DynamicColor> face;
    };
    // A control's index is its column. The board's width below is worked out for six columns, 32 +
    // 6 * 128 = 800 points, so a seventh entry needs a wider board.
    const std::vector<Control> controls = {
        {"hovered quiet",
            [&](bool on) {
                auto *b = new QuietSecondaryButton("Hovered");
                return on ? hover(b) : b;
            },
            GantrixTheme::recessedBg()},
        {"pressed quiet",
            [&](bool on) {
                auto *b = new QuietSecondaryButton("Pressed");
                return on ? press(b) : b;
            },
            std::nullopt},
        {"hovered ghost",
            [&](bool on) {
                auto *b = new QuietSecondaryButton("Ghost", {.ghost = true});
                return on ? hover(b) : b;
            },
            std::nullopt},
        {"hovered destructive",
            [&](bool on) {
                auto *b = new QuietSecondaryButton("Delete", {.destructive = true});
                return on ? hover(b) : b;
            },
            std::nullopt},
        {"hovered primary",
            [&](bool on) {
                auto *b = new BeveledPrimaryButton("Primary");
                return on ? hover(b) : b;
            },
            std::nullopt},
        {"hovered row",
            [&](bool on) {
                auto *backdrop = new NativeVibrancyView;
                auto *col = new QVBoxLayout(backdrop);
                col->setContentsMargins(0, 0, 0, 0);
                auto *rowWidget = new TactileRow({.horizontalPadding = 10, .verticalPadding = 4}, true);
                rowWidget->layout()->addWidget(new GantrixLabel("Row", GantrixType::body));
                col->addWidget(rowWidget);
                // The event goes to the row and not to the returned backdrop, because an enter
                // event sent to a parent is not passed on to its children. The margins are zero,
                // so the row fills the cell and the probe meets it.
                if (on)
                    hover(rowWidget);
                return backdrop;
            },
            std::nullopt},
    };
    const auto g = renderGallery(
        "states",
        [&] {
            auto *root = new Board;
            for (bool inState : {false, true}) {
                for (size_t i = 0; i < controls.size(); ++i) {
                    QWidget *w = controls[i].make(inState);
                    w->setParent(root);
                    // For example, the hovered ghost, index 2, gets x = 16 + 2 * 128 = 272 and y =
                    // 16 + 26 + 10 = 52 in its state; its twin at rest is at y = 16. The fixed
                    // size overrides what each control would ask for.
                    w->setGeometry(kMargin + int(i) * (kW + kGap), kMargin + (inState ? kH + kRowGap : 0), kW, kH);
                }
            }
            // The open menu with its keyboard highlight on the third row.
            auto *keyboard = new DropdownKeyboardState(root);
            // Indexes count from zero, so 2 is the third of the four rows and has a plain row on
            // either side to compare with. The root owns this object, which keeps it alive along
            // with the card that uses it.
            keyboard->setHighlightedIndex(2);
            auto *card = new AffectDropdownMenuCard(PricingModelOption::dropdownOptions({}).mid(0, 4), "codex",
                {.minWidth = 220, .margin = 20}, keyboard, {});
            card->setParent(root);
            card->move(kMargin, kMargin + 2 * (kH + kRowGap));
            // The root has no layout, so nothing else would size the card. The probe card further
            // down is resized the same way, so that its row rectangles fit this one.
            card->resize(card->sizeHint());
            return root;
        },
        QSizeF(kMargin * 2 + 6 * (kW + kGap), 300));
    for (size_t i = 0; i < controls.size(); ++i) {
        const Control &c = controls[i];
        // A point on the face, clear of the label (which starts after the padding).
        const double x = kMargin + double(i) * (kW + kGap) + 4;
        // For index 1 the points are x = 16 + 128 + 4 = 148, at y = 29 for rest and y = 65 for the
        // state. Both are at the same place within their twins, so only the state can make them
        // differ.
        const double restY = kMargin + kH / 2.0, stateY = restY + kH + kRowGap;
        for (const QImage *img : {&g.dark, &g.light}) {
            const bool dark = img == &g.dark;
            SCOPED_TRACE(testing::Message() << c.name << (dark ? " dark" : " light"));
            EXPECT_NE(pixelAt(*img, x, stateY).rgb(), pixelAt(*img, x, restY).rgb()) << "draws like rest";
            // Being different from rest is enough for most controls; where the face is given, the
            // colour must also be the exact token of that variant.
            if (c.face) {
                EXPECT_EQ(pixelAt(*img, x, stateY).rgb(), (dark ? c.face->dark : c.face->light).rgb());
            }
        }
    }
    // The highlighted menu row stands out from the rows beside it.
    const double cardTop = kMargin + 2 * (kH + kRowGap);
    for (const QImage *img : {&g.dark, &g.light}) {
        DropdownKeyboardState keys;
        // This card is never drawn. It has the same options, style and size as the one in the
        // image, so it can tell where the rows are. The keyboard state is declared first so that
        // it outlives the card.
        AffectDropdownMenuCard probe(
            PricingModelOption::dropdownOptions({}).mid(0, 4), "codex", {.minWidth = 220, .margin = 20}, &keys, {});
        probe.resize(probe.sizeHint());
        // rowRect is in the card's own coordinates, so it is moved by the card's position on the
        // board, (16, 88). This has to stay equal to the position given to move() above.
        const QRectF highlighted = probe.rowRect(2).translated(kMargin, cardTop);
        const QRectF plain = probe.rowRect(1).translated(kMargin, cardTop);
        // Both points are 3 points in from the left edge of their row, ahead of its text, so the
        // comparison is between the two backgrounds.
        EXPECT_NE(pixelAt(*img, highlighted.left() + 3, highlighted.center().y()).rgb(),
            pixelAt(*img, plain.left() + 3, plain.center().y()).rgb())
            << (img == &g.dark ? "dark" : "light");
    }
}
