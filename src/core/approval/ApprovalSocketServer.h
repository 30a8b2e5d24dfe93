#pragma once

#include <QObject>
#include <QString>

#include "core/engine/ApprovalMessages.h"
#include "core/platform/PrivateSocket.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace gantrix {

// The server's clocks. Tests shrink them; the app uses the defaults.
struct ApprovalServerTimings
{
    // The whole request must arrive within this time from accept; a request without a line
    // feed ends there.
    std::chrono::milliseconds readTimeout{2000};
    // The request's timeout_ms is clamped into [minWait, maxWait], counted from arrival.
    std::chrono::milliseconds minWait{5000};
    std::chrono::milliseconds maxWait{120000};
    // A peer that does not take its answer within this time is dropped.
    std::chrono::milliseconds writeTimeout{2000};
    // Connections read, waiting or writing at once. One more takes the place of the oldest
    // connection still sending its request; with none sending, it is closed without a reply.
    int maxConnections = 1024;
    // Descriptors under the process's limit that connections never take, so that a flood of
    // them leaves the rest of the app able to run the engine and open its files. A connection
    // that would eat into them is closed without a reply, like one over the cap.
    int descriptorReserve = 128;
};

// The one-shot answer for one connection. Copyable; every copy answers the same connection.
// Callable from any thread; it never blocks on the network. It converts to
// std::function<bool(const ApprovalResponse &)> for code that wants a plain callback.
class ApprovalResponder
{
public:
    ApprovalResponder() = default;

    // Gives the answer. Only the first call counts. True when this answer is the one the
    // connection will write: false when it was already answered, when the server's deadline
    // passed (the engine got "Approval timed out"), or when the peer is gone.
    bool operator()(const ApprovalResponse &response) const;

    // Whether an answer can still reach the engine.
    bool isOpen() const;

    // `callback` is told once, on the server's I/O thread, whether the answer this responder
    // gave was written whole, line feed included (true), or cut off: the peer left, or did
    // not take it within the write limit (false). It must not block. Register it before
    // answering; registered after the outcome is known, it is called at once with false.
    // An answer that was refused (the call returned false) never calls it.
    void whenWritten(std::function<void(bool written)> callback) const;

    // Holds the deadline still while the user reads the request (true), and lets it run on,
    // later by the time held, once they stop (false). Holds do not nest.
    void holdDeadline(bool hold) const;

    // When the server stops waiting and answers "Approval timed out" itself (steady clock); a
    // held deadline moves on with the clock.
    std::chrono::steady_clock::time_point deadline() const;
    // Time left until deadline(), never negative.
    std::chrono::milliseconds remaining() const;
    // The request's timeout_ms after the clamp: the whole wait from arrival.
    std::chrono::milliseconds waitLimit() const;

    struct Slot;
    explicit ApprovalResponder(std::shared_ptr<Slot> slot)
        : m_slot(std::move(slot))
    { }

private:
    std::shared_ptr<Slot> m_slot;
};

// Serves the approval socket: one JSON request line in, one JSON response line out, per
// connection. Every failure is silent: a connection that cannot be served is closed without
// a reply; a server that cannot start does not listen.
//
// One I/O thread serves every connection with poll(); the handler is always called on the
// thread this object lives on (the main thread), through a queued call, so it never runs
// while the I/O thread waits on it.
class ApprovalSocketServer : public QObject
{
public:
    // Called once per decoded request on this object's thread. It must return at once; the
    // responder may be called later from any thread, or never.
    using Handler = std::function<void(const ApprovalRequest &request, ApprovalResponder respond)>;

    // Called on this object's thread after one or more delivered requests became impossible
    // to answer (the peer hung up, or the deadline passed and the server denied them itself).
    // Calls are coalesced: one call may stand for many requests; see ApprovalResponder::isOpen.
    void setUnanswerableHandler(std::function<void()> handler) { m_unanswerableHandler = std::move(handler); }

    // No path means paths::approvalSocketPath(). Nothing is opened here.
    ApprovalSocketServer(std::optional<QString> socketPath, Handler handler, ApprovalServerTimings timings = {},
        QObject *parent = nullptr);
    // Stops listening and drops every connection still open; answers already given are
    // written first if the peer takes them at once.
    ~ApprovalSocketServer() override;

    // Begins listening; does nothing while running. A stale socket at the path is replaced;
    // anything else there is left alone, and the server then does not listen.
    void start();
    // Listens again when its socket can no longer be reached by its path (the file, or the
    // directory holding it, was deleted) or when it is not listening at all; leaves a running
    // server whose path still names a file alone. The directory is made again as start() makes
    // it. Returns whether the server listens now.
    bool listenAgainIfGone();
    // Why the last start() did not listen, in plain words ("bind: Permission denied"); empty
    // once a start succeeded.
    const QString &startFailure() const { return m_startFailure; }
    // Stops listening and removes the socket file this server created (not a file that has
    // replaced it since). Connections already accepted keep their wait and get their answer.
    // On return the listening descriptor is closed.
    void stop();

    // Answers every connection that has sent its request and has no answer yet, whether or
    // not the handler has seen it (a request still on its way to this object's thread is
    // answered too). For quitting: what the store holds is answered first, this takes the
    // rest. Returns when the answers are queued for writing; see waitForAnswersWritten().
    void answerEveryWaiting(const ApprovalResponse &response);

    // Blocks the caller until every answered connection has written its answer (or failed
    // to), at most `timeout`. For quitting: answer everything pending, then wait here.
    // True when nothing answered is left unwritten.
    bool waitForAnswersWritten(std::chrono::milliseconds timeout);

    const QString &socketPath() const { return m_socketPath; }
    int serverFd() const { return m_serverFd.load(); }
    bool isRunning() const { return m_running.load(); }
    const ApprovalServerTimings &timings() const { return m_timings; }

    // The clamp on a request's timeout_ms.
    static std::chrono::milliseconds clampWait(quint64 timeoutMs, const ApprovalServerTimings &timings);

    // Longest socket path accepted, in UTF-8 bytes (the engine's platform limit, kept here).
    static constexpr int kMaxPathBytes = 103;

    struct Loop;

private:
    bool ensureLoop();
    void deliver(const ApprovalRequest &request, ApprovalResponder respond);
    void noteUnanswerable();
    void removeOwnSocketFile();

    QString m_socketPath;
    Handler m_handler;
    std::function<void()> m_unanswerableHandler;
    ApprovalServerTimings m_timings;
    std::atomic<int> m_serverFd{-1};
    std::atomic<bool> m_running{false};
    std::unique_ptr<Loop> m_loop;
    // The socket file this server created, by identity, so that stopping removes it and
    // nothing that has taken its place since.
    std::optional<platform::SocketFileId> m_boundFile;
    QString m_startFailure;
};

} // namespace gantrix
