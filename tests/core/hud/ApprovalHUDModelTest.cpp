/*
 * Drives the approval card's model through whole request lifetimes on a hand-moved clock. A
 * request enters through the fake host, which makes it active or queues it and calls sync() on the
 * model when it becomes active. The model's answer goes back to the host, which delivers it or
 * refuses it by its own deadline, and the tests compare that record with what the card shows. Time
 * passes only through advance(), so limits can be checked to the millisecond. Most tests wait out
 * the approve guard before approving.
 */
#include "core/hud/ApprovalHUDModel.h"

#include "core/hud/HudTestHost.h"
#include "core/hud/ManualHudClock.h"

#include <gtest/gtest.h>

using namespace gantrix;
using namespace gantrix::test;

namespace {

struct HudFixture : ::testing::Test
{
    // Declaration order matters: the host is built from the clock, and the model uses host,
    // presence and clock. Being declared last, the model is destroyed first.
    std::shared_ptr<ManualHudClock> clock = std::make_shared<ManualHudClock>();
    HudTestHost host{*clock};
    ManualPresence presence;
    std::unique_ptr<ApprovalHUDModel> model;

    void SetUp() override { build({}); }

    void build(ApprovalHUDModel::Options options)
    {
        // Replaces the current model, so a test that needs other options calls this before its
        // first request arrives.
        model = std::make_unique<ApprovalHUDModel>(host, &presence, clock, options);
        // Runs for a request that becomes active on arrival and for one that takes over from the
        // queue. The lambda looks the model up when called, so it reaches the current one after a
        // rebuild.
        host.onPresented = [this] { model->sync(); };
    }

    QString decision(const QString &id) const
    {
        // This is the engine's view, not the card's: the delivered answer, else the server's own
        // deny once the deadline has passed, else nothing.
        const auto r = host.received(id);
        if (!r)
            return QStringLiteral("<none>");
        // Indexed by the decision's integer value, so the order has to follow the enum's
        // declaration.
        static const char *names[] = {"allow_once", "allow_repo", "deny", "lock_read_only"};
        return QString::fromLatin1(names[int(r->decision)]);
    }
    // Approve does nothing until the request has been on screen for the guard's second.
    void waitOutGuard() { clock->advance(ApprovalHUDModel::approveGuardMs); }

    QString reason(const QString &id) const
    {
        // Gives an empty string both when there is no answer yet and when an answer carries no
        // reason.
        return host.received(id).value_or(ApprovalResponse{}).reason.value_or("");
    }
};

} // namespace

TEST_F(HudFixture, CountdownStartsFromTheTimeoutRaisedToFiveAndCappedByTheServer)
{
    // The host clamps the timeout to 5-120 s from arrival: 3000 and 0 become 5 s, 300000 becomes
    // 120 s.
    const struct
    {
        quint64 timeoutMs;
        int shown;
    } cases[] = {{30000, 30}, {3000, 5}, {0, 5}, {60000, 60}, {300000, 120}};
    for (const auto &c : cases) {
        const QString id = QString::number(c.timeoutMs);
        host.arrive(makeRequest(id, c.timeoutMs));
        EXPECT_EQ(model->secondsLeft(), c.shown) << c.timeoutMs;
        model->block();
        // One second outlasts the 0.48 s outcome pause, so the host is free again and the next
        // request becomes active instead of queueing.
        clock->advance(1000);
    }
}

TEST_F(HudFixture, CountdownTicksAndTimesOut)
{
    host.arrive(makeRequest("a", 6000));
    // 5001 ms remain, and the count rounds up to 6.
    clock->advance(999);
    EXPECT_EQ(model->secondsLeft(), 6);
    clock->advance(201);
    EXPECT_EQ(model->secondsLeft(), 5);
    EXPECT_TRUE(model->countdownWarning()); // 5 s left: warning ink
    // 1200 + 4800 ms reaches the 6000 ms deadline exactly, and a deadline counts as passed from
    // that very millisecond.
    clock->advance(4800);
    ASSERT_TRUE(model->isResolved());
    EXPECT_EQ(model->resolvedOutcome()->kind, ResolvedOutcome::Kind::timedOut);
    EXPECT_EQ(decision("a"), "deny");
    EXPECT_EQ(reason("a"), "Approval timed out");
}

TEST_F(HudFixture, HoverFreezesTheCountAndResumesWhereItStopped)
{
    host.arrive(makeRequest("a", 30000));
    clock->advance(2000);
    EXPECT_EQ(model->secondsLeft(), 28);
    // From here until the pointer leaves, clock time is not charged to the request: the 4 s that
    // follow leave the count at 28.
    model->setHovering(true);
    EXPECT_TRUE(model->isPaused());
    EXPECT_EQ(model->pauseLabel(), "Paused");
    EXPECT_FALSE(model->countdownWarning());
    clock->advance(4000);
    EXPECT_EQ(model->secondsLeft(), 28);
    model->setHovering(false);
    EXPECT_EQ(model->secondsLeft(), 28);
    clock->advance(1000);
    EXPECT_EQ(model->secondsLeft(), 27);
    EXPECT_FALSE(model->isResolved());
}

// The card's count and the server's time-out are one clock: a pause holds both, so the request
// never runs out while the card reads "Paused", and ends when the count shown reaches 0.
TEST_F(HudFixture, APauseHoldsTheServersDeadlineToo)
{
    host.arrive(makeRequest("a", 10000));
    clock->advance(2000);
    model->setHovering(true);
    EXPECT_TRUE(host.deadlineHeld());
    // Six times the whole timeout. The host moves the deadline on by the time held, from 10000 to
    // 70000.
    clock->advance(60000);
    EXPECT_FALSE(model->isResolved());
    EXPECT_EQ(decision("a"), "<none>"); // the server has not timed it out either
    EXPECT_EQ(model->secondsLeft(), 8);
    model->setHovering(false);
    EXPECT_FALSE(host.deadlineHeld());
    // The clock now stands at 69999, one millisecond short of the moved deadline.
    clock->advance(7999);
    EXPECT_FALSE(model->isResolved());
    EXPECT_EQ(decision("a"), "<none>");
    clock->advance(1);
    ASSERT_TRUE(model->isResolved());
    EXPECT_EQ(model->resolvedOutcome()->kind, ResolvedOutcome::Kind::timedOut);
    // The host counts the model's own time-out answer but does not deliver it, as the deadline has
    // passed by then. The reason read below is therefore the server's.
    EXPECT_EQ(host.respondCalls, 1);
    EXPECT_EQ(reason("a"), "Approval timed out");
}

TEST_F(HudFixture, LongTimeoutsEndAtTheServersTwoMinutes)
{
    host.arrive(makeRequest("a", 600000));
    EXPECT_EQ(model->secondsLeft(), 120);
    clock->advance(119999);
    EXPECT_FALSE(model->isResolved());
    clock->advance(1);
    ASSERT_TRUE(model->isResolved());
    EXPECT_EQ(model->resolvedOutcome()->kind, ResolvedOutcome::Kind::timedOut);
}

// A leave the window system never reported (a grab, the pointer warped away) cannot hold the
// pause: each tick asks where the pointer really is.
TEST_F(HudFixture, APauseEndsWhenThePointerIsNoLongerOverTheCard)
{
    bool over = true;
    // The probe stands in for asking the window system, so the test can move the pointer away
    // without setHovering(false).
    model->setPointerProbe([&over] { return over; });
    host.arrive(makeRequest("a", 30000));
    model->setHovering(true);
    clock->advance(5000);
    EXPECT_TRUE(model->isPaused());
    EXPECT_EQ(model->secondsLeft(), 30);
    over = false; // moved away without a leave event
    // One tick is enough for the model to notice, drop the hover and release the deadline it held.
    clock->advance(ApprovalHUDModel::tickMs);
    EXPECT_FALSE(model->isHovering());
    EXPECT_FALSE(host.deadlineHeld());
    clock->advance(10000);
    // 10 s of the 30 are used. Rounding up hides any fraction of a second between the tick that
    // ended the pause and the end of that advance.
    EXPECT_EQ(model->secondsLeft(), 20);
    // The next request starts counting too: nothing is left paused.
    model->block();
    // The outcome of a is still up, so b waits in the queue and takes over during the advance
    // below.
    host.arrive(makeRequest("b", 30000));
    clock->advance(ApprovalHUDModel::shortOutcomePauseMs + 2000);
    EXPECT_EQ(model->displayedItem()->request.id, "b");
    EXPECT_FALSE(model->isPaused());
    EXPECT_LT(model->secondsLeft(), 30);
}

TEST_F(HudFixture, AnAnswerThatDidNotReachTheEngineShowsTheTimeOut)
{
    host.arrive(makeRequest("a", 10000));
    // The host now returns false for the answer, and the card must not claim an approval that the
    // engine never got.
    host.peerGone = true;
    model->setAlwaysAllow(true);
    waitOutGuard();
    model->approve();
    ASSERT_TRUE(model->isResolved());
    EXPECT_EQ(model->resolvedOutcome()->kind, ResolvedOutcome::Kind::timedOut);
    EXPECT_EQ(model->resolvedOutcome()->title(), "Timed out");
    EXPECT_EQ(host.respondCalls, 1);
}

TEST_F(HudFixture, AnAnswerCutOffOnTheSocketIsNotShownAsMade)
{
    host.arrive(makeRequest("a", 10000));
    model->setAlwaysAllow(true);
    waitOutGuard();
    // The host accepts the answer, so the card shows the approval at once. The result of the write
    // comes later through answerSettled(), which can still turn the shown outcome into a time-out.
    model->approve();
    ASSERT_EQ(model->resolvedOutcome()->title(), "Approved & allowlisted");
    // A report for another request, or a whole write, changes nothing.
    model->answerSettled("b", false);
    model->answerSettled("a", true);
    EXPECT_EQ(model->resolvedOutcome()->title(), "Approved & allowlisted");
    model->answerSettled("a", false);
    EXPECT_EQ(model->resolvedOutcome()->kind, ResolvedOutcome::Kind::timedOut);
}

TEST_F(HudFixture, QueuedRequestsCountTheirWaitAndFollowInOrder)
{
    host.arrive(makeRequest("a", 60000));
    host.arrive(makeRequest("b", 30000));
    host.arrive(makeRequest("c", 20000));
    // The request on screen is not part of the count.
    EXPECT_EQ(model->queuedCount(), 2);
    // All three arrived at time 0 and their deadlines run from arrival, so this wait also uses up
    // time of b and c.
    clock->advance(25000);
    model->block();
    EXPECT_EQ(decision("a"), "deny");
    // More wait behind: the outcome shows 0.32 s.
    clock->advance(319);
    EXPECT_EQ(model->displayedItem()->request.id, "a");
    clock->advance(1);
    ASSERT_EQ(model->displayedItem()->request.id, "b");
    EXPECT_FALSE(model->isResolved());
    EXPECT_EQ(model->secondsLeft(), 5); // waited 25.32 s of its 30: 4.68 s rounds up to 5
    // c waited longer than its 20 s: answered as timed out as soon as it is shown.
    model->block();
    clock->advance(320);
    ASSERT_EQ(model->displayedItem()->request.id, "c");
    ASSERT_TRUE(model->isResolved());
    EXPECT_EQ(model->resolvedOutcome()->kind, ResolvedOutcome::Kind::timedOut);
    EXPECT_EQ(reason("c"), "Approval timed out");
    // Nothing waits behind c, so its outcome stays for the full 0.48 s instead of 0.32 s.
    clock->advance(479);
    EXPECT_TRUE(host.advancedIds.size() == 2);
    clock->advance(1);
    EXPECT_EQ(host.advancedIds, (QList<QString>{"a", "b", "c"}));
    EXPECT_FALSE(host.activeApproval());
    EXPECT_EQ(model->displayedItem()->request.id, "c"); // stays on screen while the panel fades
}

TEST_F(HudFixture, OutcomeTable)
{
    const struct
    {
        const char *name;
        std::function<void(ApprovalHUDModel &)> act;
        // The pattern offered with the request. When it is empty there is nothing to allowlist,
        // and an approval with the box ticked goes out as a plain allow_once.
        QString suggested;
        const char *decision;
        // The pattern sent with the answer, set only for allow_repo.
        std::optional<QString> pattern;
        const char *reason;
        const char *title;
    } cases[] = {
        {"approve", [](ApprovalHUDModel &m) { m.approve(); }, "git push *", "allow_once", {}, "Allowed once",
            "Approved"},
        {"approve+allow", [](ApprovalHUDModel &m) { m.setAlwaysAllow(true), m.approve(); }, "git push *", "allow_repo",
            "git push *", "Allowlisted 'git push *' in gantrix", "Approved & allowlisted"},
        {"approve+allow, no pattern", [](ApprovalHUDModel &m) { m.setAlwaysAllow(true), m.approve(); }, "",
            "allow_once", {}, "Allowed once", "Approved"},
        {"block", [](ApprovalHUDModel &m) { m.block(); }, "x", "deny", {}, "Blocked by user", "Blocked"},
        {"escape", [](ApprovalHUDModel &m) { m.escape(); }, "x", "deny", {}, "Blocked by user", "Blocked"},
        {"lock", [](ApprovalHUDModel &m) { m.lockReadOnly(); }, "x", "lock_read_only", {}, "Switched to Read-Only mode",
            "Locked Read-Only"},
        {"time out", [this](ApprovalHUDModel &) { clock->advance(30000); }, "x", "deny", {}, "Approval timed out",
            "Timed out"},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString id = QString::number(++n);
        auto request = makeRequest(id);
        request.suggestedPattern = c.suggested;
        host.arrive(request);
        waitOutGuard();
        // For the time-out row the clock goes to 31 s: the request ends at 30 s and its outcome
        // pause at 30.48 s, so the host has already moved on. The card still reads as resolved,
        // because the last one stays displayed.
        c.act(*model);
        ASSERT_TRUE(model->isResolved()) << c.name;
        EXPECT_EQ(decision(id), c.decision) << c.name;
        EXPECT_EQ(host.received(id)->pattern, c.pattern) << c.name;
        EXPECT_EQ(reason(id), c.reason) << c.name;
        EXPECT_EQ(model->resolvedOutcome()->title(), c.title) << c.name;
        model->continueNow();
        EXPECT_FALSE(host.activeApproval()) << c.name;
    }
}

TEST_F(HudFixture, DoubleApproveAndLateTimeoutSendOneAnswer)
{
    host.arrive(makeRequest("a", 5000));
    waitOutGuard();
    model->approve();
    model->approve();
    model->block();
    // Less than the 0.48 s pause, so the keyboard approval below meets a card that is already
    // resolved.
    clock->advance(300); // the outcome is still shown
    model->approveFromKeyboard();
    EXPECT_EQ(host.respondCalls, 1);
    EXPECT_EQ(decision("a"), "allow_once");
    // Neither the block nor the repeated approvals replace the first outcome.
    EXPECT_EQ(model->resolvedOutcome()->kind, ResolvedOutcome::Kind::approved);
}

TEST_F(HudFixture, ApproveWaitsASecondAfterEachRequestAppears)
{
    int changes = 0;
    QObject::connect(model.get(), &ApprovalHUDModel::changed, [&changes] { ++changes; });
    host.arrive(makeRequest("a"));
    EXPECT_TRUE(model->isApproveGuarded());
    EXPECT_FALSE(model->canApprove()); // the button looks disabled
    // The guard covers approving only; blocking and locking stay available from the first moment.
    EXPECT_TRUE(model->canDecide());
    clock->advance(999);
    // Key and button are tried separately, as both have to respect the guard.
    model->approveFromKeyboard();
    model->approve(); // the button's click
    EXPECT_FALSE(model->isResolved());
    EXPECT_EQ(host.respondCalls, 0);
    // Clears the notifications caused by the arrival, so the next count covers only the end of the
    // guard.
    changes = 0;
    clock->advance(1);
    EXPECT_GE(changes, 1); // the button comes alive without another event
    EXPECT_TRUE(model->canApprove());
    model->approveFromKeyboard();
    ASSERT_TRUE(model->isResolved());
    EXPECT_EQ(decision("a"), "allow_once");

    // The guard restarts for a queued request when it takes over.
    host.arrive(makeRequest("b"));
    host.arrive(makeRequest("c"));
    // Skips the rest of a's outcome and brings up b. No time passes before the two approvals
    // below, so both fall inside b's own guard.
    model->continueNow();
    model->approveFromKeyboard();
    model->approve();
    EXPECT_FALSE(model->isResolved());
    EXPECT_EQ(model->displayedItem()->request.id, "b");
    model->escape(); // Esc is never held back
    EXPECT_EQ(decision("b"), "deny");
    clock->advance(ApprovalHUDModel::shortOutcomePauseMs);
    EXPECT_EQ(model->displayedItem()->request.id, "c");
    model->lockReadOnly(); // nor is Lock Read-Only
    EXPECT_EQ(decision("c"), "lock_read_only");
}

TEST_F(HudFixture, PresenceCheckRuleReadsTheNormalisedRisk)
{
    // Two independent ways lead to a check: the engine asks for it, or the policy is on and the
    // risk, trimmed and in lower case, is "critical". High risk under the policy alone does not
    // ask.
    const struct
    {
        const char *risk;
        bool policy;
        bool engineAsks;
        bool asks;
    } cases[] = {
        {"critical", true, false, true},
        {"Critical", true, false, true},
        {" critical", true, false, true},
        {"CRITICAL\n", true, false, true},
        {"critical", false, false, false},
        {"high", true, false, false},
        {"high", false, true, true},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString id = QString::number(++n);
        host.policyTouchId = c.policy;
        auto request = makeRequest(id, 30000, c.risk);
        request.requiresTouchId = c.engineAsks;
        host.arrive(request);
        waitOutGuard();
        EXPECT_EQ(model->needsPresenceCheck(), c.asks) << c.risk;
        // The counter runs on across the rows, so each row compares against its value just before
        // approving.
        const int before = presence.asked;
        model->approve();
        EXPECT_EQ(presence.asked - before, c.asks ? 1 : 0) << c.risk;
        if (c.asks) {
            // The text is the same for the "high" row that the engine asked for, so "critical"
            // here does not repeat the request's own risk.
            EXPECT_EQ(presence.lastReason, "Approve critical codex command in gantrix");
            // Runs the stored callback at once, so the card is resolved when this returns.
            presence.answer(true);
        }
        ASSERT_TRUE(model->isResolved()) << c.risk;
        EXPECT_EQ(decision(id), "allow_once");
        model->continueNow();
    }
}

TEST_F(HudFixture, PresenceCheckPausesAndSucceeds)
{
    auto request = makeRequest("a", 30000, "critical");
    request.requiresTouchId = true;
    host.arrive(request);
    waitOutGuard();
    model->approve();
    ASSERT_TRUE(model->isAuthenticating());
    EXPECT_EQ(model->pauseLabel(), "Password");
    EXPECT_FALSE(model->canApprove());
    // The guard used 1 s of the 30. The 5 s spent in the check are not counted, which leaves 29.
    clock->advance(5000);
    EXPECT_EQ(model->secondsLeft(), 29);
    model->approveFromKeyboard(); // Return while the check runs does nothing
    model->setAlwaysAllow(true); // nor does the checkbox
    EXPECT_FALSE(model->alwaysAllow());
    EXPECT_EQ(presence.asked, 1);
    presence.answer(true);
    ASSERT_TRUE(model->isResolved());
    EXPECT_EQ(decision("a"), "allow_once");
}

// With no polkit agent no prompt was ever shown: the card says so instead of "cancelled".
TEST_F(HudFixture, FailedPresenceCheckShowsTheDesktopsReason)
{
    auto request = makeRequest("a", 30000);
    request.requiresTouchId = true;
    host.arrive(request);
    waitOutGuard();
    model->approve();
    // The text handed over with the failure is what the card shows, unchanged.
    presence.answer(false, "No authentication agent answered");
    EXPECT_EQ(model->authErrorMessage(), "No authentication agent answered");
    EXPECT_FALSE(model->isResolved());
}

TEST_F(HudFixture, FailedPresenceCheckShakesShowsTheMessageAndResumes)
{
    auto request = makeRequest("a", 30000);
    request.requiresTouchId = true;
    host.arrive(request);
    waitOutGuard();
    model->approve();
    presence.answer(false);
    EXPECT_FALSE(model->isAuthenticating());
    EXPECT_FALSE(model->isResolved());
    EXPECT_EQ(model->authErrorMessage(), "Authentication cancelled");

    // The first offset is read at the moment of failure, then one every 45 ms. The sixth sample
    // checks that the card stays at rest after returning to 0.
    QList<int> offsets{model->shakeOffset()};
    for (int i = 0; i < 5; ++i) {
        clock->advance(45);
        offsets.append(model->shakeOffset());
    }
    EXPECT_EQ(offsets, (QList<int>{-6, 5, -3, 2, 0, 0}));

    // A second failure within 3.5 s restarts both the shake and the message's timer.
    clock->advance(2000);
    // The approve guard does not start again after a failed check, so a retry works straight away.
    model->approve();
    presence.answer(false);
    EXPECT_EQ(model->shakeOffset(), -6);
    // The second failure comes 2225 ms after the first. If the first message's timer were still
    // running, it would clear the text 1275 ms into this wait.
    clock->advance(3499);
    EXPECT_TRUE(model->authErrorMessage().has_value());
    clock->advance(1);
    EXPECT_FALSE(model->authErrorMessage().has_value());
    // The countdown ran again between the attempts.
    EXPECT_LT(model->secondsLeft(), 29);
    EXPECT_FALSE(model->isResolved());
}

TEST_F(HudFixture, NoShakeUnderReduceMotion)
{
    build({.reduceMotion = true});
    auto request = makeRequest("a");
    request.requiresTouchId = true;
    host.arrive(request);
    waitOutGuard();
    model->approve();
    presence.answer(false);
    EXPECT_EQ(model->authErrorMessage(), "Authentication cancelled");
    // Only the movement is dropped; the message still appears.
    EXPECT_EQ(model->shakeOffset(), 0);
    model->block();
    // The queue is empty, which would otherwise mean a pause of 0.48 s.
    clock->advance(319);
    EXPECT_TRUE(host.advancedIds.isEmpty());
    clock->advance(1); // the outcome pause is 0.32 s under Reduce Motion
    EXPECT_EQ(host.advancedIds, QList<QString>{"a"});
}

TEST_F(HudFixture, BlockDuringThePresenceCheckWinsAndTheLateResultIsIgnored)
{
    auto request = makeRequest("a");
    request.requiresTouchId = true;
    host.arrive(request);
    waitOutGuard();
    model->approve();
    model->escape();
    EXPECT_EQ(presence.cancelled, 1);
    EXPECT_EQ(decision("a"), "deny");
    // ManualPresence::cancel() only counts the call and keeps the callback, so this delivers a
    // success after the deny. The model has to ignore it.
    presence.answer(true);
    EXPECT_EQ(host.respondCalls, 1);
    EXPECT_EQ(model->resolvedOutcome()->kind, ResolvedOutcome::Kind::blocked);
}

TEST_F(HudFixture, ThePresenceCheckHoldsTheDeadlineAndTheCountResumesAfterIt)
{
    auto request = makeRequest("a", 8000);
    request.requiresTouchId = true;
    host.arrive(request);
    waitOutGuard();
    model->approve();
    // Far beyond the 8 s timeout. The held deadline moves from 8000 to 38000, and the clock
    // reaches that after the 7 s below.
    clock->advance(30000); // a slow password prompt
    EXPECT_FALSE(model->isResolved());
    EXPECT_EQ(decision("a"), "<none>");
    presence.answer(false);
    EXPECT_EQ(model->secondsLeft(), 7);
    clock->advance(7000);
    ASSERT_TRUE(model->isResolved());
    EXPECT_EQ(model->resolvedOutcome()->kind, ResolvedOutcome::Kind::timedOut);
    EXPECT_EQ(reason("a"), "Approval timed out");
}

TEST_F(HudFixture, WithoutAPresenceCheckAGuardedApprovalFails)
{
    // Built by hand because build() always passes a presence check. With none, an approval that
    // needs one must fail and leave the request open instead of going through.
    model = std::make_unique<ApprovalHUDModel>(host, nullptr, clock, ApprovalHUDModel::Options{});
    host.onPresented = [this] { model->sync(); };
    auto request = makeRequest("a");
    request.requiresTouchId = true;
    host.arrive(request);
    waitOutGuard();
    model->approve();
    EXPECT_FALSE(model->isResolved());
    EXPECT_EQ(model->authErrorMessage(), "Authentication unavailable");
}

TEST_F(HudFixture, PreviewsNeverCountAskOrShake)
{
    build({.skipEntranceAnimation = true, .staticPreview = true});
    auto request = makeRequest("a", 30000, "critical");
    request.requiresTouchId = true;
    host.arrive(request);
    clock->advance(10000);
    EXPECT_EQ(model->secondsLeft(), 30);
    // A still preview starts no timer at all, so its picture cannot change with time.
    EXPECT_EQ(clock->pendingTimers(), 0);
    model->approve();
    // Approving resolves the card without a password prompt, although both the risk and the
    // request's own flag are set for one.
    EXPECT_EQ(presence.asked, 0);
    EXPECT_TRUE(model->isResolved());
}

TEST_F(HudFixture, OutcomePauseAndContinue)
{
    host.arrive(makeRequest("a"));
    waitOutGuard();
    model->approve();
    clock->advance(479);
    EXPECT_TRUE(host.advancedIds.isEmpty());
    clock->advance(1);
    EXPECT_EQ(host.advancedIds, QList<QString>{"a"});

    host.arrive(makeRequest("b"));
    model->block();
    // The same key denies an open request and dismisses a resolved one; here block() has already
    // decided b.
    model->escape(); // Esc on the outcome card continues at once
    EXPECT_EQ(host.advancedIds, (QList<QString>{"a", "b"}));
    clock->advance(1000);
    EXPECT_EQ(host.advancedIds.size(), 2);
}

TEST_F(HudFixture, RequestsSharingAnIdEachGetTheirOwnCard)
{
    host.arrive(makeRequest("same"));
    // The second arrival replaces the host's record for the shared id, so this test counts answers
    // instead of reading decision().
    host.arrive(makeRequest("same"));
    waitOutGuard();
    model->approve();
    clock->advance(320);
    ASSERT_TRUE(host.activeApproval());
    // The id cannot tell the two cards apart, so the new card must not inherit the resolved state
    // of the first.
    EXPECT_FALSE(model->isResolved());
    model->block();
    EXPECT_EQ(host.respondCalls, 2);
    clock->advance(480);
    EXPECT_FALSE(host.activeApproval());
}

TEST_F(HudFixture, ARequestAnsweredElsewhereEndsItsPresenceCheck)
{
    auto request = makeRequest("a");
    request.requiresTouchId = true;
    host.arrive(request);
    waitOutGuard();
    model->approve();
    ASSERT_TRUE(model->isAuthenticating());
    // The fixture only connects onPresented. With an empty queue the host calls onDismissed
    // instead, and the model needs that sync() to learn that its request is gone.
    host.onDismissed = [this] { model->sync(); };
    host.advanceAfterResolution("a"); // the store dropped it (as at quit)
    EXPECT_FALSE(model->isAuthenticating());
    EXPECT_EQ(presence.cancelled, 1);
    // The callback is still stored after the cancel, and its success must not send an answer for a
    // request that is no longer active.
    presence.answer(true);
    EXPECT_EQ(host.respondCalls, 0);
}
