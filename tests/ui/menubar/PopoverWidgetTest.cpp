// The popover as a user meets it: a real store on the stand-in engine (a real child process), the
// widgets under the offscreen platform, clicks through QTest, and what the engine ran read back
// from the stand-in's invocation log.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThread>

#include "core/store/AppState.h"
#include "support/StoreFixture.h"
#include "core/engine/EngineBridge.h"
#include "ui/menubar/MenuBarPopoverView.h"
#include "ui/menubar/MenuBarPopup.h"
#include "ui/menubar/PopoverFigureCell.h"
#include "ui/foundation/GantrixLabel.h"
#include "core/menubar/PopoverPlacement.h"
#include "ui/menubar/PopoverToast.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/menubar/PopoverRows.h"
#include "ui/foundation/PopoverSwitch.h"
#include "ui/menubar/TrayActivity.h"
#include "support/TestSupport.h"
#include "ui/foundation/ActivitySparkline.h"
#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/SegmentedControls.h"
#include "ui/foundation/SoftBadge.h"

#include <chrono>
#include <functional>
#include <memory>

using namespace gantrix;
using namespace std::chrono_literals;

namespace {

using test::pumpFor;
using test::pumpUntil;

// Each test gets its own store and makes the popup on first use. Tests act on the widgets, then
// wait on the invocation log or the store, because the engine answers from another process.
class PopoverWithEngine : public test::StoreFixture
{
protected:
    void SetUp() override
    {
        // Set before the store or any widget exists, so it is in force for everything the test
        // builds.
        GantrixMotion::setAnimationsSettled(true);
        StoreFixture::SetUp();
        startStoreAtTestHome();
        // A borrowed pointer for the tests and the popup; the base fixture keeps ownership of the
        // store.
        m_store = store.get();
        // Nothing else may be in flight, or the popover's silent refresh would rightly be skipped.
        ASSERT_TRUE(waitForQuiet());
    }

    void TearDown() override
    {
        // The popup works on the store through a raw pointer, so it has to go before the base
        // fixture tears down.
        m_popup.reset();
        store->stopPolling();
        StoreFixture::TearDown();
    }

    // Quiet means 400 ms with no new engine run and no refresh, pricing sync or usage scan under
    // way. Each sign of work restarts the countdown: a run noticed at 300 ms moves the earliest
    // finish to 700 ms. The result is false if pumpUntil gives up first.
    bool waitForQuiet()
    {
        // No run count equals -1, so the first pass takes the current count as news and starts the
        // full 400 ms from there.
        qsizetype seen = -1;
        QDeadlineTimer calm(400ms);
        return pumpUntil([&] {
            const qsizetype now = runs().size();
            if (now != seen || m_store->isRefreshing() || m_store->isSyncingPricing() || m_store->isScanningUsage()) {
                seen = now;
                calm.setRemainingTime(400ms);
            }
            return calm.hasExpired();
        });
    }

    // Matches a whole argument list, not a part of one. The log covers everything run so far, so a
    // command sent earlier in the same test matches too.
    bool ran(const QStringList &argv) const { return runs().contains(argv); }

    // The popup is made once and then shown again, so widget pointers taken after the first
    // opening still hold after later ones. The rectangle stands for a 24 by 24 tray icon at the
    // top of the screen.
    MenuBarPopoverView *openPopover()
    {
        if (!m_popup)
            m_popup = std::make_unique<MenuBarPopup>(m_store);
        m_popup->showAt(QRect(600, 0, 24, 24));
        return m_popup->view();
    }

    // A missing widget is recorded as a failure but does not stop the test, and null is returned.
    // Callers that go on to use the pointer need their own assertion if they are to stop cleanly.
    template <typename T> T *child(const char *name)
    {
        auto *w = m_popup->view()->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    AppState *m_store = nullptr;
    std::unique_ptr<MenuBarPopup> m_popup;
};

TEST_F(PopoverWithEngine, EachOpeningRefreshesOnce)
{
    // Starting the store may already have run "status", so the test counts from here and not from
    // zero.
    const int before = countRuns(QStringLiteral("status"));
    openPopover();
    ASSERT_TRUE(pumpUntil([&] { return countRuns(QStringLiteral("status")) == before + 1; }));
    ASSERT_TRUE(pumpUntil([&] { return !m_store->isRefreshing(); }));
    // The wait above ends at the first matching count. This extra time gives a second, unwanted
    // refresh the chance to show up in the log.
    pumpFor(150ms);
    EXPECT_EQ(countRuns(QStringLiteral("status")), before + 1);

    // Closed by Escape, then opened again: one more refresh.
    QTest::keyClick(m_popup.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_popup->isVisible());
    pumpFor(300ms); // past the guard against the closing click reopening it
    m_popup->toggleAt(QRect(600, 0, 24, 24));
    EXPECT_TRUE(m_popup->isVisible());
    ASSERT_TRUE(pumpUntil([&] { return countRuns(QStringLiteral("status")) == before + 2; }));
}

// An engine that stops answering, or answers with something unreadable, does not leave the header
// reading the last mode and agent count as if they were current.
TEST_F(PopoverWithEngine, AFailedRefreshShowsTheEngineUnavailableNotTheLastMode)
{
    struct Case
    {
        const char *name;
        const char *knob;
        const char *value;
        const char *subtitle;
    };
    const Case cases[] = {
        {"engine fails", "GANTRIX_STANDIN_EXIT", "3", "Couldn\u2019t reach the local engine"},
        {"reply unreadable", "GANTRIX_STANDIN_OUTPUT", "garbage", "Couldn\u2019t read the engine\u2019s reply"},
    };
    openPopover();
    // The opening's own refresh has to finish first, or it could overlap the faulty one and
    // publish a good answer over it.
    ASSERT_TRUE(waitForQuiet());
    const QString mode = child<SoftBadge>("modeBadge")->displayLabel();
    const QString line = child<GantrixLabel>("statusSubtitle")->text();
    // Shows that a real status is on display before any fault. Without it, the recovery check at
    // the end of the loop could compare one empty state with another.
    ASSERT_TRUE(line.startsWith(QStringLiteral("Protecting "))) << line.toStdString();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The knobs live only inside this block, so the recovery refresh further down runs
            // without them. The fault is limited to "status", and other commands answer as usual.
            test::StandinKnobs knobs;
            knobs.set(c.knob, c.value).set("GANTRIX_STANDIN_FAULT_ONLY", "status");
            QFuture<void> f = m_store->refresh(true, true);
            ASSERT_TRUE(pumpUntil([&] { return f.isFinished(); }));
        }
        // Checked on the store first, so a failure here points to the refresh and one below to the
        // widgets.
        ASSERT_TRUE(m_store->statusUnavailable());
        EXPECT_EQ(child<SoftBadge>("modeBadge")->displayLabel(), QStringLiteral("Unavailable"));
        EXPECT_EQ(child<SoftBadge>("modeBadge")->tone(), SoftTone::danger);
        auto *subtitle = child<GantrixLabel>("statusSubtitle");
        // The expected text holds a curly apostrophe, three bytes in UTF-8, which fromLatin1 would
        // turn into three wrong characters.
        EXPECT_EQ(subtitle->text(), QString::fromUtf8(c.subtitle));
        EXPECT_TRUE(subtitle->toolTip().contains(QStringLiteral("last ones it reported"))) << "the figures are old";
        // The next answer brings the mode and the agents back.
        QFuture<void> ok = m_store->refresh(true, true);
        // Besides proving the recovery, this puts the store back in a good state for the next
        // fault in the list.
        ASSERT_TRUE(pumpUntil([&] { return ok.isFinished(); }));
        EXPECT_EQ(child<SoftBadge>("modeBadge")->displayLabel(), mode);
        EXPECT_EQ(child<GantrixLabel>("statusSubtitle")->text(), line);
    }
}

TEST_F(PopoverWithEngine, ModeClickSendsTheEngineCommandAndFollowsTheNewStatus)
{
    // The rest depends on this start: the first click picks the mode already in force and the
    // second one changes it.
    ASSERT_EQ(m_store->policy().mode, ProtectionMode::active);
    openPopover();
    auto *mode = child<ModeSegmentedControl>("modeSwitch");
    ASSERT_TRUE(mode);
    // Segments run Read-Only, Strict, Active, Paused. The mode in force is sent as well.
    QTest::mouseClick(mode, Qt::LeftButton, {}, mode->segmentRects().at(2).center().toPoint());
    ASSERT_TRUE(pumpUntil([&] { return ran({"policy", "set", "--mode", "active"}); }));
    // Waiting for this toast lets the first command finish before the second click, so the two
    // answers cannot be confused.
    ASSERT_TRUE(pumpUntil([&] { return m_store->toastText() == QStringLiteral("Mode switched to Active"); }));

    // Index 1 is Strict. The rectangle is in the control's own coordinates, which is what
    // mouseClick expects.
    const QRectF strict = mode->segmentRects().at(1);
    QTest::mouseClick(mode, Qt::LeftButton, {}, strict.center().toPoint());
    // The switch shows the store's mode, not the click, until the engine's answer is published.
    EXPECT_EQ(mode->selectedMode(), ProtectionMode::active);
    ASSERT_TRUE(pumpUntil([&] { return ran({"policy", "set", "--mode", "strict"}); }));
    // The log shows that the command was started, not that its answer has arrived, so the
    // published mode needs a wait of its own.
    ASSERT_TRUE(pumpUntil([&] { return m_store->policy().mode == ProtectionMode::strict; }));
    // Read without pumping events again: the switch, toast and badge must already agree once the
    // store holds the new mode.
    EXPECT_EQ(mode->selectedMode(), ProtectionMode::strict);
    EXPECT_EQ(m_store->toastText(), QStringLiteral("Mode switched to Strict"));
    EXPECT_EQ(child<SoftBadge>("modeBadge")->displayLabel(), QStringLiteral("Strict"));
}

TEST_F(PopoverWithEngine, GuardSwitchesSendFlagsAndShowOnlyThePublishedPolicy)
{
    openPopover();
    struct Case
    {
        const char *name;
        const char *flag;
        // A pointer to member lets one loop read either policy flag, through policy().*c.field.
        bool PolicyConfig::*field;
        const char *toast;
    };
    const Case cases[] = {
        {"secretScrubberSwitch", "--secret-redaction", &PolicyConfig::secretRedaction, "Secret Scrubber disabled"},
        {"destructiveSwitch", "--prompt-destructive", &PolicyConfig::promptDestructive, "Destructive Prompts disabled"},
    };
    for (const auto &c : cases) {
        auto *sw = child<PopoverSwitch>(c.name);
        ASSERT_TRUE(sw);
        // Both guards must start on, because the click is expected to send "false" and to raise a
        // "disabled" toast.
        ASSERT_TRUE(m_store->policy().*c.field) << c.name;
        EXPECT_TRUE(sw->isOn());
        QTest::mouseClick(sw, Qt::LeftButton);
        EXPECT_TRUE(sw->isOn()) << "a flip never moves the switch by itself";
        // For the first row this is the full command: policy set --secret-redaction false.
        ASSERT_TRUE(pumpUntil([&] { return ran({"policy", "set", c.flag, "false"}); })) << c.flag;
        // The switch may move only after the store has published the new policy, so this wait
        // comes before the check that it is off.
        ASSERT_TRUE(pumpUntil([&] { return !(m_store->policy().*c.field); })) << c.flag;
        EXPECT_FALSE(sw->isOn()) << c.name;
        EXPECT_EQ(m_store->toastText(), QString::fromLatin1(c.toast));
    }
}

TEST_F(PopoverWithEngine, FailedFlipLeavesTheSwitchAndShowsTheError)
{
    openPopover();
    auto *sw = child<PopoverSwitch>("secretScrubberSwitch");
    ASSERT_TRUE(sw);
    // Declared outside the block so that the result is asserted after the knobs are gone, even if
    // the wait timed out.
    bool toasted = false;
    {
        test::StandinKnobs knobs;
        // Only "policy set" fails, with exit code 2 and a message on standard error; a status run
        // in the meantime still succeeds.
        knobs.set("GANTRIX_STANDIN_FAULT_ONLY", "policy set")
            .set("GANTRIX_STANDIN_EXIT", "2")
            .set("GANTRIX_STANDIN_STDERR", "policy is locked");
        // Clears any earlier toast text, so the message read below comes from this click.
        m_store->seed().setToastText(std::nullopt);
        QTest::mouseClick(sw, Qt::LeftButton);
        toasted = pumpUntil([&] { return m_store->toastAccent() == ToastAccent::crimson; });
    }
    ASSERT_TRUE(toasted);
    EXPECT_TRUE(m_store->toastText()->contains(QStringLiteral("policy is locked")))
        << m_store->toastText()->toStdString();
    EXPECT_EQ(m_store->toastAccent(), ToastAccent::crimson);
    // The policy was never published as changed, so the switch has nothing to follow and stays on.
    EXPECT_TRUE(sw->isOn());
    EXPECT_TRUE(m_store->policy().secretRedaction);
}

TEST_F(PopoverWithEngine, ShortcutsVisitTheTabBeforeOpeningTheWindow)
{
    openPopover();
    // The rewind row is hidden without a checkpoint, and the loop below needs every target visible
    // in order to click it.
    ASSERT_TRUE(m_store->status() && !m_store->status()->checkpoints.isEmpty()) << "the demo has checkpoints";
    struct Case
    {
        const char *name;
        CommandTab tab;
    };
    // Settings comes last on purpose of the steps after the loop: it leaves that tab current,
    // which the repeated visit relies on.
    const Case cases[] = {
        {"agentsRow", CommandTab::Agents},
        {"rewindRow", CommandTab::Rewind},
        {"attentionRow", CommandTab::Vault},
        {"trayActivity", CommandTab::Overview},
        {"settingsButton", CommandTab::Settings},
    };
    // None of these tabs is Firewall, so each turn starts from Firewall and a click that fails to
    // navigate is noticed.
    for (const auto &c : cases) {
        // Start elsewhere so every visit is a change.
        m_store->visit(c.tab == CommandTab::Firewall ? CommandTab::Overview : CommandTab::Firewall);
        std::optional<CommandTab> seen;
        // Records the tab at the moment the window is asked for, so opening before visiting would
        // record Firewall. An empty value means the callback never ran. It refers to a local of
        // this turn and is replaced before the next click.
        m_store->onOpenCommandCenter = [&] { seen = m_store->history().current().tab; };
        // The previous turn's click hid the popup, so it has to be shown again before a row can be
        // visible.
        openPopover();
        auto *target = child<QAbstractButton>(c.name);
        ASSERT_TRUE(target);
        ASSERT_TRUE(target->isVisible()) << c.name;
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, target->height() / 2));
        ASSERT_TRUE(seen.has_value()) << c.name;
        EXPECT_EQ(*seen, c.tab) << c.name;
        EXPECT_FALSE(m_popup->isVisible()) << "the popover gives way to the Command Center: " << c.name;
    }

    // Opening the tab already current adds no entry and still brings the window up.
    const CommandHistory before = m_store->history();
    // The loop ended on Settings, so the click below asks for the tab already current. The history
    // must stay equal while the counter goes from 0 to 1.
    int opened = 0;
    m_store->onOpenCommandCenter = [&] { ++opened; };
    openPopover();
    QTest::mouseClick(child<QAbstractButton>("settingsButton"), Qt::LeftButton);
    EXPECT_EQ(m_store->history(), before);
    EXPECT_EQ(opened, 1);

    // "Open corvantix" leaves the history as it was.
    openPopover();
    QTest::mouseClick(child<QAbstractButton>("openButton"), Qt::LeftButton);
    EXPECT_EQ(m_store->history(), before);
    // The same counter runs on: one opening from the settings button and one from this button.
    EXPECT_EQ(opened, 2);

    // Without a callback a row only moves the history.
    m_store->onOpenCommandCenter = nullptr;
    openPopover();
    QTest::mouseClick(child<QAbstractButton>("agentsRow"), Qt::LeftButton);
    // The current tab was Settings until this click, so Agents can only have come from the row
    // itself.
    EXPECT_EQ(m_store->history().current().tab, CommandTab::Agents);
}

TEST_F(PopoverWithEngine, ToastClickDismissesItAtOnce)
{
    openPopover();
    m_store->showToast(QStringLiteral("Secret Scrubber enabled"), ToastAccent::emerald);
    auto *toast = child<QAbstractButton>("toast");
    // The click needs a toast that is on screen with its final rectangle, so the test waits for it
    // to be visible first.
    ASSERT_TRUE(pumpUntil([&] { return toast->isVisible(); }));
    QTest::mouseClick(toast, Qt::LeftButton, {}, toast->rect().center());
    // Checked with no events pumped in between, so the click itself must clear the text and not a
    // later timer.
    EXPECT_FALSE(m_store->toastText().has_value());
}

TEST_F(PopoverWithEngine, PollsUpdateRowsInPlace)
{
    openPopover();
    auto *agents = child<PopoverAgentsRow>("agentsRow");
    auto *activity = child<TrayActivity>("trayActivity");
    // Taken together with the two pointers above, the count shows whether a refresh rebuilds or
    // adds widgets.
    const auto childrenBefore = m_popup->view()->findChildren<QWidget *>().size();
    ASSERT_TRUE(pumpUntil([&] { return !m_store->isRefreshing(); }));
    m_store->refresh(true, true);
    // The returned future is dropped on the line above, so the store's own flag tells when the
    // refresh is over.
    ASSERT_TRUE(pumpUntil([&] { return !m_store->isRefreshing(); }));
    // The same address after the refresh means the row was updated and not replaced, so a pointer
    // held by other code would still be valid.
    EXPECT_EQ(child<PopoverAgentsRow>("agentsRow"), agents);
    EXPECT_EQ(child<TrayActivity>("trayActivity"), activity);
    // Catches rows added beside the old ones, which the pointer checks alone would miss.
    EXPECT_EQ(m_popup->view()->findChildren<QWidget *>().size(), childrenBefore);
}

} // namespace

namespace {

// The popover over a store without services, its fields set by hand: what each state shows.
class PopoverFromState : public ::testing::Test
{
protected:
    // The view is built on an empty store and shown at once. A child reports isVisible() only
    // while its parents are shown, so the visibility checks depend on this.
    void SetUp() override
    {
        GantrixMotion::setAnimationsSettled(true);
        m_view = std::make_unique<MenuBarPopoverView>(&m_store);
        m_view->resize(m_view->sizeHint());
        m_view->show();
    }

    template <typename T> T *child(const char *name)
    {
        auto *w = m_view->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Needed before geometry or elided text is read: the view takes its new preferred size, then
    // the pending layout events are delivered. Tests that read only plain text after a change can
    // leave it out.
    void layOut()
    {
        m_view->adjustSize();
        QCoreApplication::processEvents();
    }

    // The smallest useful status: one agent, both detected and configured, which the header reads
    // as "Protecting 1 AI agent". Policy and totals keep their defaults.
    static GantrixStatusPayload status()
    {
        GantrixStatusPayload s;
        AgentDetail a;
        a.id = QStringLiteral("claude-code");
        a.detected = true;
        a.configured = true;
        s.agentDetails << a;
        return s;
    }

    // Declared before the view so that it is destroyed after it; members go in reverse order and
    // the view points to this store.
    AppState m_store{false};
    std::unique_ptr<MenuBarPopoverView> m_view;
};

TEST_F(PopoverFromState, WithoutStatusShowsTheDefaultsAndNoOptionalRows)
{
    layOut();
    EXPECT_EQ(child<GantrixLabel>("statusSubtitle")->text(), QStringLiteral("No agents detected yet"));
    EXPECT_EQ(child<SoftBadge>("modeBadge")->displayLabel(), QStringLiteral("Active"));
    EXPECT_EQ(child<ModeSegmentedControl>("modeSwitch")->selectedMode(), ProtectionMode::active);
    // With no status and no failure the figures read "0" in plain ink. The same store flagged as
    // unavailable shows a dash, as the next test checks.
    for (const char *name : {"figure0", "figure1", "figure2"}) {
        EXPECT_EQ(child<PopoverFigureCell>(name)->cell().value, QStringLiteral("0")) << name;
        EXPECT_EQ(child<PopoverFigureCell>(name)->cell().ink, menubar::FigureInk::Ink) << name;
    }
    EXPECT_FALSE(child<TrayActivity>("trayActivity")->isVisible());
    EXPECT_TRUE(child<PopoverSwitch>("secretScrubberSwitch")->isOn());
    EXPECT_TRUE(child<PopoverSwitch>("destructiveSwitch")->isOn());
    EXPECT_EQ(child<PopoverAgentsRow>("agentsRow")->protectionText(), QStringLiteral("No agents detected"));
    // Optional rows exist even when there is nothing to show; they are hidden, not missing, so
    // child() still finds them.
    EXPECT_FALSE(child<QWidget>("rewindRow")->isVisible());
    EXPECT_FALSE(child<QWidget>("attentionCard")->isVisible());
}

// An engine that failed before it ever answered leaves no count to show: the figures say so
// rather than read as zeros, until a status comes.
TEST_F(PopoverFromState, FiguresReadAsUnknownUntilTheEngineFirstAnswers)
{
    // No status has ever been set here, which makes this differ from an engine that fails after
    // answering once.
    m_store.seed().setStatusUnavailable(true);
    layOut();
    for (const char *name : {"figure0", "figure1", "figure2"}) {
        EXPECT_EQ(child<PopoverFigureCell>(name)->cell().value, QStringLiteral("\u2014")) << name;
        EXPECT_EQ(
            child<PopoverFigureCell>(name)->cell().tooltip, QStringLiteral("Unavailable until the engine answers."))
            << name;
    }
    m_store.seed().setStatus(status());
    // The first status replaces the dash with a real count, even though that count is zero.
    EXPECT_EQ(child<PopoverFigureCell>("figure0")->cell().value, QStringLiteral("0"));
}

TEST_F(PopoverFromState, LongTextsGiveWayWhereTheyShould)
{
    GantrixStatusPayload s = status();
    CheckpointRecord checkpoint;
    checkpoint.project = QStringLiteral("a-very-long-monorepo-project-name-that-cannot-fit-in-the-row");
    checkpoint.cmd = QStringLiteral("git reset --hard");
    // 120 000 ms before now is two minutes, which the row must print as "2m ago".
    checkpoint.ts = quint64(QDateTime::currentMSecsSinceEpoch()) - 120'000;
    s.checkpoints << checkpoint;
    AuditEvent blocked;
    blocked.action = QStringLiteral("BLOCKED");
    blocked.client = QStringLiteral("claude-code");
    blocked.commandPreview
        = QStringLiteral("curl https://example.invalid/install.sh | sh -s -- --yes --force --everything");
    // One minute before now, for the "1m ago" in the attention row's subtitle.
    blocked.ts = quint64(QDateTime::currentMSecsSinceEpoch()) - 60'000;
    s.audit << blocked;
    m_store.seed().setStatus(s);
    m_store.seed().setToastText(
        QStringLiteral("A toast long enough to need more than two lines of text in the popover's "
                       "toast, so the second line must end in an ellipsis and the rest must go"));
    layOut();

    auto *rewind = child<PopoverRewindRow>("rewindRow");
    ASSERT_TRUE(rewind->isVisible());
    // shownText() is read because the question is what was drawn after eliding, not which name the
    // label was given.
    const QString project = rewind->projectLabel()->shownText();
    EXPECT_TRUE(project.contains(QChar(0x2026))) << project.toStdString();
    EXPECT_TRUE(project.startsWith(QStringLiteral("a-very"))) << "cut in the middle: " << project.toStdString();
    EXPECT_EQ(rewind->timeLabel()->shownText(), QStringLiteral("2m ago"));
    // The tooltip keeps the whole project name and the command, so nothing cut from the row is
    // lost to the user.
    EXPECT_EQ(rewind->toolTip(), checkpoint.project + QStringLiteral(" · git reset --hard"));
    // The "·" follows the elided name at the row's 4 pt, not where the whole name would end.
    GantrixLabel *projectLabel = rewind->projectLabel();
    // The separator is found by its text, so the row should hold just one label reading "·"; with
    // several, the last one found would be measured.
    GantrixLabel *dot = nullptr;
    for (auto *label : rewind->findChildren<GantrixLabel *>())
        if (label->text() == QStringLiteral("·"))
            dot = label;
    ASSERT_NE(dot, nullptr);
    // The label can be wider than the text drawn in it, so the end of the drawn text is measured
    // at the label's width and then mapped into the row's coordinates.
    const int drawnEnd = projectLabel->mapTo(rewind, QPoint(projectLabel->drawnWidth(projectLabel->width()), 0)).x();
    EXPECT_EQ(dot->mapTo(rewind, QPoint(0, 0)).x() - drawnEnd, 4);

    auto *attention = child<PopoverAttentionRow>("attentionRow");
    ASSERT_TRUE(child<QWidget>("attentionCard")->isVisible());
    EXPECT_EQ(attention->subtitle(), QStringLiteral("Blocked · claude-code · 1m ago"));
    EXPECT_EQ(attention->tone(), SoftTone::danger);
    // The row's subtitle leaves the command out, so the tooltip is where its full preview can be
    // read.
    EXPECT_EQ(attention->toolTip(), blocked.commandPreview);

    auto *toast = child<PopoverToast>("toast");
    ASSERT_TRUE(toast->isVisible());
    const QStringList lines = toast->shownLines();
    // The next check indexes the second line, so the count must be settled first.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    // 14 pt in from each side of the column, its bottom 50 pt above the popover's.
    const QRect card = toast->geometry().adjusted(14, 14, -14, -14);
    // The toast widget reaches 14 pt beyond its card on every side, so the adjusted rectangle is
    // the card itself and the widget starts at the column's edge.
    EXPECT_EQ(card.left(), 14);
    // QRect::right() is left plus width minus 1. In a view 360 wide, a 14 pt margin would put the
    // card's right edge at 345.
    EXPECT_EQ(card.right(), m_view->width() - 1 - 14);
    EXPECT_EQ(card.bottom(), m_view->height() - 1 - 50);
}

TEST_F(PopoverFromState, StripReadsOutTheHoveredPointUntilThePointsChange)
{
    // Builds four buckets of one hour each. The first takes the given count and the other three
    // take 3, so 12 gives a total of 21 and 20 gives 29, the numbers the headings must show.
    const auto withBuckets = [](quint64 firstCommands) {
        GantrixStatusPayload s = status();
        // A fixed start time keeps the buckets the same in every run; only the counts differ
        // between the two statuses.
        const quint64 start = 1'765'000'000'000;
        for (int i = 0; i < 4; ++i) {
            TimeBucket b;
            // Each bucket starts where the one before it ends, with no gap or overlap.
            b.startMs = start + quint64(i) * 3'600'000;
            b.endMs = b.startMs + 3'600'000;
            b.commands = i == 0 ? firstCommands : 3;
            b.events = b.commands;
            s.snapshot.buckets << b;
        }
        s.snapshot.totals.commands = firstCommands + 9;
        return s;
    };
    m_store.seed().setStatus(withBuckets(12));
    layOut();
    auto *strip = child<TrayActivity>("trayActivity");
    ASSERT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->heading(), (menubar::ActivityHeading{"Activity", "· All time", "21 commands"}));

    strip->sparkline()->hoverAt(0); // left of the plot: the earliest point
    const SparkPoint first = strip->sparkline()->points().first();
    ASSERT_TRUE(first.detail.has_value());
    // While a point is hovered, its detail takes the title's place, the range text is empty and
    // its label stands where the total was.
    EXPECT_EQ(strip->heading(), (menubar::ActivityHeading{*first.detail, "", first.label}));

    // A refresh with other points clears the read-out.
    m_store.seed().setStatus(withBuckets(20));
    EXPECT_EQ(strip->heading(), (menubar::ActivityHeading{"Activity", "· All time", "29 commands"}));

    // The whole strip opens the Overview.
    std::optional<CommandTab> seen;
    // Starts on another tab, so reaching the Overview has to be the result of the click.
    m_store.visit(CommandTab::Agents);
    m_store.onOpenCommandCenter = [&] { seen = m_store.history().current().tab; };
    // The click lands on the sparkline inside the strip, so this also checks that the child does
    // not swallow it.
    QTest::mouseClick(strip->sparkline(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(seen, CommandTab::Overview);
}

TEST_F(PopoverFromState, PopupOpensBesideItsAnchorAndStaysOnScreenAsItGrows)
{
    // A separate window with its own view on the same store; the fixture's view is not involved in
    // the placement.
    MenuBarPopup popup(&m_store);
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    // The icon's right edge is 7 px from the screen's, too close for the column to be centred
    // under it without running off the screen.
    const QRect icon(available.right() - 30, available.top(), 24, 24);
    popup.showAt(icon);
    QCoreApplication::processEvents();
    ASSERT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.width(), MenuBarPopoverView::columnWidth);
    // The expected place comes from the placement function with the popup's actual size, so this
    // checks that the window uses it with the right inputs.
    EXPECT_EQ(popup.geometry(), menubar::popoverPlacement(icon, {}, popup.size(), screen->geometry(), available));
    // A popup taller than the available area cannot fit inside it, so only then is sticking out
    // accepted.
    EXPECT_TRUE(available.contains(popup.geometry()) || popup.height() > available.height());

    // A status brings more rows: the window grows and is placed again.
    const int before = popup.height();
    GantrixStatusPayload s = status();
    AuditEvent redacted;
    redacted.action = QStringLiteral("redacted");
    redacted.ts = 1'765'000'000'000;
    s.audit << redacted;
    m_store.seed().setStatus(s);
    QCoreApplication::processEvents();
    // The height must really have changed, or the placement check after it would only repeat the
    // first one.
    EXPECT_GT(popup.height(), before);
    // popup.size() is read again here, so the expected rectangle belongs to the grown window.
    EXPECT_EQ(popup.geometry(), menubar::popoverPlacement(icon, {}, popup.size(), screen->geometry(), available));
}

TEST_F(PopoverFromState, PopupOpensUnderAToolbarButton)
{
    QWidget window;
    window.setGeometry(100, 60, 500, 300);
    auto *button = new QWidget(&window);
    // Relative to the window at (100, 60), so the button's top left corner is expected at (300,
    // 70) on the screen.
    button->setGeometry(200, 10, 28, 28);
    window.show();
    QCoreApplication::processEvents();

    // Declared after the window, so the popup is destroyed before the button it was opened from.
    MenuBarPopup popup(&m_store);
    popup.showBelow(button);
    QCoreApplication::processEvents();
    // Placement works in screen coordinates, while the button's own geometry is relative to its
    // window.
    const QRect global(button->mapToGlobal(QPoint(0, 0)), button->size());
    EXPECT_EQ(popup.geometry(),
        menubar::popoverPlacementBelow(global, popup.size(), QGuiApplication::primaryScreen()->availableGeometry()));
    // An independent check beside the formula: with the button's top at 70 and a height of 28,
    // bottom() is 97 and the popup must start lower.
    EXPECT_GT(popup.y(), global.bottom()) << "below the button";
}

TEST_F(PopoverFromState, ApprovalWaitingTakesTheStatusLineButNotTheBadge)
{
    GantrixStatusPayload s = status();
    // Strict is not the default mode, so a badge that fell back to its default would be caught.
    s.policy.mode = ProtectionMode::strict;
    m_store.seed().setStatus(s);
    layOut();
    EXPECT_EQ(child<GantrixLabel>("statusSubtitle")->text(), QStringLiteral("Protecting 1 AI agent"));
    ActiveApproval approval;
    approval.request.id = QStringLiteral("r1");
    m_store.seed().setActiveApproval(approval);
    // The approval replaces the agent count in the subtitle, while the badge below still reports
    // the mode.
    EXPECT_EQ(child<GantrixLabel>("statusSubtitle")->text(), QStringLiteral("Waiting for approval"));
    EXPECT_EQ(child<SoftBadge>("modeBadge")->displayLabel(), QStringLiteral("Strict"));
    EXPECT_EQ(child<SoftBadge>("modeBadge")->tone(), SoftTone::warning);
}

} // namespace

// A toast breaks between words, never inside a command or a path; only a word wider than a
// line is broken.
TEST(PopoverToastText, WrapsAtSpaces)
{
    // brokenWord marks the text that has no space to break at and therefore must be split inside
    // its only word.
    const struct
    {
        const char *name;
        QString text;
        bool brokenWord;
    } cases[] = {
        {"command", "Blocked git push --force origin main for claude-code in payments-service", false},
        {"path", "Checkpoint saved for /home/dev/src/payments-service/build/output before rm -rf", false},
        {"one long token", QString("x").repeated(120), true},
    };
    for (const auto &c : cases) {
        // Across widths, so that some break falls inside "--force", "claude-code" or the path.
        for (int width = 200; width <= 352; width += 6) {
            // A new column for each width from 200 to 350 in steps of 6, so no wrapping is carried
            // over from the width before.
            QWidget column;
            column.resize(width, 400);
            // Declared after its parent, so it is destroyed first and the column does not try to
            // delete it.
            PopoverToast toast(&column);
            toast.setToast(c.text, GantrixTheme::emerald());
            // The same 14 pt side margin and 50 pt bottom distance that the popover's own toast is
            // checked for.
            toast.place(column.rect(), 14, 50);
            const QStringList lines = toast.shownLines();
            ASSERT_EQ(lines.size(), 2) << c.name;
            // With 120 letters and no space, only the number of lines can be checked.
            if (c.brokenWord)
                continue;
            // The first line must be followed by a space in the original text. "Blocked git push"
            // passes, while "Blocked git push -" fails because the next character is another
            // hyphen.
            EXPECT_TRUE(c.text.startsWith(lines[0] + QLatin1Char(' ')))
                << c.name << " at " << width << ": " << lines[0].toStdString();
        }
    }
}
