#pragma once

// The approval socket server against real client sockets written here: the clocks, requests
// and server the tests share.
#include "core/approval/ApprovalSocketServer.h"
#include "core/store/PricingEventMonitor.h"

#include "core/engine/ApprovalMessages.h"
#include "support/ApprovalClient.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <cstring>
#include <future>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace gantrix::test {

using namespace std::chrono_literals;

// Short clocks where a test waits one out (silence, the clamped minimum, a stuck reader);
// a long maximum wait, so that a test answering a request with a large timeout_ms never
// races the deadline on a loaded machine, and costs nothing when the answer comes at once.
inline ApprovalServerTimings fastTimings()
{
    ApprovalServerTimings t;
    t.readTimeout = 250ms;
    t.minWait = 250ms;
    t.maxWait = 30000ms;
    t.writeTimeout = 500ms;
    return t;
}

inline std::string requestJson(
    const std::string &id, const std::string &timeout = "60000", const std::string &extra = {})
{
    return R"({"id":")" + id
        + R"(","client":"claude-code","cmd":"rm -rf build","raw_cmd":"rm -rf build",)"
          R"("cwd":"/tmp/p","project":"p","risk_level":"high","timeout_ms":)"
        + timeout + R"(,"ts":1700000000000)" + extra + "}";
}

inline std::string line(const ApprovalResponse &r)
{
    return encodeApprovalResponseLine(r).toStdString();
}

// Runs `f` off the main thread while the main thread serves queued calls (the handler).
template <typename F> auto pumping(F &&f) -> decltype(f())
{
    auto future = std::async(std::launch::async, std::forward<F>(f));
    // Waits on the future itself between rounds of queued calls, never a fixed sleep.
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (future.wait_for(200us) != std::future_status::ready);
    return future.get();
}

inline ApprovalResponse answerFor(const QString &id)
{
    return {ApprovalDecision::allowOnce, std::nullopt, QStringLiteral("for ") + id};
}

inline ApprovalResponse answerFor(const ApprovalRequest &r)
{
    return answerFor(r.id);
}

// The reply the default handler gives to the request with this id.
inline std::string answeredLine(const char *id)
{
    return line(answerFor(QString::fromLatin1(id)));
}

struct Received
{
    ApprovalRequest request;
    ApprovalResponder respond;
};

class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override { path = test::makeTempDir(QStringLiteral("sock")) + QStringLiteral("/approval.sock"); }

    // A server whose handler answers each request at once with answerFor(), or keeps it
    // when `hold` is set.
    void makeServer(ApprovalServerTimings timings = fastTimings())
    {
        server = std::make_unique<ApprovalSocketServer>(
            path,
            [this](const ApprovalRequest &request, ApprovalResponder respond) {
                onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
                received.push_back({request, respond});
                if (!hold)
                    respond(answerFor(request));
            },
            timings);
    }

    void startServer(ApprovalServerTimings timings = fastTimings())
    {
        makeServer(timings);
        server->start();
        ASSERT_TRUE(server->isRunning());
    }

    QString path;
    std::unique_ptr<ApprovalSocketServer> server;
    std::vector<Received> received;
    bool hold = false;
    bool onMainThread = true;
};

} // namespace gantrix::test
