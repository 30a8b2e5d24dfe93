/*
 * Pins the menu bar popover's rules as plain functions: status texts, agent counts, figures, the
 * audit event that deserves attention, the activity heading and the popover's position. Most tests
 * walk a table of inputs and expected results, so a new rule usually means a new row. Nothing is
 * shown on screen and no clock is read: times, screen areas and pointer positions are passed in as
 * arguments. The attention tests get their events from one small builder, and the last placement
 * test feeds the result of popoverPlacement into popoverPlacementClearOf, the same two steps for a
 * popover opened beside an approval panel.
 */
#include <gtest/gtest.h>

#include "core/store/AppState.h"
#include "core/engine/AuditRecords.h"
#include "core/hud/HudPlacement.h"
#include "core/menubar/PopoverPlacement.h"
#include "core/menubar/PopoverRules.h"

using namespace gantrix;
using namespace gantrix::menubar;

namespace {

// Rows are filled by position, so the member order has to match the order of values in the table.
// The text is held as UTF-8 and turned into a QString only for the comparison.
struct SubtitleCase
{
    bool approval;
    qint64 connected;
    qint64 detected;
    const char *expected;
};

// Order of precedence: a pending approval, then a connected count above zero, then a detected
// count above zero, then the fallback. The row {true, 3, 5} satisfies the first three at once and
// still reads as waiting, while {false, 1, 1} reports protection instead of an agent ready to
// connect.
TEST(PopoverStatusLine, FirstRuleThatAppliesWins)
{
    const SubtitleCase cases[] = {
        {true, 3, 5, "Waiting for approval"},
        {true, 0, 0, "Waiting for approval"},
        {false, 1, 1, "Protecting 1 AI agent"},
        {false, 3, 0, "Protecting 3 AI agents"}, // configured but not detected still protects
        {false, 1234, 2000, "Protecting 1,234 AI agents"},
        {false, 0, 0, "No agents detected yet"},
        {false, 0, 1, "1 agent ready to connect"},
        {false, 0, 2, "2 agents ready to connect"},
    };
    // The rows have no name, so the three inputs are streamed to identify the one that failed.
    for (const auto &c : cases)
        EXPECT_EQ(statusSubtitle(c.approval, c.connected, c.detected), QString::fromUtf8(c.expected))
            << c.approval << " " << c.connected << " " << c.detected;
}

// The flag in StatusFailure chooses the subtitle: false for an engine that was not reached, true
// for a reply that could not be read. The tooltip is built from the failure's message and detail,
// plus a closing sentence when the last argument says older figures are still displayed.
TEST(PopoverStatusLine, WhileTheEngineIsUnavailable)
{
    // With no detail of its own, the unreachable failure has its message placed under a general
    // sentence. The unreadable one already reads as a sentence, so it becomes the tooltip's first
    // line and the detail its second.
    const StatusFailure unreachable{false, QStringLiteral("corvantix engine binary not found at /x"), QString()};
    const StatusFailure unreadable{
        true, QStringLiteral("The engine\u2019s reply could not be read."), QStringLiteral("reply: empty")};
    const UnavailableHeader never = unavailableHeader(false, unreachable, false);
    EXPECT_EQ(never.subtitle, QStringLiteral("Couldn\u2019t reach the local engine"));
    EXPECT_EQ(never.toolTip,
        QStringLiteral("Couldn\u2019t reach the local engine.\ncorvantix engine binary not found at /x"));
    // Passing true as the last argument adds the line about the last reported figures; the same
    // argument was false above, and that tooltip ends after the failure text.
    const UnavailableHeader stale = unavailableHeader(false, unreadable, true);
    EXPECT_EQ(stale.subtitle, QStringLiteral("Couldn\u2019t read the engine\u2019s reply"));
    EXPECT_EQ(stale.toolTip,
        QStringLiteral("The engine\u2019s reply could not be read.\nreply: empty\n"
                       "The figures below are the last ones it reported."));
    // A pending approval outranks the failure here too, matching the first rule of the normal
    // status line.
    EXPECT_EQ(unavailableHeader(true, unreadable, true).subtitle, QStringLiteral("Waiting for approval"));
    // No count is known before the engine has ever answered.
    EXPECT_EQ(protectedAgentsText(0, 0, true), QStringLiteral("Unavailable"));
}

// Text and ink follow different inputs. The text depends on both counts and says none are detected
// whenever the detected count is 0; the ink depends on the connected count alone.
TEST(PopoverAgentsRow, ProtectedTextAndInk)
{
    struct Case
    {
        qint64 connected, detected;
        const char *text;
        bool success;
    };
    // The third row differs from the status line on purpose of this rule: with agents configured
    // but none detected, statusSubtitle speaks of protection, whereas this row speaks of
    // detection.
    const Case cases[] = {
        {0, 3, "0 of 3 protected", false}, {5, 6, "5 of 6 protected", true},
        {2, 0, "No agents detected", true}, // configured records without detection keep the success ink
        {0, 0, "No agents detected", false},
        {1200, 1500, "1200 of 1500 protected", true}, // plain digits, never grouped
    };
    for (const auto &c : cases) {
        EXPECT_EQ(protectedAgentsText(c.connected, c.detected), QString::fromUtf8(c.text));
        EXPECT_EQ(protectedAgentsHighlighted(c.connected), c.success) << c.text;
    }
}

// Each cell carries a shortened value for display and the exact, grouped number in its tooltip,
// with the singular noun at 1. Tokens keep the normal ink at all the amounts tried, while scrubbed
// secrets turn to the warning ink and blocked threats to the danger ink from 1 upwards.
TEST(PopoverFigures, TextsTooltipsAndInkAtZeroAndAbove)
{
    struct Case
    {
        quint64 tokens, secrets, threats;
        FigureCell tokensCell, scrubbedCell, blockedCell;
    };
    // The last row sits just under a million, where the cells round differently: 999,999 tokens
    // stay in thousands as 1000.0K, but 999,500 secrets move up a unit and read 1M. Sharing one
    // number format between the cells would break one of these.
    const Case cases[] = {
        {0, 0, 0, {"Tokens saved", "0", "0 tokens saved", FigureInk::Ink},
            {"Scrubbed", "0", "0 secrets scrubbed", FigureInk::Ink},
            {"Blocked", "0", "0 threats blocked", FigureInk::Ink}},
        {1, 1, 1, {"Tokens saved", "1", "1 token saved", FigureInk::Ink},
            {"Scrubbed", "1", "1 secret scrubbed", FigureInk::Warning},
            {"Blocked", "1", "1 threat blocked", FigureInk::Danger}},
        {1234567, 5, 1500, {"Tokens saved", "1.2M", "1,234,567 tokens saved", FigureInk::Ink},
            {"Scrubbed", "5", "5 secrets scrubbed", FigureInk::Warning},
            {"Blocked", "1.5K", "1,500 threats blocked", FigureInk::Danger}},
        {999999, 999500, 0, {"Tokens saved", "1000.0K", "999,999 tokens saved", FigureInk::Ink},
            {"Scrubbed", "1M", "999,500 secrets scrubbed", FigureInk::Warning},
            {"Blocked", "0", "0 threats blocked", FigureInk::Ink}},
    };
    for (const auto &c : cases) {
        const auto cells = figureCells(c.tokens, c.secrets, c.threats);
        // Stops the test before the indexing below if a cell is missing, since reading past the
        // end of a QList is not allowed.
        ASSERT_EQ(cells.size(), 3);
        EXPECT_EQ(cells[0], c.tokensCell) << cells[0].value.toStdString() << " / " << cells[0].tooltip.toStdString();
        EXPECT_EQ(cells[1], c.scrubbedCell) << cells[1].value.toStdString() << " / " << cells[1].tooltip.toStdString();
        EXPECT_EQ(cells[2], c.blockedCell) << cells[2].value.toStdString() << " / " << cells[2].tooltip.toStdString();
    }
}

// Builds the minimum an attention rule needs. The time is in Unix milliseconds and the client is
// fixed, because the tests that use this builder vary only action, time and preview.
AuditEvent event(const char *action, quint64 ts, const char *preview = "")
{
    AuditEvent e;
    e.action = QString::fromUtf8(action);
    e.ts = ts;
    e.commandPreview = QString::fromUtf8(preview);
    e.client = QStringLiteral("claude-code");
    return e;
}

// A block of any age wins over a redaction, so age is compared only within the winning class. In
// the third row the denied event is nine minutes older than the redacted one and is still chosen.
// Equal times keep the earlier list position, and -1 means that no event qualifies.
TEST(PopoverAttention, PicksNewestBlockBeforeAnyRedaction)
{
    struct Case
    {
        const char *name;
        QList<AuditEvent> audit;
        qsizetype expected;
    };
    const quint64 now = 1'760'000'000'000;
    // The time rows guard the comparison itself. A search that starts from a best time of 0 and
    // asks for something greater would miss an event at time 0, and a signed comparison would read
    // 18446744073709551615 as -1 and rank it below 1. The near-miss row shows that only case is
    // folded: a shortened word or a leading space does not match.
    const Case cases[] = {
        {"empty list", {}, -1},
        {"only allowed and approved", {event("allowed", now), event("approved", now)}, -1},
        {"older denied beats newer redacted", {event("redacted", now - 60'000), event("denied", now - 600'000)}, 1},
        {"newest redaction when no block",
            {event("redacted", now - 5), event("redacted", now), event("allowed", now + 9)}, 1},
        {"equal times keep list order", {event("blocked", now, "first"), event("blocked", now, "second")}, 0},
        {"equal redactions keep list order", {event("approved", now), event("redacted", now), event("redacted", now)},
            1},
        {"newest block of mixed block actions",
            {event("blocked", now - 3), event("read_only_blocked", now), event("denied", now - 1)}, 1},
        {"read-only block under newer redaction", {event("redacted", now), event("read_only_blocked", now - 99)}, 1},
        {"upper-case actions fold", {event("Redacted", now), event("BLOCKED", now - 1)}, 1},
        {"time 0 is the oldest", {event("blocked", 0), event("blocked", 1)}, 1},
        {"time 0 still beats a redaction", {event("redacted", now), event("denied", 0)}, 1},
        {"full 64-bit times compare unsigned", {event("blocked", 1), event("blocked", 18446744073709551615ULL)}, 1},
        {"near-miss actions are skipped", {event("block", now), event("redact", now), event(" blocked", now)}, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(attentionIndex(c.audit), c.expected) << c.name;
}

// The lookup folds case before matching, so differently cased spellings share one label, and it
// returns an empty optional for actions that need no attention.
TEST(PopoverAttention, LabelsAfterCaseFolding)
{
    const std::pair<const char *, const char *> cases[] = {
        {"blocked", "Blocked"},
        {"BLOCKED", "Blocked"},
        {"Denied", "Denied"},
        {"read_only_blocked", "Read-only"},
        {"Read_Only_Blocked", "Read-only"},
        {"REDACTED", "Redacted"},
    };
    for (const auto &[action, label] : cases) {
        const auto a = attentionAction(QString::fromUtf8(action));
        // The optional is dereferenced on the next line, so an unmatched action has to end the
        // test here.
        ASSERT_TRUE(a) << action;
        EXPECT_EQ(a->label, QString::fromUtf8(label));
    }
    // The class, not the label, is what separates redactions from blocks.
    EXPECT_EQ(attentionAction(QStringLiteral("redacted"))->cls, AttentionClass::Scrub);
    EXPECT_EQ(attentionAction(QStringLiteral("denied"))->cls, AttentionClass::Block);
    // An approved event and a null string both yield no value, which is how ordinary events drop
    // out.
    EXPECT_FALSE(attentionAction(QStringLiteral("approved")));
    EXPECT_FALSE(attentionAction(QString()));
}

// The event time is in milliseconds but now is in seconds, hence the multiplication by 1000.
// Subtracting 180,000 ms leaves 180 s, shown as 3m ago.
TEST(PopoverAttention, SubtitleJoinsLabelClientAndTime)
{
    const double now = 1'760'000'000.0;
    EXPECT_EQ(attentionSubtitle("Blocked", "claude-code", quint64(now * 1000) - 180'000, now),
        QStringLiteral("Blocked · claude-code · 3m ago"));
    // A time of 0 stands for unknown and gives a dash instead of an age counted from 1970.
    EXPECT_EQ(attentionSubtitle("Redacted", "cursor", 0, now), QStringLiteral("Redacted · cursor · -"));
}

// Without a hovered point the heading shows the window and its command count; with one, the
// point's own text replaces the count and the window text is emptied. A point lacking its second
// text falls back to the usual title.
TEST(PopoverActivityStrip, HeadingReadsWindowOrHoveredPoint)
{
    struct Case
    {
        const char *name;
        std::optional<HoveredPoint> hovered;
        bool hasPoints;
        quint64 commands;
        ActivityHeading expected;
    };
    // In the first row the missing points decide the text even though 12 commands are passed in.
    // The separator dot is added by the function, so callers hand over the bare window label.
    const Case cases[] = {
        {"no points", std::nullopt, false, 12, {"Activity", "· Last 24h", "No activity yet"}},
        {"one command", std::nullopt, true, 1, {"Activity", "· Last 24h", "1 command"}},
        {"zero commands", std::nullopt, true, 0, {"Activity", "· Last 24h", "0 commands"}},
        {"grouped commands", std::nullopt, true, 12345, {"Activity", "· Last 24h", "12,345 commands"}},
        {"hovered with detail", HoveredPoint{"12 cmds · 3.4 KB trimmed", QStringLiteral("3:05 PM")}, true, 40,
            {"3:05 PM", "", "12 cmds · 3.4 KB trimmed"}},
        {"hovered without detail", HoveredPoint{"2 cmds · 0 B trimmed", std::nullopt}, true, 40,
            {"Activity", "", "2 cmds · 0 B trimmed"}},
    };
    for (const auto &c : cases) {
        const auto h = activityHeading(c.hovered, c.hasPoints, c.commands, QStringLiteral("Last 24h"));
        EXPECT_EQ(h, c.expected) << c.name << ": " << h.title.toStdString() << " | " << h.windowText.toStdString()
                                 << " | " << h.value.toStdString();
    }
    EXPECT_EQ(activityHeading(std::nullopt, true, 3, "All time").windowText, QStringLiteral("· All time"));
    EXPECT_EQ(activityAccessibleLabel("Last 7d"), QStringLiteral("Activity during Last 7d"));
    // The spoken value obeys the same order as the visible one: without points the count of 9 is
    // ignored.
    EXPECT_EQ(activityAccessibleValue(false, 9), QStringLiteral("No activity yet"));
    EXPECT_EQ(activityAccessibleValue(true, 9), QStringLiteral("9 commands"));
}

// Mixed units again: the event in milliseconds, now in seconds. An age of 42,500 ms reads 42s, not
// 43s, and time 0 gives a dash.
TEST(PopoverRewindRow, TooltipAndTime)
{
    EXPECT_EQ(rewindTooltip("web-app", "git reset --hard"), QStringLiteral("web-app · git reset --hard"));
    EXPECT_EQ(relativeTimeOfMs(0, 1'760'000'000.0), QStringLiteral("-"));
    EXPECT_EQ(relativeTimeOfMs(1'760'000'000'000 - 42'500, 1'760'000'000.0), QStringLiteral("42s ago"));
}

// The popover leaves a gap of 6 to the icon on the side facing the screen and is centred along the
// panel, held 20 from the screen's ends. Without a usable icon rectangle, the pointer takes its
// place as a one-pixel anchor.
TEST(PopoverPlacement, OpensBesideTheIconOnTheScreenSide)
{
    const QSize size(352, 500);
    const QRect full(0, 0, 1920, 1080);
    struct Case
    {
        const char *name;
        std::optional<QRect> icon;
        QPoint pointer;
        QRect available;
        QRect expected;
    };
    // First row: QRect::center() of an icon at x 1000, 24 wide, is 1011, because right() is 1023;
    // less half of 352 this gives 835, and 2 + 24 + 6 gives y 32. In the second row centring would
    // overrun, so x becomes 1920 - 20 - 352 = 1548. The pointer at y 5 would put the top at 12,
    // which is raised to 28, the start of the available area.
    const Case cases[] = {
        {"top panel: below, centred on the icon", QRect(1000, 2, 24, 24), {}, QRect(0, 28, 1920, 1052),
            QRect(835, 32, 352, 500)},
        {"top panel, icon at the right end: clamped in, 20 from the edge", QRect(1890, 2, 24, 24), {},
            QRect(0, 28, 1920, 1052), QRect(1548, 32, 352, 500)},
        {"bottom panel: above", QRect(1000, 1054, 24, 24), {}, QRect(0, 0, 1920, 1052), QRect(835, 548, 352, 500)},
        {"left panel: to the right", QRect(2, 600, 24, 24), {}, QRect(28, 0, 1892, 1080), QRect(32, 361, 352, 500)},
        {"right panel near the bottom: clamped up", QRect(1894, 1040, 24, 24), {}, QRect(0, 0, 1892, 1080),
            QRect(1536, 560, 352, 500)},
        {"no geometry: at the pointer", std::nullopt, {700, 5}, QRect(0, 28, 1920, 1052), QRect(524, 28, 352, 500)},
        {"empty geometry counts as none", QRect(), {1919, 1079}, QRect(0, 0, 1920, 1052), QRect(1548, 552, 352, 500)},
        {"pointer mid-screen: below it", std::nullopt, {960, 500}, QRect(0, 28, 1920, 1052), QRect(784, 507, 352, 500)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(popoverPlacement(c.icon, c.pointer, size, full, c.available), c.expected) << c.name;
}

// Below is preferred, above is the second choice. For the button at y 900, opening below would end
// at 934 + 500 = 1434, past 1080, so the top goes to 900 - 6 - 500 = 394.
TEST(PopoverPlacement, UnderAToolbarButton)
{
    const QSize size(352, 500);
    const QRect available(0, 28, 1920, 1052);
    struct Case
    {
        const char *name;
        QRect button;
        QRect expected;
    };
    const Case cases[] = {
        {"below, centred", QRect(900, 100, 28, 28), QRect(737, 134, 352, 500)},
        {"near the screen's left: clamped", QRect(10, 100, 28, 28), QRect(20, 134, 352, 500)},
        {"no room below: above", QRect(900, 900, 28, 28), QRect(737, 394, 352, 500)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(popoverPlacementBelow(c.button, size, available), c.expected) << c.name;
    // Room on neither side: below, pushed up into the screen.
    EXPECT_EQ(popoverPlacementBelow(QRect(900, 300, 28, 28), size, QRect(0, 28, 1920, 700)), QRect(737, 228, 352, 500));
}

TEST(PopoverPlacement, PopoverTallerThanTheScreenKeepsItsTopVisible)
{
    // Fitting the bottom edge alone would put the top at 600 - 900 = -300, so the limit at the top
    // has to win. Only the corner is compared; the resulting height is left open.
    const QRect r
        = popoverPlacement(QRect(100, 2, 24, 24), {}, QSize(352, 900), QRect(0, 0, 800, 600), QRect(0, 28, 800, 572));
    EXPECT_EQ(r.topLeft(), QPoint(20, 28));
}

// The popover opened while the approval panel is up: it is stacked above the panel, so their frames
// must never meet, wherever the tray and the panel are.
TEST(PopoverPlacement, ClearOfTheApprovalPanel)
{
    const QRect available(0, 28, 1440, 872);
    // The origin comes from HudPlacement instead of being written out, so the expected x of 566 in
    // the second row depends on that class's margins.
    const QRect hudTopRight(
        HudPlacement::panelOrigin(HudPosition::TopRight, available, QSize(524, 420)), QSize(524, 420));
    struct Case
    {
        const char *name;
        QRect placed;
        QRect window;
        // An empty optional means that no position clears the panel, which is different from an
        // unchanged one.
        std::optional<QRect> expected;
    };
    // The order tried is left, right, then below, 6 away from the panel. In the third row the left
    // side would start at 300 - 6 - 352 = -58, so the right is used: 300 + 524 + 6 = 830. In the
    // fifth, starting below at 606 with a height of 515 would end at 1121, beyond the area's end
    // at 900.
    const Case cases[] = {
        {"apart: unchanged", QRect(100, 34, 352, 515), hudTopRight, QRect(100, 34, 352, 515)},
        {"under the panel: moved to its left", QRect(1068, 34, 352, 515), hudTopRight, QRect(566, 34, 352, 515)},
        {"no room to its left: to its right", QRect(20, 34, 352, 515), QRect(300, 20, 524, 400),
            QRect(830, 34, 352, 515)},
        {"no room beside: below", QRect(400, 34, 352, 300), QRect(0, 0, 1440, 340), QRect(400, 346, 352, 300)},
        {"no room at all", QRect(400, 34, 352, 515), QRect(0, 0, 1440, 600), std::nullopt},
        {"no panel", QRect(400, 34, 352, 515), QRect(), QRect(400, 34, 352, 515)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(popoverPlacementClearOf(c.placed, c.window, available), c.expected) << c.name;

    // Every tray edge, panel corner and panel height on common screens: always a place, never a meeting.
    const QSize screens[] = {{1280, 800}, {1440, 900}, {1920, 1080}, {2560, 1440}};
    // The loops make 4 screens × 7 trays × 4 corners × 3 content heights × 2 popover heights, or
    // 672 combinations, and assert properties instead of exact positions.
    for (const QSize screenSize : screens) {
        const QRect full(QPoint(0, 0), screenSize);
        // Each available area gives up 28 pixels on the tray's own edge. The last entry has no
        // icon, so the pointer passed further down decides the position.
        const struct
        {
            const char *name;
            std::optional<QRect> icon;
            QRect available;
        } trays[] = {
            {"top right", QRect(screenSize.width() - 30, 2, 24, 24), full.adjusted(0, 28, 0, 0)},
            {"top middle", QRect(screenSize.width() / 2, 2, 24, 24), full.adjusted(0, 28, 0, 0)},
            {"bottom right", QRect(screenSize.width() - 30, screenSize.height() - 26, 24, 24),
                full.adjusted(0, 0, 0, -28)},
            {"bottom middle", QRect(screenSize.width() / 2, screenSize.height() - 26, 24, 24),
                full.adjusted(0, 0, 0, -28)},
            {"left", QRect(2, screenSize.height() / 2, 24, 24), full.adjusted(28, 0, 0, 0)},
            {"right", QRect(screenSize.width() - 26, 40, 24, 24), full.adjusted(0, 0, -28, 0)},
            {"none", std::nullopt, full.adjusted(0, 28, 0, 0)},
        };
        for (const auto &tray : trays) {
            for (const HudPosition corner :
                {HudPosition::TopRight, HudPosition::TopLeft, HudPosition::TopCenter, HudPosition::BottomRight}) {
                for (const int contentHeight : {300, 480, 2000}) {
                    for (const int popoverHeight : {313, 560}) {
                        // A content height of 2000 exceeds all the screens listed, so the panel is
                        // sized against the available area before its origin is computed from the
                        // resulting size.
                        const QSize hudSize = HudPlacement::panelSize({468, contentHeight}, tray.available);
                        const QRect hud(HudPlacement::panelOrigin(corner, tray.available, hudSize), hudSize);
                        const QRect placed = popoverPlacement(tray.icon, QPoint(screenSize.width() - 40, 10),
                            QSize(352, popoverHeight), full, tray.available);
                        const std::optional<QRect> clear = popoverPlacementClearOf(placed, hud, tray.available);
                        const std::string where = std::to_string(screenSize.width()) + "x"
                            + std::to_string(screenSize.height()) + " tray " + tray.name + ", panel "
                            + rawValue(corner).toStdString() + " " + std::to_string(hudSize.height()) + " high";
                        // A missing position ends the whole sweep at the first such combination,
                        // since the checks below dereference it; those only record a failure and
                        // let the loops go on.
                        ASSERT_TRUE(clear.has_value()) << where;
                        EXPECT_FALSE(clear->intersects(hud)) << where;
                        // Containment is tested against the whole screen, so this line would
                        // accept a popover that reaches into the tray's strip.
                        EXPECT_TRUE(full.contains(*clear)) << where;
                    }
                }
            }
        }
    }
}

} // namespace
