// The Overview's rules as tables: sections, texts, event order and badges, money, split bar and
// the savings layout.
#include <gtest/gtest.h>

#include "core/commandcenter/overview/OverviewRules.h"

#include <cmath>
#include <limits>

using namespace gantrix;
using namespace gantrix::OverviewRules;

namespace {

// Fills only the three fields that ordering depends on: id, action and timestamp. Tests that need
// more, such as the subtitle, set it on the returned event.
AuditEvent event(const char *id, const char *action, quint64 ts)
{
    AuditEvent e;
    e.id = QString::fromLatin1(id);
    e.action = QString::fromLatin1(action);
    e.ts = ts;
    return e;
}

// Reduces a sorted list to its ids, so one comparison checks both which events are present and
// their order.
QStringList ids(const QList<AuditEvent> &events)
{
    QStringList out;
    for (const AuditEvent &e : events)
        out << e.id;
    return out;
}

} // namespace

// The four flags are checked separately because they can overlap. The dashboard follows hasStatus
// and the offline notice follows unavailable, so a known status with a failed refresh shows both.
// Loading needs neither of them to hold, and the banner needs a status together with zero
// connected agents.
TEST(OverviewSections, FollowStatusAvailabilityAndAgents)
{
    struct Case
    {
        bool hasStatus;
        bool unavailable;
        int connected;
        Sections expected;
    };
    const Case cases[] = {
        {false, false, 0, {.banner = false, .offline = false, .dashboard = false, .loading = true}},
        {false, true, 0, {.banner = false, .offline = true, .dashboard = false, .loading = false}},
        {true, false, 0, {.banner = true, .offline = false, .dashboard = true, .loading = false}},
        {true, true, 0, {.banner = true, .offline = true, .dashboard = true, .loading = false}},
        {true, false, 1, {.banner = false, .offline = false, .dashboard = true, .loading = false}},
        {true, true, 3, {.banner = false, .offline = true, .dashboard = true, .loading = false}},
    };
    for (const Case &c : cases) {
        const Sections s = sections(c.hasStatus, c.unavailable, c.connected);
        // The trace carries the three inputs of the row, since the expectations below would
        // otherwise not say which row failed.
        SCOPED_TRACE(testing::Message() << c.hasStatus << c.unavailable << c.connected);
        EXPECT_EQ(s.banner, c.expected.banner);
        EXPECT_EQ(s.offline, c.expected.offline);
        EXPECT_EQ(s.dashboard, c.expected.dashboard);
        EXPECT_EQ(s.loading, c.expected.loading);
    }
}

TEST(OverviewTexts, BannerOfflineAndRetry)
{
    // Zero is spelled "No" and takes the plural, one takes the singular, and larger counts take
    // the plural with thousands separators.
    EXPECT_EQ(bannerTitle(0), "No AI coding agents detected on this computer");
    EXPECT_EQ(bannerTitle(1), "1 AI coding agent detected on this computer");
    EXPECT_EQ(bannerTitle(2), "2 AI coding agents detected on this computer");
    EXPECT_EQ(bannerTitle(1200), "1,200 AI coding agents detected on this computer");
    EXPECT_EQ(offlineDetail(false), "Couldn’t reach the local engine.");
    EXPECT_EQ(offlineDetail(true), "Showing the last available activity.");
    // A reply that could not be read is not an engine out of reach.
    const StatusFailure unreadable{
        true, QStringLiteral("The engine’s reply could not be read."), QStringLiteral("reply: not valid JSON")};
    // With nothing to show, the failure's own text replaces the sentence about an unreachable
    // engine. With earlier data on screen, the same text is put in front of the "last available
    // activity" sentence instead of replacing it.
    EXPECT_EQ(offlineDetail(false, unreadable), "The engine’s reply could not be read.");
    EXPECT_EQ(
        offlineDetail(true, unreadable), "The engine’s reply could not be read. Showing the last available activity.");
    EXPECT_EQ(retryTitle(false), "Retry");
    EXPECT_EQ(retryTitle(true), "Refreshing…");
    const auto options = windowOptions();
    // Fatal on a wrong size, because the next lines read index 2.
    ASSERT_EQ(options.size(), 3);
    EXPECT_EQ(options[2].value, "all");
    EXPECT_EQ(options[2].label, "All");
}

TEST(OverviewBreakpoints, WorkspacesRowAndSavingsCard)
{
    // The limit is inclusive: 590 itself already puts the workspaces side by side, and half a
    // point less does not.
    EXPECT_FALSE(workspacesSideBySide(589.5));
    EXPECT_TRUE(workspacesSideBySide(590));
    EXPECT_TRUE(savingsLayout(541.5).narrow);
    // The width is compared unrounded. Rounding 541.9 first would give 542 and switch to the wide
    // layout too early.
    EXPECT_TRUE(savingsLayout(541.9).narrow);
    EXPECT_FALSE(savingsLayout(542).narrow);
}

TEST(OverviewBreakpoints, SavingsLayoutTable)
{
    const SavingsLayout narrow = savingsLayout(400);
    EXPECT_EQ(narrow.horizontalPadding, 13);
    EXPECT_TRUE(narrow.stacked);
    // The narrow layout reports no maximum for the tile group at all, so a caller must test the
    // optional before reading it.
    EXPECT_FALSE(narrow.tileGroupMaxWidth.has_value());
    EXPECT_EQ(narrow.amountFontSize, 27);
    EXPECT_EQ(narrow.tileLeadingPadding, 8);
    EXPECT_EQ(narrow.sparklineHeight, 88);
    EXPECT_EQ(narrow.axisIntervals, 4);

    const SavingsLayout wide = savingsLayout(600);
    EXPECT_EQ(wide.horizontalPadding, 16);
    EXPECT_FALSE(wide.stacked);
    // The cap depends on the width: 366 at 600 and 408 at 1000, as the last check of this test
    // shows. In these wide cases the optional must hold a value, since it is dereferenced
    // directly.
    EXPECT_DOUBLE_EQ(*wide.tileGroupMaxWidth, 366);
    EXPECT_EQ(wide.amountFontSize, 31);
    EXPECT_EQ(wide.tileLeadingPadding, 12);
    EXPECT_EQ(wide.sparklineHeight, 106);
    EXPECT_EQ(wide.axisIntervals, 6);
    EXPECT_DOUBLE_EQ(*savingsLayout(1000).tileGroupMaxWidth, 408);
}

// Priority and badge are both derived from the raw action string, ignoring its case. A lower
// number is more urgent, and any action without a rule of its own falls to 3, including the empty
// string.
TEST(OverviewFirewall, ActionPriorityAndBadges)
{
    struct Case
    {
        const char *action;
        int priority;
        const char *badge;
    };
    // Actions with no fixed badge text are turned into one: underscores become spaces, each word
    // gets a capital and the rest goes to lower case, so "manual_override" gives "Manual
    // Override". Double spaces survive, as "two  spaces_x" shows. "read_only_blocked" is an
    // exception with its own short text.
    const Case cases[] = {
        {"blocked", 0, "Blocked"},
        {"Denied", 0, "Denied"},
        {"read_only_blocked", 0, "Read-only"},
        {"READ_ONLY_BLOCKED", 0, "Read-only"},
        {"redacted", 1, "Redacted"},
        {"approved", 2, "Approved"},
        {"manual_override", 3, "Manual Override"},
        {"ALLOWED", 3, "Allowed"},
        {"two  spaces_x", 3, "Two  Spaces X"},
        {"", 3, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(actionPriority(QString::fromLatin1(c.action)), c.priority) << c.action;
        EXPECT_EQ(firewallBadgeLabel(QString::fromLatin1(c.action)), QString::fromLatin1(c.badge)) << c.action;
    }
}

// The sort has three keys: priority first, then the later timestamp, then the received position.
TEST(OverviewFirewall, OrderByUrgencyThenNewestThenReceived)
{
    // Priority 0 holds blocked (300), denied-old (100) and the two ties at 50. The redacted,
    // approved and allowed events follow, although two of them are newer than everything in the
    // first group: "other" at 500 is the newest of all and still comes last.
    const QList<AuditEvent> events{
        event("approved-new", "approved", 400),
        event("blocked", "blocked", 300),
        event("redacted", "redacted", 200),
        event("denied-old", "Denied", 100),
        event("other", "allowed", 500),
        event("tie-a", "blocked", 50),
        event("tie-b", "denied", 50),
    };
    const QStringList expected{"blocked", "denied-old", "tie-a", "tie-b", "redacted", "approved-new", "other"};
    EXPECT_EQ(ids(prioritizeAuditEvents(events)), expected);
    // The card's first four, picked without the full sort, are the same rows.
    EXPECT_EQ(ids(mostUrgentAuditEvents(events, 4)), expected.mid(0, 4));
    // A limit above the list size returns the whole list in order, and a limit of zero returns
    // nothing.
    EXPECT_EQ(ids(mostUrgentAuditEvents(events, 100)), expected);
    EXPECT_TRUE(mostUrgentAuditEvents(events, 0).isEmpty());
    EXPECT_TRUE(prioritizeAuditEvents({}).isEmpty());
}

// The timestamp is the same throughout, so within one priority just the received position decides.
// The list is long because a sort that does not keep ties can still get a short list right by
// chance.
TEST(OverviewFirewall, EqualKeysKeepTheirOrderAcrossManyEvents)
{
    QList<AuditEvent> events;
    // Multiples of three are approved and the rest blocked, so the blocked ones start e1, e2, e4,
    // e5. The temporary byte array lives until the end of the statement, long enough for the
    // helper to copy the text.
    for (int i = 0; i < 10000; ++i)
        events << event(QByteArray("e" + QByteArray::number(i)).constData(), i % 3 ? "blocked" : "approved", 7);
    const QList<AuditEvent> sorted = prioritizeAuditEvents(events);
    ASSERT_EQ(sorted.size(), 10000);
    EXPECT_EQ(sorted[0].id, "e1");
    EXPECT_EQ(sorted[1].id, "e2");
    EXPECT_EQ(sorted[2].id, "e4");
    // Picking the top four must break ties exactly as the full sort does, otherwise the card and
    // the full list would disagree about equal events.
    EXPECT_EQ(ids(mostUrgentAuditEvents(events, 4)), ids(sorted.mid(0, 4)));
}

// Timestamps are in milliseconds: the two values differ by 300,000, which is 300 seconds or five
// minutes. A timestamp of 0 counts as unknown and shows a dash instead of an age of decades.
TEST(OverviewFirewall, SubtitleJoinsClientAndRelativeTime)
{
    AuditEvent e = event("a", "blocked", 1'700'000'000'000ULL);
    e.client = QStringLiteral("claude-code");
    EXPECT_EQ(firewallSubtitle(e, 1'700'000'300'000ULL), "claude-code · 5m ago");
    e.ts = 0;
    EXPECT_EQ(firewallSubtitle(e, 1'700'000'300'000ULL), "claude-code · -");
}

// The number of decimals depends on the size of the amount, and broken input must still give a
// printable text. NaN and negative amounts, minus infinity included, become zero.
TEST(OverviewMoney, FormattedUsdAndItsRounding)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Converting a double of 2^64 or more to a 64-bit unsigned integer is undefined in C++. Such
    // amounts, infinity included, are therefore held at the largest double below 2^64, which is
    // 2^64 - 2048 and prints as 18,446,744,073,709,549,568.
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double amount;
        const char *text;
    };
    // The decimals are chosen from the unrounded amount: 99.999 is still below 100, keeps two
    // decimals and prints "$100.00", while 100 prints "$100". Whole dollars round halves to the
    // even neighbour, so 100.5 goes down to 100 and 101.5 up to 102.
    const Case cases[] = {
        {99.999, "$100.00"},
        {100, "$100"},
        {100.5, "$100"},
        {101.5, "$102"},
        {1234.5, "$1,234"},
        {1235.5, "$1,236"},
        {5.25, "$5.25"},
        {0.5, "$0.500"},
        {0, "$0.000"},
        // A broken estimate: defaults, and a defined conversion at the top of the range.
        {nan, "$0.000"},
        {-42, "$0.000"},
        {-inf, "$0.000"},
        {inf, "$18,446,744,073,709,549,568"},
        {1e30, "$18,446,744,073,709,549,568"},
        {18446744073709551616.0, "$18,446,744,073,709,549,568"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formattedUsd(c.amount), QString::fromUtf8(c.text)) << c.amount;

    // This formatter differs from formattedUsd: two decimals at every size tested here and no
    // thousands separator. NaN and negative amounts again become zero.
    EXPECT_EQ(agentUsd(0), "$0.00");
    EXPECT_EQ(agentUsd(1234.567), "$1234.57");
    EXPECT_EQ(agentUsd(nan), "$0.00");
    EXPECT_EQ(agentUsd(-3), "$0.00");
}

// Secrets and threats are small counts beside byte totals, so they are multiplied by a weight to
// be visible in the same bar. The weight is the bytes per command, (sent + saved) / commands, with
// a lower bound of 1.
TEST(OverviewSplit, TickSlicesWeightTheCounts)
{
    struct Case
    {
        quint64 sent, saved, commands, secrets, threats;
        double k;
    };
    // Row two gives (3000 + 1000) / 4 = 1000, so its 5 secrets weigh 5000. With zero commands the
    // divisor counts as 1 and the weight is 4000. Two bytes over ten commands would give 0.2 and
    // is raised to 1. In the last row a wrapped sum would be 9 instead of the maximum.
    const Case cases[] = {
        {0, 0, 0, 5, 2, 1},
        {3000, 1000, 4, 5, 2, 1000},
        {3000, 1000, 0, 5, 2, 4000},
        {1, 1, 10, 5, 2, 1}, // below 1 is raised to 1
        // A sum past 2^64 saturates instead of wrapping to a tiny weight.
        {std::numeric_limits<quint64>::max(), 10, 1, 1, 0, double(std::numeric_limits<quint64>::max())},
    };
    for (const Case &c : cases) {
        MeasuredTotals t;
        t.sentB = c.sent;
        t.bytesSaved = c.saved;
        t.commands = c.commands;
        t.secretsRedacted = c.secrets;
        t.threatsBlocked = c.threats;
        const QList<TickSlice> slices = buildTickSlices(t);
        // Fatal, because the slices are read by fixed index: trimmed, sent, secrets, threats.
        ASSERT_EQ(slices.size(), 4);
        EXPECT_DOUBLE_EQ(tickCountWeight(t), c.k) << c.sent << "/" << c.saved;
        EXPECT_DOUBLE_EQ(slices[0].value, double(c.saved));
        EXPECT_DOUBLE_EQ(slices[1].value, double(c.sent));
        EXPECT_DOUBLE_EQ(slices[2].value, c.k * double(c.secrets));
        EXPECT_DOUBLE_EQ(slices[3].value, c.k * double(c.threats));
    }

    // The texts show the measured quantities, not the weighted ones. Bytes use steps of 1024, so
    // 1024 reads "1.0 KB", while counts use steps of 1000, so 1500 secrets read "1.5K".
    MeasuredTotals t;
    t.bytesSaved = 1024;
    t.secretsRedacted = 1500;
    const QList<TickSlice> slices = buildTickSlices(t);
    EXPECT_EQ(slices[0].id, "trimmed");
    EXPECT_EQ(slices[0].formattedValue, "1.0 KB");
    EXPECT_EQ(slices[1].label, "Sent");
    EXPECT_EQ(slices[1].formattedValue, "0 B");
    EXPECT_EQ(slices[2].formattedValue, "1.5K");
    EXPECT_EQ(slices[3].id, "blocked");
    EXPECT_EQ(slices[3].color, ChartColor::danger);
    EXPECT_EQ(segmentTooltip(slices[0]), "Trimmed · 1.0 KB");
}

TEST(OverviewSplit, SegmentWidths)
{
    // Builds slices that differ in id and value alone; the texts stay empty because these checks
    // are about widths.
    const auto slicesOf = [](QList<double> values) {
        QList<TickSlice> out;
        for (int i = 0; i < values.size(); ++i)
            out.append({QString::number(i), {}, values[i], {}, ChartColor::blue});
        return out;
    };
    // All zero or none: no segment (the empty track).
    EXPECT_TRUE(splitSegments(slicesOf({0, 0, 0, 0}), 300).isEmpty());
    EXPECT_TRUE(splitSegments({}, 300).isEmpty());

    // One visible slice fills the bar, without a gap.
    auto one = splitSegments(slicesOf({0, 7, 0, 0}), 300);
    ASSERT_EQ(one.size(), 1);
    // A segment refers to its slice by the index in the input list, not by its place among the
    // visible ones. Here the first segment belongs to slice 1, since slice 0 is zero and is
    // skipped.
    EXPECT_EQ(one[0].slice, 1);
    EXPECT_DOUBLE_EQ(one[0].width, 300);

    // Four share 291 pt plus three gaps, and end exactly at the bar's edge.
    auto four = splitSegments(slicesOf({1, 1, 1, 1}), 300);
    ASSERT_EQ(four.size(), 4);
    double sum = 0;
    for (const auto &s : four)
        sum += s.width;
    // Three gaps of 3 leave 300 - 9 = 291, or 72.75 for each slice. The second segment then starts
    // at 72.75 + 3 = 75.75 and the fourth at 227.25, which ends at 300.
    EXPECT_DOUBLE_EQ(sum, 291);
    EXPECT_DOUBLE_EQ(four[3].x + four[3].width, 300);
    EXPECT_DOUBLE_EQ(four[1].x, 72.75 + 3);

    // Totals of at most 1 are not normalised: 0.5 fills half.
    auto half = splitSegments(slicesOf({0.5}), 200);
    EXPECT_DOUBLE_EQ(half[0].width, 100);
    // A total of exactly 1 fills the bar, so the two ways of computing the share meet without a
    // jump.
    EXPECT_DOUBLE_EQ(splitSegments(slicesOf({1}), 200)[0].width, 200);

    // A tiny share is a sliver, never rounded up; a bar narrower than its gaps has no width.
    auto sliver = splitSegments(slicesOf({1e6, 1}), 103);
    // One gap leaves 100 points, and a share of 1 in 1,000,001 is about 0.0001 of a point. It must
    // stay above zero but must not be widened, or the other segment would lose its true share.
    EXPECT_LT(sliver[1].width, 0.01);
    EXPECT_GT(sliver[1].width, 0);
    // The gaps alone need 9 points of a 5-point bar. The room left is held at zero, because a
    // plain subtraction would give -4 and negative widths.
    for (const auto &s : splitSegments(slicesOf({1, 1, 1, 1}), 5))
        EXPECT_DOUBLE_EQ(s.width, 0);

    // With no id singled out, segments are fully opaque. Once one is, the matching segment stays
    // at 1 and the others fade to 0.28.
    EXPECT_DOUBLE_EQ(segmentOpacity(std::nullopt, "a"), 1);
    EXPECT_DOUBLE_EQ(segmentOpacity(QString("a"), "a"), 1);
    EXPECT_DOUBLE_EQ(segmentOpacity(QString("b"), "a"), 0.28);
}

TEST(OverviewSavings, TrimmedShareAndTooltips)
{
    struct Share
    {
        quint64 saved, sent;
        qint64 share;
    };
    // The share is saved / (saved + sent) in percent. Halves round up here: 1 of 8 is 12.5 and
    // gives 13, 5 of 8 is 62.5 and gives 63. Zero over zero gives 0 instead of a division by zero,
    // and two maximum values must still give 50, although their sum does not fit in 64 bits.
    const Share shares[] = {{1, 2, 33}, {1, 1, 50}, {0, 5, 0}, {0, 0, 0}, {1, 7, 13}, {5, 3, 63},
        {std::numeric_limits<quint64>::max(), std::numeric_limits<quint64>::max(), 50}};
    for (const Share &s : shares)
        EXPECT_EQ(trimmedShare(s.saved, s.sent), s.share) << s.saved << "/" << s.sent;

    MeasuredTotals zero;
    zero.compressionRatio = 1.0;
    EXPECT_EQ(tokensSavedLine(0), "0 tokens saved");
    EXPECT_EQ(tokensSavedTooltip(0), "0 tokens saved");
    // The tooltip gives the exact number with separators where the line on the card shortens it to
    // "1.2K".
    EXPECT_EQ(tokensSavedTooltip(1234), "1,234 tokens saved");
    EXPECT_EQ(tokensSavedLine(1234), "1.2K tokens saved");
    EXPECT_EQ(compressionValue(zero.compressionRatio), "1.0×");
    EXPECT_EQ(compressionTooltip(zero), "0% trimmed · 0 ms median");
    EXPECT_EQ(secretsTooltip(0), "0 secrets scrubbed");
    EXPECT_EQ(secretsTooltip(1), "1 secret scrubbed");
    EXPECT_EQ(threatsTooltip(2), "2 threats stopped");
    EXPECT_EQ(commandsReadout(0), "0 commands");
    EXPECT_EQ(commandsReadout(1), "1 command");
    // A text that is present wins over the total, so the 7 is ignored. Without one the total is
    // shown with separators.
    EXPECT_EQ(activityReadout(QString("Mar 4 · 12 commands"), 7), "Mar 4 · 12 commands");
    EXPECT_EQ(activityReadout(std::nullopt, 12000), "12,000 commands");

    MeasuredTotals t;
    t.bytesSaved = 1;
    t.sentB = 2;
    t.medianMs = 12345;
    // One byte saved against two sent is 1 of 3, hence 33%. The median is printed without a
    // thousands separator.
    EXPECT_EQ(compressionTooltip(t), "33% trimmed · 12345 ms median");
    EXPECT_EQ(compressionValue(3.45), "3.5×");
    // A ratio that is not a number falls back to 1.0, the value that stands for no compression.
    EXPECT_EQ(compressionValue(std::numeric_limits<double>::quiet_NaN()), "1.0×");
}

// Rows without events are dropped and the remaining ones keep their received order; nothing is
// sorted here.
TEST(OverviewAgents, RowsWithEventsInReceivedOrder)
{
    QList<ClientRow> rows(3);
    rows[0].id = "a";
    rows[0].events = 0;
    rows[1].id = "b";
    rows[1].events = 4;
    rows[2].id = "c";
    rows[2].events = 1;
    const QList<ClientRow> shown = agentSavingsRows(rows);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].id, "b");
    EXPECT_EQ(shown[1].id, "c");
}
