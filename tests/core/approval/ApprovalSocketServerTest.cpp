// The approval socket server against real client sockets written here.
#include "core/approval/ApprovalSocketServer.h"
#include "core/store/PricingEventMonitor.h"

#include "core/engine/ApprovalMessages.h"
#include "support/ApprovalClient.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <cstring>
#include <future>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace gantrix;
using gantrix::test::pumpUntil;
using namespace gantrix::test;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

// Short clocks where a test waits one out (silence, the clamped minimum, a stuck reader);
// a long maximum wait, so that a test answering a request with a large timeout_ms never
// races the deadline on a loaded machine, and costs nothing when the answer comes at once.
ApprovalServerTimings fastTimings()
{
    ApprovalServerTimings t;
    t.readTimeout = 250ms;
    t.minWait = 250ms;
    t.maxWait = 30000ms;
    t.writeTimeout = 500ms;
    return t;
}

std::string requestJson(const std::string &id, const std::string &timeout = "60000", const std::string &extra = {})
{
    return R"({"id":")" + id
        + R"(","client":"claude-code","cmd":"rm -rf build","raw_cmd":"rm -rf build",)"
          R"("cwd":"/tmp/p","project":"p","risk_level":"high","timeout_ms":)"
        + timeout + R"(,"ts":1700000000000)" + extra + "}";
}

std::string line(const ApprovalResponse &r)
{
    return encodeApprovalResponseLine(r).toStdString();
}

// Runs `f` off the main thread while the main thread serves queued calls (the handler).
template <typename F> auto pumping(F &&f) -> decltype(f())
{
    auto future = std::async(std::launch::async, std::forward<F>(f));
    while (future.wait_for(0ms) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(200us);
    }
    return future.get();
}

ApprovalResponse answerFor(const QString &id)
{
    return {ApprovalDecision::allowOnce, std::nullopt, QStringLiteral("for ") + id};
}

ApprovalResponse answerFor(const ApprovalRequest &r)
{
    return answerFor(r.id);
}

// The reply the default handler gives to the request with this id.
std::string answeredLine(const char *id)
{
    return line(answerFor(QString::fromLatin1(id)));
}

struct Received
{
    ApprovalRequest request;
    ApprovalResponder respond;
};

class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override { path = test::makeTempDir(QStringLiteral("sock")) + QStringLiteral("/approval.sock"); }

    // A server whose handler answers each request at once with answerFor(), or keeps it
    // when `hold` is set.
    void makeServer(ApprovalServerTimings timings = fastTimings())
    {
        server = std::make_unique<ApprovalSocketServer>(
            path,
            [this](const ApprovalRequest &request, ApprovalResponder respond) {
                onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
                received.push_back({request, respond});
                if (!hold)
                    respond(answerFor(request));
            },
            timings);
    }

    void startServer(ApprovalServerTimings timings = fastTimings())
    {
        makeServer(timings);
        server->start();
        ASSERT_TRUE(server->isRunning());
    }

    QString path;
    std::unique_ptr<ApprovalSocketServer> server;
    std::vector<Received> received;
    bool hold = false;
    bool onMainThread = true;
};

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
    startServer();
    const std::string ok = requestJson("r1");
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
    EXPECT_EQ(r.timeoutMs, 42000u);
    EXPECT_TRUE(r.requiresTouchId);
}

TEST(ApprovalServerClamp, DeadlineTable)
{
    const ApprovalServerTimings t; // the real bounds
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
    const std::vector<std::pair<std::string, milliseconds>> table
        = {{"0", 250ms}, {"4000", 4000ms}, {"999999999", 30000ms}};
    for (const auto &[timeout, wait] : table) {
        SCOPED_TRACE(timeout);
        received.clear();
        const auto before = std::chrono::steady_clock::now();
        const int fd = connectTo(path);
        sendAll(fd, requestJson("d", timeout) + "\n");
        ASSERT_TRUE(pumpUntil([&] { return !received.empty(); }));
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
    const ApprovalResponse first{
        ApprovalDecision::allowRepo, QStringLiteral("rm -rf \"b\"\n"), QStringLiteral("Allowlisted")};
    const ApprovalResponse second{ApprovalDecision::deny, std::nullopt, QStringLiteral("Blocked by user")};
    std::vector<bool> results;
    auto client = std::async(std::launch::async, [&] { return roundTrip(path, requestJson("twice") + "\n"); });
    ASSERT_TRUE(pumpUntil([&] { return !received.empty(); }));
    results.push_back(received[0].respond(first));
    results.push_back(received[0].respond(second));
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
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buf, size_t(n)),
        R"({"decision":"deny","reason":"Approval timed out"})"
        "\n");
    EXPECT_FALSE(respond.isOpen());
    EXPECT_EQ(respond.remaining(), 0ms);
    EXPECT_FALSE(respond({ApprovalDecision::allowOnce, std::nullopt, QStringLiteral("Allowed once")}));
    EXPECT_EQ(readToEnd(fd).bytes, "");
    ::close(fd);
    EXPECT_TRUE(server->waitForAnswersWritten(100ms));
}

TEST_F(ServerTest, PathLimit)
{
    const QString dir = test::makeTempDir(QStringLiteral("p"));
    const int base = int(QFile::encodeName(dir).size()) + 1;
    ASSERT_LT(base, 90);
    for (const auto &[bytes, listens] : std::vector<std::pair<int, bool>>{{103, true}, {104, false}}) {
        SCOPED_TRACE(bytes);
        path = dir + QLatin1Char('/') + QString(bytes - base, QLatin1Char('s'));
        ASSERT_EQ(QFile::encodeName(path).size(), bytes);
        makeServer();
        server->start();
        EXPECT_EQ(server->isRunning(), listens);
        EXPECT_EQ(server->serverFd() >= 0, listens);
        EXPECT_EQ(QFileInfo::exists(path), listens);
        if (listens) {
            EXPECT_EQ(pumping([&] { return roundTrip(path, requestJson("r1") + "\n"); }).bytes, answeredLine("r1"));
        }
        server.reset();
    }
}

TEST_F(ServerTest, StaleSocketReplaced)
{
    // What a crashed earlier run leaves: a socket file nobody listens on.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, QFile::encodeName(path).constData());
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ::close(stale);
    ASSERT_EQ(connectTo(path), -1);

    startServer();
    EXPECT_EQ(pumping([&] { return roundTrip(path, requestJson("r1") + "\n"); }).bytes, answeredLine("r1"));
}

TEST_F(ServerTest, WhatIsNotASocketAtThePathIsLeftAlone)
{
    const QString dir = QFileInfo(path).absolutePath();
    const QString target = dir + QStringLiteral("/precious");
    const QByteArray p = QFile::encodeName(path);
    struct Case
    {
        const char *name;
        std::function<void()> make;
        mode_t type;
    };
    const std::vector<Case> cases = {
        {"regular file",
            [&] {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("keep me");
            },
            S_IFREG},
        {"symlink to a file",
            [&] {
                QFile f(target);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("keep me");
                f.close();
                ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), p.constData()), 0);
            },
            S_IFLNK},
        {"directory", [&] { ASSERT_TRUE(QDir().mkdir(path)); }, S_IFDIR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        makeServer();
        server->start();
        EXPECT_FALSE(server->isRunning());
        EXPECT_EQ(server->serverFd(), -1);
        server.reset();
        struct stat st
        {
        };
        ASSERT_EQ(::lstat(p.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
        if (c.type != S_IFDIR) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray("keep me"));
        }
        ::unlink(p.constData());
        ::rmdir(p.constData());
        ::unlink(QFile::encodeName(target).constData());
    }
}

TEST_F(ServerTest, StoppingRemovesOnlyItsOwnSocket)
{
    // A second server on the same path takes it over; the first one stopping, or one that
    // never listened going away, must not cut the second one off.
    startServer();
    auto second = std::make_unique<ApprovalSocketServer>(
        path, [](const ApprovalRequest &request, ApprovalResponder respond) { respond(answerFor(request)); },
        fastTimings());
    second->start();
    ASSERT_TRUE(second->isRunning());
    server->stop();
    server.reset();
    ApprovalSocketServer(path, nullptr, fastTimings()).stop();
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(pumping([&] { return roundTrip(path, requestJson("r2") + "\n"); }).bytes, answeredLine("r2"));
    second.reset();
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(ServerTest, SocketIsOwnerOnlyWhateverTheUmask)
{
    for (mode_t mask : {mode_t(0), mode_t(022), mode_t(0177), mode_t(0777)}) {
        SCOPED_TRACE(mask);
        const mode_t old = ::umask(mask);
        makeServer();
        server->start();
        ::umask(old);
        ASSERT_TRUE(server->isRunning());
        struct stat st
        {
        };
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        server.reset();
    }
}

TEST_F(ServerTest, PeerGoneBeforeTheWrite)
{
    hold = true;
    startServer();
    // A write to a vanished peer must not raise SIGPIPE, even with its default action.
    const auto oldHandler = std::signal(SIGPIPE, SIG_DFL);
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
    hold = false;
    received.clear();
    EXPECT_EQ(pumping([&] { return roundTrip(path, requestJson("after") + "\n"); }).bytes, answeredLine("after"));
}

TEST_F(ServerTest, SecondStartListensOnce)
{
    startServer();
    const int fd = server->serverFd();
    server->start();
    EXPECT_EQ(server->serverFd(), fd);
    EXPECT_TRUE(server->isRunning());
    EXPECT_EQ(pumping([&] { return roundTrip(path, requestJson("r1") + "\n"); }).bytes, answeredLine("r1"));
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(ServerTest, StopEndsAcceptingButServesConnectionsInFlight)
{
    hold = true;
    startServer();
    const int waiting = connectTo(path);
    sendAll(waiting, requestJson("inflight") + "\n");
    ASSERT_TRUE(pumpUntil([&] { return !received.empty(); }));

    server->stop();
    EXPECT_FALSE(server->isRunning());
    EXPECT_EQ(server->serverFd(), -1);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(connectTo(path), -1);

    // The connection accepted before the stop still gets its answer.
    EXPECT_TRUE(received[0].respond(answerFor(received[0].request)));
    EXPECT_EQ(readToEnd(waiting).bytes, line(answerFor(received[0].request)));
    ::close(waiting);

    // And the server starts again on the same path.
    hold = false;
    server->start();
    ASSERT_TRUE(server->isRunning());
    EXPECT_EQ(pumping([&] { return roundTrip(path, requestJson("again") + "\n"); }).bytes, answeredLine("again"));
    server->stop();
    server->stop();
    EXPECT_FALSE(server->isRunning());
}

TEST_F(ServerTest, DestroyedWhileConnectionsWaitClosesThemWithoutCrashing)
{
    hold = true;
    startServer();
    const int a = connectTo(path);
    const int b = connectTo(path);
    sendAll(a, requestJson("a") + "\n");
    sendAll(b, requestJson("b") + "\n");
    ASSERT_TRUE(pumpUntil([&] { return received.size() == 2; }));
    ApprovalResponder late = received[1].respond;
    // A third request read by the server whose handler call is still queued (no events are
    // served from here until the server is gone).
    const int c = connectTo(path);
    sendAll(c, requestJson("c") + "\n");
    const auto limit = std::chrono::steady_clock::now() + 3s;
    for (int unread = 1; unread > 0;) { // SIOCOUTQ: bytes sent but not yet read by the server
        ASSERT_EQ(::ioctl(c, SIOCOUTQ, &unread), 0);
        ASSERT_LT(std::chrono::steady_clock::now(), limit);
        std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(20ms); // from the read to the queued call: no blocking step
    server.reset();
    EXPECT_TRUE(readToEnd(a).closedByServer);
    EXPECT_TRUE(readToEnd(b).closedByServer);
    EXPECT_TRUE(readToEnd(c).closedByServer);
    EXPECT_FALSE(late({ApprovalDecision::deny, std::nullopt, QStringLiteral("late")}));
    // The queued call went with the server: the handler never sees the third request.
    QCoreApplication::processEvents();
    EXPECT_EQ(received.size(), 2u);
    ::close(a);
    ::close(b);
    ::close(c);
    EXPECT_FALSE(QFileInfo::exists(path));
}

// Clients that trickle their request hold a place only until it is needed: at the cap a
// newcomer takes the place of the oldest one still sending. Places waiting for an answer are
// never taken; with nothing but those, the newcomer is refused.
TEST_F(ServerTest, AtTheCapTheOldestSenderMakesRoom)
{
    hold = true;
    ApprovalServerTimings t = fastTimings();
    t.readTimeout = 30000ms; // the trickling holders would stay for the whole test
    t.maxConnections = 4;
    startServer(t);
    std::vector<int> holders;
    for (int i = 0; i < t.maxConnections; ++i) {
        holders.push_back(connectTo(path));
        sendAll(holders.back(), "{\"id\":"); // a request that never ends
    }
    for (int round = 0; round < t.maxConnections; ++round) {
        SCOPED_TRACE(round);
        const int fd = connectTo(path);
        sendAll(fd, requestJson("real" + std::to_string(round)) + "\n");
        // The oldest sender is closed without a reply; the newcomer's request arrives.
        const Reply evicted = readToEnd(holders[size_t(round)]);
        EXPECT_TRUE(evicted.closedByServer);
        EXPECT_EQ(evicted.bytes, "");
        ASSERT_TRUE(pumpUntil([&] { return received.size() == size_t(round) + 1; }));
        holders[size_t(round)] = fd;
    }
    // Every place now waits for an answer: one more is refused, and the waiting are kept.
    const Reply over = pumping([&] { return roundTrip(path, requestJson("over") + "\n"); });
    EXPECT_TRUE(over.closedByServer);
    EXPECT_EQ(over.bytes, "");
    EXPECT_EQ(received.size(), size_t(t.maxConnections));
    for (size_t i = 0; i < holders.size(); ++i) {
        EXPECT_TRUE(received[i].respond(answerFor(received[i].request)));
        EXPECT_EQ(readToEnd(holders[i]).bytes, line(answerFor(received[i].request)));
        ::close(holders[i]);
    }
}

// The whole request has one deadline from accept: sending a byte now and then does not
// extend it.
TEST_F(ServerTest, TricklingDoesNotExtendTheRequestDeadline)
{
    ApprovalServerTimings t = fastTimings();
    t.readTimeout = 300ms;
    startServer(t);
    const int fd = connectTo(path);
    const std::string request = requestJson("slow");
    const auto start = std::chrono::steady_clock::now();
    // One byte each time the previous one has been taken, until the server closes.
    bool closed = false;
    size_t sent = 0;
    while (!closed && sent < request.size()) {
        if (::send(fd, request.data() + sent, 1, MSG_NOSIGNAL) != 1)
            break;
        ++sent;
        pollfd p{fd, POLLIN, 0};
        // The server reads nothing back before it closes; a hang-up shows as readable.
        closed = pumping([&] { return ::poll(&p, 1, 20); }) == 1;
    }
    const auto took = std::chrono::steady_clock::now() - start;
    const Reply rest = readToEnd(fd);
    ::close(fd);
    EXPECT_TRUE(rest.closedByServer);
    EXPECT_LT(sent, request.size()) << "the whole request went through, a byte at a time";
    EXPECT_GE(took, 300ms);
    // The partial request is not JSON: nothing reached the handler.
    EXPECT_TRUE(received.empty());
}

// An answer counts as delivered only when its whole line went out.
TEST_F(ServerTest, WrittenNoticeTellsWholeFromCutOff)
{
    hold = true;
    ApprovalServerTimings t = fastTimings();
    t.writeTimeout = 100ms;
    startServer(t);
    struct Case
    {
        const char *name;
        QString pattern;
        bool clientReads;
        bool written;
    };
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
        std::atomic<int> outcome{-1};
        received[0].respond.whenWritten([&](bool written) { outcome = written ? 1 : 0; });
        const ApprovalResponse answer{ApprovalDecision::allowRepo, c.pattern, QStringLiteral("ok")};
        ASSERT_TRUE(received[0].respond(answer));
        Reply reply;
        if (c.clientReads)
            reply = readToEnd(fd);
        ASSERT_TRUE(pumpUntil([&] { return outcome.load() >= 0; }));
        EXPECT_EQ(outcome.load(), c.written ? 1 : 0);
        if (c.clientReads) {
            EXPECT_EQ(reply.bytes, line(answer));
        }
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
    EXPECT_EQ(notices, 0);
    for (int fd : fds)
        ::close(fd);
    ASSERT_TRUE(pumpUntil([&] {
        return notices > 0
            && std::none_of(received.begin(), received.end(), [](const Received &r) { return r.respond.isOpen(); });
    }));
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

TEST_F(ServerTest, PeerOfAnotherUserIsClosedWithoutReply)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a client as another user";
    // A directory and socket that another user can reach, as a widened socket would be.
    char dir[] = "/tmp/gantrix-peer-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    ::chmod(dir, 0755);
    path = QString::fromLatin1(dir) + QStringLiteral("/approval.sock");
    startServer();
    ::chmod(QFile::encodeName(path).constData(), 0666);

    const std::string request = requestJson("foreign") + "\n";
    const QByteArray p = QFile::encodeName(path);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only system calls from here on: the parent has threads.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, p.constData(), size_t(p.size()));
        if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            ::_exit(2);
        timeval tv{3, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char c;
        const ssize_t n = ::recv(fd, &c, 1, 0);
        if (n > 0)
            ::_exit(1);
        ::_exit(n == 0 || errno == ECONNRESET ? 0 : 4);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    ASSERT_TRUE(pumpUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 5000ms));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: got a reply, 2: could not connect, 3: could not switch user, 4: left open";
    EXPECT_TRUE(received.empty());
    server.reset();
    ::rmdir(dir);
}

TEST_F(ServerTest, ManyConcurrentClientsEachGetTheirOwnAnswerOnce)
{
    hold = true;
    startServer();
    constexpr int kClients = 200;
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
    std::vector<size_t> order(received.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    int accepted = 0;
    for (size_t i : order)
        accepted += received[i].respond(answer(received[i].request.id)) ? 1 : 0;
    for (size_t i : order)
        accepted += received[i].respond(answer(QStringLiteral("c0"))) ? 1 : 0;
    EXPECT_EQ(accepted, kClients);
    EXPECT_TRUE(server->waitForAnswersWritten(2000ms));
    for (int i = 0; i < kClients; ++i) {
        const Reply r = clients[size_t(i)].get();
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

TEST_F(ServerTest, CannotStartLeavesNothingListening)
{
    // The parent "directory" is a file: nothing can be created under it.
    const QString file = test::makeTempDir(QStringLiteral("f")) + QStringLiteral("/file");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    path = file + QStringLiteral("/approval.sock");
    makeServer();
    server->start();
    EXPECT_FALSE(server->isRunning());
    EXPECT_EQ(server->serverFd(), -1);
}

TEST_F(ServerTest, ListensAgainOnceItsDeletedDirectoryIsMadeAgain)
{
    // The app's wiring: the data directory's monitor reports a change, the server looks.
    const QString dir = QFileInfo(path).absolutePath();
    startServer();
    PricingEventMonitor monitor(dir, {}, {});
    int checks = 0;
    bool listening = false;
    QObject::connect(&monitor, &PricingEventMonitor::dataDirectoryChanged, [&] {
        listening = server->listenAgainIfGone();
        ++checks;
    });
    monitor.start();
    const auto checked = [&] {
        checks = 0;
        return test::pumpUntil([&] { return checks > 0; });
    };

    // Something else changing there leaves the listening socket alone.
    const int fdBefore = server->serverFd();
    QFile other(dir + QStringLiteral("/other"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    ASSERT_TRUE(checked());
    EXPECT_TRUE(listening);
    EXPECT_EQ(server->serverFd(), fdBefore);

    // Each check judges the directory as it is then, so waiting for its verdict is enough.
    listening = false;
    ASSERT_TRUE(QDir(dir).removeRecursively());
    ASSERT_TRUE(test::pumpUntil([&] { return listening; }));
    EXPECT_TRUE(QFileInfo(dir).isDir());
    struct stat st
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(pumping([&] { return roundTrip(path, requestJson("after-rm") + "\n"); }).bytes, answeredLine("after-rm"));

    // A file where the directory belongs: not listening, and why.
    ASSERT_TRUE(QDir(dir).removeRecursively());
    QFile blocker(dir);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(test::pumpUntil([&] { return !listening; }));
    EXPECT_FALSE(server->isRunning());
    EXPECT_EQ(server->startFailure(), "a file is in the place of its folder");
    // Out of the way again: listening once more.
    ASSERT_TRUE(QFile::remove(dir));
    ASSERT_TRUE(test::pumpUntil([&] { return listening; }));
    EXPECT_TRUE(server->startFailure().isEmpty());
    EXPECT_EQ(pumping([&] { return roundTrip(path, requestJson("back") + "\n"); }).bytes, answeredLine("back"));
}

TEST_F(ServerTest, DefaultPathIsInTheDataDirectory)
{
    ApprovalSocketServer s(std::nullopt, nullptr, fastTimings());
    EXPECT_EQ(s.socketPath(),
        QDir::cleanPath(QString::fromLocal8Bit(qgetenv("HOME")))
            + QStringLiteral("/Library/Application Support/Gantrix/approval.sock"));
    EXPECT_FALSE(s.isRunning());
    EXPECT_EQ(s.serverFd(), -1);
    s.start();
    ASSERT_TRUE(s.isRunning());
    EXPECT_TRUE(QFileInfo(s.socketPath()).exists());
    // No handler: the request waits out the server's own deadline.
    const Reply reply = roundTrip(s.socketPath(), requestJson("nobody", "0") + "\n");
    EXPECT_EQ(reply.bytes,
        R"({"decision":"deny","reason":"Approval timed out"})"
        "\n");
}

TEST_F(ServerTest, RunningOutOfDescriptorsPausesAcceptingWithoutLosingClients)
{
    startServer();
    constexpr int kClients = 8; // inside the listen backlog: they wait there
    std::vector<int> clients;
    for (int i = 0; i < kClients; ++i)
        clients.push_back(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));

    // Take every descriptor the process may still open.
    rlimit old{};
    ::getrlimit(RLIMIT_NOFILE, &old);
    rlimit tight = old;
    tight.rlim_cur = rlim_t(*std::max_element(clients.begin(), clients.end()) + 1);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::dup(0)) >= 0;)
        fillers.push_back(fd);

    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, QFile::encodeName(path).constData());
    for (int i = 0; i < kClients; ++i) {
        ASSERT_EQ(::connect(clients[size_t(i)], reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        sendAll(clients[size_t(i)], requestJson("fd" + std::to_string(i)) + "\n");
    }
    pumpUntil([] { return false; }, 150ms);
    EXPECT_TRUE(received.empty());

    ::setrlimit(RLIMIT_NOFILE, &old);
    for (int fd : fillers)
        ::close(fd);
    for (int i = 0; i < kClients; ++i) {
        timeval tv{3, 0};
        ::setsockopt(clients[size_t(i)], SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    const std::vector<Reply> replies = pumping([&] {
        std::vector<Reply> out;
        for (int fd : clients)
            out.push_back(readToEnd(fd));
        return out;
    });
    for (int i = 0; i < kClients; ++i) {
        EXPECT_EQ(replies[size_t(i)].bytes, line(answerFor(QStringLiteral("fd%1").arg(i)))) << i;
        ::close(clients[size_t(i)]);
    }
}

TEST_F(ServerTest, ConnectionsLeaveDescriptorsForTheRestOfTheApp)
{
    hold = true;
    ApprovalServerTimings t = fastTimings();
    t.descriptorReserve = 16;
    startServer(t);
    constexpr int kClients = 10;
    std::vector<int> clients;
    for (int i = 0; i < kClients; ++i)
        clients.push_back(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));

    // A limit that leaves room for only a few connections above the reserve. The server's own
    // threads may still open or close a descriptor meanwhile, so the exact number that fits is
    // not pinned: what matters is that some are served and the rest are refused.
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    const int ceiling = lowestFree + 3;
    rlimit old{};
    ::getrlimit(RLIMIT_NOFILE, &old);
    rlimit tight = old;
    tight.rlim_cur = rlim_t(ceiling + t.descriptorReserve);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);

    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, QFile::encodeName(path).constData());
    for (int fd : clients) {
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        sendAll(fd, requestJson("fd" + std::to_string(fd)) + "\n");
    }
    const auto isServed = [&](int fd) {
        const QString id = QStringLiteral("fd%1").arg(fd);
        return std::any_of(received.begin(), received.end(), [&](const Received &r) { return r.request.id == id; });
    };
    // Closed by the server with nothing written; asked without blocking, so the handler's calls
    // keep arriving on this thread meanwhile.
    const auto isRefused = [](int fd) {
        char c;
        const ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno == ECONNRESET);
    };
    ASSERT_TRUE(pumpUntil([&] {
        return std::all_of(clients.begin(), clients.end(), [&](int fd) { return isServed(fd) || isRefused(fd); });
    }));
    const auto served = received.size();
    EXPECT_GE(served, 1u);
    EXPECT_LE(served, 5u) << "connections took descriptors from the reserve";
    // The reserve is still there for the rest of the process.
    const int spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(spare, 0);
    ::close(spare);
    ::setrlimit(RLIMIT_NOFILE, &old);

    for (Received &r : received)
        EXPECT_TRUE(r.respond(answerFor(r.request)));
    for (int fd : clients) {
        const std::string id = "fd" + std::to_string(fd);
        const Reply r = readToEnd(fd);
        if (isServed(fd))
            EXPECT_EQ(r.bytes, answeredLine(id.c_str())) << id;
        else
            EXPECT_EQ(r.bytes, "") << id << " was refused without a reply";
        ::close(fd);
    }
}

TEST_F(ServerTest, NoDescriptorOutlivesTheServer)
{
    const auto openDescriptors = [] { return QDir(QStringLiteral("/proc/self/fd")).count(); };
    const auto before = openDescriptors();
    hold = true;
    startServer();
    // Served, refused, timed out, abandoned while waiting, and still waiting at the end.
    const int answered = connectTo(path);
    const int gone = connectTo(path);
    const int waiting = connectTo(path);
    sendAll(answered, requestJson("a") + "\n");
    sendAll(gone, requestJson("g") + "\n");
    sendAll(waiting, requestJson("w") + "\n");
    ASSERT_TRUE(pumpUntil([&] { return received.size() == 3; }));
    // Handler calls come in the order the requests were read, not the order of connecting.
    const auto a
        = std::find_if(received.begin(), received.end(), [](const Received &r) { return r.request.id == "a"; });
    ASSERT_NE(a, received.end());
    EXPECT_TRUE(a->respond(answerFor(a->request)));
    ::close(gone);
    EXPECT_EQ(readToEnd(answered).bytes, answeredLine("a"));
    ::close(answered);
    pumping([&] { return roundTrip(path, "not json\n"); });
    pumping([&] { return roundTrip(path, requestJson("late", "0") + "\n"); });
    server->stop();
    server->start();
    server.reset();
    ::close(waiting);
    received.clear(); // the last responders, and with them the server's wake-up descriptor
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(ServerTest, HostileBytesNeverBreakTheServer)
{
    startServer();
    std::mt19937 rng(12345);
    const std::string valid = requestJson("ok");
    const Reply replies = pumping([&] {
        for (int i = 0; i < 150; ++i) {
            std::string bytes;
            switch (i % 3) {
            case 0: // noise
                bytes.resize(rng() % 600);
                for (char &c : bytes)
                    c = char(rng());
                break;
            case 1: // a valid request with bytes flipped
                bytes = valid;
                for (int k = 0; k < 3; ++k)
                    bytes[rng() % bytes.size()] = char(rng());
                break;
            default: // a valid request cut short
                bytes = valid.substr(0, rng() % valid.size());
                break;
            }
            const Reply r = roundTrip(path, bytes, true);
            if (!r.closedByServer)
                return r;
        }
        return roundTrip(path, valid + "\n");
    });
    EXPECT_TRUE(replies.closedByServer);
    EXPECT_EQ(replies.bytes, answeredLine("ok"));
}

TEST_F(ServerTest, StandinEngineGetsTheAnswer)
{
    // The stand-in engine plays the engine's side of the socket at the default path.
    ApprovalSocketServer s(
        std::nullopt,
        [this](const ApprovalRequest &request, ApprovalResponder respond) {
            received.push_back({request, respond});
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
    ASSERT_TRUE(pumpUntil([&] { return engine.state() == QProcess::NotRunning; }, 5000ms));
    ASSERT_EQ(engine.exitCode(), 0) << engine.readAllStandardError().toStdString();
    ASSERT_EQ(received.size(), 1u);
    const ApprovalRequest &r = received[0].request;
    EXPECT_EQ(r.client, QStringLiteral("codex"));
    EXPECT_EQ(r.cmd, QStringLiteral("git push --force origin main"));
    EXPECT_EQ(r.cwd, cwd);
    const QJsonObject out = QJsonDocument::fromJson(engine.readAllStandardOutput()).object();
    EXPECT_EQ(out.value(QStringLiteral("verdict")).toString(), QStringLiteral("allowed"));
    EXPECT_EQ(out.value(QStringLiteral("decision")).toString(), QStringLiteral("allow_repo"));
    EXPECT_EQ(out.value(QStringLiteral("pattern")).toString(), r.suggestedPattern);
    EXPECT_TRUE(out.value(QStringLiteral("answered")).toBool());
}

TEST_F(ServerTest, PeerThatNeverReadsItsAnswerIsDropped)
{
    hold = true;
    ApprovalServerTimings t = fastTimings();
    t.writeTimeout = 100ms;
    startServer(t);
    const int fd = connectTo(path);
    sendAll(fd, requestJson("stuck") + "\n");
    ASSERT_TRUE(pumpUntil([&] { return !received.empty(); }));
    // An answer far larger than the socket buffers, to a client that does not read.
    const ApprovalResponse huge{ApprovalDecision::allowRepo, QString(8 << 20, QLatin1Char('p')), QStringLiteral("big")};
    EXPECT_TRUE(received[0].respond(huge));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(server->waitForAnswersWritten(2000ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 90ms);
    const Reply rest = readToEnd(fd);
    EXPECT_TRUE(rest.closedByServer);
    EXPECT_LT(rest.bytes.size(), size_t(8 << 20));
    ::close(fd);
}

// At quit the server answers every connection that sent its request, seen by the handler or
// not; one still sending its request gets nothing.
TEST_F(ServerTest, AnswerEveryWaitingReachesEveryRequestSent)
{
    hold = true;
    ApprovalServerTimings t = fastTimings();
    t.readTimeout = 30000ms;
    startServer(t);
    std::vector<int> sent;
    for (int i = 0; i < 10; ++i) {
        sent.push_back(connectTo(path));
        sendAll(sent.back(), requestJson("q" + std::to_string(i)) + "\n");
    }
    const int sending = connectTo(path);
    sendAll(sending, "{\"id\":");
    // Only some have reached the handler: the rest are still on their way to this thread.
    ASSERT_TRUE(pumpUntil([&] { return received.size() >= 3; }));
    const ApprovalResponse quit{ApprovalDecision::deny, std::nullopt, QStringLiteral("corvantix app is quitting")};
    EXPECT_TRUE(received[0].respond(answerFor(received[0].request)));
    server->stop();
    server->answerEveryWaiting(quit);
    ASSERT_TRUE(server->waitForAnswersWritten(2000ms));
    for (size_t i = 0; i < sent.size(); ++i) {
        const Reply r = readToEnd(sent[i]);
        const bool answered = received[0].request.id == QString::fromStdString("q" + std::to_string(i));
        EXPECT_EQ(r.bytes, answered ? line(answerFor(received[0].request)) : line(quit)) << i;
        ::close(sent[i]);
    }
    pollfd p{sending, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "the one still sending is neither answered nor closed yet";
    ::close(sending);
}
