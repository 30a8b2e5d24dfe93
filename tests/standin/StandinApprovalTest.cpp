#include "StandinRunner.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <atomic>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace gantrix::test;

namespace {

// Must be the path the engine connects to, or no exchange takes place.
QString socketPath()
{
    return testHome() + "/Library/Application Support/Gantrix/approval.sock";
}

// The app's side of one exchange, kept tiny: accept one connection, read the request line,
// answer with `reply` (nothing at all when it is empty) and close.
class OneShotApprovalServer
{
public:
    // Binds and listens before returning, so an engine started on the next line can connect even
    // if the thread has not reached accept() yet.
    explicit OneShotApprovalServer(QByteArray reply)
        : m_reply(std::move(reply))
    {
        QDir().mkpath(QFileInfo(socketPath()).absolutePath());
        // bind() fails on a path that already exists, so a socket file left by an earlier run has
        // to go first.
        QFile::remove(socketPath());
        // SOCK_CLOEXEC keeps the listening descriptor out of the engine processes the tests start.
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(socketPath());
        // The extra byte copies the terminating NUL; path and NUL together must fit in sun_path.
        memcpy(addr.sun_path, p.constData(), size_t(p.size()) + 1);
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
        EXPECT_EQ(::listen(m_fd, 4), 0);
        m_thread = std::thread([this] { serve(); });
    }
    ~OneShotApprovalServer()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        // Destroying a joinable std::thread ends the program, and serve() uses the members, so the
        // thread has to finish first. The shutdown above is there to wake an accept() that no
        // client reached.
        m_thread.join();
        QFile::remove(socketPath());
    }
    // Not locked. serve() appends its last byte before it replies or closes, so read this once the
    // engine has had its answer.
    QByteArray request() const { return m_request; }

private:
    void serve()
    {
        const int c = ::accept(m_fd, nullptr, nullptr);
        if (c < 0)
            return;
        char buf[4096];
        // A stream socket may deliver the line in pieces, so read until a newline arrives or the
        // peer closes. Bytes that come along after the newline are kept, which lets a test notice
        // a second line.
        while (!m_request.contains('\n')) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            m_request.append(buf, n);
        }
        // MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE that
        // would end the test program.
        if (!m_reply.isEmpty())
            ::send(c, m_reply.constData(), size_t(m_reply.size()), MSG_NOSIGNAL);
        ::close(c);
    }

    QByteArray m_reply;
    QByteArray m_request;
    int m_fd = -1;
    std::thread m_thread;
};

// What the app answers, and the verdict and decision the engine should then print.
struct VerdictCase
{
    const char *reply;
    const char *verdict;
    const char *decision;
};

TEST(StandinTestApproval, SendsOneRequestLineAndPrintsTheVerdictItReceived)
{
    // The last two rows cover a connection closed without an answer and a reply that is not JSON:
    // both must count as a denial.
    const VerdictCase cases[] = {
        {"{\"decision\":\"allow_once\",\"reason\":\"Allowed once\"}\n", "allowed", "allow_once"},
        {"{\"decision\":\"allow_repo\",\"pattern\":\"git push *\",\"reason\":\"Allowlisted\"}\n", "allowed",
            "allow_repo"},
        {"{\"decision\":\"deny\",\"reason\":\"Blocked by user\"}\n", "blocked", "deny"},
        {"{\"decision\":\"lock_read_only\",\"reason\":\"Switched to Read-Only mode\"}\n", "blocked", "lock_read_only"},
        {"", "blocked", "deny"},
        {"not json\n", "blocked", "deny"},
    };
    // A fresh engine and server for each case. The server's destructor frees the socket path
    // before the next round binds it.
    for (const VerdictCase &c : cases) {
        Standin engine;
        OneShotApprovalServer server(c.reply);
        const StandinRun r = engine.run(
            {"test-approval", "git push --force origin main", "--client", "claude-code", "--cwd", "/srv/billing-api"});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QJsonObject out = r.json();
        EXPECT_EQ(out.value("verdict").toString(), c.verdict) << c.reply;
        EXPECT_EQ(out.value("decision").toString(), c.decision) << c.reply;
        // The app reads the verdict as the JSON string "allowed" in the text.
        EXPECT_EQ(r.out.contains("\"allowed\""), QByteArray(c.verdict) == "allowed") << c.reply;

        const QByteArray line = server.request();
        ASSERT_TRUE(line.endsWith('\n'));
        EXPECT_EQ(line.count('\n'), 1) << "one request line";
        const QJsonObject req = QJsonDocument::fromJson(line).object();
        EXPECT_EQ(req.value("cmd").toString(), "git push --force origin main");
        EXPECT_EQ(req.value("raw_cmd").toString(), "git push --force origin main");
        EXPECT_EQ(req.value("client").toString(), "claude-code");
        EXPECT_EQ(req.value("cwd").toString(), "/srv/billing-api");
        // The project is the last part of the cwd: /srv/billing-api gives billing-api.
        EXPECT_EQ(req.value("project").toString(), "billing-api");
        EXPECT_EQ(req.value("risk_level").toString(), "high");
        EXPECT_FALSE(req.value("id").toString().isEmpty());
        EXPECT_TRUE(req.value("reasons").isArray());
        EXPECT_TRUE(req.value("suggested_pattern").isString());
        EXPECT_TRUE(req.value("timeout_ms").isDouble());
        EXPECT_TRUE(req.value("ts").isDouble());
        EXPECT_TRUE(req.value("requires_touch_id").isBool());
    }
}

TEST(StandinTestApproval, AnswersChangeThePolicyAndTheAuditLog)
{
    // One engine serves both exchanges, so the policy and audit changes add up. The inner blocks
    // end the first server before the second binds the same path.
    Standin engine;
    {
        OneShotApprovalServer server("{\"decision\":\"allow_repo\",\"pattern\":\"git push *\",\"reason\":\"ok\"}\n");
        ASSERT_EQ(
            engine.run({"test-approval", "git push origin x", "--client", "cursor", "--cwd", "/srv/web"}).status, 0);
    }
    {
        OneShotApprovalServer server("{\"decision\":\"lock_read_only\",\"reason\":\"Switched to Read-Only mode\"}\n");
        ASSERT_EQ(engine.run({"test-approval", "rm -rf ~/", "--client", "cursor"}).status, 0);
    }
    const QJsonObject status = engine.run({"status", "--json"}).json();
    const QJsonObject policy = status.value("policy").toObject();
    EXPECT_EQ(policy.value("mode").toString(), "read_only");
    bool rule = false;
    // Pattern and project must match in the same rule; "web" comes from the cwd /srv/web.
    for (const QJsonValue &r : policy.value("allow_rules").toArray())
        rule = rule || (r.toObject().value("pattern") == "git push *" && r.toObject().value("scope_project") == "web");
    EXPECT_TRUE(rule);
    int tested = 0;
    for (const QJsonValue &a : status.value("audit").toArray()) {
        const QString cmd = a.toObject().value("command_preview").toString();
        // Each comparison adds 0 or 1, so other audit entries do not disturb the count.
        tested += cmd == "git push origin x" || cmd == "rm -rf ~/";
    }
    EXPECT_EQ(tested, 2);
}

TEST(StandinTestApproval, CriticalCommandsAskForTouchIdWhenThePolicySaysSo)
{
    Standin engine;
    // The setting has to be in place before the request is made, as the request carries
    // requires_touch_id.
    ASSERT_EQ(engine.run({"policy", "set", "--touch-id-critical", "true"}).status, 0);
    OneShotApprovalServer server("{\"decision\":\"deny\",\"reason\":\"Blocked by user\"}\n");
    ASSERT_EQ(engine.run({"test-approval", "rm -rf /", "--client", "codex", "--cwd", "/srv/x"}).status, 0);
    const QJsonObject req = QJsonDocument::fromJson(server.request()).object();
    EXPECT_EQ(req.value("risk_level").toString(), "critical");
    EXPECT_TRUE(req.value("requires_touch_id").toBool());
    EXPECT_EQ(req.value("suggested_pattern").toString(), "") << "nothing to allowlist for a critical command";
}

TEST(StandinTestApproval, NoListenerFailsWithAMessage)
{
    Standin engine;
    QFile::remove(socketPath());
    const StandinRun r = engine.run({"test-approval", "ls", "--client", "codex"});
    EXPECT_EQ(r.status, 1);
    // Empty standard output matters: a caller looking for "allowed" there finds nothing when the
    // app is unreachable.
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("approval")) << r.err.toStdString();
}

} // namespace
