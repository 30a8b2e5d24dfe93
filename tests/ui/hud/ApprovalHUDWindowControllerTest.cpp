#include "ui/hud/ApprovalHUDWindowController.h"

#include "core/approval/ApprovalSocketServer.h"
#include "core/hud/ApprovalHUDModel.h"
#include "ui/hud/ApprovalHUDPanel.h"
#include "ui/hud/ApprovalHUDView.h"
#include "ui/foundation/GantrixLabel.h"
#include "core/hud/HudTestHost.h"
#include "core/hud/ManualHudClock.h"
#include "core/store/AppState.h"
#include "core/platform/AccessibilitySettings.h"
#include "core/platform/PresenceCheck.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QCursor>
#include <QEnterEvent>
#include <QWindow>
#include <QLocalSocket>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace gantrix;
using gantrix::test::pumpUntil;
using namespace gantrix::test;
using namespace std::chrono_literals;

namespace {

// A device-owner check that answers when the test says.
class ScriptedPresenceCheck final : public PresenceCheck
{
public:
    bool canEvaluate() const override { return true; }
    void evaluate(const QString &reason, Completion done) override
    {
        reasons << reason;
        m_done = std::move(done);
    }
    void cancel() override { m_done = nullptr; }
    void answer(bool ok)
    {
        if (auto done = std::exchange(m_done, nullptr))
            done({ok, ok ? QString() : QStringLiteral("cancelled")});
    }
    QStringList reasons;

private:
    Completion m_done;
};

// The application's wiring: the store's callbacks drive the controller.
struct Wired
{
    explicit Wired(ApprovalHUDWindowController::Options options = {})
        : store(false)
        , controller(store, std::move(options))
    {
        store.onApprovalPresented = [this](const ActiveApproval &) { controller.show(); };
        store.onApprovalDismissed = [this] { controller.dismiss(); };
    }
    AppState store;
    ApprovalHUDWindowController controller;
};

QString titleShown(ApprovalHUDPanel *panel)
{
    for (auto *label : panel->findChildren<GantrixLabel *>())
        if (label->text().endsWith(" wants to run a command"))
            return label->text();
    return {};
}

// An answer slot that keeps only the first answer, as the server's does; `answers` is what the
// engine receives.
ApprovalRespond oneShot(QList<ApprovalResponse> &answers, bool reaches = true)
{
    return [&answers, reaches](const ApprovalResponse &r) {
        if (!answers.isEmpty() || !reaches)
            return false;
        answers.append(r);
        return true;
    };
}

} // namespace

TEST(ApprovalHUDWindowController, PanelIsAFramelessStayOnTopToolAtThePreferredCorner)
{
    auto clock = std::make_shared<ManualHudClock>();
    Wired app({.clock = clock, .presenceCheck = std::make_shared<ScriptedPresenceCheck>()});
    EXPECT_EQ(app.controller.panel(), nullptr); // nothing built before the first request
    AppPreferences prefs = app.store.preferences();
    prefs.hudPosition = HudPosition::TopLeft;
    app.store.seed().setPreferences(prefs);
    QList<ApprovalResponse> answers;
    app.store.enqueueApproval(makeRequest("a"), oneShot(answers));

    ApprovalHUDPanel *panel = app.controller.panel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    const Qt::WindowFlags flags = panel->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Tool));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_GE(panel->width(), 524);
    EXPECT_GE(panel->height(), 340);
    const QRect v = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(panel->x(), v.left());
    EXPECT_EQ(titleShown(panel), "codex wants to run a command");

    prefs.hudPosition = HudPosition::TopRight;
    app.store.seed().setPreferences(prefs);
    app.controller.show();
    EXPECT_EQ(panel->geometry().right() + 1, v.right() + 1 + 8);
}

TEST(ApprovalHUDWindowController, ShowDuringTheFadeKeepsThePanel)
{
    auto clock = std::make_shared<ManualHudClock>();
    Wired app({.clock = clock, .presenceCheck = std::make_shared<ScriptedPresenceCheck>()});
    QList<ApprovalResponse> answers;
    app.store.enqueueApproval(makeRequest("a"), oneShot(answers));
    ApprovalHUDPanel *panel = app.controller.panel();
    app.controller.dismiss();
    EXPECT_TRUE(app.controller.isFading());
    clock->advance(100);
    app.controller.show();
    EXPECT_FALSE(app.controller.isFading());
    EXPECT_EQ(app.controller.panel(), panel);
    EXPECT_DOUBLE_EQ(panel->windowOpacity(), 1.0);
    clock->advance(1000);
    EXPECT_EQ(app.controller.panel(), panel);
    EXPECT_TRUE(panel->isVisible());

    app.controller.dismiss();
    clock->advance(149);
    EXPECT_EQ(app.controller.panel(), panel);
    clock->advance(1);
    EXPECT_EQ(app.controller.panel(), nullptr);
}

TEST(ApprovalHUDWindowController, ReduceMotionShortensTheFade)
{
    auto clock = std::make_shared<ManualHudClock>();
    Wired app({.clock = clock, .presenceCheck = std::make_shared<ScriptedPresenceCheck>()});
    AccessibilitySettings::setReduceMotion(true);
    QList<ApprovalResponse> answers;
    app.store.enqueueApproval(makeRequest("a"), oneShot(answers));
    app.controller.dismiss();
    clock->advance(79);
    EXPECT_NE(app.controller.panel(), nullptr);
    clock->advance(1);
    EXPECT_EQ(app.controller.panel(), nullptr);
    AccessibilitySettings::setReduceMotion(false);
}

TEST(ApprovalHUDWindowController, ThroughTheStoreEachRequestIsAnsweredOnceAndTheQueueFollows)
{
    auto clock = std::make_shared<ManualHudClock>();
    Wired app({.clock = clock, .presenceCheck = std::make_shared<ScriptedPresenceCheck>()});
    QList<ApprovalResponse> a, b;
    app.store.enqueueApproval(makeRequest("a"), oneShot(a));
    app.store.enqueueApproval(makeRequest("b"), oneShot(b));
    ApprovalHUDPanel *panel = app.controller.panel();
    ASSERT_TRUE(panel);
    auto *approve = static_cast<QAbstractButton *>(panel->view()->approveButton());
    clock->advance(ApprovalHUDModel::approveGuardMs);
    approve->click();
    approve->click();
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].reason, "Allowed once");
    clock->advance(320); // another waits: the outcome shows 0.32 s
    EXPECT_EQ(app.store.activeApproval()->id(), "b");
    QTest::keyClick(panel, Qt::Key_Escape); // Esc at once is never held back
    ASSERT_FALSE(b.isEmpty());
    EXPECT_EQ(b[0].reason, "Blocked by user");
    clock->advance(480);
    EXPECT_FALSE(app.store.activeApproval());
    EXPECT_TRUE(app.controller.isFading());
    clock->advance(150);
    EXPECT_EQ(app.controller.panel(), nullptr);
}

TEST(ApprovalHUDWindowController, AnAnswerTheEngineNeverGotShowsTimedOut)
{
    auto clock = std::make_shared<ManualHudClock>();
    Wired app({.clock = clock, .presenceCheck = std::make_shared<ScriptedPresenceCheck>()});
    QList<ApprovalResponse> answers; // the server already answered "Approval timed out"
    app.store.enqueueApproval(makeRequest("a"), oneShot(answers, false));
    clock->advance(ApprovalHUDModel::approveGuardMs);
    static_cast<QAbstractButton *>(app.controller.panel()->view()->approveButton())->click();
    ASSERT_TRUE(app.controller.model().isResolved());
    EXPECT_EQ(app.controller.model().resolvedOutcome()->title(), "Timed out");
}

TEST(ApprovalHUDWindowController, CriticalRequestsAskThePresenceCheck)
{
    auto clock = std::make_shared<ManualHudClock>();
    auto check = std::make_shared<ScriptedPresenceCheck>();
    Wired app({.clock = clock, .presenceCheck = check});
    QList<ApprovalResponse> answers;
    auto request = makeRequest("a", 30000, "critical");
    request.requiresTouchId = true;
    app.store.enqueueApproval(request, oneShot(answers));
    clock->advance(ApprovalHUDModel::approveGuardMs);
    static_cast<QAbstractButton *>(app.controller.panel()->view()->approveButton())->click();
    ASSERT_EQ(check->reasons, QStringList{"Approve critical codex command in gantrix"});
    EXPECT_TRUE(answers.isEmpty());
    check->answer(true);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].decision, ApprovalDecision::allowOnce);
}

// The whole road: the stand-in engine asks over the real socket, the server hands the request to
// the store, the HUD shows it, a click approves, and the engine prints the verdict it got.
TEST(ApprovalHUDEndToEnd, StandinEngineReceivesTheApprovalClicked)
{
    Wired app({.presenceCheck = std::make_shared<ScriptedPresenceCheck>()});
    ApprovalSocketServer server(std::nullopt, [&app](const ApprovalRequest &request, ApprovalResponder respond) {
        app.store.enqueueApproval(request, respond);
    });
    server.start();
    ASSERT_TRUE(server.isRunning());

    const QString cwd = test::makeTempDir(QStringLiteral("proj"));
    QProcess engine;
    engine.start(test::standinPath(),
        {QStringLiteral("test-approval"), QStringLiteral("git push --force origin main"), QStringLiteral("--client"),
            QStringLiteral("codex"), QStringLiteral("--cwd"), cwd});
    ASSERT_TRUE(pumpUntil([&] { return app.controller.panel() && app.controller.model().displayedItem(); }))
        << engine.readAllStandardError().toStdString();
    ApprovalHUDPanel *panel = app.controller.panel();
    EXPECT_EQ(titleShown(panel), "codex wants to run a command");
    EXPECT_EQ(panel->view()->commandView()->toPlainText(), "git push --force origin main");

    // Approve comes alive once the request has been on screen for a second.
    ASSERT_TRUE(pumpUntil([&] { return panel->view()->approveButton()->isEnabled(); }));
    QTest::mouseClick(panel->view()->approveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return engine.state() == QProcess::NotRunning; }));
    EXPECT_EQ(engine.exitCode(), 0) << engine.readAllStandardError().toStdString();
    const QJsonObject out = QJsonDocument::fromJson(engine.readAllStandardOutput()).object();
    EXPECT_EQ(out.value(QStringLiteral("verdict")).toString(), QStringLiteral("allowed"));
    EXPECT_EQ(out.value(QStringLiteral("decision")).toString(), QStringLiteral("allow_once"));
    EXPECT_EQ(app.controller.model().resolvedOutcome()->title(), "Approved");
    // The outcome shows 0.48 s, then the panel fades and goes.
    EXPECT_TRUE(pumpUntil([&] { return app.controller.panel() == nullptr; }, 3000ms));
    server.stop();
}

// The card counts down to the server's own deadline, carried by its answer callback, even when
// the request asks for longer; a pause holds that deadline, so the two never part.
TEST(ApprovalHUDEndToEnd, CountdownEndsAtTheServersDeadline)
{
    Wired app({.presenceCheck = std::make_shared<ScriptedPresenceCheck>()});
    ApprovalServerTimings timings;
    timings.minWait = 1000ms;
    timings.maxWait = 1000ms;
    ApprovalSocketServer server(
        std::nullopt,
        [&app](
            const ApprovalRequest &request, ApprovalResponder respond) { app.store.enqueueApproval(request, respond); },
        timings);
    server.start();
    ASSERT_TRUE(server.isRunning());

    QLocalSocket client;
    client.connectToServer(server.socketPath());
    ASSERT_TRUE(client.waitForConnected(2000));
    client.write(R"({"id":"d1","client":"codex","cmd":"make deploy","raw_cmd":"make deploy","cwd":"/tmp",)"
                 R"("project":"p","risk_level":"high","timeout_ms":60000,"ts":1})"
                 "\n");
    client.flush();
    ASSERT_TRUE(pumpUntil([&] { return app.controller.model().displayedItem().has_value(); }));
    ApprovalHUDModel &model = app.controller.model();
    EXPECT_EQ(model.secondsLeft(), 1); // not the 60 s asked for
    // Under the pointer the card reads "Paused", and the server holds its time-out as long.
    model.setPointerProbe([] { return true; });
    model.setHovering(true);
    EXPECT_FALSE(client.waitForReadyRead(1500));
    EXPECT_FALSE(model.isResolved());
    EXPECT_TRUE(model.isPaused());
    // Once the pointer leaves, the count runs out and the server answers at that moment.
    model.setHovering(false);
    ASSERT_TRUE(pumpUntil([&] { return model.isResolved(); }, 5000ms));
    EXPECT_EQ(app.controller.model().resolvedOutcome()->title(), "Timed out");
    ASSERT_TRUE(pumpUntil([&] { return client.canReadLine() || client.waitForReadyRead(5); }));
    EXPECT_EQ(client.readLine().trimmed(), R"({"decision":"deny","reason":"Approval timed out"})");
    server.stop();
}

TEST(ApprovalHUDView, ACardOverTheStoreForPreviewsShowsItsSettledState)
{
    AppState store(false);
    QList<ApprovalResponse> answers;
    auto request = makeRequest("p", 45000, "critical");
    request.requiresTouchId = true;
    store.enqueueApproval(request, oneShot(answers));
    store.enqueueApproval(makeRequest("q"), oneShot(answers));
    ApprovalHUDView card(store, true);
    ASSERT_TRUE(card.model().displayedItem());
    EXPECT_EQ(card.model().displayedItem()->request.id, "p");
    EXPECT_EQ(card.countdownLabel()->text(), "Expires in 45s");
    EXPECT_EQ(card.model().queuedCount(), 1);
    // Previews never ask for Touch ID.
    static_cast<QAbstractButton *>(card.approveButton())->click();
    EXPECT_TRUE(card.model().isResolved());
    ASSERT_EQ(answers.size(), 1);
}

namespace {

// Lets posted layout requests and geometry changes land.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// Typing in another window while requests arrive: the panel takes the keyboard, but Return,
// Ctrl+Return and a click on Approve decide nothing until the request at the head has been on
// screen for a second, and the second starts again for each request that takes the head. Esc
// blocks at once.
TEST(ApprovalHUDWindowController, KeysAndClicksMeantForAnotherWindowNeverApprove)
{
    auto clock = std::make_shared<ManualHudClock>();
    Wired app({.clock = clock, .presenceCheck = std::make_shared<ScriptedPresenceCheck>()});
    QWidget editor;
    auto *field = new QLineEdit(&editor);
    editor.resize(300, 80);
    editor.show();
    editor.activateWindow();
    field->setFocus();
    ASSERT_TRUE(pumpUntil([&] { return QGuiApplication::focusWindow() == editor.windowHandle(); }));
    // What the keyboard does: the key goes to whichever window has the focus now.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWindow *focused = QGuiApplication::focusWindow();
        ASSERT_TRUE(focused);
        QTest::keyClick(focused, key, mods);
    };
    QTest::keyClicks(field, "ls");

    QList<ApprovalResponse> a, b, c;
    app.store.enqueueApproval(makeRequest("a"), oneShot(a));
    ApprovalHUDPanel *panel = app.controller.panel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(pumpUntil([&] { return QGuiApplication::focusWindow() == panel->windowHandle(); }));
    auto *approve = static_cast<QAbstractButton *>(panel->view()->approveButton());
    EXPECT_FALSE(approve->isEnabled()); // the guard shows
    press(Qt::Key_Return);
    press(Qt::Key_Return, Qt::ControlModifier);
    QTest::mouseClick(approve, Qt::LeftButton);
    clock->advance(ApprovalHUDModel::approveGuardMs - 1);
    press(Qt::Key_Return);
    press(Qt::Key_Enter);
    QTest::mouseClick(approve, Qt::LeftButton);
    EXPECT_TRUE(a.isEmpty());
    EXPECT_FALSE(app.controller.model().isResolved()); // swallowed keys decide nothing

    app.store.enqueueApproval(makeRequest("b"), oneShot(b));
    app.store.enqueueApproval(makeRequest("c"), oneShot(c));
    clock->advance(1);
    EXPECT_TRUE(approve->isEnabled());
    press(Qt::Key_Return);
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].decision, ApprovalDecision::allowOnce);

    // b takes the head 0.32 s later; a repeated Return does not approve it.
    clock->advance(ApprovalHUDModel::shortOutcomePauseMs);
    ASSERT_EQ(app.store.activeApproval()->id(), "b");
    approve = static_cast<QAbstractButton *>(app.controller.panel()->view()->approveButton());
    EXPECT_FALSE(approve->isEnabled());
    press(Qt::Key_Return);
    press(Qt::Key_Return, Qt::ControlModifier);
    QTest::mouseClick(approve, Qt::LeftButton);
    EXPECT_TRUE(b.isEmpty());
    press(Qt::Key_Escape); // denying is never held back
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].reason, "Blocked by user");

    clock->advance(ApprovalHUDModel::shortOutcomePauseMs);
    ASSERT_EQ(app.store.activeApproval()->id(), "c");
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(c.isEmpty());
    clock->advance(ApprovalHUDModel::approveGuardMs);
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(c.size(), 1);
    EXPECT_EQ(c[0].decision, ApprovalDecision::allowOnce);
    EXPECT_EQ(field->text(), "ls");
}

// A pointer that left without a leave event (a grab after a click on the title, a window moving
// away) does not keep the card paused: each tick asks where the pointer really is.
TEST(ApprovalHUDWindowController, APauseEndsOnceThePointerIsElsewhere)
{
    auto clock = std::make_shared<ManualHudClock>();
    Wired app({.clock = clock, .presenceCheck = std::make_shared<ScriptedPresenceCheck>()});
    QList<ApprovalResponse> answers;
    app.store.enqueueApproval(makeRequest("a", 30000), oneShot(answers));
    ApprovalHUDPanel *panel = app.controller.panel();
    ASSERT_TRUE(panel);
    settle();
    ApprovalHUDView *view = panel->view();
    ApprovalHUDModel &model = app.controller.model();

    // Over the card: the pause holds for as long as the pointer stays.
    QCursor::setPos(view->mapToGlobal(view->rect().center()));
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(view->mapToGlobal(QPoint(10, 10))));
    QCoreApplication::sendEvent(view, &enter);
    ASSERT_TRUE(model.isPaused());
    clock->advance(5000);
    EXPECT_TRUE(model.isPaused());
    EXPECT_EQ(model.secondsLeft(), 30);

    // Far away, and no leave event came.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCursor::setPos(screen.left() + 5, screen.bottom() - 5);
    model.setHovering(true);
    clock->advance(ApprovalHUDModel::tickMs);
    EXPECT_FALSE(model.isPaused());
    clock->advance(10000);
    EXPECT_EQ(model.secondsLeft(), 20);
    EXPECT_TRUE(answers.isEmpty());
}

// A hover on a card that was answered and went (Escape, then the pointer moved away while no
// card was up, so no leave event came) does not pause the next request.
TEST(ApprovalHUDWindowController, APauseDoesNotOutliveItsCard)
{
    auto clock = std::make_shared<ManualHudClock>();
    Wired app({.clock = clock, .presenceCheck = std::make_shared<ScriptedPresenceCheck>()});
    QList<ApprovalResponse> a;
    QList<ApprovalResponse> b;
    app.store.enqueueApproval(makeRequest("a", 30000), oneShot(a));
    ApprovalHUDPanel *panel = app.controller.panel();
    ASSERT_TRUE(panel);
    settle();
    ApprovalHUDView *view = panel->view();
    QCursor::setPos(view->mapToGlobal(view->rect().center()));
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(view->mapToGlobal(QPoint(10, 10))));
    QCoreApplication::sendEvent(view, &enter);
    ASSERT_TRUE(app.controller.model().isPaused());
    QTest::keyClick(panel, Qt::Key_Escape);
    ASSERT_EQ(a.size(), 1);
    clock->advance(ApprovalHUDModel::outcomePauseMs + 1000);
    ASSERT_EQ(app.controller.panel(), nullptr) << "the answered card went";

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCursor::setPos(screen.left() + 5, screen.bottom() - 5);
    app.store.enqueueApproval(makeRequest("b", 30000), oneShot(b));
    ASSERT_TRUE(app.controller.panel());
    settle();
    clock->advance(ApprovalHUDModel::tickMs);
    EXPECT_FALSE(app.controller.model().isPaused());
    clock->advance(10000);
    EXPECT_EQ(app.controller.model().secondsLeft(), 20);
    EXPECT_TRUE(b.isEmpty());
}

// A card whose approval asks the device-owner check keeps the room for its refusal, so the line
// that says why comes and goes without moving Block and Approve from under the pointer.
TEST(ApprovalHUDWindowController, TheRefusalLineNeverMovesTheFooter)
{
    auto clock = std::make_shared<ManualHudClock>();
    auto check = std::make_shared<ScriptedPresenceCheck>();
    Wired app({.clock = clock, .presenceCheck = check});
    QList<ApprovalResponse> answers;
    auto request = makeRequest("a", 30000, "critical");
    request.requiresTouchId = true;
    app.store.enqueueApproval(request, oneShot(answers));
    ApprovalHUDPanel *panel = app.controller.panel();
    ASSERT_TRUE(panel);
    settle();
    ApprovalHUDView *view = panel->view();
    const auto footerAt = [&] {
        settle();
        // In the card (which only the entrance and the shake move, sideways or for a moment).
        return std::pair{view->blockButton()->mapTo(view, QPoint()), view->approveButton()->mapTo(view, QPoint())};
    };
    const auto before = footerAt();
    const auto refusalShown = [&] {
        for (auto *label : view->findChildren<GantrixLabel *>())
            if (label->isVisibleTo(view) && label->text() == "cancelled")
                return true;
        return false;
    };

    clock->advance(ApprovalHUDModel::approveGuardMs);
    QTest::mouseClick(view->approveButton(), Qt::LeftButton);
    ASSERT_EQ(check->reasons.size(), 1);
    check->answer(false);
    ASSERT_TRUE(refusalShown());
    EXPECT_EQ(footerAt(), before);
    clock->advance(ApprovalHUDModel::authErrorMs);
    EXPECT_FALSE(refusalShown());
    EXPECT_EQ(footerAt(), before);
    EXPECT_TRUE(answers.isEmpty());
}
