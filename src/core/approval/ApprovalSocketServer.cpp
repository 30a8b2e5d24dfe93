#include "core/approval/ApprovalSocketServer.h"
#include "core/approval/ApprovalWire.h"

#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include "core/engine/ApprovalMessages.h"
#include "core/platform/Paths.h"
#include "core/platform/PrivateSocket.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace gantrix {

using approvalwire::Clock;
using approvalwire::closeFd;
using approvalwire::wake;
using std::chrono::milliseconds;

namespace {

constexpr size_t kReadChunk = 4096;
constexpr size_t kMaxRequestBytes = 131072;
constexpr int kListenBacklog = 16;
// Accepts per wake-up, so a burst of connects cannot starve the connections being served.
constexpr int kAcceptBurst = 64;
// After running out of descriptors, accepting pauses this long instead of spinning.
constexpr milliseconds kAcceptBackoff{50};

bool peerIsOurUser(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    return cred.uid == ::geteuid();
}

// A connection that failed on its way in; the listening socket is fine.
bool acceptErrorIsTransient(int err)
{
    switch (err) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case EPERM:
        return true;
    default:
        return false;
    }
}

// What lstat() says is at the socket path.
struct PathState
{
    bool exists = false;
    bool isSocket = false;
};

PathState inspect(const char *path)
{
    struct stat st
    {
    };
    if (::lstat(path, &st) != 0)
        return {};
    return {true, S_ISSOCK(st.st_mode)};
}

} // namespace

// The I/O thread: accepts, reads, waits and writes for every connection with one poll().
struct ApprovalSocketServer::Loop
{
    enum class Phase { Reading, Waiting, Writing };

    struct Connection
    {
        int fd = -1;
        Phase phase = Phase::Reading;
        std::string in;
        std::string out;
        size_t written = 0;
        // Reading: the request's deadline, counted from accept; waiting: the answer's
        // deadline; writing: the write limit.
        Clock::time_point due;
        std::shared_ptr<ApprovalResponder::Slot> slot;
        bool countsAsAnswered = false; // holds one of WireShared::unwritten
        bool reportedUnanswerable = false; // the owner has been told it can no longer be answered
    };

    Loop(ApprovalSocketServer *owner, std::shared_ptr<WireShared> shared)
        : owner(owner)
        , timings(owner->m_timings)
        , shared(std::move(shared))
    { }

    ApprovalSocketServer *const owner;
    const ApprovalServerTimings timings;
    const std::shared_ptr<WireShared> shared;
    std::thread thread;

    // Commands from the owner's thread, guarded by commandMutex.
    std::mutex commandMutex;
    std::condition_variable commandDone;
    int newListenFd = -1;
    bool dropListen = false;
    std::optional<ApprovalResponse> answerWaiting;
    bool terminate = false;
    uint64_t commandsDone = 0;

    // Owned by the I/O thread alone.
    int listenFd = -1;
    Clock::time_point acceptPausedUntil{};
    uint64_t nextId = 1;
    std::unordered_map<uint64_t, Connection> connections;

    void post(std::unique_lock<std::mutex> &lock)
    {
        const uint64_t ticket = commandsDone + 1;
        wake(shared->eventFd);
        commandDone.wait(lock, [&] { return commandsDone >= ticket; });
    }

    void run()
    {
        std::vector<pollfd> fds;
        std::vector<uint64_t> ids;
        for (;;) {
            if (!takeCommands())
                break;
            takeAnswers();
            const auto now = Clock::now();
            expire(now);

            fds.clear();
            ids.clear();
            fds.push_back({shared->eventFd, POLLIN, 0});
            const bool accepting = listenFd >= 0 && now >= acceptPausedUntil;
            if (accepting)
                fds.push_back({listenFd, POLLIN, 0});
            Clock::time_point next = Clock::time_point::max();
            if (listenFd >= 0 && !accepting)
                next = acceptPausedUntil;
            for (auto &[id, c] : connections) {
                short events = 0;
                if (c.phase == Phase::Reading)
                    events = POLLIN;
                else if (c.phase == Phase::Writing)
                    events = POLLOUT;
                // While waiting nothing more is read; hang-up and errors are still reported.
                fds.push_back({c.fd, events, 0});
                ids.push_back(id);
                next = std::min(next, c.due);
            }

            int timeoutMs = -1;
            if (next != Clock::time_point::max()) {
                const auto left = std::chrono::ceil<milliseconds>(next - now).count();
                timeoutMs = int(std::clamp<long long>(left, 0, 60000));
            }
            const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                // poll() failing otherwise means the descriptor table itself is unusable;
                // do not spin.
                std::this_thread::sleep_for(milliseconds(10));
                continue;
            }

            if (fds[0].revents & POLLIN) {
                uint64_t count = 0;
                [[maybe_unused]] ssize_t n = ::read(shared->eventFd, &count, sizeof count);
            }
            // Connections first: a hang-up frees its place before the next client asks for it.
            const size_t first = accepting ? 2 : 1;
            for (size_t i = first; i < fds.size(); ++i) {
                if (!fds[i].revents)
                    continue;
                auto it = connections.find(ids[i - first]);
                if (it == connections.end())
                    continue;
                service(it->first, it->second, fds[i].revents);
            }
            if (accepting && fds[1].revents && listenFd >= 0)
                acceptSome();
        }
        shutdownAll();
    }

    // Applies the owner's requests; false when the loop must end.
    bool takeCommands()
    {
        std::lock_guard lock(commandMutex);
        bool acted = false;
        if (dropListen) {
            closeListen();
            dropListen = false;
            acted = true;
        }
        if (newListenFd >= 0) {
            closeListen();
            listenFd = newListenFd;
            newListenFd = -1;
            acceptPausedUntil = {};
            acted = true;
        }
        if (answerWaiting) {
            answerEveryWaiting(*answerWaiting);
            answerWaiting.reset();
            acted = true;
        }
        if (terminate) {
            closeListen();
            return false;
        }
        if (acted) {
            ++commandsDone;
            commandDone.notify_all();
        }
        return true;
    }

    // Every connection that sent its request and has no answer yet gets `response`, whether
    // or not its request has reached the owner.
    void answerEveryWaiting(const ApprovalResponse &response)
    {
        std::vector<uint64_t> ids;
        for (auto &[id, c] : connections) {
            if (c.phase != Phase::Waiting || !c.slot)
                continue;
            std::lock_guard lock(c.slot->mutex);
            if (c.slot->answered || c.slot->closed)
                continue;
            c.slot->answered = true;
            c.slot->response = response;
            ids.push_back(id);
        }
        for (uint64_t id : ids) {
            {
                std::lock_guard lock(shared->mutex);
                ++shared->unwritten;
            }
            Connection &c = connections.at(id);
            c.countsAsAnswered = true;
            beginWrite(id, c);
        }
    }

    void closeListen()
    {
        if (listenFd < 0)
            return;
        ::shutdown(listenFd, SHUT_RDWR);
        ::close(listenFd);
        listenFd = -1;
    }

    void takeAnswers()
    {
        std::vector<std::shared_ptr<ApprovalResponder::Slot>> taken;
        {
            std::lock_guard lock(shared->mutex);
            taken.swap(shared->answered);
        }
        for (const auto &slot : taken) {
            const uint64_t id = slot->connectionId;
            auto it = connections.find(id);
            if (it == connections.end()) {
                // The connection ended between the answer and now: nothing left to write.
                slot->settle(false);
                finishAnswer();
                continue;
            }
            Connection &c = it->second;
            c.countsAsAnswered = true;
            if (c.phase == Phase::Waiting)
                beginWrite(id, c);
        }
    }

    void finishAnswer()
    {
        std::lock_guard lock(shared->mutex);
        if (shared->unwritten > 0)
            --shared->unwritten;
        if (shared->unwritten == 0)
            shared->flushed.notify_all();
    }

    void expire(Clock::time_point now)
    {
        std::vector<uint64_t> due;
        for (auto &[id, c] : connections) {
            if (c.phase == Phase::Waiting && c.slot) {
                // The owner may hold or move the deadline while the user reads the request.
                std::lock_guard lock(c.slot->mutex);
                c.due = c.slot->held ? Clock::time_point::max() : c.slot->deadline;
            }
            if (c.due <= now)
                due.push_back(id);
        }
        for (uint64_t id : due) {
            Connection &c = connections.at(id);
            switch (c.phase) {
            case Phase::Reading:
                finishReading(id, c);
                break;
            case Phase::Waiting:
                beginWrite(id, c);
                break;
            case Phase::Writing:
                drop(id);
                break;
            }
        }
    }

    // The lowest descriptor number a connection may not have. Descriptors are handed out
    // lowest first, so a connection's own number shows how few are left above it.
    static long long descriptorCeiling(int reserve)
    {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return std::numeric_limits<long long>::max();
        return (long long)limit.rlim_cur - reserve;
    }

    void acceptSome()
    {
        const long long ceiling = descriptorCeiling(timings.descriptorReserve);
        for (int i = 0; i < kAcceptBurst; ++i) {
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                const int err = errno;
                if (err == EAGAIN || err == EWOULDBLOCK)
                    return;
                if (err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM) {
                    acceptPausedUntil = Clock::now() + kAcceptBackoff;
                    return;
                }
                if (acceptErrorIsTransient(err))
                    continue;
                // The listening socket is unusable: stop accepting, and say so, so that the
                // next start() listens again and serverFd() names no closed descriptor.
                int current = listenFd;
                closeListen();
                if (owner->m_serverFd.compare_exchange_strong(current, -1))
                    owner->m_running.store(false);
                return;
            }
            if (!peerIsOurUser(fd) || fd >= ceiling) {
                ::close(fd);
                continue;
            }
            // At the cap the newcomer takes the place of the oldest connection still
            // sending its request, so that clients that trickle cannot keep the engine out.
            // With every place waiting for an answer (or writing one), it is refused.
            if (int(connections.size()) >= timings.maxConnections && !evictOldestReader()) {
                ::close(fd);
                continue;
            }
            Connection c;
            c.fd = fd;
            c.due = Clock::now() + timings.readTimeout;
            const uint64_t id = nextId++;
            // The request has usually arrived with the connect: read it now, not a poll later.
            readSome(id, connections.emplace(id, std::move(c)).first->second);
        }
    }

    bool evictOldestReader()
    {
        // Ids grow with each accept: the smallest reading one is the oldest.
        uint64_t oldest = 0;
        for (const auto &[id, c] : connections) {
            if (c.phase == Phase::Reading && (oldest == 0 || id < oldest))
                oldest = id;
        }
        if (oldest == 0)
            return false;
        drop(oldest);
        return true;
    }

    void service(uint64_t id, Connection &c, short revents)
    {
        switch (c.phase) {
        case Phase::Reading:
            readSome(id, c);
            break;
        case Phase::Waiting:
            if (revents & (POLLHUP | POLLERR | POLLNVAL))
                peerGone(id, c);
            break;
        case Phase::Writing:
            writeSome(id, c);
            break;
        }
    }

    void readSome(uint64_t id, Connection &c)
    {
        char buffer[kReadChunk];
        for (;;) {
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            // The deadline stays where accept put it: more bytes do not buy more time.
            c.in.append(buffer, size_t(n));
            if (std::memchr(buffer, '\n', size_t(n)) || c.in.size() > kMaxRequestBytes)
                break;
        }
        finishReading(id, c);
    }

    void finishReading(uint64_t id, Connection &c)
    {
        ApprovalRequestDecodeResult decoded
            = decodeApprovalRequestLine(QByteArrayView(c.in.data(), qsizetype(c.in.size())));
        c.in = std::string();
        if (!decoded.request) {
            drop(id);
            return;
        }
        std::optional<ApprovalRequest> &request = decoded.request;
        auto slot = std::make_shared<ApprovalResponder::Slot>();
        slot->connectionId = id;
        slot->waitLimit = ApprovalSocketServer::clampWait(request->timeoutMs, timings);
        slot->deadline = Clock::now() + slot->waitLimit;
        slot->shared = shared;
        c.slot = slot;
        c.phase = Phase::Waiting;
        c.due = slot->deadline;

        ApprovalResponder responder(slot);
        // Queued, so the handler runs on the owner's thread; dropped with the owner.
        QMetaObject::invokeMethod(
            owner, [owner = owner, request = std::move(*request), responder]() { owner->deliver(request, responder); },
            Qt::QueuedConnection);
    }

    void peerGone(uint64_t id, Connection &c)
    {
        bool answered = false;
        {
            std::lock_guard lock(c.slot->mutex);
            answered = c.slot->answered;
            c.slot->closed = true;
        }
        if (answered) {
            // Its answer is on its way to takeAnswers(); try it: the write reports the loss.
            beginWrite(id, c);
            return;
        }
        drop(id);
    }

    // Turns the slot's content (the answer, or the preset time-out deny) into the reply.
    void beginWrite(uint64_t id, Connection &c)
    {
        ApprovalResponse response;
        bool answered = false;
        {
            std::lock_guard lock(c.slot->mutex);
            c.slot->closed = true;
            response = c.slot->response;
            answered = c.slot->answered;
        }
        if (!answered && !c.reportedUnanswerable) {
            c.reportedUnanswerable = true;
            noteUnanswerable();
        }
        const QByteArray line = encodeApprovalResponseLine(response);
        if (line.isEmpty()) {
            drop(id);
            return;
        }
        c.out.assign(line.constData(), size_t(line.size()));
        c.written = 0;
        c.phase = Phase::Writing;
        c.due = Clock::now() + timings.writeTimeout;
        writeSome(id, c);
    }

    void writeSome(uint64_t id, Connection &c)
    {
        while (c.written < c.out.size()) {
            const ssize_t n
                = ::send(c.fd, c.out.data() + c.written, c.out.size() - c.written, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (n <= 0)
                break;
            c.written += size_t(n);
        }
        if (c.countsAsAnswered && c.written == c.out.size())
            c.slot->settle(true);
        drop(id);
    }

    void drop(uint64_t id)
    {
        auto it = connections.find(id);
        if (it == connections.end())
            return;
        Connection &c = it->second;
        if (c.slot) {
            bool answered = false;
            {
                std::lock_guard lock(c.slot->mutex);
                c.slot->closed = true;
                answered = c.slot->answered;
            }
            // An answer cut off (write time-out, peer gone) was not delivered.
            c.slot->settle(false);
            if (!answered && !c.reportedUnanswerable)
                noteUnanswerable();
        }
        ::close(c.fd);
        const bool counted = c.countsAsAnswered;
        connections.erase(it);
        if (counted)
            finishAnswer();
    }

    // A delivered request can no longer be answered (its peer left, its deadline passed). The
    // owner hears of it once per batch, on its own thread, and sweeps what it holds.
    void noteUnanswerable()
    {
        if (shared->unanswerablePending.exchange(true))
            return;
        QMetaObject::invokeMethod(
            owner,
            [owner = owner, shared = shared] {
                shared->unanswerablePending.store(false);
                owner->noteUnanswerable();
            },
            Qt::QueuedConnection);
    }

    // At destruction: answers already given get one try to go out; everything else is closed.
    void shutdownAll()
    {
        takeAnswers();
        while (!connections.empty())
            drop(connections.begin()->first);
        // Answers given from now on find no connection; release their waiters as well.
        std::lock_guard lock(shared->mutex);
        shared->unwritten = 0;
        shared->answered.clear();
        shared->flushed.notify_all();
    }
};

ApprovalSocketServer::ApprovalSocketServer(
    std::optional<QString> socketPath, Handler handler, ApprovalServerTimings timings, QObject *parent)
    : QObject(parent)
    , m_socketPath(socketPath ? *socketPath : paths::approvalSocketPath())
    , m_handler(std::move(handler))
    , m_timings(timings)
{ }

ApprovalSocketServer::~ApprovalSocketServer()
{
    stop();
    if (m_loop && m_loop->thread.joinable()) {
        {
            std::lock_guard lock(m_loop->commandMutex);
            m_loop->terminate = true;
        }
        wake(m_loop->shared->eventFd);
        m_loop->thread.join();
    }
}

milliseconds ApprovalSocketServer::clampWait(quint64 timeoutMs, const ApprovalServerTimings &timings)
{
    const auto lo = quint64(timings.minWait.count());
    const auto hi = quint64(std::max(timings.maxWait, timings.minWait).count());
    return milliseconds(qint64(std::clamp(timeoutMs, lo, hi)));
}

bool ApprovalSocketServer::ensureLoop()
{
    if (m_loop && m_loop->thread.joinable())
        return true;
    const int eventFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (eventFd < 0)
        return false;
    auto loop = std::make_unique<Loop>(this, std::make_shared<WireShared>(eventFd));
    try {
        loop->thread = std::thread([l = loop.get()] { l->run(); });
    } catch (const std::system_error &) {
        return false;
    }
    m_loop = std::move(loop);
    return true;
}

void ApprovalSocketServer::start()
{
    if (m_running.load())
        return;
    const auto fail = [this](const QString &why) { m_startFailure = why; };
    const auto failWithErrno = [&fail](const char *step, int error) {
        fail(QLatin1String(step) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
    };

    const QByteArray path = QFile::encodeName(m_socketPath);
    QDir().mkpath(QFileInfo(m_socketPath).absolutePath());
    // A socket left by an earlier run is replaced. Anything else (a file, a symlink, a
    // directory) is not ours to delete: bind() then fails and the server does not listen.
    const PathState before = inspect(path.constData());
    if (before.isSocket)
        ::unlink(path.constData());

    if (path.isEmpty() || path.size() > kMaxPathBytes || path.contains('\0')) {
        fail(path.size() > kMaxPathBytes ? QStringLiteral("its path is longer than %1 bytes").arg(kMaxPathBytes)
                                         : QStringLiteral("its path cannot name a file"));
        return;
    }
    const platform::PrivateSocket socket = platform::listenPrivately(path, kListenBacklog);
    switch (socket.failure) {
    case platform::PrivateSocket::Failure::None:
        break;
    case platform::PrivateSocket::Failure::Path:
        fail(QStringLiteral("its path cannot name a file"));
        return;
    case platform::PrivateSocket::Failure::Socket:
        failWithErrno("socket", socket.error);
        return;
    case platform::PrivateSocket::Failure::Chmod:
        failWithErrno("chmod", socket.error);
        return;
    case platform::PrivateSocket::Failure::Bind: {
        const QFileInfo folder(QFileInfo(m_socketPath).absolutePath());
        if (before.exists && !before.isSocket)
            fail(QStringLiteral("another file is in its place"));
        else if (folder.exists() && !folder.isDir())
            fail(QStringLiteral("a file is in the place of its folder"));
        else if (!folder.exists())
            fail(QStringLiteral("its folder could not be made"));
        else
            failWithErrno("bind", socket.error);
        return;
    }
    case platform::PrivateSocket::Failure::NotPrivate:
        fail(QStringLiteral("its file could not be made private to this user"));
        return;
    case platform::PrivateSocket::Failure::Listen:
        failWithErrno("listen", socket.error);
        return;
    }
    if (!ensureLoop()) {
        fail(QStringLiteral("no thread could be started to serve it"));
        ::close(socket.fd);
        platform::removeSocketFile(path, socket.file);
        return;
    }
    const int fd = socket.fd;
    m_boundFile = socket.file;
    m_startFailure.clear();

    std::unique_lock lock(m_loop->commandMutex);
    m_loop->newListenFd = fd;
    m_serverFd.store(fd);
    m_running.store(true);
    m_loop->post(lock);
}

bool ApprovalSocketServer::listenAgainIfGone()
{
    if (m_running.load()) {
        // Its file still in place (or something else there that is not ours to replace).
        if (inspect(QFile::encodeName(m_socketPath).constData()).exists)
            return true;
        // Unreachable by path though still open: the directory was deleted, or the file.
        stop();
    }
    start();
    return m_running.load();
}

void ApprovalSocketServer::stop()
{
    m_running.store(false);
    if (m_loop && m_loop->thread.joinable()) {
        std::unique_lock lock(m_loop->commandMutex);
        m_loop->dropListen = true;
        m_loop->post(lock);
    }
    m_serverFd.store(-1);
    removeOwnSocketFile();
}

void ApprovalSocketServer::removeOwnSocketFile()
{
    if (!m_boundFile)
        return;
    // Only the socket this server bound: by now the path may name another instance's live
    // socket, or something that is not a socket at all.
    platform::removeSocketFile(QFile::encodeName(m_socketPath), *m_boundFile);
    m_boundFile.reset();
}

void ApprovalSocketServer::answerEveryWaiting(const ApprovalResponse &response)
{
    if (!m_loop || !m_loop->thread.joinable())
        return;
    std::unique_lock lock(m_loop->commandMutex);
    m_loop->answerWaiting = response;
    m_loop->post(lock);
}

bool ApprovalSocketServer::waitForAnswersWritten(milliseconds timeout)
{
    if (!m_loop)
        return true;
    std::unique_lock lock(m_loop->shared->mutex);
    return m_loop->shared->flushed.wait_for(lock, timeout, [&] { return m_loop->shared->unwritten == 0; });
}

void ApprovalSocketServer::noteUnanswerable()
{
    if (m_unanswerableHandler)
        m_unanswerableHandler();
}

void ApprovalSocketServer::deliver(const ApprovalRequest &request, ApprovalResponder respond)
{
    if (m_handler)
        m_handler(request, std::move(respond));
}

} // namespace gantrix
