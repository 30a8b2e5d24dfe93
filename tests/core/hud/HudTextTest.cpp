/*
 * Pins the rules that turn engine text into what the card shows, and the arithmetic that sizes and
 * places its panel. Inputs are literal strings, sizes and rectangles, so no window or real screen
 * is involved. Most tests walk a table of inputs and expected results, and several rows sit right
 * on a limit.
 */
#include "core/hud/HudPlacement.h"
#include "core/hud/HudText.h"
#include "core/hud/ResolvedOutcome.h"
#include "core/hud/RiskLevel.h"

#include <gtest/gtest.h>

using namespace gantrix;

TEST(RiskLevel, BadgeLabels)
{
    // The word is trimmed, put in lower case and given a capital first letter, also outside ASCII.
    // Blank input reads "Elevated", while an unknown word such as "sev-2" is kept.
    const struct
    {
        QString raw;
        QString label;
    } cases[] = {
        {"critical", "Critical risk"},
        {"High ", "High risk"},
        {" high", "High risk"},
        {"MEDIUM", "Medium risk"},
        {"low", "Low risk"},
        {"MUTATING", "Mutating risk"},
        {"   ", "Elevated risk"},
        {"", "Elevated risk"},
        {"sev-2", "Sev-2 risk"},
        {QString::fromUtf8("élevé"), QString::fromUtf8("Élevé risk")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RiskLevel::fromEngine(c.raw).badgeLabel(), c.label) << c.raw.toStdString();
}

TEST(RiskLevel, OneNormalisedValueForEveryRule)
{
    EXPECT_EQ(RiskLevel::fromEngine(" Critical\n").normalized(), "critical");
    EXPECT_TRUE(RiskLevel::fromEngine(" Critical\n").isCritical());
    // The whole word has to match; a common beginning is not enough.
    EXPECT_FALSE(RiskLevel::fromEngine("critically").isCritical());
    // The first argument is the engine's own request and is enough alone. The second is the
    // policy, which counts only with critical risk.
    EXPECT_TRUE(approvalNeedsPresenceCheck(false, true, RiskLevel::fromEngine("\tCRITICAL")));
    EXPECT_FALSE(approvalNeedsPresenceCheck(false, false, RiskLevel::fromEngine("critical")));
    EXPECT_TRUE(approvalNeedsPresenceCheck(true, false, RiskLevel::fromEngine("low")));
}

TEST(HudText, HostileCommandTextIsMadeVisible)
{
    const struct
    {
        QString in;
        QString shown;
    } cases[] = {
        {"ls -la", "ls -la"},
        // Right-to-left override: "rm -rf ~ #fdp.txt" would read as harmless text reversed.
        {QString::fromUtf8("echo ok \u202E; rm -rf ~ #"), "echo ok \\u{202E}; rm -rf ~ #"},
        {QString::fromUtf8("a\u2066b\u2069c\u200Fd\u061Ce"), "a\\u{2066}b\\u{2069}c\\u{200F}d\\u{061C}e"},
        {QString::fromUtf8("rm\u200B -rf /"), "rm\\u{200B} -rf /"},
        {QString::fromUtf8("x\u2028y\u2029z"), "x\\u{2028}y\\u{2029}z"},
        {"clear\x1b[2J\rls", "clear\\u{001B}[2J\\rls"},
        {QString("a") + QChar(0) + "b\tc\x7f", "a\\u{0000}b\\tc\\u{007F}"},
        {QString::fromUtf8("tag\U000E0041"), "tag\\u{E0041}"},
        {QString::fromUtf8("caf\u00E9 \U0001F600"), QString::fromUtf8("caf\u00E9 \U0001F600")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HudText::visible(c.in, HudText::LineFeeds::Keep), c.shown) << c.shown.toStdString();
}

TEST(HudText, LineFeedsStayOnlyWhereLinesAreShown)
{
    EXPECT_EQ(HudText::visible("a\nb", HudText::LineFeeds::Keep), "a\nb");
    EXPECT_EQ(HudText::visible("proj\nfake line", HudText::LineFeeds::Escape), "proj\\nfake line");
}

TEST(HudText, LongCommandRule)
{
    // 96 characters is the last short length; a line feed makes a command long whatever its size.
    EXPECT_FALSE(HudText::isLongCommand(QString(96, 'x')));
    EXPECT_TRUE(HudText::isLongCommand(QString(97, 'x')));
    EXPECT_TRUE(HudText::isLongCommand("short\ncmd"));
    EXPECT_FALSE(HudText::isLongCommand(""));
    // 96 emoji are 96 characters, not 192 code units.
    QString emoji;
    for (int i = 0; i < 96; ++i)
        emoji += QString::fromUtf8("\U0001F600");
    EXPECT_FALSE(HudText::isLongCommand(emoji));
}

TEST(HudText, CommandScrollHeight)
{
    // Three rows fit the minimum of 44, a fourth gives 59, and even 1000 characters get no more
    // than 74. Three lines of 45 characters also reach 74, so wrapped rows count and not just line
    // feeds.
    const struct
    {
        QString cmd;
        int height;
    } cases[] = {
        {"", 44},
        {QString(44, 'a'), 44},
        {QString(45, 'a') + "\n" + QString(45, 'a') + "\n" + QString(45, 'a'), 74},
        {"a\n\nb", 44},
        {"a\nb\nc\nd", 59},
        {QString(1000, 'a'), 74},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HudText::idealCommandScrollHeight(c.cmd), c.height) << c.cmd.size();
}

TEST(HudText, DirectoryShownUnderHome)
{
    const QString home = "/home/al";
    EXPECT_EQ(HudText::displayedDirectory("/home/al", home), "~");
    EXPECT_EQ(HudText::displayedDirectory("/home/al/src/x", home), "~/src/x");
    // The home path has to end at a separator, so a longer name that merely begins with it stays
    // whole.
    EXPECT_EQ(HudText::displayedDirectory("/home/alice", home), "/home/alice");
    EXPECT_EQ(HudText::displayedDirectory("/tmp/build", home), "/tmp/build");
    // With "/" as home, paths are not shortened.
    EXPECT_EQ(HudText::displayedDirectory("/tmp/build", "/"), "/tmp/build");
    EXPECT_EQ(HudText::displayedDirectory("/home/al/x", "/home/al/"), "~/x");
}

TEST(HudText, Reasons)
{
    EXPECT_EQ(HudText::joinedReasons({"pipe to shell", "network"}), QString::fromUtf8("pipe to shell · network"));
    EXPECT_EQ(HudText::joinedReasons({}), "");
}

TEST(HudPlacement, PanelSize)
{
    using namespace HudPlacement;
    // Content below 524 by 340 is raised to that size.
    EXPECT_EQ(panelSize({500, 300}, QRect(0, 0, 1440, 900)), QSize(524, 340));
    EXPECT_EQ(panelSize({600, 500}, QRect(0, 0, 1440, 900)), QSize(600, 500));
    // The expected heights fit a cap 40 below the screen's height that does not drop under 240:
    // 600 gives 560, while 250 gives 240 and not 210.
    EXPECT_EQ(panelSize({524, 400}, QRect(0, 0, 800, 250)), QSize(524, 240)); // height cap
    EXPECT_EQ(panelSize({524, 900}, QRect(0, 0, 800, 600)), QSize(524, 560));
    EXPECT_EQ(panelSize({524, 900}, std::nullopt), QSize(524, 900)); // no screen: not capped
    // The last argument is a height to keep: the content needs only 340, but 420 stays.
    EXPECT_EQ(panelSize({500, 300}, QRect(0, 0, 800, 600), 420), QSize(524, 420)); // never shrinks
}

TEST(HudPlacement, Corners)
{
    using namespace HudPlacement;
    const QRect visible(100, 30, 1440, 870); // a menu bar above, a second screen to the left
    const QSize size(524, 400);
    // The panel goes 8 past the visible area at the top and at the right, but not at the left or
    // the bottom. TopRight is therefore x = 1024, y = 22, and BottomRight has y = 500.
    const struct
    {
        HudPosition position;
        QPoint origin;
    } cases[] = {
        {HudPosition::TopRight, {100 + 1440 - 524 + 8, 30 - 8}},
        {HudPosition::TopLeft, {100, 22}},
        {HudPosition::TopCenter, {100 + 720 - 262, 22}},
        {HudPosition::BottomRight, {1024, 30 + 870 - 400}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(panelOrigin(c.position, visible, size), c.origin) << rawValue(c.position).toStdString();
    // Taller than the screen: the bottom stays on screen.
    EXPECT_EQ(panelOrigin(HudPosition::TopRight, QRect(0, 0, 800, 300), QSize(524, 340)).y(), -40);
}

TEST(HudText, AllowRowGivesThePatternItsWidthFirst)
{
    // The chip takes up to 205 but leaves the project 56, or its full width if that is smaller.
    // With 150 available the chip gets 150 - 56 = 94; with 120 and a project of 30 it gets 90.
    // With only 20 the chip drops to 0 and the project takes the rest.
    const struct
    {
        const char *name;
        int available, chip, project;
        HudText::AllowRowWidths expected;
    } cases[] = {
        {"both fit", 400, 90, 120, {90, 120}},
        {"long project shrinks, chip whole", 300, 90, 280, {90, 210}},
        {"project at its floor, chip shrinks", 150, 205, 280, {94, 56}},
        {"chip capped at 205", 500, 600, 40, {205, 40}},
        {"short project keeps its own width", 120, 205, 30, {90, 30}},
        {"no room", 20, 205, 280, {0, 20}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HudText::allowRowWidths(c.available, c.chip, c.project), c.expected) << c.name;
}

TEST(HudText, LongCommandIsCutWithAVisibleMark)
{
    EXPECT_EQ(HudText::boundedCommand("git push", 10), "git push");
    const QString huge(120000, QLatin1Char('x'));
    const QString shown = HudText::boundedCommand(huge);
    // 120000 - 111808 leaves 8192 characters shown, with the mark on a line of its own.
    EXPECT_TRUE(shown.startsWith(QString(HudText::kShownCommandLimit, QLatin1Char('x')) + "\n"));
    EXPECT_TRUE(shown.endsWith(QString::fromUtf8("… 111808 more characters (copy to see all)")));
    // A cut that would split a surrogate pair stops before it.
    const QString emoji = QString(3, QLatin1Char('a')) + QString::fromUtf8("😀") + "b";
    // The limit counts UTF-16 units: the fourth would be the first half of the emoji, so only
    // "aaa" is kept.
    EXPECT_TRUE(HudText::boundedCommand(emoji, 4).startsWith("aaa\n"));
}
