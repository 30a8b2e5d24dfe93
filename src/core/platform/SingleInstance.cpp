#include "core/platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include "core/platform/Paths.h"
#include "core/platform/PrivateSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace gantrix::platform {

namespace {

const QByteArray kActivate = QByteArrayLiteral("activate\n");
// A client that sends more than this without its line is cut off.
constexpr qsizetype kMaxRequest = 256;
constexpr int kListenBacklog = 16;
// After running out of descriptors, accepting pauses this long instead of spinning.
constexpr int kAcceptPauseMs = 500;

// False when the path cannot be a socket's address (empty, too long for sun_path).
bool socketAddress(const QByteArray &path, sockaddr_un &address)
{
    address = {};
    if (path.isEmpty() || path.size() >= qsizetype(sizeof address.sun_path) || path.contains('\0'))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

timeval timeout(int ms)
{
    return timeval{ms / 1000, (ms % 1000) * 1000};
}

QString runtimeDirectory()
{
    const QString dir = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!dir.isEmpty() && QDir::isAbsolutePath(dir))
        return QDir::cleanPath(dir);
    return QDir::tempPath();
}

} // namespace

SingleInstance::SingleInstance(QObject *parent)
    : SingleInstance(
        paths::dataDirectory() + QStringLiteral("/app.lock"), defaultSocketPath(paths::dataDirectory()), parent)
{ }

SingleInstance::SingleInstance(QString lockPath, QString socketPath, QObject *parent)
    : QObject(parent)
    , m_lockPath(std::move(lockPath))
    , m_socketPath(std::move(socketPath))
{ }

QString SingleInstance::defaultSocketPath(const QString &dataDirectory)
{
    const QByteArray digest
        = QCryptographicHash::hash(dataDirectory.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return runtimeDirectory() + QStringLiteral("/gantrix-") + QString::fromLatin1(digest) + QStringLiteral(".sock");
}

SingleInstance::~SingleInstance()
{
    closeServer();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

bool SingleInstance::tryNotifyPrimary()
{
    sockaddr_un address;
    if (!socketAddress(QFile::encodeName(socketPath()), address))
        return false;
    // Blocking, with timeouts: this process only asks and then exits. A first instance whose
    // backlog is full makes connect() wait up to the send timeout.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    timeval wait = timeout(300);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    int connected;
    do
        connected = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        ::close(fd);
        return false;
    }
    wait = timeout(500);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    qsizetype sent = 0;
    while (sent < kActivate.size()) {
        const ssize_t n = ::send(fd, kActivate.constData() + sent, size_t(kActivate.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        sent += n;
    }
    // The first instance closes the connection once it has read the request.
    QDeadlineTimer closed(500);
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(closed.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char sink[64];
        const ssize_t n = ::recv(fd, sink, sizeof sink, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || closed.hasExpired())
            break;
    }
    ::close(fd);
    return true;
}

bool SingleInstance::listen()
{
    const QByteArray path = QFile::encodeName(socketPath());
    // Holding the lock, any socket file left here belongs to a process that is gone.
    ::unlink(path.constData());
    const PrivateSocket socket = listenPrivately(path, kListenBacklog);
    if (!socket.ok())
        return false;
    const int fd = socket.fd;
    m_boundFile = socket.file;
    m_serverFd = fd;
    m_serverNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_serverNotifier, &QSocketNotifier::activated, this, &SingleInstance::acceptClients);
    return true;
}

void SingleInstance::acceptClients()
{
    for (;;) {
        const int fd = ::accept4(m_serverFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            Client client;
            client.fd = fd;
            client.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(client.notifier, &QSocketNotifier::activated, this, [this, fd] { readClient(fd); });
            m_clients.push_back(std::move(client));
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // The connection stays queued; a level-triggered notifier would fire at once again.
            m_serverNotifier->setEnabled(false);
            QTimer::singleShot(kAcceptPauseMs, this, [this] {
                if (m_serverNotifier)
                    m_serverNotifier->setEnabled(true);
            });
        }
        return;
    }
}

void SingleInstance::readClient(int fd)
{
    const auto it = std::find_if(m_clients.begin(), m_clients.end(), [fd](const Client &c) { return c.fd == fd; });
    if (it == m_clients.end())
        return;
    QByteArray &received = it->received;
    for (;;) {
        char chunk[kMaxRequest + 1];
        const ssize_t n = ::recv(fd, chunk, size_t(kMaxRequest + 1 - received.size()), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return; // the rest later
        if (n <= 0) {
            dropClient(fd); // gone (or broken) before its line
            return;
        }
        received.append(chunk, n);
        if (received.size() > kMaxRequest) {
            dropClient(fd);
            return;
        }
        const qsizetype end = received.indexOf('\n');
        if (end < 0)
            continue;
        const bool activate = received.left(end + 1) == kActivate;
        dropClient(fd);
        if (activate)
            emit activationRequested();
        return;
    }
}

void SingleInstance::dropClient(int fd)
{
    const auto it = std::find_if(m_clients.begin(), m_clients.end(), [fd](const Client &c) { return c.fd == fd; });
    if (it == m_clients.end())
        return;
    // Later: this may run inside the notifier's own signal.
    it->notifier->setEnabled(false);
    it->notifier->deleteLater();
    ::close(fd);
    m_clients.erase(it);
}

void SingleInstance::closeServer()
{
    while (!m_clients.empty())
        dropClient(m_clients.back().fd);
    if (m_serverNotifier) {
        m_serverNotifier->setEnabled(false);
        m_serverNotifier->deleteLater();
        m_serverNotifier = nullptr;
    }
    if (m_serverFd >= 0)
        ::close(m_serverFd);
    m_serverFd = -1;
    if (!m_boundFile)
        return;
    // Only the socket this process bound: a later first instance may own the path by now.
    removeSocketFile(QFile::encodeName(socketPath()), *m_boundFile);
    m_boundFile.reset();
}

SingleInstance::Role SingleInstance::acquire(std::chrono::milliseconds wait)
{
    if (m_lockFd < 0) {
        QDir().mkpath(QFileInfo(m_lockPath).absolutePath());
        m_lockFd = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    }
    QDeadlineTimer deadline(wait);
    for (;;) {
        if (tryNotifyPrimary())
            return Role::Secondary;
        if (m_lockFd < 0) {
            // No usable runtime directory: nothing to coordinate with.
            listen();
            return Role::Primary;
        }
        if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0) {
            // A first instance that cannot listen still owns the lock, so later launches
            // wait for it and then leave rather than start a second copy.
            listen();
            return Role::Primary;
        }
        if (deadline.hasExpired())
            return Role::Secondary; // the first instance holds the lock but does not answer
        QThread::msleep(50);
    }
}

} // namespace gantrix::platform
