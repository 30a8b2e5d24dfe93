// The approval socket server against greedy and hostile clients: places, descriptors, bytes.
#include "core/approval/ApprovalServerFixture.h"

using namespace gantrix;
using namespace gantrix::test;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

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
    // The I/O thread acknowledges a command at the top of a round of its loop, so a second one
    // is acknowledged only after a whole round that began with the clients queued: it has seen
    // them and, with no descriptor to take, failed to accept them. No connection waits for an
    // answer, so these answer none.
    ApprovalResponse nobody;
    nobody.decision = ApprovalDecision::deny;
    server->answerEveryWaiting(nobody);
    server->answerEveryWaiting(nobody);
    EXPECT_TRUE(server->isRunning()) << "the listening socket is kept";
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
