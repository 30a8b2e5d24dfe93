#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QFile>
#include <QThread>

#include "core/platform/SingleInstance.h"
#include "support/TestSupport.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace gantrix;
using platform::SingleInstance;

namespace {
// Lock and socket for a name, as the application derives them from its data directory.
std::unique_ptr<SingleInstance> instance(const QString &name, const QString &socketDir = {})
{
    const QString runtime = socketDir.isEmpty() ? QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")) : socketDir;
    return std::make_unique<SingleInstance>(
        test::testHome() + u'/' + name + QStringLiteral(".lock"), runtime + u'/' + name + QStringLiteral(".sock"));
}

// A client of the first instance's socket that sends what it is given and keeps the
// connection open (-1 when it could not connect).
int connectAndSend(const QString &path, const QByteArray &bytes)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || (!bytes.isEmpty() && ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) != bytes.size())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the other end has closed the connection (read gives its end, or a reset).
bool closedByPeer(int fd)
{
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// A second launch, from a thread while this one's event loop answers, as another process would.
SingleInstance::Role launchAgain(const QString &name)
{
    SingleInstance::Role role = SingleInstance::Role::Primary;
    QThread *launcher = QThread::create([&] { role = instance(name)->acquire(std::chrono::milliseconds(1500)); });
    launcher->start();
    EXPECT_TRUE(test::pumpUntil([&] { return launcher->isFinished(); }));
    launcher->wait();
    delete launcher;
    return role;
}
} // namespace

// Within one process: the lock is per open file, so a second object behaves as a second
// launch would. The process-level version (two real app binaries) lives in the app tests.
TEST(SingleInstance, FirstBecomesPrimaryAndSecondAsksItToComeForward)
{
    auto firstOwner = instance(QStringLiteral("single-a"));
    SingleInstance &first = *firstOwner;
    ASSERT_EQ(first.acquire(std::chrono::milliseconds(500)), SingleInstance::Role::Primary);
    EXPECT_TRUE(QFileInfo::exists(first.socketPath()));
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });

    // The second launch blocks in acquire() while the first answers from its event loop,
    // as two processes would; here the first's loop runs in a helper thread's absence, so
    // drive the second from a thread.
    SingleInstance::Role secondRole = SingleInstance::Role::Primary;
    QThread *launcher = QThread::create(
        [&] { secondRole = instance(QStringLiteral("single-a"))->acquire(std::chrono::milliseconds(1500)); });
    launcher->start();
    EXPECT_TRUE(test::pumpUntil([&] { return launcher->isFinished(); }));
    launcher->wait();
    delete launcher;
    EXPECT_TRUE(test::pumpUntil([&] { return activations > 0; }));
    EXPECT_EQ(secondRole, SingleInstance::Role::Secondary);
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(QFileInfo::exists(first.socketPath())) << "the second launch leaves the first's socket alone";
}

TEST(SingleInstance, StaleSocketOfADeadInstanceIsReplaced)
{
    QString socketPath;
    {
        auto gone = instance(QStringLiteral("single-b"));
        ASSERT_EQ(gone->acquire(std::chrono::milliseconds(500)), SingleInstance::Role::Primary);
        socketPath = gone->socketPath();
    }
    // Leave a file where the socket was, as a crash would.
    QFile stale(socketPath);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_EQ(
        instance(QStringLiteral("single-b"))->acquire(std::chrono::milliseconds(500)), SingleInstance::Role::Primary);
}

TEST(SingleInstance, KeysThatDifferDoNotMeet)
{
    auto a = instance(QStringLiteral("single-c1"));
    auto b = instance(QStringLiteral("single-c2"));
    EXPECT_EQ(a->acquire(std::chrono::milliseconds(300)), SingleInstance::Role::Primary);
    EXPECT_EQ(b->acquire(std::chrono::milliseconds(300)), SingleInstance::Role::Primary);
    EXPECT_NE(SingleInstance::defaultSocketPath(QStringLiteral("/home/a/data")),
        SingleInstance::defaultSocketPath(QStringLiteral("/home/b/data")));
}

// A launch with another runtime directory (a terminal without XDG_RUNTIME_DIR beside the
// desktop session) cannot reach the first one's socket, but the lock in the data directory
// still makes it leave rather than start a second server on the same approval socket.
TEST(SingleInstance, HeldLockWithoutAReachableServerMakesTheLaunchLeave)
{
    auto holder = instance(QStringLiteral("single-d"));
    ASSERT_EQ(holder->acquire(std::chrono::milliseconds(300)), SingleInstance::Role::Primary);
    auto late = instance(QStringLiteral("single-d"), test::makeTempDir(QStringLiteral("other-runtime")));
    QDeadlineTimer took(5000);
    EXPECT_EQ(late->acquire(std::chrono::milliseconds(300)), SingleInstance::Role::Secondary);
    EXPECT_GT(took.remainingTime(), 3000);
    EXPECT_TRUE(QFileInfo::exists(holder->socketPath()));
    EXPECT_FALSE(QFileInfo::exists(late->socketPath()));
}

// Clients that never send their line, send too much or the wrong line are cut off or left
// waiting without holding up the first instance; a real second launch still brings it forward.
TEST(SingleInstance, HostileClientsNeitherBlockNorActivateTheFirstInstance)
{
    auto first = instance(QStringLiteral("single-e"));
    ASSERT_EQ(first->acquire(std::chrono::milliseconds(500)), SingleInstance::Role::Primary);
    int activations = 0;
    QObject::connect(first.get(), &SingleInstance::activationRequested, [&] { ++activations; });

    const int hangs = connectAndSend(first->socketPath(), {});
    const int noNewline = connectAndSend(first->socketPath(), QByteArrayLiteral("activate"));
    ASSERT_GE(hangs, 0);
    ASSERT_GE(noNewline, 0);
    struct Cut
    {
        const char *what;
        QByteArray bytes;
    };
    const Cut cuts[] = {
        {"4 KiB without a newline", QByteArray(4096, 'x')},
        {"the request after 300 bytes of junk", QByteArray(300, 'x') + "\nactivate\n"},
        {"the request with more than the limit behind it", "activate\n" + QByteArray(4096, 'x')},
        {"another line", QByteArrayLiteral("activated\n")},
        {"a line cut short", QByteArrayLiteral("activat\n")},
    };
    for (const Cut &cut : cuts) {
        SCOPED_TRACE(cut.what);
        const int fd = connectAndSend(first->socketPath(), cut.bytes);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(test::pumpUntil([&] { return closedByPeer(fd); })) << "the connection was not closed";
        ::close(fd);
    }
    EXPECT_EQ(activations, 0);

    EXPECT_EQ(launchAgain(QStringLiteral("single-e")), SingleInstance::Role::Secondary);
    EXPECT_TRUE(test::pumpUntil([&] { return activations == 1; }));
    EXPECT_FALSE(closedByPeer(hangs)) << "a client still sending is waited for";
    // Its end is read before a request sent after it: an unfinished line is not a request.
    ::close(noNewline);
    const int last = connectAndSend(first->socketPath(), QByteArrayLiteral("activate\n"));
    EXPECT_TRUE(test::pumpUntil([&] { return activations >= 2; }));
    EXPECT_EQ(activations, 2);
    ::close(last);
    ::close(hangs);
}

// The socket file is the user's alone, whatever the umask.
TEST(SingleInstance, SocketIsPrivateToTheUserWhateverTheUmask)
{
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(077), mode_t(0277)}) {
        SCOPED_TRACE(mask);
        const mode_t previous = ::umask(mask);
        auto first = instance(QStringLiteral("single-f"));
        const SingleInstance::Role role = first->acquire(std::chrono::milliseconds(300));
        ::umask(previous);
        ASSERT_EQ(role, SingleInstance::Role::Primary);
        struct stat file
        {
        };
        ASSERT_EQ(::lstat(QFile::encodeName(first->socketPath()).constData(), &file), 0);
        EXPECT_TRUE(S_ISSOCK(file.st_mode));
        EXPECT_EQ(file.st_mode & 07777, mode_t(S_IRUSR | S_IWUSR));
    }
}
