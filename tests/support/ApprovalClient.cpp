/*
 * Talks to the approval socket as a client, either in one blocking call or on a thread of its own.
 * connectTo() opens the socket, sendAll() writes, and the reading side stops at a close, an error
 * or a time-out. ApprovalClient runs the same steps in the background and reports progress through
 * atomic flags, while its reply is read only after the thread has been joined.
 */
#include "support/ApprovalClient.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace gantrix::test {

int connectTo(const QString &socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un addr{};
    // A path as long as the array is refused too, which leaves room for the terminating zero that
    // addr{} provides.
    if (size_t(path.size()) >= sizeof addr.sun_path)
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    timeval tv{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

bool listens(const QString &socketPath)
{
    const int fd = connectTo(socketPath);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool sendAll(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // send() may take only part of the bytes, so the loop goes on from there. MSG_NOSIGNAL
        // makes a closed peer an error return instead of a SIGPIPE that would end the test
        // process.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

Reply readToEnd(int fd)
{
    Reply r;
    r.connected = true;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n == 0 || (n < 0 && errno == ECONNRESET)) {
            // A reset is a close too: the server left unread input behind.
            r.closedByServer = true;
            break;
        }
        // A time-out lands here: closedByServer stays false and the bytes read so far are kept.
        if (n < 0)
            break;
        r.bytes.append(buf, size_t(n));
    }
    return r;
}

Reply roundTrip(const QString &socketPath, const std::string &bytes, bool closeWrite)
{
    const int fd = connectTo(socketPath);
    if (fd < 0)
        return {};
    sendAll(fd, bytes);
    // Ends only the writing direction, so the server sees the end of input while the reply can
    // still be read.
    if (closeWrite)
        ::shutdown(fd, SHUT_WR);
    Reply r = readToEnd(fd);
    ::close(fd);
    return r;
}

ApprovalClient::ApprovalClient(const QString &socketPath, const QByteArray &line)
{
    // Started in the body, not the initialiser list: m_thread is declared before the members the
    // thread uses. The arguments are captured by value because the thread may outlive the
    // caller's.
    m_thread = std::thread([this, socketPath, line] {
        exchange(socketPath, line);
        m_finished = true;
    });
}

ApprovalClient::~ApprovalClient()
{
    if (m_thread.joinable())
        m_thread.join();
}

void ApprovalClient::exchange(const QString &socketPath, const QByteArray &line)
{
    const int fd = connectTo(socketPath);
    if (fd < 0)
        return;
    m_connected = true;
    // A server that never answers fails the test rather than hanging it.
    timeval tv{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    m_sent = sendAll(fd, line.toStdString());
    char buf[4096];
    while (!m_reply.contains('\n')) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        m_reply.append(buf, n);
    }
    ::close(fd);
}

QByteArray ApprovalClient::reply()
{
    // Joining makes m_reply, which has no lock, readable here. A second call skips the join and
    // returns the same line.
    if (m_thread.joinable())
        m_thread.join();
    const qsizetype nl = m_reply.indexOf('\n');
    return nl >= 0 ? m_reply.left(nl) : m_reply;
}

// The id goes into the JSON unescaped, so it must hold no quotes or backslashes.
QByteArray ApprovalClient::requestLine(const QString &id, quint64 timeoutMs)
{
    return QByteArray(R"({"id":")") + id.toUtf8()
        + R"(","client":"claude-code","cmd":"rm -rf build","raw_cmd":"rm -rf build","cwd":"/tmp/proj",)"
        + R"("project":"proj","risk_level":"high","reasons":["destructive"],"timeout_ms":)"
        + QByteArray::number(timeoutMs) + R"(,"ts":1700000000000})" + "\n";
}

} // namespace gantrix::test
