#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

namespace gantrix::test {

// An engine-side approval client on its own thread: connects to the socket, writes one
// request line and reads the reply line (or nothing, when the connection closes first).
class ApprovalClient
{
public:
    ApprovalClient(const QString &socketPath, const QByteArray &line);
    ~ApprovalClient();

    // Waits for the thread; returns the reply line without its line feed.
    QByteArray reply();
    bool connected() const { return m_connected.load(); }
    bool sent() const { return m_sent.load(); }

    static QByteArray requestLine(const QString &id, quint64 timeoutMs = 60000);

private:
    std::thread m_thread;
    QByteArray m_reply;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_sent{false};
};

} // namespace gantrix::test
