/*
 * Sends one approval request through a live socket server and checks both ends of the trip. The
 * server's callback records the request and denies it straight away, while a local event loop
 * keeps this thread serving events until a verdict, an error or the time limit arrives. The
 * captured values are compared only once the server has stopped.
 */
#include "EngineTestSupport.h"

#include "core/approval/ApprovalSocketServer.h"
#include "core/engine/EngineBridge.h"
#include "support/TestSupport.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

using namespace gantrix;
using namespace gantrix::test;
using namespace Qt::StringLiterals;

// test-approval end to end: the stand-in asks on the real approval socket, our server hands the
// request to the main thread, the answer travels back and the verdict comes out of the bridge.
TEST(TestApprovalRoundTrip, VerdictComesBackThroughTheSocket)
{
    ScopedEnv state("GANTRIX_STANDIN_STATE", QFile::encodeName(makeTempDir(u"approval"_s) + u"/state.json"_s));
    std::optional<ApprovalRequest> seen;
    // The callback writes to seen by reference, so seen is declared before the server and outlives
    // it.
    ApprovalSocketServer server(std::nullopt, [&](const ApprovalRequest &request, ApprovalResponder respond) {
        seen = request;
        respond(ApprovalResponse{ApprovalDecision::deny, std::nullopt, u"Blocked by user"_s});
    });
    server.start();
    ASSERT_TRUE(server.isRunning());

    // Both continuations are bound to this object, so they run on its thread, where touching the
    // locals and quitting the loop is allowed.
    QObject context;
    QEventLoop loop;
    QString verdict;
    QString failure;
    EngineBridge(standinPath())
        .triggerTestApproval(u"git push --force origin main"_s, u"gantrix-app"_s, makeTempDir(u"cwd"_s))
        .then(&context,
            [&](const QString &text) {
                verdict = text;
                loop.quit();
            })
        .onFailed(&context, [&](const EngineError &e) {
            failure = e.message;
            loop.quit();
        });
    // A lost answer would otherwise leave exec() waiting forever. On expiry verdict is still
    // empty, which the checks below reject.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    server.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->cmd, u"git push --force origin main"_s);
    EXPECT_EQ(seen->client, u"gantrix-app"_s);
    EXPECT_FALSE(verdict.isEmpty());
    EXPECT_EQ(verdict, verdict.trimmed());
    EXPECT_TRUE(verdict.contains(u"\"blocked\""_s)) << verdict.toStdString();
    EXPECT_TRUE(verdict.contains(u"Blocked by user"_s)) << verdict.toStdString();
}
