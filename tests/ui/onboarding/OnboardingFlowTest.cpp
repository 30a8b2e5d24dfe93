// The setup flow as a user meets it: real widgets offscreen; finishing against the stand-in
// engine as a real child process, with what it ran read back from its invocation log; the steps
// rendered to images to look at.
#include "ui/onboarding/OnboardingFlowView.h"

#include "core/store/AppState.h"
#include "support/StoreFixture.h"
#include "ui/onboarding/AgentSelectionStep.h"
#include "core/onboarding/OnboardingFinisher.h"
#include "ui/onboarding/OnboardingFlowState.h"
#include "ui/onboarding/OnboardingStepper.h"
#include "ui/onboarding/PermissionToggleRow.h"
#include "ui/onboarding/PermissionsStep.h"
#include "ui/onboarding/ToolBreakdownCard.h"
#include "ui/onboarding/UsageAuditStep.h"
#include "ui/foundation/PopoverSwitch.h"
#include "core/preview/PreviewData.h"
#include "ui/preview/PreviewRenderer.h"
#include "support/TestSupport.h"
#include "ui/foundation/AffectCheckbox.h"
#include "ui/foundation/Buttons.h"
#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/SoftBadge.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

using namespace gantrix;
using namespace std::chrono_literals;

namespace {

// Builds an agent whose name equals its id, so the tests can look up rows and selections by one
// short string. The path is derived text: "a" gives "/etc/a.json".
AgentDetail agent(const QString &id, bool detected, bool configured = false)
{
    AgentDetail a;
    a.id = id;
    a.name = id;
    a.detected = detected;
    a.configured = configured;
    a.configPath = "/etc/" + id + ".json";
    return a;
}

// The policy differs on purpose from the default a flow starts with: strict instead of active, and
// the kernel sandbox on. A test can therefore tell whether the staged posture came from this
// status or was left alone.
GantrixStatusPayload statusWith(QList<AgentDetail> agents, bool sandbox = true)
{
    GantrixStatusPayload s;
    s.agentDetails = std::move(agents);
    s.sandboxAvailable = sandbox;
    s.policy.mode = ProtectionMode::strict;
    s.policy.kernelSandbox = true;
    return s;
}

// Runs the event loop for a fixed 20 ms instead of waiting for a condition. That suits changes
// made inside this process with animations settled; waits on the engine's child process use
// pumpUntil() with a condition.
void settle()
{
    test::pumpFor(20ms);
}

} // namespace

// Two separate flows cover the two sides of the rule: one is left untouched before the status
// arrives, the other has a switch clicked first.
TEST(OnboardingFlow, PostureFollowsTheFirstRealStatusUntilTheUserTouchesIt)
{
    // Set before any widget is built, so the short waits in settle() need not outlast a
    // transition.
    GantrixMotion::setAnimationsSettled(true);
    {
        AppState store(false);
        OnboardingFlowView flow(store, OnboardingStep::audit);
        flow.show();
        settle();
        // Seeded from the default policy, with no sandbox since no status reports one.
        EXPECT_EQ(flow.flowState().posture.mode, ProtectionMode::active);
        EXPECT_FALSE(flow.flowState().posture.kernelSandbox);
        EXPECT_TRUE(flow.flowState().selectedAgentIds.isEmpty());
        // Agent "c" is not detected, so it must stay out of the selection that this first status
        // seeds.
        store.seed().setStatus(statusWith({agent("a", true), agent("b", true), agent("c", false)}));
        settle();
        EXPECT_EQ(flow.flowState().selectedAgentIds, (QSet<QString>{"a", "b"}));
        // The engine's real policy replaces the defaults the user never touched.
        EXPECT_EQ(flow.flowState().posture.mode, ProtectionMode::strict);
        EXPECT_TRUE(flow.flowState().posture.kernelSandbox);
    }
    {
        AppState store(false);
        OnboardingFlowView flow(store, OnboardingStep::permissions);
        flow.show();
        settle();
        // The click comes before any status, which makes the posture the user's own by the time
        // the engine's policy arrives.
        QTest::mouseClick(flow.permissionsStep()->scrubberRow()->toggle(), Qt::LeftButton);
        settle();
        EXPECT_FALSE(flow.flowState().posture.secretRedaction);
        // This status asks for strict mode. Only redaction was clicked, yet the mode must stay
        // active too: one touch keeps the whole posture, not just the changed field.
        store.seed().setStatus(statusWith({agent("a", true)}));
        settle();
        // Touched: the staged choices stay the user's.
        EXPECT_EQ(flow.flowState().posture.mode, ProtectionMode::active);
        EXPECT_FALSE(flow.flowState().posture.secretRedaction);
        // The badge is read as well as the state, to show that the row follows the staged value.
        EXPECT_EQ(flow.permissionsStep()->scrubberRow()->badge()->displayLabel(), "Off");
    }
}

// The status is in the store before the flow is built, so both agents are selected from the start.
// The steps below build on each other: the counts in the button texts go from 2 to 1 to 0 and back
// to 2.
TEST(OnboardingFlow, SelectionNavigationAndBottomBar)
{
    GantrixMotion::setAnimationsSettled(true);
    AppState store(false);
    store.seed().setStatus(statusWith({agent("a", true), agent("b", true, true)}));
    OnboardingFlowView flow(store, OnboardingStep::audit);
    flow.resize(1040, 700);
    flow.show();
    settle();
    EXPECT_FALSE(flow.backButton()->isVisible());
    EXPECT_EQ(flow.primaryText(), "Protect My Agents");
    QTest::mouseClick(flow.primaryButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(flow.step(), OnboardingStep::agents);
    EXPECT_TRUE(flow.backButton()->isVisible());
    EXPECT_EQ(flow.primaryText(), "Configure Permissions (2)");
    AgentSelectionStep *agents = flow.agentsStep();
    // With every detected agent selected the button offers the opposite action; it changes back as
    // soon as one is deselected.
    EXPECT_EQ(agents->selectAllButton()->text(), "Deselect All");

    // A row click toggles; a configured agent keeps "Protected" when deselected.
    QTest::mouseClick(agents->row("b"), Qt::LeftButton);
    settle();
    EXPECT_EQ(agents->row("b")->statusBadge()->displayLabel(), "Protected");
    EXPECT_EQ(flow.primaryText(), "Configure Permissions (1)");
    EXPECT_EQ(agents->selectAllButton()->text(), "Select All");
    // This click lands on the checkbox inside the row. It must toggle once: if both the checkbox
    // and the row acted on it, "a" would end up selected again and the count would stay at 1.
    QTest::mouseClick(agents->row("a")->checkbox(), Qt::LeftButton);
    settle();
    // With nothing selected the text drops both the verb and the count, and does not read "(0)".
    EXPECT_EQ(flow.primaryText(), "Permissions");
    EXPECT_EQ(agents->row("a")->statusBadge()->displayLabel(), "Skipped");
    QTest::mouseClick(agents->selectAllButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(flow.flowState().selectedAgentIds, (QSet<QString>{"a", "b"}));

    // The stepper jumps anywhere; the current step does nothing.
    QTest::mouseClick(flow.stepper()->item(OnboardingStep::permissions), Qt::LeftButton);
    settle();
    EXPECT_EQ(flow.step(), OnboardingStep::permissions);
    // The direction follows the order of the steps, not the control used: agents to permissions is
    // forward, and the Back click below turns it around.
    EXPECT_TRUE(flow.flowState().transitionForward);
    EXPECT_TRUE(flow.stepper()->connectorDone(OnboardingStep::agents));
    QTest::mouseClick(flow.backButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(flow.step(), OnboardingStep::agents);
    EXPECT_FALSE(flow.flowState().transitionForward);

    // Narrow: no counter, shortened texts.
    flow.resize(560, 700);
    settle();
    EXPECT_FALSE(flow.stepCounter()->isVisible());
    // The wide form of this text is "Configure Permissions (2)"; the count survives the
    // shortening.
    EXPECT_EQ(flow.primaryText(), "Permissions (2)");
}

TEST(OnboardingFlow, ArmingWithoutServicesClosesTheFlowAndSendsNothing)
{
    GantrixMotion::setAnimationsSettled(true);
    AppState store(false);
    // Raised first, so that finding it lowered after the click proves the flow closed itself.
    store.seed().setShowOnboarding(true);
    OnboardingFlowView flow(store, OnboardingStep::permissions);
    flow.show();
    settle();
    QTest::mouseClick(flow.primaryButton(), Qt::LeftButton);
    // Read straight after the click with no event pumping, so the closing has to happen within the
    // click handler.
    EXPECT_FALSE(store.showOnboarding());
    EXPECT_FALSE(store.toastText().has_value());
}

// Drives OnboardingFinisher against a real store and engine process. A test calls start() to get a
// settled store and an empty log, then finish() to run a plan to its end, then reads runs() or
// agentRuns() to see what was sent.
class FinishOnEngine : public test::StoreFixture
{
protected:
    void SetUp() override
    {
        GantrixMotion::setAnimationsSettled(true);
        // The base must come first, since the next line uses the settings object. The flag is
        // stored as false so that a later true can only have been written during the test.
        StoreFixture::SetUp();
        settings->setValue(QLatin1String(AppPreferences::Keys::hasCompletedOnboarding), false);
    }
    // Builds the store and waits until its own startup work is over. An empty path keeps the
    // fixture's usual engine; any other path replaces the bridge before makeStore() runs.
    void start(const QString &engine = {})
    {
        if (!engine.isEmpty())
            bridge = std::make_unique<EngineBridge>(engine);
        // Workspace discovery is made to report nothing, so the result does not depend on the
        // machine running the test.
        makeStore([](AppStateEnvironment &env) {
            env.workspaceDiscovery = [] { return std::optional<ConnectedWorkspaces>(); };
        });
        // An engine that cannot be run never delivers a first status, so that case waits for the
        // store to declare the status unavailable.
        if (engine.isEmpty())
            waitForStartup();
        else
            ASSERT_TRUE(test::pumpUntil([&] { return store->statusUnavailable(); }));
        // The refresh and the usage scan may still be running engine commands. Clearing the log
        // before they end would let their entries mix with those of the finish.
        ASSERT_TRUE(test::pumpUntil([&] { return !store->isRefreshing() && !store->isScanningUsage(); }));
        clearLog();
    }
    // Picks the "agent enable" runs out of the log in the order they were made; the agent id is
    // the argument at index 2. mid(0, 2) returns what there is for a shorter run, which then
    // simply compares unequal.
    QList<QStringList> agentRuns()
    {
        QList<QStringList> out;
        for (const QStringList &r : runs())
            if (r.mid(0, 2) == QStringList{"agent", "enable"})
                out.append(r);
        return out;
    }
    // Runs one plan to completion. The finisher is a local object, so the wait also keeps it alive
    // until its last command has returned. Tests that count agent runs would see extra ones if the
    // second start() took effect.
    void finish(FinishPlan plan)
    {
        OnboardingFinisher finisher(*store, store->engine());
        store->seed().setShowOnboarding(true);
        finisher.start(plan);
        finisher.start(plan); // a second click while running does nothing
        // Each step of the plan starts a child process, hence a limit of a minute.
        ASSERT_TRUE(test::pumpUntil([&] { return !finisher.isRunning(); }, 60s));
    }
};

TEST_F(FinishOnEngine, SendsThePolicyThenEachAgentInOrder)
{
    start();
    const QList<AgentDetail> detected = onboarding::detectedAgents(store->status());
    // With a single agent the order check below would prove nothing.
    ASSERT_GE(detected.size(), 2);
    QStringList ids;
    for (const AgentDetail &a : detected)
        ids.append(a.id);
    // Gives the plan a known order, which the log must repeat.
    std::sort(ids.begin(), ids.end());
    onboarding::StagedPosture posture;
    posture.mode = ProtectionMode::strict;
    // The same arguments go into the plan and into the expectation, so this test covers their
    // delivery and position, not how they are derived from the posture.
    const QStringList args = onboarding::policyArguments(posture, true);
    finish({args, ids, ProtectionMode::strict});

    // The policy goes first, then the agents; nothing else of this run comes between.
    QList<QStringList> ours;
    // Finishing may also cause other engine runs, such as a refresh, so the order is judged among
    // these two commands alone.
    for (const QStringList &r : runs())
        if (r.mid(0, 2) == QStringList{"policy", "set"} || r.mid(0, 2) == QStringList{"agent", "enable"})
            ours.append(r);
    ASSERT_FALSE(ours.isEmpty());
    EXPECT_EQ(ours.first(), QStringList({"policy", "set"}) + args);
    const QList<QStringList> enabled = agentRuns();
    // Asserted before the loop, which indexes both lists together.
    ASSERT_EQ(enabled.size(), ids.size());
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(enabled[i].at(2), ids[i]);
    EXPECT_TRUE(enabled.first().contains("--with-rules"));
    EXPECT_FALSE(store->showOnboarding());
    EXPECT_TRUE(store->preferences().hasCompletedOnboarding);
    // The in-memory preference and the stored setting are checked separately: without the stored
    // one, setup would appear again at the next launch.
    EXPECT_EQ(settings->value(QLatin1String(AppPreferences::Keys::hasCompletedOnboarding))->toBool(), true);
    EXPECT_EQ(store->history().current().tab, CommandTab::Overview);
    EXPECT_EQ(store->toastText(), "corvantix armed: protecting " + QString::number(ids.size()) + " agents");
}

TEST_F(FinishOnEngine, AFailedAgentOrPolicyNeverReadsAsSuccess)
{
    start();
    // The first agent is one the engine knows and the second is not, so one plan yields a success
    // and a failure together.
    finish({onboarding::policyArguments({}, false), {"claude-code", "no-such-agent"}, ProtectionMode::active});
    // A refused agent still leaves its run in the log, so both attempts are counted.
    EXPECT_EQ(agentRuns().size(), 2);
    ASSERT_TRUE(store->toastText().has_value());
    EXPECT_TRUE(store->toastText()->contains("could not connect no-such-agent")) << store->toastText()->toStdString();
    EXPECT_EQ(store->toastAccent(), ToastAccent::crimson);
    EXPECT_FALSE(store->showOnboarding());
    // Errors do not keep setup open: it closes and counts as completed, and the crimson toast
    // carries the bad news.
    EXPECT_TRUE(store->preferences().hasCompletedOnboarding);
}

TEST_F(FinishOnEngine, AFailingOrMissingEngineNamesTheEnginesOwnMessage)
{
    const QString missing = test::testHome() + "/no-engine-here";
    // An empty engine path stands for the fixture's own engine, made to fail below; the second
    // case names a file that does not exist.
    const struct
    {
        const char *name;
        QString engine;
        QString message;
    } cases[] = {
        {"failing", {}, "simulated engine failure"},
        {"missing", missing, "corvantix engine binary not found at " + missing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the bridge of the previous case, so each pass begins without one.
        bridge.reset();
        start(c.engine);
        // Set after start(), so the store starts up against a working engine and the failure meets
        // only what finish() sends.
        test::StandinKnobs knobs;
        if (c.engine.isEmpty())
            knobs.set("GANTRIX_STANDIN_FAULT_ONLY", "policy set,agent enable")
                .set("GANTRIX_STANDIN_EXIT", "1")
                .set("GANTRIX_STANDIN_STDERR", "simulated engine failure");
        finish({onboarding::policyArguments({}, false), {"claude-code"}, ProtectionMode::readOnly});
        // The policy failure quotes the engine's message, while the agent is listed by id alone.
        // The first case reads "the policy update failed (simulated engine failure); could not
        // connect claude-code".
        EXPECT_EQ(store->toastText(),
            "Setup finished with errors: the policy update failed (" + c.message + "); could not connect claude-code");
        EXPECT_EQ(store->toastAccent(), ToastAccent::crimson);
        EXPECT_FALSE(store->showOnboarding());
        EXPECT_TRUE(store->preferences().hasCompletedOnboarding);
    }
}

TEST_F(FinishOnEngine, AgentsNoLongerDetectedStaySelectedCountedAndSent)
{
    start();
    ASSERT_TRUE(store->status().has_value());
    // A copy to edit: it is changed below and then put back into the store as if a refresh had
    // brought it.
    GantrixStatusPayload status = *store->status();
    OnboardingFlowView flow(*store, OnboardingStep::agents);
    flow.resize(1040, 700);
    flow.show();
    settle();
    // A QSet has no fixed order, so the ids are sorted to make seeded.at(0), seeded.at(1) and the
    // final comparison repeatable.
    QStringList seeded = flow.flowState().selectedAgentIds.values();
    std::sort(seeded.begin(), seeded.end());
    // Two are needed: one will be marked as not detected and another removed from the list.
    ASSERT_GE(seeded.size(), 2);
    const int n = int(seeded.size());

    // The engine stops reporting one selected agent, and drops another from its list, in a
    // refresh of a different length so the flow looks again.
    for (AgentDetail &a : status.agentDetails)
        if (a.id == seeded.at(0))
            a.detected = false;
    // Removing an entry is what changes the list's length; clearing the detected flag alone would
    // not.
    status.agentDetails.removeIf([&](const AgentDetail &a) { return a.id == seeded.at(1); });
    store->seed().setStatus(status);
    settle();
    // With n agents selected at first, n - 2 of them are still detected, yet the selection and the
    // counts shown must stay at n.
    EXPECT_EQ(flow.flowState().selectedAgentIds.size(), n);
    AgentSelectionStep *agents = flow.agentsStep();
    EXPECT_EQ(agents->selectedBadge()->displayLabel(), QString::number(n) + " selected to protect");
    EXPECT_EQ(flow.primaryText(), "Configure Permissions (" + QString::number(n) + ")");
    // Rows exist for detected agents, so this one is selected without a row of its own.
    EXPECT_EQ(agents->row(seeded.at(0)), nullptr);
    // More selected than detected: "Select All" keeps just the detected ones.
    EXPECT_EQ(agents->selectAllButton()->text(), "Select All");

    flow.navigate(OnboardingStep::permissions);
    settle();
    EXPECT_EQ(flow.primaryText(), "Arm corvantix & Protect " + QString::number(n) + " Agents");
    QTest::mouseClick(flow.primaryButton(), Qt::LeftButton);
    // Waits for both signs of the end: the store has closed setup and the flow no longer marks
    // itself as applying.
    ASSERT_TRUE(test::pumpUntil([&] { return !store->showOnboarding() && !flow.flowState().isApplying; }, 60s));
    QStringList sent;
    for (const QStringList &r : agentRuns())
        sent.append(r.at(2));
    // The flow must send the ids sorted, and include the two that are no longer detected.
    EXPECT_EQ(sent, seeded);
}

TEST(OnboardingFlow, EveryToolHasAColourOfItsOwnInBothAppearances)
{
    // The two Claude tools share their brand colour on purpose; every other tool is told apart.
    const QStringList ids{"claude-code", "antigravity", "codex", "cursor", "windsurf", "gemini"};
    for (const bool dark : {false, true}) {
        // Begun anew for each appearance: a colour may recur between dark and light, but not
        // within one of them.
        QSet<QRgb> seen;
        for (const QString &id : ids) {
            const QRgb c = toolColor(id).resolve(dark).rgba();
            EXPECT_FALSE(seen.contains(c)) << id.toStdString() << (dark ? " (dark)" : " (light)");
            seen.insert(c);
        }
        // Compared apart from the list, where the shared colour would count as a duplicate.
        EXPECT_EQ(toolColor("claude-desktop").resolve(dark), toolColor("claude-code").resolve(dark));
    }

    // An audit of Codex and Cursor side by side, to look at.
    GantrixMotion::setAnimationsSettled(true);
    AppState store(false);
    UsageScanReport scan = preview::makePreviewUsageScan();
    // Keeps one source of the sample scan, which then serves as the template for the two added
    // entries.
    scan.sources = scan.sources.mid(0, 1);
    for (const auto &[id, name, share] : {std::tuple{"codex", "Codex", 30.0}, std::tuple{"cursor", "Cursor", 25.0}}) {
        // A copy, not a reference, because append() may move the list's storage. Fields not set
        // here keep the template's values.
        SourceUsageEntry e = scan.sources.first();
        e.id = id;
        e.name = name;
        e.usageSharePct = share;
        scan.sources.append(e);
    }
    store.seed().setUsageScan(scan);
    const QString dir = test::artefactDir("onboarding");
    for (const auto &variant : PreviewRenderer::variants())
        PreviewRenderer::render([&] { return new OnboardingFlowView(store, OnboardingStep::audit); },
            QSizeF(1040, 1100), variant, {}, dir + "/" + variant.prefix + "-codex-cursor.png");
}

TEST(OnboardingFlow, RendersEveryStepInDarkAndLight)
{
    GantrixMotion::setAnimationsSettled(true);
    const QString home = test::testHome();
    // The demo data is built once, so the renders below show the same content and differ in step,
    // size and appearance.
    const preview::PreviewData demo = preview::makeDemoData(home, preview::demoClockNow());
    AppState store(false);
    store.seed().setStatus(demo.status);
    store.seed().setUsageScan(preview::makePreviewUsageScan());
    const QString dir = test::artefactDir("onboarding");
    for (const auto &variant : PreviewRenderer::variants()) {
        for (OnboardingStep step : onboarding::allSteps()) {
            for (const QSizeF size : {QSizeF(1040, 700), QSizeF(600, 680)}) {
                // The step number in the file name is one more than the enum value: value 0 at the
                // wide size ends in "-step1-1040.png".
                const QString path = QStringLiteral("%1/%2-step%3-%4.png")
                                         .arg(dir, variant.prefix)
                                         .arg(int(step) + 1)
                                         .arg(int(size.width()));
                PreviewRenderer::render([&] { return new OnboardingFlowView(store, step); }, size, variant, {}, path);
                // Read back from disk, so the checks cover the written file too.
                const QImage image(path);
                ASSERT_FALSE(image.isNull()) << path.toStdString();
                // Images are rendered at twice the logical size: 1040 by 700 becomes 2080 by 1400
                // pixels.
                EXPECT_EQ(image.size(), (size * 2).toSize());
                // A pixel near the left edge at mid-height stands for the background. Lightness
                // runs from 0 to 255, so below 128 counts as dark and must match the variant.
                EXPECT_EQ(image.pixelColor(2, image.height() / 2).lightness() < 128, variant.dark)
                    << path.toStdString();
            }
        }
    }
    // The empty audit, for a window with no sessions.
    store.seed().setUsageScan(UsageScanReport{});
    store.seed().setOnboardingWindowField("7d");
    // The file name says dark, which relies on the first variant being the dark one.
    PreviewRenderer::render([&] { return new OnboardingFlowView(store, OnboardingStep::audit); }, QSizeF(1040, 700),
        PreviewRenderer::variants().first(), {}, dir + "/dark-empty-7d.png");
    EXPECT_FALSE(QImage(dir + "/dark-empty-7d.png").isNull());
}
