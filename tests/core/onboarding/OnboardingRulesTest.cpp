/*
 * Pins the rules behind the onboarding flow: layout breakpoints, number formatting, the usage
 * graphics, wrapping, button and badge texts, policy arguments and agent selection. The functions
 * are called directly with values built in place, so no window or engine is involved. Edge values
 * such as NaN, infinity, empty sets and huge counts appear beside ordinary ones, because results
 * are expected to stay defined and bounded for them. Two builders supply agents and usage sources
 * with only the fields these rules read.
 */
#include "core/onboarding/OnboardingRules.h"

#include <gtest/gtest.h>

#include <limits>

using namespace gantrix;
using namespace gantrix::onboarding;

namespace {

// The id doubles as the name. Detected and configured are separate, so a test can describe an
// agent that is found but not yet connected.
AgentDetail agent(const QString &id, bool detected, bool configured = false)
{
    AgentDetail a;
    a.id = id;
    a.name = id;
    a.detected = detected;
    a.configured = configured;
    return a;
}

// The name stays unset, so a test that checks text naming the source has to assign it afterwards.
SourceUsageEntry source(const QString &id, quint64 tokens, double savedUsd = 0)
{
    SourceUsageEntry s;
    s.id = id;
    s.totalTokens = tokens;
    s.estGantrixSavedUsd = savedUsd;
    return s;
}

} // namespace

// The limits belong to the larger layout: a width of 720 is not yet compact and 580 not yet
// narrow, while half a point less is. The top inset follows the height instead, dropping from 16
// to 12 just under 580. A narrow layout remains compact as well.
TEST(OnboardingRules, BreakpointsAtTheirEdges)
{
    struct Case
    {
        double w, h;
        bool compact, narrow;
        double side, top;
        int ticks;
    } cases[] = {{1040, 700, false, false, 24, 16, 60}, {720, 580, false, false, 24, 16, 60},
        {719.5, 579.5, true, false, 18, 12, 48}, {580, 700, true, false, 18, 16, 48},
        {579.5, 700, true, true, 14, 16, 36}};
    for (const Case &c : cases) {
        const FlowLayout l = flowLayout(c.w, c.h);
        EXPECT_EQ(l.compact, c.compact) << c.w;
        EXPECT_EQ(l.narrow, c.narrow) << c.w;
        EXPECT_EQ(l.sideInset, c.side) << c.w;
        EXPECT_EQ(l.topInset, c.top) << c.h;
        EXPECT_EQ(l.tickCount, c.ticks) << c.w;
    }
    // Forward means later in the flow, not merely the next step: audit to permissions skips one
    // and still counts.
    EXPECT_TRUE(isForward(OnboardingStep::audit, OnboardingStep::permissions));
    EXPECT_FALSE(isForward(OnboardingStep::permissions, OnboardingStep::audit));
}

// Covers inputs that a plain conversion cannot handle: turning NaN or an out-of-range double into
// an integer is undefined in C++, so such values must be caught before the cast.
TEST(OnboardingRules, NumbersAreDefinedForEveryInput)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Values of 0.05 and below, negatives and NaN collapse to a bare 0, while 99.95 carries over
    // to 100.0 and keeps its decimal. Infinity is capped at 10^15.
    const std::pair<double, const char *> pct[] = {{0.05, "0"}, {0.1, "0.1"}, {12.345, "12.3"}, {99.95, "100.0"},
        {1234.56, "1234.6"}, {-3, "0"}, {nan, "0"}, {inf, "1000000000000000.0"}};
    for (const auto &[v, text] : pct)
        EXPECT_EQ(formatPct(v), text) << v;
    // Halves move away from zero, so 2.5 gives 3 where rounding to even would give 2. Infinity
    // becomes 0 here, unlike in formatPct, but large finite values are capped at 10^15.
    const std::pair<double, qint64> rounds[] = {{2.5, 3}, {-2.5, -3}, {12.5, 13}, {12.4, 12}, {nan, 0}, {inf, 0},
        {1e300, 1'000'000'000'000'000}, {1e18, 1'000'000'000'000'000}};
    for (const auto &[v, r] : rounds)
        EXPECT_EQ(roundHalfAway(v), r) << v;
}

// The result holds one entry per tick: the index of the source that fills it, or -1 for an
// unfilled tick. Counting an index therefore gives that source's share of the bar.
TEST(OnboardingRules, TickFill)
{
    const auto count = [](const QList<int> &ticks, int index) { return int(ticks.count(index)); };
    const QList<int> all = tickFill({1000}, 1000, 60);
    EXPECT_EQ(count(all, 0), 60);

    // One token in a million would earn 0.00006 of a tick, yet it gets a whole one, and the large
    // source gives way with 59 so that the total stays 60.
    const QList<int> tiny = tickFill({1, 999'999}, 1'000'000, 60);
    EXPECT_EQ(tiny.first(), 0);
    EXPECT_EQ(count(tiny, 0), 1);
    EXPECT_EQ(count(tiny, 1), 59);

    // Ten equal shares of 36 ticks are 3.6 each, rounded to 4. Nine sources use up all 36, leaving
    // none for the tenth. The parentheses matter: they make ten values of 100, whereas braces
    // would make a list of 10 and 100.
    const QList<int> ten = tickFill(QList<double>(10, 100), 1000, 36);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(count(ten, i), 4) << i;
    EXPECT_EQ(count(ten, 9), 0);

    // The minimum of one tick is for sources with some usage; zeros leave the whole bar unfilled.
    EXPECT_EQ(count(tickFill({0, 0}, 0.01, 60), -1), 60);
    // A report whose source exceeds its total, or a huge count, stays bounded.
    EXPECT_EQ(tickFill({1e300}, 0.01, 60).size(), 60);
    // The tick count is limited to 1000 and a negative one gives an empty list, which keeps the
    // allocation small whatever is asked for.
    EXPECT_EQ(tickFill({1}, 1, 1'000'000'000).size(), 1000);
    EXPECT_TRUE(tickFill({1}, 1, -5).isEmpty());
    // A NaN source must not spoil its neighbour: 5 of 10 still fills 5 of the 10 ticks.
    EXPECT_EQ(count(tickFill({std::numeric_limits<double>::quiet_NaN(), 5}, 10, 10), 1), 5);
}

// The saved part is a share of the usage part, and 1.5 is taken off between the two. Full usage at
// 400 with half saved gives 200 and 400 - 200 - 1.5 = 198.5; the NaN row takes 3 % of 1000, so 30
// - 6 - 1.5 = 22.5. Because of the minimum widths, the two parts can add up to more than the bar,
// as in the third row.
TEST(OnboardingRules, UsageBarWidths)
{
    struct Case
    {
        double value, total, savedPct, width, saved, rest;
    } cases[] = {
        {100, 100, 50, 400, 200, 198.5}, // full usage, half saved
        {0, 100, 0, 400, 6, 16.5}, // the usage part is at least 24 pt, the saved part at least 6
        {100, 100, 100, 400, 400, 4}, // all saved: the rest keeps its 4 pt
        {std::numeric_limits<double>::quiet_NaN(), 100, 0, 1000, 6, 22.5}, // NaN counts as 3 %
    };
    for (const Case &c : cases) {
        const UsageBar bar = usageBar(c.value, c.total, c.savedPct, c.width);
        EXPECT_DOUBLE_EQ(bar.saved, c.saved) << c.value << " " << c.savedPct;
        EXPECT_DOUBLE_EQ(bar.rest, c.rest) << c.value << " " << c.savedPct;
    }
}

// The spacing is 14 between neighbours and 5 between rows. Two children take 40 + 14 + 40 = 94 of
// the 100 available; a third would need 148, so it wraps and the height becomes 10 + 5 + 10 = 25.
// With no width limit all three share one row.
TEST(OnboardingRules, WrapLayoutMeasuresAndPlaces)
{
    const QList<QSizeF> three(3, QSizeF(40, 10));
    EXPECT_EQ(wrapMeasure({}, 100.0, 14, 5), QSizeF(0, 0));
    EXPECT_EQ(wrapMeasure(three, 100.0, 14, 5), QSizeF(94, 25));
    EXPECT_EQ(wrapMeasure(three, std::nullopt, 14, 5), QSizeF(148, 10));
    // A child wider than the space stays alone and the width is capped.
    EXPECT_EQ(wrapMeasure({QSizeF(300, 10)}, 100.0, 14, 5), QSizeF(100, 10));

    const QList<QPointF> placed = wrapPlace(three, QRectF(0, 0, 100, 100), 14, 5);
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    EXPECT_EQ(placed, (QList<QPointF>{{0, 0}, {54, 0}, {0, 15}}));
    // Placing allows half a point of overrun: 94 wide fits in 93.6.
    EXPECT_EQ(wrapPlace({QSizeF(40, 10), QSizeF(40, 10)}, QRectF(0, 0, 93.6, 50), 14, 5).last(), QPointF(54, 0));
}

// Applying overrides the other inputs at the permissions step. A count of 0 drops the number from
// the label, and a narrow layout shortens it: the agents step keeps its number in brackets, the
// permissions step loses it.
TEST(OnboardingRules, BottomBarTexts)
{
    struct Case
    {
        OnboardingStep step;
        int n;
        bool narrow, applying;
        const char *text;
    } cases[] = {
        {OnboardingStep::audit, 2, false, false, "Protect My Agents"},
        {OnboardingStep::audit, 2, true, false, "Protect Agents"},
        {OnboardingStep::agents, 0, false, false, "Permissions"},
        {OnboardingStep::agents, 2, true, false, "Permissions (2)"},
        {OnboardingStep::agents, 3, false, false, "Configure Permissions (3)"},
        {OnboardingStep::permissions, 1, false, false, "Arm corvantix & Protect 1 Agent"},
        {OnboardingStep::permissions, 3, false, false, "Arm corvantix & Protect 3 Agents"},
        {OnboardingStep::permissions, 3, true, false, "Arm corvantix"},
        {OnboardingStep::permissions, 0, false, false, "Arm corvantix"},
        {OnboardingStep::permissions, 3, false, true, "Arming..."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(primaryButtonText(c.step, c.n, c.narrow, c.applying), c.text);
    EXPECT_EQ(stepCounter(OnboardingStep::agents), "Step 2 of 3");
}

TEST(OnboardingRules, PolicyArgumentsAndClosingToast)
{
    // Two switches are turned off while the rest keep their defaults, so a value written under the
    // wrong flag would show up in the list below.
    StagedPosture p;
    p.mode = ProtectionMode::strict;
    p.guardForcePush = false;
    p.touchId = false;
    const QStringList without = policyArguments(p, false);
    EXPECT_EQ(without,
        (QStringList{"--mode", "strict", "--secret-redaction", "true", "--prompt-destructive", "true",
            "--guard-force-push", "false", "--guard-pipe-to-shell", "true", "--guard-sensitive-paths", "true",
            "--touch-id-critical", "false", "--auto-checkpoint", "true"}));
    // The second argument decides whether the sandbox flag is sent at all, not its value. Eight
    // flag and value pairs make 16 entries; the ninth pair goes last, so mid(16) isolates it.
    const QStringList with = policyArguments(p, true);
    EXPECT_EQ(with.size(), 18);
    EXPECT_EQ(with.mid(16), (QStringList{"--kernel-sandbox", "true"}));

    // With no agents protected the toast names the mode and the accent is a warning; with agents
    // it gives their count and the accent turns emerald.
    EXPECT_EQ(closingToast(ProtectionMode::readOnly, 0), "corvantix armed in Read-Only mode");
    EXPECT_EQ(closingAccent(ProtectionMode::strict, 0), ToastAccent::warningDot);
    EXPECT_EQ(closingToast(ProtectionMode::active, 2), "corvantix armed: protecting 2 agents");
    EXPECT_EQ(closingAccent(ProtectionMode::active, 1), ToastAccent::emerald);
}

// A sandbox setting in the policy is taken over only if a status exists and reports the sandbox as
// available. The touch setting needs no status and comes straight from the policy.
TEST(OnboardingRules, SeedingReadsTheSandboxOnlyFromAStatus)
{
    PolicyConfig policy;
    policy.kernelSandbox = true;
    policy.requireTouchIdCritical = false;
    const StagedPosture none = seedPosture(std::nullopt, policy);
    EXPECT_FALSE(none.kernelSandbox);
    EXPECT_FALSE(none.touchId);
    GantrixStatusPayload status;
    status.sandboxAvailable = false;
    EXPECT_FALSE(seedPosture(status, policy).kernelSandbox);
    status.sandboxAvailable = true;
    EXPECT_TRUE(seedPosture(status, policy).kernelSandbox);

    StagedPosture staged;
    staged.mode = ProtectionMode::paused;
    staged.secretRedaction = false;
    policy.allowedRoots = {"/w"};
    // The staged choices overwrite their counterparts in the policy, while fields that are not
    // staged, such as the allowed roots, must survive.
    const PolicyConfig dial = dialPolicy(policy, staged);
    EXPECT_EQ(dial.mode, ProtectionMode::paused);
    EXPECT_FALSE(dial.secretRedaction);
    EXPECT_EQ(dial.allowedRoots, QStringList{"/w"});
}

// The button's wording and its effect have to agree, so both rest on the same comparison of set
// sizes. toggledAll returns a new set: empty when the button reads as deselecting, otherwise
// exactly the detected ids.
TEST(OnboardingRules, SelectAllComparesCountsAndKeepsNothingUndetected)
{
    const QList<AgentDetail> detected{agent("a", true), agent("b", true)};
    // One detected id and one of an agent no longer listed: two of two, so "Deselect All", and
    // pressing it empties the set.
    const QSet<QString> stale{"a", "gone"};
    EXPECT_TRUE(selectionReadsDeselectAll(stale, detected));
    EXPECT_TRUE(toggledAll(stale, detected).isEmpty());
    // Three selected of two detected: "Select All" leaves exactly the detected ids.
    EXPECT_FALSE(selectionReadsDeselectAll({"a", "b", "gone"}, detected));
    EXPECT_EQ(toggledAll({"a", "b", "gone"}, detected), (QSet<QString>{"a", "b"}));
    EXPECT_EQ(toggledAll({}, detected), (QSet<QString>{"a", "b"}));
    EXPECT_TRUE(toggledAll({"a", "b"}, detected).isEmpty());

    GantrixStatusPayload status;
    status.agentDetails = {agent("x", true), agent("y", false), agent("z", true)};
    EXPECT_EQ(detectedAgents(status).size(), 2);
    EXPECT_EQ(undetectedAgents(status).first().id, "y");

    EXPECT_EQ(agentsTitle(0), "Ready to protect your coding agents.");
    EXPECT_EQ(agentsTitle(1), "We found 1 coding agent automatically.");
    EXPECT_EQ(agentsTitle(3), "We found 3 coding agents automatically.");
    // Being configured comes first: the agent reads as protected although it is not selected. Only
    // for an unconfigured one does the selection choose between connecting and skipping.
    EXPECT_EQ(agentStatusBadge(agent("c", true, true), false), (Badge{"Protected", SoftTone::success, true}));
    EXPECT_EQ(agentStatusBadge(agent("c", true), true), (Badge{"Will connect", SoftTone::info, true}));
    EXPECT_EQ(agentStatusBadge(agent("c", true), false), (Badge{"Skipped", SoftTone::neutral, false}));
    EXPECT_EQ(scrubberBadge(false).text, "Off");
}

TEST(OnboardingRules, AuditTexts)
{
    // The window code is matched without regard to case and shown in lower case. The all-time
    // offer appears only where a wider window could hold more, so 90d is treated like all.
    const EmptyAudit week = emptyAudit("7D");
    EXPECT_EQ(week.badge, "0 sessions in 7d");
    EXPECT_EQ(week.title, "No coding sessions recorded in the last 7 days.");
    EXPECT_TRUE(week.offersAllTime);
    for (const QString &w : {QStringLiteral("all"), QStringLiteral("90d")}) {
        const EmptyAudit all = emptyAudit(w);
        EXPECT_EQ(all.badge, "No local logs yet");
        EXPECT_FALSE(all.offersAllTime);
    }

    // The figures are chosen to agree: 0.996 × 0.30 × 0.90 = 0.26892, shown as 26.9%. The quota
    // gain of 12.5 rounds away from zero to 13, and a whole 90.0 is printed without its decimal.
    UsageScanReport r;
    r.contextSharePct = 99.6;
    r.measuredCompressionPct = 90.0;
    r.totalUsageSavedPct = 26.9;
    r.quotaRunwayGainPct = 12.5;
    r.daysObserved = 1;
    r.sessionsScanned = 1;
    r.scanMs = 7;
    r.sources = {source("claude-code", 5)};
    r.sources[0].name = "Claude Code";
    EXPECT_EQ(usageMath(r),
        "Usage math: 99.6% context \u00d7 30% tool output \u00d7 90% corvantix trim = 26.9% saved \u2192 +13% quota");
    EXPECT_EQ(quotaLine(r), "+13% extra coding quota before rate limits");
    EXPECT_EQ(sessionsBadge(r), "1 sessions \u00b7 1 tools \u00b7 7 ms");
    // The days observed win over the 90 days requested, so a single day of logs is not presented
    // as three months.
    EXPECT_EQ(
        measuredAcross(r, "90d"), "Measured across Claude Code over the last 1 day. Nothing leaves your computer.");
    r.daysObserved = 12;
    // An open-ended window is described by the days observed; 24h keeps its fixed phrase and
    // ignores the 12.
    EXPECT_EQ(windowPhrase("all", 12), "the last 12 days");
    EXPECT_EQ(windowPhrase("24h", 12), "the last 24 hours");
    EXPECT_EQ(headline(r), "Cut 26.9% of your AI coding usage automatically.");
}
