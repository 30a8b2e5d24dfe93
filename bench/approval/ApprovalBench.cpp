// The approval round trip through the real server (connect, request line, the handler answers
// at once on the main thread, response line) beside a plain Unix-socket echo (the floor), and
// 500 connections held open at once.
#include "approval/ApprovalSocketServer.h"
#include "engine/ApprovalMessages.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace gantrix;
using Clock = std::chrono::steady_clock;

namespace {

// Set in main before the benchmarks run. Each benchmark appends its own socket name, so they share
// the directory but not a path.
QString g_dir;

// The final newline ends the request; the echo thread below reads until it finds one. The id is
// "b" and the number, so 7 gives "b7", and BM_HeldConnections rebuilds that id to work out which
// reply belongs on which socket.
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
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    std::memcpy(a.sun_path, p.constData(), size_t(p.size()));
    return a;
}

// Returns a connected descriptor that the caller must close, or -1 when the connect fails, in
// which case the socket is already closed.
int connectTo(const sockaddr_un &a, bool nonBlocking = false)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    if (nonBlocking)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// The end of the reply is the server closing the connection, not a newline, so this blocks until
// then. An error ends it the same way; the callers find a short reply by comparing the text.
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
    // The index is cut to a whole number and held to the last element: 5000 samples give index
    // 2500 for p50 and 4950 for p99.
    auto at = [&](double q) { return micros[std::min(micros.size() - 1, size_t(q * double(micros.size())))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
}

// The floor: a thread that reads one line and writes one line back, per connection.
void BM_UnixSocketEchoFloor(benchmark::State &state)
{
    const QString path = g_dir + QStringLiteral("/echo.sock");
    // A run of this function leaves its socket file behind, and bind fails on a path that exists,
    // so a repeated run has to remove it first.
    QFile::remove(path);
    const sockaddr_un a = addressOf(path);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::bind(listener, reinterpret_cast<const sockaddr *>(&a), sizeof a);
    ::listen(listener, 16);
    const std::string reply
        = encodeApprovalResponseLine({ApprovalDecision::allowOnce, std::nullopt, QStringLiteral("Allowed once")})
              .toStdString();
    std::thread echo([&] {
        for (;;) {
            // Blocks between connections. The shutdown of the listener after the timed loop makes
            // it fail, and that is the thread's only way out.
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0)
                return;
            std::string in;
            char buf[4096];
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
    echo.join();
}
BENCHMARK(BM_UnixSocketEchoFloor)->Unit(benchmark::kMicrosecond)->Iterations(5000);

// The real server; this thread is both the client and the main thread that answers.
void BM_ApprovalRoundTrip(benchmark::State &state)
{
    const QString path = g_dir + QStringLiteral("/approval.sock");
    const ApprovalResponse answer{ApprovalDecision::allowOnce, std::nullopt, QStringLiteral("Allowed once")};
    // A plain int is enough because the handler runs on this thread, inside processEvents below.
    int handled = 0;
    ApprovalSocketServer server(path, [&](const ApprovalRequest &, ApprovalResponder respond) {
        respond(answer);
        ++handled;
    });
    server.start();
    // Without a server nothing would raise handled, and the wait in the loop would not end.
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
        const int before = handled;
        while (handled == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // This read blocks the event loop, so the reply must reach the socket without further help
        // from this thread.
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
    // Declared before the server because its handler fills this by reference; locals are destroyed
    // in reverse, so the list outlives the server.
    std::vector<std::pair<QString, ApprovalResponder>> waiting;
    ApprovalSocketServer server(
        path, [&](const ApprovalRequest &r, ApprovalResponder respond) { waiting.emplace_back(r.id, respond); });
    server.start();
    const sockaddr_un a = addressOf(path);
    auto answerFor = [](const QString &id) {
        return ApprovalResponse{ApprovalDecision::deny, std::nullopt, QStringLiteral("Blocked ") + id};
    };
    // Counts both a responder that returns false and a reply that differs from the expected one,
    // over all iterations, so one request can add two.
    int lost = 0;
    std::vector<double> allAnsweredMs;
    for (auto _ : state) {
        // Entries left from the iteration before would satisfy the wait for count at once.
        waiting.clear();
        std::vector<int> fds;
        for (int i = 0; i < count; ++i) {
            const int fd = connectTo(a);
            const std::string request = requestLine(i);
            ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            fds.push_back(fd);
        }
        // Starts after the last send, so connecting is left out and the figure covers handing
        // over, answering and writing.
        const auto t0 = Clock::now();
        while (int(waiting.size()) < count)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        for (auto &[id, respond] : waiting)
            lost += respond(answerFor(id)) ? 0 : 1;
        server.waitForAnswersWritten(std::chrono::seconds(5));
        allAnsweredMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        for (int i = 0; i < count; ++i) {
            // Requests may reach the handler in another order than they were sent, so the expected
            // text comes from the socket's own number: socket 7 must read "Blocked b7".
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

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before the benchmarks call processEvents, and the
    // temporary directory must outlive them, as its destructor deletes it.
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/gantrix-bench-XXXXXX"));
    g_dir = dir.path();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
