// The approval socket server's requests and answers: framing, deadlines, delivery.
#include "core/approval/ApprovalServerFixture.h"

using namespace gantrix;
using namespace gantrix::test;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

// One row of the framing table: the raw bytes a client sends, whether it then ends its sending
// side, and whether the server should answer. With closeWrite false, input that lacks a line feed
// is left for the server's read timeout to end.
struct FramingCase
{
    const char *name;
    std::string bytes;
    bool closeWrite;
    bool replies;
};

std::string pad(size_t n)
{
    return std::string(n, 'x');
}

} // namespace

TEST_F(ServerTest, FramingTable)
{
    // One server takes the rows in turn, so each refused input must also leave it able to serve
    // the next client.
    startServer();
    const std::string ok = requestJson("r1");
    // A request may end at a line feed, at end of stream or through silence, and blank lines
    // before it are skipped. Text after the first full line is ignored if it is valid UTF-8, but
    // invalid bytes there still refuse the request. The row with a numeric id keeps everything in
    // ok from its first comma on, so only the id differs from a good request. The two padded rows
    // lie on either side of the size bound.
    const std::vector<FramingCase> cases = {
        {"line feed", ok + "\n", false, true},
        {"end of stream without line feed", ok, true, true},
        {"silence without line feed", ok, false, true},
        {"nothing, then silence", "", false, false},
        {"nothing, then end of stream", "", true, false},
        {"lone line feed", "\n", false, false},
        {"white space line", " \t \n", false, false},
        {"only line feeds", "\n\n\n", false, false},
        {"blank lines before the request", "\n\n" + ok + "\n", false, true},
        {"carriage return and line feed", ok + "\r\n", false, true},
        {"second line ignored", ok + "\n{\"not\":\"used\"}\n", false, true},
        {"invalid UTF-8 after the line", ok + "\n\xff\xfe\n", false, false},
        {"invalid UTF-8 inside the line", requestJson("r\xc3("), true, false},
        {"trailing text after the object", ok + " trailing\n", false, false},
        {"two objects on one line", ok + ok + "\n", false, false},
        {"object spread over lines", "{\n\"id\":\"r1\"}\n", false, false},
        {"not JSON", "hello\n", false, false},
        {"timeout as a string", requestJson("r1", "\"60000\"") + "\n", false, false},
        {"id as a number", R"({"id":7)" + ok.substr(ok.find(',')) + "\n", false, false},
        {"negative timeout", requestJson("r1", "-5") + "\n", false, false},
        {"missing raw_cmd",
            std::string(R"({"id":"r1","client":"c","cmd":"x","cwd":"/","project":"p",)"
                        R"("risk_level":"low","timeout_ms":1,"ts":1})")
                + "\n",
            false, false},
        {"unknown key kept out", requestJson("r1", "60000", R"(,"extra":{"a":[1,2]})") + "\n", false, true},
        {"just under the bound", requestJson("r1", "60000", R"(,"suggested_pattern":")" + pad(130000) + "\"") + "\n",
            false, true},
        {"over the bound", requestJson("r1", "60000", R"(,"suggested_pattern":")" + pad(140000) + "\"") + "\n", false,
            false},
    };
    for (const FramingCase &c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        // The handler is run by the main thread's event loop, while the round trip blocks until
        // the server replies or closes. Calling it directly here would leave nobody to run the
        // handler, so it goes to another thread.
        const Reply reply = pumping([&] { return roundTrip(path, c.bytes, c.closeWrite); });
        ASSERT_TRUE(reply.connected);
        EXPECT_TRUE(reply.closedByServer);
        if (c.replies) {
            ASSERT_EQ(received.size(), 1u);
            EXPECT_EQ(received[0].request.id, QStringLiteral("r1"));
            EXPECT_EQ(reply.bytes, line(answerFor(received[0].request)));
        } else {
            EXPECT_TRUE(received.empty());
            EXPECT_EQ(reply.bytes, "");
        }
    }
    // The fixture combines this flag over all handler calls, so a single call on another thread in
    // any row leaves it false.
    EXPECT_TRUE(onMainThread);
}

TEST_F(ServerTest, RequestFieldsArriveWhole)
{
    startServer();
    const std::string json = requestJson(
        "full", "42000", R"(,"reasons":["a","b"],"suggested_pattern":"rm -rf *","requires_touch_id":true)");
    pumping([&] { return roundTrip(path, json + "\n"); });
    ASSERT_EQ(received.size(), 1u);
    const ApprovalRequest &r = received[0].request;
    EXPECT_EQ(r.client, QStringLiteral("claude-code"));
    EXPECT_EQ(r.reasons, (QList<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(r.suggestedPattern, QStringLiteral("rm -rf *"));
    // 42000 is above the 30000 ms maximum of fastTimings(), so this also shows that the request
    // keeps the timeout as sent; the clamp applies to the responder's wait alone.
    EXPECT_EQ(r.timeoutMs, 42000u);
    EXPECT_TRUE(r.requiresTouchId);
}

TEST(ApprovalServerClamp, DeadlineTable)
{
    const ApprovalServerTimings t; // the real bounds
    // Values below 5000 rise to it, values above 120000 drop to it, and 119999 passes unchanged.
    // The last row is the largest unsigned value: converted to a signed number before the clamp it
    // would become -1 and come out as 5000 instead of 120000.
    const std::vector<std::pair<quint64, qint64>> table = {
        {0, 5000},
        {3000, 5000},
        {4999, 5000},
        {5000, 5000},
        {60000, 60000},
        {119999, 119999},
        {120000, 120000},
        {600000, 120000},
        {~quint64(0), 120000},
    };
    for (const auto &[timeout, wait] : table) {
        SCOPED_TRACE(timeout);
        EXPECT_EQ(ApprovalSocketServer::clampWait(timeout, t).count(), wait);
    }
}

TEST_F(ServerTest, ResponderCarriesTheClampedDeadlineFromArrival)
{
    hold = true;
    startServer();
    // The bounds here are those of fastTimings(), 250 and 30000 ms: 0 rises to 250, 4000 stays,
    // and 999999999 drops to 30000.
    const std::vector<std::pair<std::string, milliseconds>> table
        = {{"0", 250ms}, {"4000", 4000ms}, {"999999999", 30000ms}};
    for (const auto &[timeout, wait] : table) {
        SCOPED_TRACE(timeout);
        received.clear();
        // Taken before the connection is made, so the request arrives between this moment and the
        // checks below. The deadline must then lie between before + wait and the later now + wait,
        // whatever the delays in between.
        const auto before = std::chrono::steady_clock::now();
        const int fd = connectTo(path);
        sendAll(fd, requestJson("d", timeout) + "\n");
        ASSERT_TRUE(pumpUntil([&] { return !received.empty(); }));
        // Refers into received, so it must not be used once the next row clears the vector.
        const ApprovalResponder &r = received[0].respond;
        EXPECT_EQ(r.waitLimit(), wait);
        EXPECT_GE(r.deadline(), before + wait);
        EXPECT_LE(r.deadline(), std::chrono::steady_clock::now() + wait);
        EXPECT_LE(r.remaining(), wait);
        if (wait > 1s) { // the shortest may already be over on a loaded machine
            EXPECT_TRUE(r.isOpen());
        }
        ::close(fd);
    }
}

TEST_F(ServerTest, NobodyAnswersServerDeniesAtTheDeadline)
{
    hold = true;
    startServer();
    const auto start = std::chrono::steady_clock::now();
    // A timeout of 0 is raised to the 250 ms minimum, and since hold keeps the handler from
    // answering, the reply can come only from the server's own deadline.
    const Reply reply = pumping([&] { return roundTrip(path, requestJson("late", "0") + "\n"); });
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(reply.bytes,
        R"({"decision":"deny","reason":"Approval timed out"})"
        "\n");
    EXPECT_TRUE(reply.closedByServer);
    EXPECT_GE(waited, 250ms);
}

TEST_F(ServerTest, RespondTwiceSendsTheFirst)
{
    hold = true;
    startServer();
    // The pattern holds quotes and a line feed, which JSON has to escape; a raw line feed would
    // end the reply line early.
    const ApprovalResponse first{
        ApprovalDecision::allowRepo, QStringLiteral("rm -rf \"b\"\n"), QStringLiteral("Allowlisted")};
    const ApprovalResponse second{ApprovalDecision::deny, std::nullopt, QStringLiteral("Blocked by user")};
    std::vector<bool> results;
    // The client blocks until its reply comes, so it runs on its own thread while this one pumps
    // events and answers.
    auto client = std::async(std::launch::async, [&] { return roundTrip(path, requestJson("twice") + "\n"); });
    ASSERT_TRUE(pumpUntil([&] { return !received.empty(); }));
    results.push_back(received[0].respond(first));
    results.push_back(received[0].respond(second));
    // A copy of the responder must refuse as well: the state that allows one answer belongs to the
    // connection and is shared between copies.
    ApprovalResponder copy = received[0].respond;
    results.push_back(copy(second));
    const Reply reply = client.get();
    EXPECT_EQ(results, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(reply.bytes, line(first));
    EXPECT_FALSE(received[0].respond.isOpen());
}

TEST_F(ServerTest, RacingAnswersAtTheDeadlineAgreeWithWhatIsSent)
{
    // Threads answer one connection at once, right at the server's deadline: at most one is
    // told its answer goes out, and the engine gets exactly that one, or the time-out deny
    // when none was.
    hold = true;
    ApprovalServerTimings t = fastTimings();
    // The requests below ask for 0, so this minimum becomes their whole wait and each of the
    // twelve rounds reaches its deadline after about 30 ms.
    t.minWait = 30ms;
    startServer(t);
    constexpr int kThreads = 4;
    const ApprovalResponse timedOut{ApprovalDecision::deny, std::nullopt, QStringLiteral("Approval timed out")};
    int winners = 0;
    int timeouts = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        received.clear();
        const int fd = connectTo(path);
        sendAll(fd, requestJson("race", "0") + "\n");
        ASSERT_TRUE(pumpUntil([&] { return !received.empty(); }));
        const ApprovalResponder respond = received[0].respond;
        // Spread the calls around the deadline: some just before it, some at or after it.
        const auto aim = respond.deadline() - std::chrono::microseconds(300 * (round % 4));
        std::vector<std::future<bool>> calls;
        for (int i = 0; i < kThreads; ++i) {
            // The index is captured by value because the loop changes it while the threads run;
            // respond and aim can be captured by reference because every future is collected
            // before the round ends.
            calls.push_back(std::async(std::launch::async, [&, i] {
                std::this_thread::sleep_until(aim);
                return respond(answerFor(QStringLiteral("t%1").arg(i)));
            }));
        }
        std::vector<int> won;
        for (int i = 0; i < kThreads; ++i) {
            if (calls[size_t(i)].get())
                won.push_back(i);
        }
        // All four calls have returned, so the main thread may block here: the handler has already
        // run, and sending the reply does not need this thread's event loop.
        const Reply reply = readToEnd(fd);
        ::close(fd);
        ASSERT_LE(won.size(), 1u);
        if (won.empty()) {
            EXPECT_EQ(reply.bytes, line(timedOut));
            ++timeouts;
        } else {
            EXPECT_EQ(reply.bytes, line(answerFor(QStringLiteral("t%1").arg(won[0]))));
            ++winners;
        }
        EXPECT_FALSE(respond.isOpen());
    }
    EXPECT_TRUE(server->waitForAnswersWritten(1000ms));
    // How many rounds go each way depends on scheduling, so the split is recorded in the test
    // report and not asserted.
    RecordProperty("answered", winners);
    RecordProperty("timedOut", timeouts);
}

TEST_F(ServerTest, RespondAfterTheDeadlineIsNotDelivered)
{
    hold = true;
    startServer();
    const int fd = connectTo(path);
    sendAll(fd, requestJson("expired", "0") + "\n");
    ASSERT_TRUE(pumpUntil([&] { return !received.empty(); }));
    ApprovalResponder respond = received[0].respond;
    // Wait for the server's own answer, then answer late.
    char buf[256];
    // Blocks the main thread until the server's deny arrives, which shows that the deadline is
    // kept without help from the event loop.
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buf, size_t(n)),
        R"({"decision":"deny","reason":"Approval timed out"})"
        "\n");
    EXPECT_FALSE(respond.isOpen());
    // Time left stops at zero after the deadline and does not turn negative.
    EXPECT_EQ(respond.remaining(), 0ms);
    EXPECT_FALSE(respond({ApprovalDecision::allowOnce, std::nullopt, QStringLiteral("Allowed once")}));
    // The late answer must not follow the deny on the wire: nothing is left to read but the end of
    // the stream.
    EXPECT_EQ(readToEnd(fd).bytes, "");
    ::close(fd);
    EXPECT_TRUE(server->waitForAnswersWritten(100ms));
}

TEST_F(ServerTest, PeerGoneBeforeTheWrite)
{
    hold = true;
    startServer();
    // A write to a vanished peer must not raise SIGPIPE, even with its default action.
    const auto oldHandler = std::signal(SIGPIPE, SIG_DFL);
    // Even rounds wait until the server has seen the hang-up and expect a refusal. Odd rounds
    // answer immediately, so the result depends on who is first and is left unchecked; surviving
    // the write is the point.
    for (int i = 0; i < 20; ++i) {
        received.clear();
        const int fd = connectTo(path);
        sendAll(fd, requestJson("gone") + "\n");
        ASSERT_TRUE(pumpUntil([&] { return !received.empty(); }));
        ::close(fd);
        if (i % 2 == 0) {
            // The server notices the hang-up while waiting: the answer has nowhere to go.
            ASSERT_TRUE(pumpUntil([&] { return !received[0].respond.isOpen(); }));
            EXPECT_FALSE(received[0].respond({ApprovalDecision::allowOnce, std::nullopt, QStringLiteral("x")}));
        } else {
            // Answered at once, racing the hang-up: whichever wins, nothing breaks.
            received[0].respond({ApprovalDecision::allowOnce, std::nullopt, QStringLiteral("x")});
        }
    }
    EXPECT_TRUE(server->waitForAnswersWritten(1000ms));
    std::signal(SIGPIPE, oldHandler);
    // Back to answering at once: a fresh client shows that the server still works after twenty
    // lost peers.
    hold = false;
    received.clear();
    EXPECT_EQ(pumping([&] { return roundTrip(path, requestJson("after") + "\n"); }).bytes, answeredLine("after"));
}

// An answer counts as delivered only when its whole line went out.
TEST_F(ServerTest, WrittenNoticeTellsWholeFromCutOff)
{
    hold = true;
    ApprovalServerTimings t = fastTimings();
    // Bounds how long the row whose client never reads can stall before its answer is given up.
    t.writeTimeout = 100ms;
    startServer(t);
    struct Case
    {
        const char *name;
        QString pattern;
        bool clientReads;
        bool written;
    };
    // The last row sends 8 << 20 characters, about 8 MB, meant to be more than the socket will
    // hold unread, so the write stalls until the timeout cuts it off. The 120 KB answer goes out
    // whole because its client keeps reading.
    const Case cases[] = {
        {"small answer, client reads", QStringLiteral("npm test"), true, true},
        {"large answer, client reads", QString(120 * 1024, QLatin1Char('p')), true, true},
        {"large answer, client reads nothing", QString(8 << 20, QLatin1Char('p')), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        const int fd = connectTo(path);
        sendAll(fd, requestJson("w") + "\n");
        ASSERT_TRUE(pumpUntil([&] { return !received.empty(); }));
        // Starts at -1 so that a missing notice can be told from a notice of failure, which is 0.
        std::atomic<int> outcome{-1};
        received[0].respond.whenWritten([&](bool written) { outcome = written ? 1 : 0; });
        const ApprovalResponse answer{ApprovalDecision::allowRepo, c.pattern, QStringLiteral("ok")};
        // True means only that this answer was taken as the one to send. The row whose client
        // reads nothing also gets true here and learns of the failure through the notice.
        ASSERT_TRUE(received[0].respond(answer));
        Reply reply;
        // Reading comes before the wait for the notice, since a large answer may finish only as
        // the client makes room for it.
        if (c.clientReads)
            reply = readToEnd(fd);
        ASSERT_TRUE(pumpUntil([&] { return outcome.load() >= 0; }));
        EXPECT_EQ(outcome.load(), c.written ? 1 : 0);
        if (c.clientReads)
            EXPECT_EQ(reply.bytes, line(answer));
        ::close(fd);
    }

    // The peer gone before the answer: refused at once, or cut off; never "written".
    received.clear();
    const int fd = connectTo(path);
    sendAll(fd, requestJson("gone") + "\n");
    ASSERT_TRUE(pumpUntil([&] { return !received.empty(); }));
    ::close(fd);
    std::atomic<int> outcome{-1};
    received[0].respond.whenWritten([&](bool written) { outcome = written ? 1 : 0; });
    // The server may or may not have noticed the hang-up yet. A refusal ends the test here; an
    // accepted answer must still be reported as not written.
    if (received[0].respond(answerFor(received[0].request))) {
        ASSERT_TRUE(pumpUntil([&] { return outcome.load() >= 0; }));
        EXPECT_EQ(outcome.load(), 0);
    }
}

// The owner hears (coalesced, on its thread) when delivered requests can no longer be
// answered: the peer hung up, or the server denied them at the deadline.
TEST_F(ServerTest, UnanswerableRequestsAreReported)
{
    hold = true;
    // Built without being started, so that the notice handler is in place before the first
    // connection can arrive.
    makeServer();
    int notices = 0;
    server->setUnanswerableHandler([&] {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        ++notices;
    });
    server->start();
    // Notices come in batches on the main thread: before a phase counts afresh, every earlier
    // request is closed and whatever was posted before that point has been delivered.
    const auto drained = [&] {
        EXPECT_TRUE(pumpUntil([&] {
            return std::none_of(received.begin(), received.end(), [](const Received &r) { return r.respond.isOpen(); });
        }));
        bool marker = false;
        // Queued behind the notices already posted to this thread. Qt delivers events of equal
        // priority in posting order, so once the marker is set those have run and the counter can
        // be reset.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { marker = true; }, Qt::QueuedConnection);
        EXPECT_TRUE(pumpUntil([&] { return marker; }));
        notices = 0;
    };
    std::vector<int> fds;
    for (int i = 0; i < 20; ++i) {
        fds.push_back(connectTo(path));
        sendAll(fds.back(), requestJson("h" + std::to_string(i)) + "\n");
    }
    ASSERT_TRUE(pumpUntil([&] { return received.size() == fds.size(); }));
    // Requests that are merely waiting for an answer raise no notice.
    EXPECT_EQ(notices, 0);
    for (int fd : fds)
        ::close(fd);
    ASSERT_TRUE(pumpUntil([&] {
        return notices > 0
            && std::none_of(received.begin(), received.end(), [](const Received &r) { return r.respond.isOpen(); });
    }));
    // Several hang-ups may share one notice, so anything from 1 to 20 is right for twenty closed
    // connections.
    EXPECT_LE(notices, 20);

    // Nobody answers: at the deadline the server denies it itself, and says so.
    drained();
    received.clear();
    const Reply timedOut = pumping([&] { return roundTrip(path, requestJson("late", "0") + "\n"); });
    EXPECT_NE(timedOut.bytes.find("Approval timed out"), std::string::npos);
    ASSERT_TRUE(pumpUntil([&] { return notices > 0; }));

    // An answered request is no such notice.
    drained();
    hold = false;
    received.clear();
    EXPECT_EQ(pumping([&] { return roundTrip(path, requestJson("ok") + "\n"); }).bytes, answeredLine("ok"));
    QCoreApplication::processEvents();
    EXPECT_EQ(notices, 0);
}

TEST_F(ServerTest, ManyConcurrentClientsEachGetTheirOwnAnswerOnce)
{
    hold = true;
    startServer();
    constexpr int kClients = 200;
    // The answer depends on the id alone, so the same function later gives the expected reply. For
    // c7, n is 7 and the decision is the entry at 7 modulo the number of decisions; the id doubles
    // as the pattern when that decision is allowRepo. A reply sent to the wrong client would
    // therefore show.
    auto answer = [](const QString &id) {
        const int n = id.mid(1).toInt();
        const ApprovalDecision d = allApprovalDecisions[size_t(n) % allApprovalDecisions.size()];
        return ApprovalResponse{
            d, d == ApprovalDecision::allowRepo ? std::optional(id) : std::nullopt, QStringLiteral("answer ") + id};
    };
    std::vector<std::future<Reply>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::async(
            std::launch::async, [this, i] { return roundTrip(path, requestJson("c" + std::to_string(i)) + "\n"); }));
    }
    ASSERT_TRUE(pumpUntil([&] { return received.size() == size_t(kClients); }, 5000ms));
    // A shuffled list of indexes makes the answers go out in an order unrelated to arrival. The
    // fixed seed makes the shuffle the same on each run.
    std::vector<size_t> order(received.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    int accepted = 0;
    for (size_t i : order)
        accepted += received[i].respond(answer(received[i].request.id)) ? 1 : 0;
    // A second pass offers every responder the answer meant for c0. All must refuse, so the total
    // stays at 200.
    for (size_t i : order)
        accepted += received[i].respond(answer(QStringLiteral("c0"))) ? 1 : 0;
    EXPECT_EQ(accepted, kClients);
    EXPECT_TRUE(server->waitForAnswersWritten(2000ms));
    for (int i = 0; i < kClients; ++i) {
        const Reply r = clients[size_t(i)].get();
        // Compared by client number and not by position in received, because the clients connect
        // from many threads and arrive in no fixed order.
        EXPECT_EQ(r.bytes, line(answer(QStringLiteral("c%1").arg(i)))) << i;
        EXPECT_TRUE(r.closedByServer);
    }
}

TEST_F(ServerTest, AnswersAreWrittenBeforeWaitForAnswersWrittenReturns)
{
    hold = true;
    startServer();
    std::vector<int> fds;
    for (int i = 0; i < 10; ++i) {
        fds.push_back(connectTo(path));
        sendAll(fds.back(), requestJson("q" + std::to_string(i)) + "\n");
    }
    ASSERT_TRUE(pumpUntil([&] { return received.size() == fds.size(); }));
    const ApprovalResponse quit{ApprovalDecision::deny, std::nullopt, QStringLiteral("corvantix app is quitting")};
    for (Received &r : received)
        EXPECT_TRUE(r.respond(quit));
    // The order matters at quit: once this returns true, the answers must be in the sockets, so
    // the stop() that follows cannot cost a client its reply.
    ASSERT_TRUE(server->waitForAnswersWritten(1000ms));
    server->stop();
    for (int fd : fds) {
        // Already in the socket: readable without waiting.
        pollfd p{fd, POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, 0), 1);
        EXPECT_EQ(readToEnd(fd).bytes, line(quit));
        ::close(fd);
    }
}

TEST_F(ServerTest, StandinEngineGetsTheAnswer)
{
    // The stand-in engine plays the engine's side of the socket at the default path.
    ApprovalSocketServer s(
        std::nullopt,
        [this](const ApprovalRequest &request, ApprovalResponder respond) {
            received.push_back({request, respond});
            // The suggested pattern goes back as the pattern to allow, so the checks on the
            // engine's output below can follow it through the whole exchange.
            respond({ApprovalDecision::allowRepo, request.suggestedPattern,
                QStringLiteral("Allowlisted '%1' in %2").arg(request.suggestedPattern, request.project)});
        },
        fastTimings());
    s.start();
    ASSERT_TRUE(s.isRunning());
    const QString cwd = test::makeTempDir(QStringLiteral("proj"));
    QProcess engine;
    engine.start(test::standinPath(),
        {QStringLiteral("test-approval"), QStringLiteral("git push --force origin main"), QStringLiteral("--client"),
            QStringLiteral("codex"), QStringLiteral("--cwd"), cwd});
    // Pumping events serves both sides: the handler that answers the engine and the QProcess state
    // change when it exits. A blocking wait for the process would keep the handler from running
    // while the engine waits for it.
    ASSERT_TRUE(pumpUntil([&] { return engine.state() == QProcess::NotRunning; }, 5000ms));
    ASSERT_EQ(engine.exitCode(), 0) << engine.readAllStandardError().toStdString();
    ASSERT_EQ(received.size(), 1u);
    const ApprovalRequest &r = received[0].request;
    EXPECT_EQ(r.client, QStringLiteral("codex"));
    EXPECT_EQ(r.cmd, QStringLiteral("git push --force origin main"));
    EXPECT_EQ(r.cwd, cwd);
    // The engine's own report shows that it read the answer: the decision and the pattern must
    // match what the handler sent.
    const QJsonObject out = QJsonDocument::fromJson(engine.readAllStandardOutput()).object();
    EXPECT_EQ(out.value(QStringLiteral("verdict")).toString(), QStringLiteral("allowed"));
    EXPECT_EQ(out.value(QStringLiteral("decision")).toString(), QStringLiteral("allow_repo"));
    EXPECT_EQ(out.value(QStringLiteral("pattern")).toString(), r.suggestedPattern);
    EXPECT_TRUE(out.value(QStringLiteral("answered")).toBool());
}

// At quit the server answers every connection that sent its request, seen by the handler or
// not; one still sending its request gets nothing.
TEST_F(ServerTest, AnswerEveryWaitingReachesEveryRequestSent)
{
    hold = true;
    ApprovalServerTimings t = fastTimings();
    // The usual 250 ms of allowed silence could end the half-sent request during the test; with 30
    // seconds it is still being read at the final check.
    t.readTimeout = 30000ms;
    startServer(t);
    std::vector<int> sent;
    for (int i = 0; i < 10; ++i) {
        sent.push_back(connectTo(path));
        sendAll(sent.back(), requestJson("q" + std::to_string(i)) + "\n");
    }
    const int sending = connectTo(path);
    // An unfinished object with no line feed, so the server cannot yet treat it as a request.
    sendAll(sending, "{\"id\":");
    // Only some have reached the handler: the rest are still on their way to this thread.
    ASSERT_TRUE(pumpUntil([&] { return received.size() >= 3; }));
    const ApprovalResponse quit{ApprovalDecision::deny, std::nullopt, QStringLiteral("corvantix app is quitting")};
    // Answered on its own before the general answer, to check that answerEveryWaiting() does not
    // replace or repeat a reply already given.
    EXPECT_TRUE(received[0].respond(answerFor(received[0].request)));
    // Connections accepted earlier must outlive stop(), because the quit answer is handed to them
    // afterwards.
    server->stop();
    server->answerEveryWaiting(quit);
    ASSERT_TRUE(server->waitForAnswersWritten(2000ms));
    for (size_t i = 0; i < sent.size(); ++i) {
        const Reply r = readToEnd(sent[i]);
        // Ten separate connections need not reach the handler in the order they were opened, so
        // the socket that got its own answer is found by request id.
        const bool answered = received[0].request.id == QString::fromStdString("q" + std::to_string(i));
        EXPECT_EQ(r.bytes, answered ? line(answerFor(received[0].request)) : line(quit)) << i;
        ::close(sent[i]);
    }
    pollfd p{sending, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "the one still sending is neither answered nor closed yet";
    ::close(sending);
}
