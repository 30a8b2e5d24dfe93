#include "ApprovalClient.h"

#include <QFile>

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace gantrix::test {

ApprovalClient::ApprovalClient(const QString &socketPath, const QByteArray &line)
{
    const QByteArray path = QFile::encodeName(socketPath);
    m_thread = std::thread([this, path, line] {
        exchange(path, line);
        m_finished = true;
    });
}

void ApprovalClient::exchange(const QByteArray &path, const QByteArray &line)
{
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return;
        }
        m_connected = true;
        if (::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL) == line.size())
            m_sent = true;
        char buf[4096];
        // Bounded: a server that never answers fails the test rather than hanging it.
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0)
                break;
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            m_reply.append(buf, n);
            if (m_reply.contains('\n'))
                break;
        }
        ::close(fd);
    }
}

ApprovalClient::~ApprovalClient()
{
    if (m_thread.joinable())
        m_thread.join();
}

QByteArray ApprovalClient::reply()
{
    if (m_thread.joinable())
        m_thread.join();
    QByteArray line = m_reply;
    const qsizetype nl = line.indexOf('\n');
    return nl >= 0 ? line.left(nl) : line;
}

QByteArray ApprovalClient::requestLine(const QString &id, quint64 timeoutMs)
{
    return QByteArray(R"({"id":")") + id.toUtf8()
        + R"(","client":"claude-code","cmd":"rm -rf build","raw_cmd":"rm -rf build","cwd":"/tmp/proj",)"
        + R"("project":"proj","risk_level":"high","reasons":["destructive"],"timeout_ms":)"
        + QByteArray::number(timeoutMs) + R"(,"ts":1700000000000})" + "\n";
}

} // namespace gantrix::test
