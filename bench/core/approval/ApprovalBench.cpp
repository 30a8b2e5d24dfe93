// The approval round trip through the real server (connect, request line, the handler answers
// at once on the main thread, response line) beside a plain Unix-socket echo (the floor), and
// 500 connections held open at once, and the round trip idle and under a flood.
#include "core/approval/ApprovalSocketServer.h"
#include "core/store/AppState.h"
#include "core/engine/ApprovalMessages.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace gantrix;
using Clock = std::chrono::steady_clock;

namespace {

// Filled in main from the temporary directory; the socket files of all four benchmarks live under
// it and go when it is deleted.
QString g_dir;

// Each request is one line of JSON ended by a newline. Only the id changes, "b0", "b1" and so on;
// it must not begin with "probe", the prefix by which BM_RoundTripUnderFlood picks out its own
// measuring requests.
std::string requestLine(int i)
{
    return R"({"id":"b)" + std::to_string(i)
        + R"(","client":"claude-code","cmd":"git push --force origin main","raw_cmd":"git push --force origin main",)"
          R"("cwd":"/home/dev/project","project":"project","risk_level":"critical","reasons":["force push"],)"
          R"("suggested_pattern":"git push --force *","timeout_ms":60000,"ts":1700000000000})"
          "\n";
}

sockaddr_un addressOf(const QString &path)
{
    // The zeroed struct leaves the bytes after the copied path as NULs; the copy itself brings no
    // terminator.
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    std::memcpy(a.sun_path, p.constData(), size_t(p.size()));
    return a;
}

int connectTo(const sockaddr_un &a, bool nonBlocking = false)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    // Set only once connected, so the connect itself may still block; it is the later sends that
    // fail at once rather than wait. The flooding thread asks for this.
    if (nonBlocking)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

std::string readToEnd(int fd)
{
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return out;
        out.append(buf, size_t(n));
    }
}

void report(benchmark::State &state, std::vector<double> &micros)
{
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    // Truncates q times the count and caps it at the last index. With 5000 samples p99 is index
    // 4950, so the 50 slowest lie at or above it.
    auto at = [&](double q) { return micros[std::min(micros.size() - 1, size_t(q * double(micros.size())))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
}

// The floor: a thread that reads one line and writes one line back, per connection.
void BM_UnixSocketEchoFloor(benchmark::State &state)
{
    const QString path = g_dir + QStringLiteral("/echo.sock");
    QFile::remove(path);
    const sockaddr_un a = addressOf(path);
    // Bound and listening before the thread starts, so a connect made before the first accept
    // waits in the backlog instead of being refused.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::bind(listener, reinterpret_cast<const sockaddr *>(&a), sizeof a);
    ::listen(listener, 16);
    // Encoded once, outside the timing, from the same answer as BM_ApprovalRoundTrip gives, so
    // both benchmarks read back the same bytes.
    const std::string reply
        = encodeApprovalResponseLine({ApprovalDecision::allowOnce, std::nullopt, QStringLiteral("Allowed once")})
              .toStdString();
    std::thread echo([&] {
        for (;;) {
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0)
                return;
            std::string in;
            char buf[4096];
            // A stream socket may deliver the line in pieces, so reading goes on to the newline. A
            // client that closes early ends only this loop, and the thread goes on to the next
            // connection.
            while (in.find('\n') == std::string::npos) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                in.append(buf, size_t(n));
            }
            ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(fd);
        }
    });

    const std::string request = requestLine(0);
    std::vector<double> micros;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const int fd = connectTo(a);
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        const std::string got = readToEnd(fd);
        ::close(fd);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        if (got != reply)
            state.SkipWithError("echo lost its reply");
    }
    report(state, micros);
    ::shutdown(listener, SHUT_RDWR);
    ::close(listener);
    // The thread uses listener and reply by reference, so it has to end before they go out of
    // scope.
    echo.join();
}
BENCHMARK(BM_UnixSocketEchoFloor)->Unit(benchmark::kMicrosecond)->Iterations(5000);

// The real server; this thread is both the client and the main thread that answers.
void BM_ApprovalRoundTrip(benchmark::State &state)
{
    const QString path = g_dir + QStringLiteral("/approval.sock");
    const ApprovalResponse answer{ApprovalDecision::allowOnce, std::nullopt, QStringLiteral("Allowed once")};
    int handled = 0;
    ApprovalSocketServer server(path, [&](const ApprovalRequest &, ApprovalResponder respond) {
        respond(answer);
        ++handled;
    });
    server.start();
    if (!server.isRunning()) {
        state.SkipWithError("server did not start");
        return;
    }
    const sockaddr_un a = addressOf(path);
    const std::string request = requestLine(0);
    const std::string expected = encodeApprovalResponseLine(answer).toStdString();
    std::vector<double> micros;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const int fd = connectTo(a);
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        // No events have been processed since the send, so this request cannot have been counted
        // yet.
        const int before = handled;
        // Sleeps until events arrive rather than spinning; it loops because the event that wakes
        // it need not be this request.
        while (handled == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const std::string got = readToEnd(fd);
        ::close(fd);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        if (got != expected)
            state.SkipWithError("approval lost its reply");
    }
    report(state, micros);
}
BENCHMARK(BM_ApprovalRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(5000);

// 500 engines waiting at once; the main thread answers each once, each with its own answer.
void BM_HeldConnections(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QString path = g_dir + QStringLiteral("/held.sock");
    std::vector<std::pair<QString, ApprovalResponder>> waiting;
    // The handler keeps the responder and returns, which leaves the connection open and unanswered
    // until the loop below calls it.
    ApprovalSocketServer server(
        path, [&](const ApprovalRequest &r, ApprovalResponder respond) { waiting.emplace_back(r.id, respond); });
    server.start();
    const sockaddr_un a = addressOf(path);
    // Sender and check both build the answer from the id, so a reply sent down the wrong
    // connection does not match and counts as lost.
    auto answerFor = [](const QString &id) {
        return ApprovalResponse{ApprovalDecision::deny, std::nullopt, QStringLiteral("Blocked ") + id};
    };
    int lost = 0;
    std::vector<double> allAnsweredMs;
    for (auto _ : state) {
        waiting.clear();
        std::vector<int> fds;
        for (int i = 0; i < count; ++i) {
            const int fd = connectTo(a);
            const std::string request = requestLine(i);
            ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            fds.push_back(fd);
        }
        const auto t0 = Clock::now();
        while (int(waiting.size()) < count)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        for (auto &[id, respond] : waiting)
            lost += respond(answerFor(id)) ? 0 : 1;
        // Waits at most five seconds for the replies to be written, so the time taken next
        // includes the writing.
        server.waitForAnswersWritten(std::chrono::seconds(5));
        allAnsweredMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        for (int i = 0; i < count; ++i) {
            const std::string expected
                = encodeApprovalResponseLine(answerFor(QStringLiteral("b%1").arg(i))).toStdString();
            lost += readToEnd(fds[size_t(i)]) == expected ? 0 : 1;
            ::close(fds[size_t(i)]);
        }
    }
    state.counters["lost"] = lost;
    std::sort(allAnsweredMs.begin(), allAnsweredMs.end());
    state.counters["arrive_to_written_ms_p50"] = allAnsweredMs[allAnsweredMs.size() / 2];
}
BENCHMARK(BM_HeldConnections)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(20);

// RSS of this process in megabytes (from /proc, Linux).
double residentMegabytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The second field is the resident set in pages: 25600 pages of 4096 bytes give 100. A file
    // that cannot be opened or has too few fields gives 0.
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// One answered round trip through the store's server while the main thread also serves
// whatever else arrives.
double probeOnce(const sockaddr_un &a, const std::string &request, const std::string &expected, int &handled,
    benchmark::State &state)
{
    const auto t0 = Clock::now();
    const int fd = connectTo(a);
    // Without a connection no request would arrive to raise handled, and the wait below would not
    // end.
    if (fd < 0) {
        state.SkipWithError("the probe could not connect");
        return 0;
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    const int before = handled;
    // Only probes raise handled. Flood requests delivered during this wait are processed here as
    // well, so a probe's time includes the work queued ahead of it, which is what the benchmark
    // measures.
    while (handled == before)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const std::string got = readToEnd(fd);
    ::close(fd);
    if (got != expected)
        state.SkipWithError("a probe lost its reply");
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

// The answered round trip idle, then under a flood of 10,000 requests (a third sent and
// dropped at once, a third trickling a byte and holding on, a third waiting for their reply)
// that go into a real store as the application's do. Also: the main thread's time to take the
// whole flood in, resident memory before, at the end of the flood and after quitting, and
// how long quitting (answering everything pending) took.
void BM_RoundTripUnderFlood(benchmark::State &state)
{
    const int floodSize = int(state.range(0));
    const QString path = g_dir + QStringLiteral("/flood.sock");
    const ApprovalResponse answer{ApprovalDecision::allowOnce, std::nullopt, QStringLiteral("Allowed once")};
    for (auto _ : state) {
        auto store = std::make_unique<AppState>(false);
        int handled = 0;
        int flooded = 0;
        ApprovalSocketServer server(path, [&](const ApprovalRequest &r, ApprovalResponder respond) {
            // Probes are answered on the spot and stay out of the store; everything else is queued
            // there with its responder.
            if (r.id.startsWith(QStringLiteral("probe"))) {
                respond(answer);
                ++handled;
                return;
            }
            // Trickling clients send no complete line, so with 10,000 clients, of which 3333
            // trickle, this reaches 6667 at most.
            ++flooded;
            store->enqueueApproval(r, ApprovalRespond(respond));
        });
        // Both hooks are in place before start, so they exist when the first client arrives. Each
        // refers to the other object, which fixes the order of the teardown below.
        server.setUnanswerableHandler([&] { store->sweepUnanswerableApprovals(); });
        store->waitForAnswersWritten = [&](std::chrono::milliseconds t) { return server.waitForAnswersWritten(t); };
        server.start();
        if (!server.isRunning()) {
            state.SkipWithError("server did not start");
            return;
        }
        const sockaddr_un a = addressOf(path);
        const std::string probe = R"({"id":"probe","client":"c","cmd":"ls","raw_cmd":"ls","cwd":"/","project":"p",)"
                                  R"("risk_level":"low","timeout_ms":60000,"ts":1})"
                                  "\n";
        const std::string expected = encodeApprovalResponseLine(answer).toStdString();
        constexpr int kProbes = 2000;

        const double rssBefore = residentMegabytes();
        std::vector<double> idle, flood;
        for (int i = 0; i < kProbes; ++i)
            idle.push_back(probeOnce(a, probe, expected, handled, state));

        std::atomic<bool> floodDone{false};
        // Filled by the flooding thread alone and read here only after the join, so it needs no
        // lock.
        std::vector<int> held; // the trickling and the waiting clients, kept until after quitting
        std::thread flooder([&] {
            for (int i = 0; i < floodSize; ++i) {
                const int fd = connectTo(a, true);
                // A failed connect is passed over, so the flood can come out smaller than
                // floodSize.
                if (fd < 0)
                    continue;
                const std::string line = requestLine(i);
                switch (i % 3) {
                case 0: // fire and forget
                    ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
                    ::close(fd);
                    break;
                case 1: // trickle: one byte, then nothing
                    ::send(fd, line.data(), 1, MSG_NOSIGNAL);
                    held.push_back(fd);
                    break;
                default: // wait for the reply (read at the end)
                    ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
                    held.push_back(fd);
                    break;
                }
            }
            floodDone = true;
        });
        const auto floodStart = Clock::now();
        while (!floodDone.load())
            flood.push_back(probeOnce(a, probe, expected, handled, state));
        // The flag means the last client has sent, not that everything has been delivered. These
        // extra probes keep the event loop running over the remainder, and their times count
        // towards the flood's percentiles.
        for (int i = 0; i < 200; ++i)
            flood.push_back(probeOnce(a, probe, expected, handled, state));
        flooder.join();
        // Includes the 200 closing probes, so it is the time to take the flood in, not just to
        // send it.
        const double floodMs = std::chrono::duration<double, std::milli>(Clock::now() - floodStart).count();
        const double rssFlood = residentMegabytes();
        const qsizetype waitingAtEnd = store->approvalQueue().size();

        const auto quitStart = Clock::now();
        // Denying comes before stop so that the server is still there to write the replies.
        store->denyAllPendingOnShutdown();
        server.stop();
        const double quitMs = std::chrono::duration<double, std::milli>(Clock::now() - quitStart).count();
        // Closed after quit_ms is taken, so the held connections are still open while the shutdown
        // steps run.
        for (int fd : held)
            ::close(fd);
        // The store goes while server still exists, because its waitForAnswersWritten hook uses
        // server; it goes after stop, because the server's handlers use the store.
        store.reset();
        QCoreApplication::processEvents();
        const double rssAfter = residentMegabytes();

        std::vector<double> idleSorted = idle, floodSorted = flood;
        std::sort(idleSorted.begin(), idleSorted.end());
        std::sort(floodSorted.begin(), floodSorted.end());
        // Samples are in microseconds; dividing by 1000 gives milliseconds. The 2000 idle samples
        // put p99 at index 1980.
        auto at = [](const std::vector<double> &v, double q) {
            return v.empty() ? 0.0 : v[std::min(v.size() - 1, size_t(q * double(v.size())))] / 1000.0;
        };
        state.counters["idle_p50_ms"] = at(idleSorted, 0.5);
        state.counters["idle_p99_ms"] = at(idleSorted, 0.99);
        state.counters["flood_p50_ms"] = at(floodSorted, 0.5);
        state.counters["flood_p99_ms"] = at(floodSorted, 0.99);
        state.counters["flood_ms"] = floodMs;
        state.counters["delivered"] = flooded;
        state.counters["waiting_at_end"] = double(waitingAtEnd);
        state.counters["quit_ms"] = quitMs;
        state.counters["rss_before_mb"] = rssBefore;
        state.counters["rss_flood_mb"] = rssFlood;
        state.counters["rss_after_mb"] = rssAfter;
        std::printf("round trip idle: p50 %.2f ms, p99 %.2f ms; under a flood of %d: p50 %.2f ms, p99 %.2f ms; "
                    "flood taken in %.0f ms, quit %.1f ms, RSS %.1f -> %.1f -> %.1f MB\n",
            at(idleSorted, 0.5), at(idleSorted, 0.99), floodSize, at(floodSorted, 0.5), at(floodSorted, 0.99), floodMs,
            quitMs, rssBefore, rssFlood, rssAfter);
    }
}
// One iteration only: the counters are assigned, not added up, so a second would replace the first
// one's figures.
BENCHMARK(BM_RoundTripUnderFlood)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The flood holds thousands of client sockets.
    rlimit files{};
    // Server and clients share this process, so a held connection takes a descriptor at each end:
    // 6666 of them need about 13,300. The soft limit is raised to the hard one, which needs no
    // privilege; with a low hard limit some connects fail.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/gantrix-bench-XXXXXX"));
    g_dir = dir.path();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
