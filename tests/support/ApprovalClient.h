#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

namespace gantrix::test {

// An engine-side approval client on its own thread: connects to the socket, writes one
// request line and reads the reply line (or nothing, when the connection closes first). Being
// off the main thread, it never needs the main thread's event loop to make progress.
class ApprovalClient
{
public:
    ApprovalClient(const QString &socketPath, const QByteArray &line);
    ~ApprovalClient();

    // Waits for the thread; returns the reply line without its line feed.
    QByteArray reply();
    bool connected() const { return m_connected.load(); }
    bool sent() const { return m_sent.load(); }
    // The exchange is over: answered, closed, refused or timed out.
    bool finished() const { return m_finished.load(); }

    // A whole request line as the engine writes it.
    static QByteArray requestLine(const QString &id, quint64 timeoutMs = 60000);

private:
    void exchange(const QByteArray &path, const QByteArray &line);

    std::thread m_thread;
    QByteArray m_reply;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_sent{false};
    std::atomic<bool> m_finished{false};
};

} // namespace gantrix::test
