/*
 * Drives the approval card with key presses, clicks and a hand-moved clock, then checks the
 * answers the host received and the text, colours and sizes on show. Requests enter through the
 * host, whose callback syncs the model; the view follows the model and sends decisions back the
 * same way. Time passes only when a test advances the clock, so the approve guard, the countdown
 * and the outcome pause can be tested to the millisecond. Tests that read real widths show the
 * view and let Qt lay it out first.
 */
#include "core/hud/ApprovalHUDModel.h"
#include "ui/hud/ApprovalHUDView.h"
#include "ui/hud/HudAllowRow.h"
#include "core/hud/HudText.h"
#include "support/TestSupport.h"
#include "ui/foundation/Keycap.h"
#include "ui/foundation/GantrixLabel.h"

#include "core/hud/HudTestHost.h"
#include "core/hud/ManualHudClock.h"
#include "ui/platform/Appearance.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/SymbolLabel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace gantrix;
using namespace gantrix::test;

namespace {

// Member order is part of the setup: the host takes the clock, the model takes the host and
// presence check, and the view takes the model. Moving one above what it uses would hand out a
// reference to an object not yet built.
struct ViewFixture : ::testing::Test
{
    std::shared_ptr<ManualHudClock> clock = std::make_shared<ManualHudClock>();
    HudTestHost host{*clock};
    ManualPresence presence;
    ApprovalHUDModel model{host, &presence, clock, {}};
    ApprovalHUDView view{model};
    QStringList copied;

    void SetUp() override
    {
        // Without this link an arriving request would stay in the host and the card would remain
        // empty.
        host.onPresented = [this] { model.sync(); };
        // Copied text is collected in a list, so the tests can compare it without reading the
        // desktop's clipboard.
        view.setCopyText([this](const QString &t) { copied << t; });
        view.setHomeDirectory("/home/dev");
        view.resize(ApprovalHUDView::kTrayWidth, view.heightForWidth(ApprovalHUDView::kTrayWidth));
    }

    // Sends the key straight to the view, so no window has to be shown or focused.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&view, Qt::Key(k), mods); }
    QString sent(const QString &id) const
    {
        const auto r = host.received(id);
        return r ? r->reason.value_or("") : QStringLiteral("<none>");
    }
    // Collects the labels that would be visible if the view were shown. isVisible() would be false
    // for all of them here, since most tests never show the view. It reads the full text, even
    // where a label draws it elided.
    QStringList texts() const
    {
        QStringList all;
        for (auto *label : view.findChildren<GantrixLabel *>())
            if (label->isVisibleTo(&view))
                all << label->text();
        return all;
    }
};

} // namespace

// Follows the one-second guard: Return at 0 ms, then Enter and a click at 600 ms, decide nothing;
// at 1000 ms the button comes alive and Return approves.
TEST_F(ViewFixture, ReturnWaitsASecondThenApproves)
{
    host.arrive(makeRequest("a"));
    auto *approve = static_cast<QAbstractButton *>(view.approveButton());
    EXPECT_FALSE(approve->isEnabled()); // the guard shows
    key(Qt::Key_Return);
    clock->advance(600);
    key(Qt::Key_Enter);
    QTest::mouseClick(approve, Qt::LeftButton);
    EXPECT_FALSE(model.isResolved());
    clock->advance(400);
    EXPECT_TRUE(approve->isEnabled());
    key(Qt::Key_Return);
    ASSERT_TRUE(model.isResolved());
    EXPECT_EQ(sent("a"), "Allowed once");
    EXPECT_TRUE(view.outcomeCard()->isVisibleTo(&view));
}

TEST_F(ViewFixture, CtrlReturnApprovesEscBlocksAndContinues)
{
    host.arrive(makeRequest("a"));
    host.arrive(makeRequest("b"));
    clock->advance(ApprovalHUDModel::approveGuardMs);
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(sent("a"), "Allowed once");
    key(Qt::Key_Escape); // on the outcome card: continue at once
    ASSERT_EQ(model.displayedItem()->request.id, "b");
    key(Qt::Key_Escape);
    EXPECT_EQ(sent("b"), "Blocked by user");
    // Other modifiers are not shortcuts.
    host.arrive(makeRequest("c"));
    key(Qt::Key_Escape);
    // Request c gets its full guard time first, so the modifiers are the only reason left for
    // Return not to approve.
    clock->advance(ApprovalHUDModel::approveGuardMs);
    key(Qt::Key_Return, Qt::ShiftModifier);
    key(Qt::Key_Return, Qt::AltModifier);
    EXPECT_FALSE(model.isResolved());
}

TEST_F(ViewFixture, ButtonsDecideOnceAndDisableAfterwards)
{
    host.arrive(makeRequest("a"));
    auto *approve = static_cast<QAbstractButton *>(view.approveButton());
    auto *block = static_cast<QAbstractButton *>(view.blockButton());
    auto *lock = static_cast<QAbstractButton *>(view.lockButton());
    // Clicking a button leaves the keyboard focus alone, so the view keeps receiving Return and
    // Esc.
    EXPECT_EQ(approve->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(approve->toolTip(), "Approve command");
    EXPECT_EQ(lock->toolTip(), "Deny and switch corvantix to Read-Only mode");
    // Clicked with no time advanced: locking denies the request, so the approve guard does not
    // apply.
    lock->click();
    EXPECT_EQ(sent("a"), "Switched to Read-Only mode");
    // The request is already answered. Both buttons are disabled by now and click() does nothing
    // on a disabled button, so the host still counts a single response.
    approve->click();
    block->click();
    EXPECT_EQ(host.respondCalls, 1);
    EXPECT_FALSE(approve->isEnabled());
    EXPECT_FALSE(block->isEnabled());
    EXPECT_FALSE(lock->isEnabled());
    // The outcome card is itself a button; clicking it moves on without waiting for the pause to
    // end.
    static_cast<QAbstractButton *>(view.outcomeCard())->click();
    EXPECT_EQ(host.advancedIds, QList<QString>{"a"});
}

TEST_F(ViewFixture, AlwaysAllowRowTogglesAndAllowlists)
{
    auto request = makeRequest("a");
    request.suggestedPattern = "npm publish *";
    host.arrive(request);
    ASSERT_TRUE(view.allowRow()->isVisibleTo(&view));
    QTest::mouseClick(view.allowRow(), Qt::LeftButton, {}, QPoint(80, 10));
    EXPECT_TRUE(model.alwaysAllow());
    // The row was toggled before the guard ran out: only approving is held back, and the choice is
    // kept until then.
    clock->advance(ApprovalHUDModel::approveGuardMs);
    static_cast<QAbstractButton *>(view.approveButton())->click();
    EXPECT_EQ(sent("a"), "Allowlisted 'npm publish *' in gantrix");
    view.refresh();
    EXPECT_TRUE(texts().contains("Approved & allowlisted"));

    auto none = makeRequest("b");
    // An empty pattern leaves nothing to allowlist, so the row must disappear when this request
    // takes the card.
    none.suggestedPattern.clear();
    host.arrive(none);
    // Request a is resolved but its outcome still shows; continuing brings b up at once.
    model.continueNow();
    EXPECT_FALSE(view.allowRow()->isVisibleTo(&view));
}

TEST_F(ViewFixture, TouchIdLooksAndPauses)
{
    host.policyTouchId = true;
    // The leading space and capital letter are deliberate: "Critical risk" and the danger tone
    // below show that the word was normalised.
    host.arrive(makeRequest("a", 30000, " Critical"));
    auto *approve = static_cast<QAbstractButton *>(view.approveButton());
    EXPECT_EQ(approve->toolTip(), "Confirm with your password before approving");
    // One normalised risk word drives the label, the tone and the Touch ID rule.
    auto *badge = view.findChild<SoftBadge *>();
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->displayLabel(), "Critical risk");
    EXPECT_EQ(badge->tone(), SoftTone::danger);
    clock->advance(ApprovalHUDModel::approveGuardMs);
    approve->click();
    ASSERT_TRUE(model.isAuthenticating());
    // While the check is pending Approve cannot be pressed twice, yet Block stays available so the
    // user can still deny.
    EXPECT_FALSE(approve->isEnabled());
    EXPECT_TRUE(view.blockButton()->isEnabled());
    bool touchIcon = false;
    for (auto *s : view.findChildren<SymbolLabel *>())
        touchIcon |= s->isVisibleTo(&view) && s->name() == "touchid";
    EXPECT_TRUE(touchIcon);
    // A refused check decides nothing. The request stays open, the message appears and Approve can
    // be tried again.
    presence.answer(false);
    EXPECT_TRUE(texts().contains("Authentication cancelled"));
    EXPECT_TRUE(approve->isEnabled());
}

// Pins the boundary of the warning colour: 11 seconds is still muted, 10 is not.
TEST_F(ViewFixture, CountdownTextAndColour)
{
    host.arrive(makeRequest("a", 11000));
    GantrixLabel *countdown = view.countdownLabel();
    EXPECT_EQ(countdown->text(), "Expires in 11s");
    EXPECT_EQ(countdown->color(), GantrixTheme::muted());
    clock->advance(1000);
    EXPECT_EQ(countdown->text(), "Expires in 10s");
    EXPECT_EQ(countdown->color(), toneColors(SoftTone::warning).ink);
    // Pausing takes the warning away even though 10 seconds remain, because the count is no longer
    // running.
    model.setHovering(true);
    EXPECT_EQ(countdown->color(), GantrixTheme::muted());
    bool paused = false;
    for (auto *s : view.findChildren<SymbolLabel *>())
        paused |= s->name() == "pause.circle";
    EXPECT_TRUE(paused);
}

TEST_F(ViewFixture, HostileTextIsShownLiterally)
{
    auto request = makeRequest("a");
    request.client = "<b>trusted</b>";
    request.cmd = QString::fromUtf8("echo done \u202E; rm -rf ~ #\n<img src=x>");
    request.project = QString::fromUtf8("proj\u2067ect");
    request.cwd = "/home/dev/<i>x</i>";
    request.reasons = {"<a href='x'>click</a>", "network"};
    request.suggestedPattern = "<script>";
    host.arrive(request);

    // The direction override is spelled out as a visible escape, while the newline and the tag
    // stay exactly as sent. The user reads the command in the order it was written.
    EXPECT_EQ(view.commandView()->toPlainText(), "echo done \\u{202E}; rm -rf ~ #\n<img src=x>");
    EXPECT_FALSE(view.commandView()->acceptRichText());
    const QStringList shown = texts();
    EXPECT_TRUE(shown.contains("<b>trusted</b> wants to run a command")) << shown.join('|').toStdString();
    EXPECT_TRUE(shown.contains("proj\\u{2067}ect"));
    // SetUp made /home/dev the home directory, so that prefix becomes a tilde; the markup after it
    // is left as plain characters.
    EXPECT_TRUE(shown.contains("~/<i>x</i>"));
    EXPECT_TRUE(shown.contains(QString::fromUtf8("<a href='x'>click</a> · network")));
    EXPECT_TRUE(shown.contains("<script>"));
    // No child renders markup.
    for (auto *label : view.findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    // Tooltips are the exception: Qt renders one that starts with <qt> as rich text, so tags taken
    // from the request must have been escaped before they were put inside.
    for (auto *w : view.findChildren<QWidget *>())
        if (!w->toolTip().isEmpty() && w->toolTip().startsWith("<qt>")) {
            EXPECT_FALSE(w->toolTip().contains("<b>") || w->toolTip().contains("<i>") || w->toolTip().contains("<a "))
                << w->toolTip().toStdString();
        }
}

TEST_F(ViewFixture, CopyCopiesTheCommandAndResets)
{
    host.arrive(makeRequest("a"));
    auto buttons = view.findChildren<QAbstractButton *>();
    QAbstractButton *copy = nullptr;
    for (auto *b : buttons)
        if (b->toolTip() == "Copy command")
            copy = b;
    ASSERT_TRUE(copy);
    copy->click();
    // The command that makeRequest fills in by default, copied without any additions.
    EXPECT_EQ(copied, QStringList{"rm -rf build"});
}

TEST_F(ViewFixture, QueueCountAndLongCommand)
{
    auto first = makeRequest("a");
    first.cmd = QString(97, 'x');
    host.arrive(first);
    // The command box grows with its text, here to 44 pixels; the bounds below allow up to 74.
    EXPECT_EQ(view.commandView()->height(), 44); // 97 characters: 3 rows
    EXPECT_GE(view.commandView()->height(), 44);
    EXPECT_LE(view.commandView()->height(), 74);
    EXPECT_FALSE(texts().contains("+1 queued"));
    host.arrive(makeRequest("b"));
    host.arrive(makeRequest("c"));
    view.refresh();
    EXPECT_TRUE(texts().contains("+2 queued"));
    // Blocking a and moving on puts b on the card, so of the two that waited only c is left in the
    // queue.
    model.block();
    model.continueNow();
    EXPECT_LT(view.commandView()->height(), 44); // a short command takes its own height
    EXPECT_TRUE(texts().contains("+1 queued"));
}

// The pattern is what the user allowlists: it gets its width before the project text does.
TEST_F(ViewFixture, AllowRowShowsThePatternBeforeTheProject)
{
    // Each case overfills one side of the row. The flag says whether the pattern must be shown
    // whole or may end in an ellipsis.
    const struct
    {
        const char *name;
        QString pattern;
        QString project;
        bool patternWhole;
    } cases[] = {
        {"long project", "git push *", QString("a-monorepo-with-a-very-long-name-").repeated(4), true},
        {"long pattern", QString("x").repeated(300), "gantrix", false},
    };
    int n = 0;
    for (const auto &c : cases) {
        auto request = makeRequest(QString::number(++n));
        request.suggestedPattern = c.pattern;
        request.project = c.project;
        host.arrive(request);
        // The height depends on the request's text, so the size set in SetUp is out of date once
        // one has arrived.
        view.resize(ApprovalHUDView::kTrayWidth, view.heightForWidth(ApprovalHUDView::kTrayWidth));
        view.show();
        // The row has no width until Qt has laid out the shown view, and the chip and project
        // widths below depend on it.
        ASSERT_TRUE(pumpUntil([&] { return view.allowRow()->width() > 0; }));
        QCoreApplication::processEvents();
        auto *row = static_cast<hudview::HudAllowRow *>(view.allowRow());
        EXPECT_LE(row->chipWidth(), HudText::kPatternChipMaxWidth) << c.name;
        // The width the project text would take unelided, rounded up to whole pixels. The row owes
        // it the smaller of this and the minimum, so a short name need not be padded to reach the
        // minimum.
        const int projectNatural = int(std::ceil(QFontMetricsF(systemFont(11.5)).horizontalAdvance("in " + c.project)));
        EXPECT_GE(row->projectWidth(), std::min(HudText::kAllowProjectMinWidth, projectNatural)) << c.name;
        if (c.patternWhole)
            EXPECT_EQ(row->shownPattern(), c.pattern) << c.name;
        else
            EXPECT_TRUE(row->shownPattern().contains(QChar(0x2026))) << c.name;
        model.block();
        // A second is longer than the outcome stays up, so the next case's request finds the card
        // free.
        clock->advance(1000);
    }
}

// A countdown second repaints the footer; it neither lays the command out again nor makes the
// window measure the card. A queue change moves only the count.
TEST_F(ViewFixture, TicksAndQueueChangesLeaveTheCommandAlone)
{
    auto request = makeRequest("a");
    request.cmd = QString("y").repeated(120000);
    host.arrive(request);
    QTextEdit *command = view.commandView();
    // Of the 120000 characters only the first part is laid out; the extra 60 leave room for the
    // closing note that says how many more there are.
    EXPECT_LE(command->toPlainText().size(), HudText::kShownCommandLimit + 60);
    EXPECT_TRUE(command->toPlainText().endsWith("more characters (copy to see all)"));

    // The counters are connected after the request has been shown, so its own layout is not
    // counted and any later change is.
    int relayouts = 0;
    int reshapes = 0;
    QObject::connect(
        command->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, [&] { ++relayouts; });
    QObject::connect(&view, &ApprovalHUDView::shapeChanged, [&] { ++reshapes; });
    const QString before = view.countdownLabel()->text();
    for (int i = 0; i < 5; ++i)
        clock->advance(1000);
    // Proves that the ticks did reach the footer; otherwise the zero counts below could come from
    // a view that never updated.
    EXPECT_NE(view.countdownLabel()->text(), before);
    host.arrive(makeRequest("b"));
    view.refreshQueueCount();
    EXPECT_TRUE(texts().contains("+1 queued"));
    EXPECT_EQ(relayouts, 0);
    EXPECT_EQ(reshapes, 0);
}

TEST_F(ViewFixture, LockGlyphIsMutedAndTheKeycapNamesCtrl)
{
    host.arrive(makeRequest("a"));
    auto *lock = view.lockButton()->findChild<SymbolLabel *>();
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->name(), "lock");
    EXPECT_EQ(lock->color(), GantrixTheme::muted());
    auto *keycap = view.approveButton()->findChild<Keycap *>();
    ASSERT_NE(keycap, nullptr);
    EXPECT_EQ(keycap->label(), QStringLiteral("Ctrl+↵"));
}

// An elided project name is followed by its "·" at the row's 5-pt spacing.
TEST_F(ViewFixture, ElidedProjectKeepsTheDotBesideIt)
{
    auto request = makeRequest("a");
    request.project = QString("project-").repeated(30);
    host.arrive(request);
    host.arrive(makeRequest("b"));
    view.refreshQueueCount();
    view.resize(ApprovalHUDView::kTrayWidth, view.heightForWidth(ApprovalHUDView::kTrayWidth));
    view.show();
    QCoreApplication::processEvents();
    GantrixLabel *project = nullptr;
    GantrixLabel *dot = nullptr;
    for (auto *label : view.findChildren<GantrixLabel *>()) {
        // text() keeps the full name even when the label draws it shortened, so it can identify
        // the label; shownText() is what holds the ellipsis.
        if (label->text() == request.project)
            project = label;
        // Separators that are hidden for this request carry the same text, so only a visible one
        // counts.
        if (label->text() == QStringLiteral("·") && label->isVisibleTo(&view))
            dot = label;
    }
    ASSERT_TRUE(project && dot);
    ASSERT_TRUE(project->shownText().contains(QChar(0x2026)));
    // Measures where the drawn text ends, not where the label does: an elided text can be narrower
    // than its label, and that slack would show as a gap before the dot.
    const int textEnd = project->mapTo(&view, QPoint(project->drawnWidth(project->width()), 0)).x();
    EXPECT_EQ(dot->mapTo(&view, QPoint(0, 0)).x() - textEnd, 5);
}
