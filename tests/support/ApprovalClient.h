#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <string>
#include <thread>

namespace gantrix::test {

// The engine's side of the approval socket, for tests: the low-level steps (blocking, bounded,
// so a hung server fails a test instead of hanging it) and a whole exchange on a thread.

// A connected client socket, or -1 when nothing listens there. Reads give up after 3 s.
int connectTo(const QString &socketPath);
// Writes every byte unless the peer goes away first; true when all went.
bool sendAll(int fd, const std::string &bytes);

struct Reply
{
    bool connected = false;
    bool closedByServer = false; // end of stream seen, not a client time-out
    std::string bytes;
};

// Whether a server takes connections at the path now. Its file appears at bind(), a moment
// before it listens: a client of another process that connects in between is refused.
bool listens(const QString &socketPath);
// Reads until the server closes the connection (or a read times out).
Reply readToEnd(int fd);
// One whole exchange: connect, send, optionally end the writing side, read to the end.
Reply roundTrip(const QString &socketPath, const std::string &bytes, bool closeWrite = false);

// One exchange on its own thread: connects, writes one request line and reads the reply line
// (or nothing, when the connection closes first). Being off the main thread, it never needs
// the main thread's event loop to make progress.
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
    void exchange(const QString &socketPath, const QByteArray &line);

    std::thread m_thread;
    QByteArray m_reply;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_sent{false};
    std::atomic<bool> m_finished{false};
};

} // namespace gantrix::test
