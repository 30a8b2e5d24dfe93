// The approval queue's state table.
#include "support/StoreFixture.h"

#include "core/approval/ApprovalSocketServer.h"
#include "support/ApprovalClient.h"

#include <QLocalSocket>

using namespace gantrix;
using namespace gantrix::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Fills every field with a fixed value except the id, so tests tell requests apart by id alone.
// The 30000 ms timeout lies between the limits the store clamps to, and so passes through
// unchanged; the deadline test overwrites it.
ApprovalRequest request(const QString &id)
{
    ApprovalRequest r;
    r.id = id;
    r.client = QStringLiteral("claude-code");
    r.cmd = QStringLiteral("rm -rf build");
    r.rawCmd = r.cmd;
    r.cwd = QStringLiteral("/tmp/project");
    r.project = QStringLiteral("project");
    r.riskLevel = QStringLiteral("high");
    r.timeoutMs = 30000;
    r.ts = 1;
    return r;
}

// One connection's answers, as the server's one-shot slot would see them.
struct Peer
{
    QList<ApprovalResponse> answers;
    // The callback holds a plain pointer to this Peer, so the Peer must keep its address while the
    // store may still call it. Tests that grow a list therefore hold shared_ptr<Peer>: a
    // reallocation then moves the pointers and not the peers.
    ApprovalRespond respond()
    {
        return [this](const ApprovalResponse &r) {
            answers.append(r);
            // The answer is appended before the size is checked: the first call returns true and
            // later ones false, yet each is recorded. A store that answered twice would show up as
            // a size of 2 instead of being hidden by the refusal.
            return answers.size() == 1;
        };
    }
};

ApprovalResponse allowOnce()
{
    return ApprovalResponse{ApprovalDecision::allowOnce, std::nullopt, QStringLiteral("Allowed once")};
}

// A store without services and the callbacks' record.
struct Queue
{
    // Both callbacks capture this, so a Queue has to stay where it was built; a copy's store would
    // go on writing into the original's record.
    Queue()
        : store(false)
    {
        store.onApprovalPresented = [this](const ActiveApproval &a) { presented.append(a.id()); };
        store.onApprovalDismissed = [this] { ++dismissed; };
    }
    AppState store;
    QStringList presented;
    int dismissed = 0;
};

} // namespace

TEST(ApprovalQueue, RequestsQueueBehindTheActiveOneAndFollowInOrder)
{
    Queue q;
    Peer a, b, c;
    q.store.enqueueApproval(request("a"), a.respond());
    q.store.enqueueApproval(request("b"), b.respond());
    q.store.enqueueApproval(request("c"), c.respond());
    EXPECT_EQ(q.presented, QStringList{"a"});
    ASSERT_TRUE(q.store.activeApproval().has_value());
    EXPECT_EQ(q.store.activeApproval()->id(), "a");
    // approvalQueue() leaves out the active entry: three requests arrived, "a" is shown and two
    // wait.
    EXPECT_EQ(q.store.approvalQueue().size(), 2);

    // Answering does not move the queue on; the advance with the active id does. The ids must come
    // in arrival order, because an advance with any other id changes nothing and the next answer
    // would then go to an entry already answered.
    for (const char *id : {"a", "b", "c"}) {
        q.store.respondImmediatelyToActive(allowOnce());
        q.store.advanceQueueAfterResolution(QString::fromLatin1(id));
    }
    EXPECT_EQ(q.presented, (QStringList{"a", "b", "c"}));
    // Moving from "a" to "b" and from "b" to "c" replaces what is shown without a dismissal. The
    // third advance finds nothing waiting and gives the single one.
    EXPECT_EQ(q.dismissed, 1);
    EXPECT_FALSE(q.store.activeApproval().has_value());
    EXPECT_TRUE(q.store.approvalQueue().isEmpty());
    for (const Peer *p : {&a, &b, &c})
        EXPECT_EQ(p->answers.size(), 1);
}

TEST(ApprovalQueue, StateTable)
{
    enum class Step { arrive, answer, advanceActive, advanceOther };
    struct Case
    {
        const char *name;
        QList<Step> steps;
        // Only the first peer's answers are checked. That is enough here, since in each row the
        // answer steps come while the first arrival is still active.
        int answersToFirst;
        bool activeAfter;
        int queuedAfter;
        int presented;
        int dismissed;
    };
    // Take "answered, advance with queue shows next": arrivals 0 and 1 leave 0 active and 1 queued
    // with one presentation, the answer goes to 0, and the advance promotes 1. That ends with one
    // answer to the first, an active entry, none queued, two presentations and no dismissal.
    const Case cases[] = {
        {"idle, arrival shows it", {Step::arrive}, 0, true, 0, 1, 0},
        {"showing, arrival queues", {Step::arrive, Step::arrive}, 0, true, 1, 1, 0},
        {"answered twice answers once", {Step::arrive, Step::answer, Step::answer}, 1, true, 0, 1, 0},
        {"answered, arrival queues", {Step::arrive, Step::answer, Step::arrive}, 1, true, 1, 1, 0},
        {"answered, advance with queue shows next", {Step::arrive, Step::arrive, Step::answer, Step::advanceActive}, 1,
            true, 0, 2, 0},
        {"answered, advance without queue dismisses", {Step::arrive, Step::answer, Step::advanceActive}, 1, false, 0, 1,
            1},
        {"advance with another id changes nothing", {Step::arrive, Step::answer, Step::advanceOther}, 1, true, 0, 1, 0},
        {"showing, advance with its id also moves on", {Step::arrive, Step::advanceActive}, 0, false, 0, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Queue q;
        QList<std::shared_ptr<Peer>> peers;
        int next = 0;
        for (Step s : c.steps) {
            switch (s) {
            case Step::arrive:
                peers.append(std::make_shared<Peer>());
                // Ids are "0", "1" and so on in arrival order, so none can equal the "other" that
                // advanceOther passes.
                q.store.enqueueApproval(request(QString::number(next++)), peers.last()->respond());
                break;
            case Step::answer:
                q.store.respondImmediatelyToActive(allowOnce());
                break;
            case Step::advanceActive:
                // The optional is dereferenced unchecked, so a new row may use advanceActive only
                // while something is active.
                q.store.advanceQueueAfterResolution(q.store.activeApproval()->id());
                break;
            case Step::advanceOther:
                q.store.advanceQueueAfterResolution(QStringLiteral("other"));
                break;
            }
        }
        // Each row needs at least one arrive step, or first() would be called on an empty list.
        EXPECT_EQ(peers.first()->answers.size(), c.answersToFirst);
        EXPECT_EQ(q.store.activeApproval().has_value(), c.activeAfter);
        EXPECT_EQ(q.store.approvalQueue().size(), c.queuedAfter);
        EXPECT_EQ(q.presented.size(), c.presented);
        EXPECT_EQ(q.dismissed, c.dismissed);
    }
}

TEST(ApprovalQueue, QuitAnswersEveryPendingEntryOnce)
{
    struct Case
    {
        const char *name;
        QStringList ids; // the first becomes active
        bool activeAnswered;
        // Counts only what quitting itself sends, with one number per id in the same order. An
        // earlier allowOnce is added separately in the check below.
        QList<int> expectedQuitAnswers; // per entry
    };
    const Case cases[] = {
        {"nothing pending", {}, false, {}},
        {"active and two queued", {"a", "b", "c"}, false, {1, 1, 1}},
        {"active already answered", {"a", "b"}, true, {0, 1}},
        // The queued entry repeats the answered id but is its own connection: it is answered too.
        {"repeated id behind an answered one", {"x", "x"}, true, {0, 1}},
        {"repeated ids all pending", {"x", "x", "x"}, false, {1, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Queue q;
        QList<std::shared_ptr<Peer>> peers;
        for (const QString &id : c.ids) {
            peers.append(std::make_shared<Peer>());
            q.store.enqueueApproval(request(id), peers.last()->respond());
        }
        if (c.activeAnswered)
            q.store.respondImmediatelyToActive(allowOnce());
        int waits = 0;
        // Stands in for the server's wait and reports that all was written. It records that the
        // store asks for one second and counts how often it asks.
        q.store.waitForAnswersWritten = [&](std::chrono::milliseconds timeout) {
            EXPECT_EQ(timeout, 1000ms);
            ++waits;
            return true;
        };
        q.store.denyAllPendingOnShutdown();
        for (qsizetype i = 0; i < peers.size(); ++i) {
            // For {"x", "x"} with the first answered, entry 0 must hold 1 + 0 answers and entry 1
            // must hold 0 + 1. Matching by id instead of by connection would leave entry 1 with
            // none.
            const int before = (i == 0 && c.activeAnswered) ? 1 : 0;
            ASSERT_EQ(peers[i]->answers.size(), before + c.expectedQuitAnswers[i]) << "entry " << i;
            // An entry answered before the quit still has allowOnce as its last answer, so the
            // quit response is looked for only where one was due.
            if (c.expectedQuitAnswers[i]) {
                EXPECT_EQ(peers[i]->answers.last(), AppState::quitResponse());
            }
        }
        EXPECT_EQ(AppState::quitResponse().reason, QStringLiteral("corvantix app is quitting"));
        EXPECT_EQ(AppState::quitResponse().decision, ApprovalDecision::deny);
        EXPECT_FALSE(q.store.activeApproval().has_value());
        EXPECT_TRUE(q.store.approvalQueue().isEmpty());
        // Quitting dismisses once per call, not once per entry, and does so even when nothing was
        // pending.
        EXPECT_EQ(q.dismissed, 1);
        // One wait covers the whole batch. With no quit answer sent, as in the row without ids,
        // there is nothing to wait for and the hook must not be called.
        EXPECT_EQ(waits, c.expectedQuitAnswers.contains(1) ? 1 : 0);
    }
}

// The HUD learns from the store whether its answer reached the engine, and when the server
// stops waiting.
TEST(ApprovalQueue, AnsweringSaysWhetherTheEngineGetsTheAnswer)
{
    struct Case
    {
        const char *name;
        bool reaches; // what the answer callback reports
        int answers; // calls to respondImmediatelyToActive
        QList<bool> results;
    };
    const Case cases[] = {
        {"delivered", true, 1, {true}},
        {"a double click delivers once", true, 2, {true, false}},
        {"the server already timed it out", false, 1, {false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Queue q;
        int calls = 0;
        q.store.enqueueApproval(request("a"), [&](const ApprovalResponse &) {
            ++calls;
            return c.reaches;
        });
        QList<bool> results;
        for (int i = 0; i < c.answers; ++i)
            results.append(q.store.respondImmediatelyToActive(allowOnce()));
        EXPECT_EQ(results, c.results);
        // The callback runs once in every row, the double click included: the second call returns
        // false without reaching it, so the false there comes from the store and not from the
        // callback.
        EXPECT_EQ(calls, 1);
    }
    Queue idle;
    EXPECT_FALSE(idle.store.respondImmediatelyToActive(allowOnce())) << "nothing active";
}

TEST(ApprovalQueue, TheDeadlineIsTheClampedTimeoutFromArrival)
{
    struct Case
    {
        quint64 timeoutMs;
        std::chrono::milliseconds wait;
    };
    // The wait is held between 5000 and 120000 ms: 0 and 1000 rise to 5000, 30000 and 120000 stay
    // as they are, and 900000 falls to 120000. A timeout of 0 thus means the shortest wait, not an
    // endless or already expired one.
    for (const Case &c :
        {Case{0, 5000ms}, Case{1000, 5000ms}, Case{30000, 30000ms}, Case{120000, 120000ms}, Case{900000, 120000ms}}) {
        SCOPED_TRACE(c.timeoutMs);
        Queue q;
        ApprovalRequest r = request("a");
        r.timeoutMs = c.timeoutMs;
        q.store.enqueueApproval(r, [](const ApprovalResponse &) { return true; });
        const ActiveApproval &active = *q.store.activeApproval();
        // Both times come from the stored entry, so the difference is exact however slowly the
        // test runs.
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(active.deadline - active.receivedAt), c.wait);
    }
}

TEST(ApprovalQueue, AfterQuitANewRequestStartsFresh)
{
    Queue q;
    Peer a, b;
    q.store.enqueueApproval(request("x"), a.respond());
    q.store.respondImmediatelyToActive(allowOnce());
    q.store.denyAllPendingOnShutdown();
    // The id is the one answered before the quit. If the store still remembered "x" as answered,
    // the next answer would be swallowed and b would get none.
    q.store.enqueueApproval(request("x"), b.respond());
    q.store.respondImmediatelyToActive(allowOnce());
    EXPECT_EQ(b.answers.size(), 1);
}

class ApprovalWithServices : public StoreFixture
{
};

TEST_F(ApprovalWithServices, SoundPlaysOnceForTheFirstAndNeverForQueuedOnes)
{
    struct Case
    {
        bool soundEnabled;
        int expectedSounds;
    };
    for (const Case &c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.soundEnabled);
        // The preferences are written before the store is made, so they are in place whenever it
        // reads them.
        settings->setValue(QLatin1String(AppPreferences::Keys::approvalSoundEnabled), c.soundEnabled);
        settings->setValue(QLatin1String(AppPreferences::Keys::approvalSound), QStringLiteral("Glass"));
        makeStore();
        QList<ApprovalAlertSound> played;
        DesktopHooks hooks;
        hooks.playSound = [&](ApprovalAlertSound s) { played.append(s); };
        store->setDesktopHooks(hooks);
        Peer a, b;
        store->enqueueApproval(request("a"), a.respond());
        store->enqueueApproval(request("b"), b.respond());
        store->respondImmediatelyToActive(allowOnce());
        // This makes "b" active, and still no second sound may follow: the expected count stays at
        // 1 although two requests have been shown.
        store->advanceQueueAfterResolution("a");
        EXPECT_EQ(played.size(), c.expectedSounds);
        if (!played.isEmpty())
            EXPECT_EQ(played.first(), ApprovalAlertSound::Glass);
        waitForStartup();
        // The hook and the responders refer to played, a and b, which end with this round.
        // Destroying the store first keeps it from calling into them afterwards.
        store.reset();
    }
}

TEST_F(ApprovalWithServices, AnsweringRefreshesOnceShortlyAfter)
{
    clock = std::make_shared<ManualHudClock>();
    makeStore();
    waitForStartup();
    // Runs made during startup are removed from the log, so the count at the end covers just those
    // that followed the answer.
    clearLog();
    Peer a;
    store->enqueueApproval(request("a"), a.respond());
    store->respondImmediatelyToActive(allowOnce());
    store->respondImmediatelyToActive(allowOnce()); // a double click
    EXPECT_EQ(a.answers.size(), 1);
    // The refresh is due at 20 on the manual clock. Stopping at 19 shows that it does not start
    // early, and the one further step shows that it is not late.
    clock->advance(19);
    EXPECT_FALSE(store->isRefreshInFlight()) << "the refresh waits its delay";
    clock->advance(1);
    EXPECT_TRUE(store->isRefreshInFlight());
    ASSERT_TRUE(pumpUntil([&] { return !store->isRefreshInFlight(); }));
    // The first refresh has finished by now, so a second timer left by the double click would fire
    // within this long advance and be seen.
    clock->advance(1000);
    EXPECT_FALSE(store->isRefreshInFlight()) << "the double click refreshed again";
    EXPECT_EQ(countRuns("status"), 1);
}

TEST_F(ApprovalWithServices, AStoreWithoutServicesAnswersButNeverRefreshes)
{
    bridge = std::make_unique<EngineBridge>(standinPath());
    AppStateEnvironment env;
    env.engine = bridge.get();
    env.settings = settings;
    const auto manual = std::make_shared<ManualHudClock>();
    env.clock = manual;
    // Engine, settings and clock are all supplied, so the false flag alone accounts for the
    // missing refresh.
    AppState inert(false, env);
    Peer a;
    inert.enqueueApproval(request("a"), a.respond());
    inert.respondImmediatelyToActive(allowOnce());
    EXPECT_EQ(a.answers.size(), 1);
    // Checking for timers, and not just for a refresh in flight, also rules out one that is merely
    // delayed.
    EXPECT_EQ(manual->pendingTimers(), 0) << "a refresh was scheduled";
    EXPECT_FALSE(logExists());
}

namespace { } // namespace

// Quitting with requests pending on real connections: every connection gets its answer, the
// repeated id included, and the answers are on the wire before the socket goes away.
TEST(ApprovalQueueOnASocket, QuitAnswersEveryConnectionBeforeTheSocketCloses)
{
    // Declared before the server and so destroyed after it, because the server's request callback
    // refers to q.
    Queue q;
    ApprovalSocketServer server(std::nullopt,
        [&](const ApprovalRequest &request, ApprovalResponder respond) { q.store.enqueueApproval(request, respond); });
    server.start();
    ASSERT_TRUE(server.isRunning());
    q.store.waitForAnswersWritten
        = [&](std::chrono::milliseconds timeout) { return server.waitForAnswersWritten(timeout); };

    QList<std::shared_ptr<ApprovalClient>> clients;
    for (const QString &id : {QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("y")}) {
        clients.append(std::make_shared<ApprovalClient>(server.socketPath(), ApprovalClient::requestLine(id)));
        // Each request must have reached the store before the next is sent, which fixes the order:
        // the active entry plus those waiting equals the clients so far, so the third client is in
        // once two wait.
        const qsizetype pending = clients.size();
        ASSERT_TRUE(
            pumpUntil([&] { return q.store.activeApproval() && q.store.approvalQueue().size() + 1 == pending; }));
    }
    // The server's own deadline travels with the request: timeout_ms 60000 counted from its
    // arrival at the server, a little before the store received it.
    const ActiveApproval &active = *q.store.activeApproval();
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(active.deadline - active.receivedAt);
    // The gap shrinks by however long the hand-over from server to store took, so a range is
    // checked: at most the full 60 s, with up to 10 s allowed for a slow run.
    EXPECT_LE(wait, 60000ms);
    EXPECT_GT(wait, 50000ms);
    EXPECT_TRUE(q.store.respondImmediatelyToActive(allowOnce()));
    // The denials must come before stop(), since the store waits for them to be written while the
    // connections are still open.
    q.store.denyAllPendingOnShutdown();
    server.stop();

    QList<std::optional<ApprovalResponse>> answers;
    for (const auto &client : clients)
        answers.append(decodeApprovalResponseLine(client->reply() + '\n'));
    ASSERT_TRUE(answers[0].has_value());
    EXPECT_EQ(answers[0]->decision, ApprovalDecision::allowOnce);
    // Connection 1 shares its id with the one allowed above, yet must get the quit response and
    // not that answer.
    for (int i : {1, 2}) {
        ASSERT_TRUE(answers[i].has_value()) << "connection " << i << " got no answer";
        EXPECT_EQ(*answers[i], AppState::quitResponse());
    }
    EXPECT_EQ(q.dismissed, 1);
}

namespace {

// A request that can die: what the server's responder reports once its peer has gone.
struct MortalPeer : Peer
{
    // The approval's check reads this on each call, so clearing it after enqueue kills an entry
    // that is already stored.
    bool open = true;
    ActiveApproval approval(const QString &id)
    {
        // The deadline is 30 s away, so in these tests an entry dies through open and not through
        // time. Both callbacks point at this peer, which must outlive the entry.
        ActiveApproval a{request(id), QDateTime::currentDateTimeUtc(), std::chrono::steady_clock::now(),
            std::chrono::steady_clock::now() + 30s, respond(), [this] { return open; }, {}};
        return a;
    }
};

} // namespace

// Dead entries never become active: promotion skips them, and a sweep drops them (a dead,
// unanswered head included) without answering them.
TEST(ApprovalQueue, DeadEntriesAreSkippedAndSwept)
{
    Queue q;
    // Working on the queue directly lets the test supply its own liveness check and see what
    // enqueue returns.
    ApprovalQueue &queue = q.store.approvals();
    MortalPeer a, b, c, d;
    EXPECT_EQ(queue.enqueue(a.approval("a")), ApprovalQueue::Enqueued::activated);
    for (auto [peer, id] : {std::pair{&b, "b"}, {&c, "c"}, {&d, "d"}})
        EXPECT_EQ(queue.enqueue(peer->approval(QString::fromLatin1(id))), ApprovalQueue::Enqueued::queued);

    b.open = false;
    q.store.respondImmediatelyToActive(allowOnce());
    // With b dead, the advance drops it and promotes c, which leaves d as the one waiting entry.
    q.store.advanceQueueAfterResolution(u"a"_s);
    EXPECT_EQ(q.store.activeApproval()->id(), u"c"_s) << "b's connection is gone: skipped";
    EXPECT_EQ(q.store.approvalQueue().size(), 1);

    // c dies while shown and unanswered, d while waiting: the sweep leaves nothing.
    c.open = false;
    d.open = false;
    q.store.sweepUnanswerableApprovals();
    EXPECT_FALSE(q.store.activeApproval());
    EXPECT_TRUE(q.store.approvalQueue().isEmpty());
    // Going from a to c was a replacement, so the one dismissal comes from the sweep that emptied
    // the queue.
    EXPECT_EQ(q.dismissed, 1);
    EXPECT_EQ(q.presented, QStringList{u"c"_s}) << "a was put in directly; the store showed c only";
    for (const Peer *p : {&b, &c, &d})
        EXPECT_TRUE(p->answers.isEmpty());

    // An answered dead head is showing its outcome: the sweep leaves it to the panel.
    MortalPeer e, f;
    queue.enqueue(e.approval(u"e"_s));
    queue.enqueue(f.approval(u"f"_s));
    q.store.respondImmediatelyToActive(allowOnce());
    // e differs from c above in one point: it was answered before its connection closed. That
    // alone keeps it at the head, with f still waiting behind it.
    e.open = false;
    q.store.sweepUnanswerableApprovals();
    EXPECT_EQ(q.store.activeApproval()->id(), u"e"_s);
    EXPECT_EQ(q.store.approvalQueue().size(), 1);

    // Dead on arrival: not kept at all.
    MortalPeer g;
    g.open = false;
    EXPECT_EQ(queue.enqueue(g.approval(u"g"_s)), ApprovalQueue::Enqueued::dropped);
    EXPECT_EQ(q.store.approvalQueue().size(), 1);
}

// Past the bound a request is answered at once, not kept and not dropped unanswered.
TEST(ApprovalQueue, FullQueueAnswersNewcomersAtOnce)
{
    Queue q;
    // The bound counts waiting entries and not the active one. Of six arrivals, 0 is shown, 1 to 3
    // wait, and 4 and 5 are refused, so four are kept.
    q.store.approvals().setMaxWaiting(3);
    QList<std::shared_ptr<Peer>> peers;
    for (int i = 0; i < 6; ++i) {
        peers.append(std::make_shared<Peer>());
        q.store.enqueueApproval(request(QString::number(i)), peers.back()->respond());
    }
    EXPECT_EQ(q.store.activeApproval()->id(), u"0"_s);
    EXPECT_EQ(q.store.approvalQueue().size(), 3);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(peers[i]->answers.isEmpty()) << i;
    for (int i : {4, 5}) {
        ASSERT_EQ(peers[i]->answers.size(), 1) << i;
        EXPECT_EQ(peers[i]->answers[0], ApprovalQueue::overflowResponse());
        EXPECT_EQ(peers[i]->answers[0].decision, ApprovalDecision::deny);
    }
    EXPECT_EQ(q.presented, QStringList{u"0"_s});

    // Full of requests whose engines have gone (not yet swept): the newcomer takes their room.
    Queue dead;
    dead.store.approvals().setMaxWaiting(2);
    MortalPeer active, x, y, z;
    for (auto [peer, id] : {std::pair{&active, "a"}, {&x, "x"}, {&y, "y"}})
        dead.store.approvals().enqueue(peer->approval(QString::fromLatin1(id)));
    x.open = false;
    // a is active while x and y fill both places. Since x is dead, enqueue gives its place to z
    // instead of refusing, and y and z make up the two that wait.
    EXPECT_EQ(dead.store.approvals().enqueue(z.approval(u"z"_s)), ApprovalQueue::Enqueued::queued);
    EXPECT_TRUE(z.answers.isEmpty());
    EXPECT_EQ(dead.store.approvalQueue().size(), 2);
}

// A view can tell "another request is shown" from "only the number waiting changed".
TEST(ApprovalQueue, HeadAndCountChangesHaveTheirOwnSignals)
{
    Queue q;
    int head = 0, count = 0;
    QObject::connect(&q.store, &AppState::activeApprovalChanged, [&] { ++head; });
    QObject::connect(&q.store, &AppState::approvalQueueChanged, [&] { ++count; });
    Peer a, b, c;
    // The rows build on each other and must run in this order. After "advance with waiting" b is
    // active and c waits, so the repeated advance with "a" does nothing, and the quit clears both
    // head and queue with one signal each.
    const struct
    {
        const char *name;
        std::function<void()> step;
        int head;
        int count;
    } steps[] = {
        {"first arrival", [&] { q.store.enqueueApproval(request("a"), a.respond()); }, 1, 0},
        {"second arrival", [&] { q.store.enqueueApproval(request("b"), b.respond()); }, 0, 1},
        {"third arrival", [&] { q.store.enqueueApproval(request("c"), c.respond()); }, 0, 1},
        {"answer", [&] { q.store.respondImmediatelyToActive(allowOnce()); }, 0, 0},
        {"advance with waiting", [&] { q.store.advanceQueueAfterResolution(u"a"_s); }, 1, 1},
        {"advance another id", [&] { q.store.advanceQueueAfterResolution(u"a"_s); }, 0, 0},
        {"quit", [&] { q.store.denyAllPendingOnShutdown(); }, 1, 1},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        // Reset before each step, so a row states its own signals and not a running total.
        head = count = 0;
        s.step();
        EXPECT_EQ(head, s.head);
        EXPECT_EQ(count, s.count);
    }
}

namespace {

// The store and a real server wired as the application wires them.
struct LiveGate
{
    explicit LiveGate(ApprovalServerTimings timings = {})
        : server(
            std::nullopt,
            [this](const ApprovalRequest &r, ApprovalResponder respond) { q.store.enqueueApproval(r, respond); },
            timings)
    {
        server.setUnanswerableHandler([this] { q.store.sweepUnanswerableApprovals(); });
        q.store.waitForAnswersWritten
            = [this](std::chrono::milliseconds timeout) { return server.waitForAnswersWritten(timeout); };
        // Started last, when the handlers are in place, so no request or closed connection can
        // arrive before there is something to receive it.
        server.start();
    }
    // Stops the server while both members still exist, since each holds callbacks that refer to
    // the other.
    ~LiveGate() { server.stop(); }
    Queue q;
    ApprovalSocketServer server;
};

// Returns null if no connection is made within two seconds. With keepOpen the caller must hold the
// result, because destroying the socket closes the connection; without it the request is sent and
// nobody stays for the answer.
std::shared_ptr<QLocalSocket> sendRequest(const QString &path, const QString &id, bool keepOpen)
{
    auto client = std::make_shared<QLocalSocket>();
    client->connectToServer(path);
    if (!client->waitForConnected(2000))
        return nullptr;
    client->write(ApprovalClient::requestLine(id));
    client->waitForBytesWritten(2000);
    if (!keepOpen)
        client->disconnectFromServer();
    return client;
}

} // namespace

// A burst of fire-and-forget requests must not hide a real one: the dead ones leave the queue
// as their connections close, and the real request is shown and answered.
TEST(ApprovalQueueOnASocket, RealRequestIsShownAfterAFireAndForgetBurst)
{
    LiveGate gate;
    ASSERT_TRUE(gate.server.isRunning());
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(sendRequest(gate.server.socketPath(), u"burst"_s, false));
    // Every burst request has reached the store (queued, refused or dropped) or is dead.
    const auto real = sendRequest(gate.server.socketPath(), u"real"_s, true);
    ASSERT_TRUE(real);
    // Waiting for an empty queue as well as for "real" at the head shows that the burst has
    // drained, not merely that the real request got past it.
    ASSERT_TRUE(pumpUntil([&] {
        const auto &active = gate.q.store.activeApproval();
        return active && active->id() == u"real"_s && gate.q.store.approvalQueue().isEmpty();
    }));
    EXPECT_TRUE(gate.q.store.respondImmediatelyToActive(allowOnce()));
    // The loop also ends when the wait fails, through timeout or a closed connection. The line is
    // then incomplete or empty, and the check on the decoded answer reports it.
    while (!real->canReadLine() && real->waitForReadyRead(2000)) { }
    const auto answer = decodeApprovalResponseLine(real->readLine());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->decision, ApprovalDecision::allowOnce);
}

// Whether an answer reached the engine whole is heard on the main thread.
TEST(ApprovalQueueOnASocket, AnswerCutOffByTheWriteLimitIsReportedUndelivered)
{
    ApprovalServerTimings t;
    // Kept short so that the round whose client does not read reaches the limit quickly.
    t.writeTimeout = 100ms;
    for (const bool clientReads : {true, false}) {
        SCOPED_TRACE(clientReads ? "client reads" : "client reads nothing");
        LiveGate gate(t);
        const auto client = sendRequest(gate.server.socketPath(), u"w"_s, true);
        ASSERT_TRUE(client);
        if (!clientReads)
            client->setReadBufferSize(1); // takes no more than a byte from the socket
        ASSERT_TRUE(pumpUntil([&] { return gate.q.store.activeApproval().has_value(); }));
        // Empty means not reported yet, which a plain bool could not tell from a report of false.
        std::optional<bool> delivered;
        QObject::connect(&gate.q.store, &AppState::approvalAnswerSettled, [&](const QString &id, bool whole) {
            EXPECT_EQ(id, u"w"_s);
            delivered = whole;
        });
        // The reading client gets 120 * 1024 = 122880 characters, enough to arrive in several
        // pieces. The other is sent 8 << 20 = 8388608, meant to exceed what the buffers on the way
        // can hold, so the write is still unfinished when the 100 ms run out.
        const ApprovalResponse answer{
            ApprovalDecision::allowRepo, QString(clientReads ? 120 * 1024 : 8 << 20, u'p'), u"ok"_s};
        EXPECT_TRUE(gate.q.store.respondImmediatelyToActive(answer)) << "taken; delivery is told later";
        QByteArray got;
        if (clientReads) {
            while (!got.endsWith('\n') && client->waitForReadyRead(2000))
                got += client->readAll();
        }
        // The report arrives through the event loop after respondImmediatelyToActive has returned
        // true, so the test has to pump for it.
        ASSERT_TRUE(pumpUntil([&] { return delivered.has_value(); }));
        EXPECT_EQ(*delivered, clientReads);
        if (clientReads) {
            EXPECT_EQ(got, encodeApprovalResponseLine(answer));
        }
    }
}
