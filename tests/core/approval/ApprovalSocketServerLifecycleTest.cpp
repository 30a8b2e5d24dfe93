// The approval socket server's life and its socket file: start, stop, the path, what is in its way.
#include "core/approval/ApprovalServerFixture.h"

using namespace gantrix;
using namespace gantrix::test;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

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
    // The server's one thread queues the handler call in the step that reads the request. A
    // line it cannot read, sent once that read is done, is closed in a later step: its end
    // shows the call queued.
    const int marker = connectTo(path);
    sendAll(marker, "not a request\n");
    ASSERT_TRUE(readToEnd(marker).closedByServer);
    ::close(marker);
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
