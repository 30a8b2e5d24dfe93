// The Firewall tab against the stand-in engine as a real child: each control sends its own
// "policy set" (or test-approval, init-repo) vector, and shows what the next refresh publishes.
#include "support/StoreFixture.h"

#include "ui/commandcenter/firewall/FirewallTabView.h"
#include "ui/foundation/PopoverSwitch.h"
#include "ui/platform/FileDialogs.h"
#include "ui/foundation/AutonomyDial.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/SegmentedControls.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/SymbolLabel.h"
#include "ui/foundation/TrayCard.h"

#include <QDir>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

using namespace gantrix;
using namespace gantrix::test;
using firewall::PolicySwitch;

namespace {

// Answers every folder picker with the next queued folder (none: cancelled), and records what
// it was asked.
class FakeFileDialogs : public platform::FileDialogs
{
public:
    // The prompt is recorded before anything else, so a cancelled picker also takes an index in
    // the list. The hook runs next, and only then is an answer taken, which lets the hook change
    // what the picker returns.
    std::optional<QString> chooseFolder(QWidget *, const QString &, const QString &prompt, const QString &) override
    {
        prompts.append(prompt);
        if (whileOpen)
            whileOpen();
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
    // Saving is answered as cancelled and leaves no trace in the recorded prompts.
    std::optional<QString> chooseSaveFile(QWidget *, const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    // Taken from the front, one per folder picker. An entry may itself be nullopt, which lets a
    // test queue a cancel ahead of a real choice.
    QList<std::optional<QString>> answers;
    QStringList prompts;
    // Stands for whatever happens in the program while the dialog is up. It may destroy the very
    // view that opened the picker.
    std::function<void()> whileOpen;
};

// Tests call open() first, press a control, then compare the logged engine arguments with what was
// expected and wait for the refreshed status to reach the view. The view is built on the fixture's
// store, so it has to go before the store does.
class FirewallTab : public StoreFixture
{
protected:
    // The order matters: the fake pickers are in place before the view exists, and the log is
    // cleared last so that runs made during startup are not counted as a control's. The reference
    // is good only until the view is reset.
    FirewallTabView &open()
    {
        platform::FileDialogs::install(&dialogs);
        AppState &s = makeStore([](AppStateEnvironment &env) { env.homeDirectory = testHome(); });
        waitForStartup();
        view = std::make_unique<FirewallTabView>(s);
        clearLog();
        return *view;
    }

    // The view goes first because it uses the store that the base class tears down. The pickers
    // are uninstalled here too, since the fake is a member and dies with the fixture.
    void TearDown() override
    {
        view.reset();
        platform::FileDialogs::install(nullptr);
        StoreFixture::TearDown();
    }

    // The toast is optional, so its presence is tested before it is read; no toast matches no
    // text, not even an empty one.
    bool toastIs(const QString &text) const { return store->toastText() && *store->toastText() == text; }

    // Runs `act`, then waits for the toast and returns the first engine vector it caused.
    QStringList firstRunOf(const std::function<void()> &act, const QString &toast)
    {
        // Both are cleared before acting. Otherwise a toast left by an earlier press with the same
        // wording would end the wait at once, and the older run would be returned as this one's.
        clearLog();
        store->seed().setToastText(std::nullopt);
        act();
        // A non-fatal check, as gtest's fatal ones need a function that returns void. After a
        // timeout the log is still read, so the caller's comparison reports what was sent.
        EXPECT_TRUE(pumpUntil([&] { return toastIs(toast); }))
            << toast.toStdString() << " / got " << store->toastText().value_or("none").toStdString();
        // A status read an earlier step scheduled may have run first: the action's own run is
        // the first that is not one.
        for (const QStringList &argv : runs()) {
            if (engineCommandName(argv) != "status")
                return argv;
        }
        // An empty list means the action started nothing but status reads, and it differs from
        // every vector the callers expect.
        return {};
    }

    // Held by pointer so that a test can destroy the tab halfway through, as the one with the open
    // dialog does.
    std::unique_ptr<FirewallTabView> view;
    FakeFileDialogs dialogs;
};

// Two rounds per switch cover both directions and leave the policy as it was found. The expected
// words come from the switch's present state, so the demo's defaults do not matter: a switch that
// is on must send "false", say "disabled" and use slate, and the next round the reverse.
TEST_F(FirewallTab, EachSwitchSendsItsFlagAndShowsTheRefreshedPolicy)
{
    open();
    struct Case
    {
        PolicySwitch which;
        const char *flag;
        const char *label;
    };
    const Case cases[] = {
        {PolicySwitch::kernelSandbox, "--kernel-sandbox", "Kernel Sandbox"},
        {PolicySwitch::touchIdCritical, "--touch-id-critical", "Password for Critical Risks"},
        {PolicySwitch::autoCheckpoint, "--auto-checkpoint", "Auto Checkpoints"},
        {PolicySwitch::secretRedaction, "--secret-redaction", "Secret Scrubber"},
    };
    for (const Case &c : cases) {
        for (int round = 0; round < 2; ++round) {
            PopoverSwitch *toggle = view->policySwitch(c.which);
            // Read before the click, because the click changes what the switch is asked for.
            const bool before = toggle->isOn();
            const QString value = before ? "false" : "true";
            const QString toast = QString::fromLatin1(c.label) + (before ? " disabled" : " enabled");
            EXPECT_EQ(firstRunOf([&] { toggle->click(); }, toast), (QStringList{"policy", "set", c.flag, value}));
            EXPECT_EQ(store->toastAccent(), before ? ToastAccent::slate : ToastAccent::emerald);
            // The next round reads isOn() to work out its expectation, so it must not start until
            // the refreshed policy has arrived.
            ASSERT_TRUE(pumpUntil([&] { return toggle->isOn() == !before; })) << c.flag;
        }
    }
}

// The pins send the same kind of "policy set" vector as the switches, but their expected values
// are fixed, so this test depends on the demo policy's starting state.
TEST_F(FirewallTab, PinningAGuardSendsTrueAndUnpinningFalse)
{
    open();
    struct Case
    {
        AutonomyGuard guard;
        const char *flag;
        const char *label;
    };
    const Case cases[] = {
        {AutonomyGuard::destructiveCommands, "--prompt-destructive", "Destructive Prompts"},
        {AutonomyGuard::forcePush, "--guard-force-push", "Force-Push Guard"},
        {AutonomyGuard::pipeToShell, "--guard-pipe-to-shell", "Pipe-to-Shell Guard"},
        {AutonomyGuard::sensitivePaths, "--guard-sensitive-paths", "Sensitive Path Guard"},
    };
    // Finds the row by its guard instead of by position, and does so again for each press, so no
    // button pointer is kept across a refresh. Null means the dial has no row for that guard.
    const auto pinOf = [&](AutonomyGuard guard) -> QAbstractButton * {
        for (AutonomyActionRow *row : view->dial()->rows()) {
            if (row->item().guardKind == guard)
                return row->pinButton();
        }
        return nullptr;
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(pinOf(c.guard)) << c.flag;
        // The demo policy pins every guard: the first press unpins, the second pins again.
        EXPECT_EQ(firstRunOf([&] { pinOf(c.guard)->click(); }, QString::fromLatin1(c.label) + " disabled"),
            (QStringList{"policy", "set", c.flag, "false"}));
        // Expects "true", so the unpinned state must already be in when the first press's toast
        // appears; there is no other wait between the two.
        EXPECT_EQ(firstRunOf([&] { pinOf(c.guard)->click(); }, QString::fromLatin1(c.label) + " enabled"),
            (QStringList{"policy", "set", c.flag, "true"}));
    }
}

// Real mouse clicks on the segments, so the path from position to mode is covered as well as the
// engine vector.
TEST_F(FirewallTab, PickingAModeSendsItsRawValue)
{
    open();
    auto *pills = qobject_cast<SegmentedTray *>(view->dial()->modePills());
    ASSERT_TRUE(pills);
    ASSERT_EQ(pills->segmentCount(), 4);
    // The click points come from the segment rectangles, so the view needs a size and an exposed
    // window before they are read.
    view->resize(760, 1800);
    view->show();
    ASSERT_TRUE(test::pumpUntil([&] { return view->windowHandle() && view->windowHandle()->isExposed(); }));
    // The pills read Read-Only, Strict, Active, Paused.
    struct Case
    {
        int segment;
        const char *raw;
        const char *toast;
        ProtectionMode mode;
        ToastAccent accent;
    };
    // Each row picks a different segment from the one before it, so every click after the first is
    // a real change of mode. Segment 2, Active, is not pressed here.
    const Case cases[] = {
        {1, "strict", "Mode switched to Strict", ProtectionMode::strict, ToastAccent::warningDot},
        {0, "read_only", "Mode switched to Read-Only", ProtectionMode::readOnly, ToastAccent::infoDot},
        {3, "paused", "Mode switched to Paused", ProtectionMode::paused, ToastAccent::neutralDot},
    };
    for (const Case &c : cases) {
        // Read anew for each click, in the tray's own coordinates, which is what mouseClick
        // expects.
        const QPoint at = pills->segmentRects().at(c.segment).center().toPoint();
        EXPECT_EQ(firstRunOf([&] { QTest::mouseClick(pills, Qt::LeftButton, {}, at); }, c.toast),
            (QStringList{"policy", "set", "--mode", c.raw}));
        EXPECT_EQ(store->toastAccent(), c.accent);
        // The toast alone does not prove that the dial moved; this waits for the mode to come back
        // through the store.
        ASSERT_TRUE(pumpUntil([&] { return view->dial()->mode() == c.mode; })) << c.raw;
    }
}

// A slow engine: the pills wait from the click until the refreshed mode is in, and more clicks
// meanwhile start no second engine.
TEST_F(FirewallTab, TheModePillsWaitForTheirSlowEngine)
{
    open();
    auto *pills = qobject_cast<SegmentedTray *>(view->dial()->modePills());
    ASSERT_TRUE(pills);
    view->resize(760, 1800);
    view->show();
    ASSERT_TRUE(test::pumpUntil([&] { return view->windowHandle() && view->windowHandle()->isExposed(); }));
    clearLog();
    test::StandinKnobs knobs;
    // Set only after open(), so the startup runs are not held up. The delay leaves time to look at
    // the waiting state and to click again before the engine finishes.
    knobs.set("GANTRIX_STANDIN_DELAY_MS", "1500").set("GANTRIX_STANDIN_FAULT_ONLY", "policy set");
    const QPoint strict = pills->segmentRects().at(1).center().toPoint();
    QTest::mouseClick(pills, Qt::LeftButton, {}, strict);
    // Checked straight after the click with no event pumping, so the pills must be disabled within
    // the click itself and not when the engine process reports.
    EXPECT_FALSE(pills->isEnabled());
    EXPECT_EQ(pills->toolTip(), QStringLiteral("Switching to Strict\u2026"));
    // Ten clicks walk over the segments as 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, so other modes are tried
    // too and not just Strict again.
    for (int i = 0; i < 10; ++i)
        QTest::mouseClick(pills, Qt::LeftButton, {}, pills->segmentRects().at(i % 4).center().toPoint());
    ASSERT_TRUE(pumpUntil([&] { return toastIs("Mode switched to Strict"); }));
    // Nothing is pumped between the toast and these checks: the new mode, the enabled pills and
    // the cleared tooltip must all be there by the time the toast shows.
    EXPECT_EQ(view->dial()->mode(), ProtectionMode::strict) << "it waited until the new mode was in";
    EXPECT_TRUE(pills->isEnabled());
    EXPECT_TRUE(pills->toolTip().isEmpty());
    EXPECT_EQ(countRuns("policy set"), 1);
}

// Covers the three ways to start a simulation: the Return key, the button and a preset.
TEST_F(FirewallTab, SimulationSendsTheTrimmedCommandOrThePresetsOwnClient)
{
    open();
    QLineEdit *field = view->simulationField();
    EXPECT_EQ(field->text(), "rm -rf ./dist && git push --force origin main");
    EXPECT_TRUE(view->simulateButton()->isEnabled());

    // Text that is only white space counts as empty. Return is tried as well as the button because
    // a key press in the field does not pass through the button's disabled state.
    field->setText("  \t ");
    EXPECT_FALSE(view->simulateButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    view->simulateButton()->click();
    // A short pump gives a wrongly started run time to appear. The log was cleared in open(), so
    // its mere existence would prove one.
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(logExists()) << "nothing to simulate";

    // Nobody answers the approval here, so the engine fails; the vector is what counts.
    const QString home = testHome();
    // The engine must receive "git status" while the field keeps the typed spaces, so trimming
    // applies to the argument and not to the text on show. Typed commands go out with the client
    // "claude-code".
    field->setText("  git status \n");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return countRuns("test-approval") == 1; }));
    EXPECT_EQ(
        runOf("test-approval"), (QStringList{"test-approval", "git status", "--client", "claude-code", "--cwd", home}));
    EXPECT_EQ(field->text(), "  git status \n") << "the field keeps its text";

    // Cleared so that a count of one now means the preset's run and not the typed one.
    clearLog();
    const QList<QAbstractButton *> presets = view->presetButtons();
    ASSERT_EQ(presets.size(), 4);
    // The second preset carries its own client, "cursor", and also writes its command into the
    // field.
    presets[1]->click();
    ASSERT_TRUE(pumpUntil([&] { return countRuns("test-approval") == 1; }));
    EXPECT_EQ(runOf("test-approval"),
        (QStringList{"test-approval", "git push --force origin main", "--client", "cursor", "--cwd", home}));
    EXPECT_EQ(field->text(), "git push --force origin main");
}

// The command is repeated in the engine's reply, so a search for the word "allowed" anywhere in
// the output would misread it. The verdict has to come from its own place in the reply.
TEST_F(FirewallTab, AnEchoedCommandCannotMakeABlockedSimulationReadAsAllowed)
{
    open();
    StandinKnobs knobs;
    // Every reply here arrives with exit code 0, so the code cannot settle the outcome and only
    // the output can.
    knobs.set("GANTRIX_STANDIN_FAULT_ONLY", "test-approval").set("GANTRIX_STANDIN_EXIT", "0");
    struct Case
    {
        const char *typed;
        QByteArray reply;
        const char *toast;
        ToastAccent accent;
    };
    // In the first row the command is "allowed" but the verdict is "blocked", so the toast must be
    // amber. The second puts the verdict under "result", the third is plain text instead of JSON,
    // and the last is the contrast: a true "allowed" verdict gives emerald.
    const Case cases[] = {
        {"allowed", R"({"cmd":"allowed","verdict":"blocked"})", "Simulation blocked: allowed", ToastAccent::amber},
        {"allowed", R"({"cmd":"allowed","result":"denied"})", "Simulation blocked: allowed", ToastAccent::amber},
        {R"(echo "allowed")", R"(Blocked: echo "allowed")", R"(Simulation blocked: echo "allowed")",
            ToastAccent::amber},
        {"ls", R"({"verdict":"allowed"})", "Simulation allowed: ls", ToastAccent::emerald},
    };
    for (const Case &c : cases) {
        knobs.set("GANTRIX_STANDIN_STDOUT", c.reply);
        view->simulationField()->setText(c.typed);
        // The returned vector is not needed; the check lies in the wait inside, which fails if the
        // toast reads otherwise.
        firstRunOf([&] { view->simulateButton()->click(); }, c.toast);
        EXPECT_EQ(store->toastAccent(), c.accent) << c.reply.toStdString();
    }
}

// The folder's last part begins and ends with a space, so trimming anywhere between the picker and
// the engine would name a different folder.
TEST_F(FirewallTab, FenceAndRepoPolicyFoldersGoToTheEngineExactlyAsChosen)
{
    open();
    const QString folder = testHome() + "/work/ spaced project ";
    // Used up in order: the cancelled picker, the fence root, then the repository policy further
    // down. Another picker added in between would shift them.
    dialogs.answers = {std::nullopt, folder, folder};

    view->addFolderButton()->click();
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(logExists()) << "a cancelled picker does nothing";
    EXPECT_EQ(dialogs.prompts.value(0), "Add Fence Root");

    EXPECT_EQ(firstRunOf([&] { view->addFolderButton()->click(); }, "Added workspace fence root"),
        (QStringList{"policy", "set", "--add-root", folder}));
    // The demo status has one root, so the new one is the second and sits at index 1, which the
    // label and remove button below rely on.
    ASSERT_TRUE(pumpUntil([&] { return view->fencePathLabels().size() == 2; }));
    // Only the home part is shortened for display; the spaces in the name remain.
    EXPECT_EQ(view->fencePathLabels().value(1)->text(), "~/work/ spaced project ");
    EXPECT_EQ(view->fenceCountBadge()->displayLabel(), "2");

    EXPECT_EQ(firstRunOf([&] { view->fenceRemoveButtons().value(1)->click(); }, "Removed workspace root"),
        (QStringList{"policy", "set", "--remove-root", folder}));
    EXPECT_EQ(store->toastAccent(), ToastAccent::slate);
    ASSERT_TRUE(pumpUntil([&] { return view->fencePathLabels().size() == 1; }));

    EXPECT_FALSE(view->repoPolicyBadge()->isVisibleTo(view.get()));
    // Until here the folder was only a name. It has to exist before the engine is asked to create
    // a file in it.
    QDir().mkpath(folder);
    const QString created = folder + "/gantrix.toml";
    const QStringList argv = firstRunOf(
        [&] { view->createPolicyButton()->click(); }, "Created " + AppState::abbreviateHome(created, testHome()));
    // Index 2 because the cancelled picker and the fence root's picker were recorded before it.
    EXPECT_EQ(dialogs.prompts.value(2), "Create gantrix.toml");
    EXPECT_EQ(argv, (QStringList{"policy", "init-repo", "--cwd", folder}));
    // Once the refresh brings the repository policy in, the badge and the summary line are shown
    // and the hint gives way to them.
    ASSERT_TRUE(pumpUntil([&] { return view->repoPolicyBadge()->isVisibleTo(view.get()); }));
    EXPECT_TRUE(view->repoPolicyLine()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->repoPolicyHint()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->repoPolicyLine()->text().startsWith("~/work/ spaced project /gantrix.toml"))
        << view->repoPolicyLine()->text().toStdString();
}

TEST_F(FirewallTab, AFolderChosenAfterTheTabWentAwayStillReachesTheEngine)
{
    open();
    const QString folder = testHome() + "/elsewhere";
    dialogs.answers = {folder};
    // The shell replaces the tab while the dialog is open.
    dialogs.whileOpen = [this] { view.reset(); };
    // Taken before the click because the view is gone afterwards. The click deletes this button,
    // so the pointer must not be used again.
    QAbstractButton *add = view->addFolderButton();
    store->seed().setToastText(std::nullopt);
    add->click();
    // Proves that the hook ran and the tab really was destroyed before the folder was returned.
    EXPECT_FALSE(view);
    // With no view left, the toast can only come from the store, so the request must not depend on
    // the tab once the picker answers.
    ASSERT_TRUE(pumpUntil([&] { return toastIs("Added workspace fence root"); }));
    EXPECT_EQ(runOf("policy set"), (QStringList{"policy", "set", "--add-root", folder}));
}

// The button is chosen by its place in the list but the engine is given the rule's id: the second
// button must send "rule_2".
TEST_F(FirewallTab, RemovingARuleSendsItsId)
{
    open();
    ASSERT_EQ(view->ruleRemoveButtons().size(), 2);
    EXPECT_EQ(view->ruleScopeBadges().value(0)->displayLabel(), "billing-api");
    EXPECT_EQ(view->ruleScopeBadges().value(1)->displayLabel(), "Global");
    EXPECT_EQ(firstRunOf([&] { view->ruleRemoveButtons().value(1)->click(); }, "Removed allowlist rule"),
        (QStringList{"policy", "set", "--remove-rule", "rule_2"}));
    // The row leaves when the refreshed policy arrives, not at the press.
    ASSERT_TRUE(pumpUntil([&] { return view->ruleRemoveButtons().size() == 1; }));
}

// A failed change must not leave the switch showing a value the policy does not have.
TEST_F(FirewallTab, AFailingEngineLeavesEveryControlOnTheStoresValue)
{
    open();
    StandinKnobs knobs;
    knobs.set("GANTRIX_STANDIN_FAULT_ONLY", "policy set")
        .set("GANTRIX_STANDIN_EXIT", "1")
        .set("GANTRIX_STANDIN_STDERR", "policy file is locked");
    PopoverSwitch *scrubber = view->policySwitch(PolicySwitch::secretRedaction);
    ASSERT_TRUE(scrubber->isOn());
    scrubber->click();
    // Looks for the engine's own message inside the toast, so the wording around it is left open.
    ASSERT_TRUE(pumpUntil([&] { return store->toastText() && store->toastText()->contains("policy file is locked"); }));
    EXPECT_EQ(store->toastAccent(), ToastAccent::crimson);
    // The scrubber was on before the click and the store never changed, so it must read on again
    // once the error is shown.
    EXPECT_TRUE(scrubber->isOn());
    // The log was cleared in open(), so zero means the failed change has led to no status read by
    // this point.
    EXPECT_EQ(countRuns("status"), 0);
}

// ---- Without an engine ----

TEST(FirewallTabStates, BadgesAndIconsFollowTheStatus)
{
    AppState state(false);
    // Built before any status is set, so the changes below test a living view. No events are
    // pumped, so each setStatus must reach the widgets before it returns.
    FirewallTabView view(state);
    // No status: the default policy, no badges, muted kernel icon.
    EXPECT_TRUE(view.policySwitch(PolicySwitch::kernelSandbox)->isOn());
    EXPECT_FALSE(view.policySwitch(PolicySwitch::touchIdCritical)->isOn());
    EXPECT_FALSE(view.kernelActiveBadge()->isVisibleTo(&view));
    EXPECT_FALSE(view.repoPolicyBadge()->isVisibleTo(&view));
    EXPECT_EQ(view.switchIcon(PolicySwitch::kernelSandbox)->color(), GantrixTheme::muted());
    EXPECT_NE(view.scrollTarget("workspace-fence"), nullptr);
    // A name the tab does not know gives null, not some default widget.
    EXPECT_EQ(view.scrollTarget("elsewhere"), nullptr);

    GantrixStatusPayload status;
    // The switch follows the policy alone, while the badge and the icon's colour also need a
    // sandbox to be available: on with none available leaves the switch on, the badge hidden and
    // the icon muted.
    status.policy.kernelSandbox = true;
    status.sandboxAvailable = false;
    state.seed().setStatus(status);
    EXPECT_TRUE(view.policySwitch(PolicySwitch::kernelSandbox)->isOn());
    EXPECT_FALSE(view.kernelActiveBadge()->isVisibleTo(&view)) << "no sandbox here";
    EXPECT_EQ(view.switchIcon(PolicySwitch::kernelSandbox)->color(), GantrixTheme::muted());

    status.sandboxAvailable = true;
    status.policy.requireTouchIdCritical = true;
    // A summary with nothing filled in still counts as present, so the badge depends on there
    // being a policy and not on its contents.
    status.repoPolicy = RepoPolicySummary{};
    state.seed().setStatus(status);
    EXPECT_TRUE(view.kernelActiveBadge()->isVisibleTo(&view));
    EXPECT_EQ(view.switchIcon(PolicySwitch::kernelSandbox)->color(), toneColors(SoftTone::success).ink);
    EXPECT_EQ(view.switchIcon(PolicySwitch::touchIdCritical)->color(), toneColors(SoftTone::info).ink);
    EXPECT_EQ(view.switchIcon(PolicySwitch::autoCheckpoint)->color(), GantrixTheme::muted());
    EXPECT_TRUE(view.repoPolicyBadge()->isVisibleTo(&view)) << "any repository policy shows the badge";
}

TEST(FirewallTabStates, FiveHundredRootsAndHostileRules)
{
    AppStateEnvironment env;
    env.homeDirectory = QStringLiteral("/home/al");
    AppState state(false, env);
    GantrixStatusPayload status;
    // Gives p0 to p499; the path added after the loop makes 501 and sits at index 500.
    for (int i = 0; i < 500; ++i)
        status.policy.allowedRoots.append(QStringLiteral("/home/al/projects/p%1").arg(i));
    // Begins with the same letters as the home "/home/al" but is another user's folder. Shortening
    // by bare prefix would turn it into "~ice/code", so the match has to end at a path separator.
    status.policy.allowedRoots.append(QStringLiteral("/home/alice/code"));
    AllowRule empty;
    empty.id = QStringLiteral("r1");
    empty.scopeProject = QString();
    empty.pattern = QStringLiteral("<b>rm</b> -rf $(whoami)");
    status.policy.allowRules = {empty};
    state.seed().setStatus(status);
    FirewallTabView view(state);
    view.resize(760, 600);

    // Every root gets a label of its own even in a list this long; only the badge caps its number,
    // showing 501 as "99+".
    EXPECT_EQ(view.fencePathLabels().size(), 501);
    EXPECT_EQ(view.fenceCountBadge()->displayLabel(), "99+");
    EXPECT_EQ(view.fencePathLabels().value(0)->text(), "~/projects/p0");
    EXPECT_EQ(view.fencePathLabels().value(500)->text(), "/home/alice/code");
    EXPECT_EQ(view.ruleScopeBadges().value(0)->displayLabel(), "") << "an empty scope is not Global";
    // The tab's preferred width must stay within 760 whatever the length of the list or the rule's
    // text.
    EXPECT_LE(view.sizeHint().width(), 760);
}

} // namespace
