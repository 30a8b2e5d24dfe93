#include "EngineTestSupport.h"

#include "core/engine/EngineBridge.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

using namespace gantrix;
using namespace gantrix::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Every operation against the stand-in engine as a real child process, over a private state
// file, with its invocation log.
class EngineOperations : public ::testing::Test
{
protected:
    // m_bridge is already constructed when this runs, so the tests depend on the environment being
    // picked up when a run starts, not when the bridge is built. m_dir has to be set first, as
    // both paths are made from it.
    void SetUp() override
    {
        m_dir = makeTempDir(u"ops"_s);
        m_state.emplace("GANTRIX_STANDIN_STATE", QFile::encodeName(m_dir + u"/state.json"_s));
        m_log.emplace("GANTRIX_STANDIN_LOG", QFile::encodeName(logPath()));
    }
    // Ends the overrides in the reverse order of SetUp, so neither path stays in force for a later
    // test in the same process.
    void TearDown() override
    {
        m_log.reset();
        m_state.reset();
    }

    QString logPath() const { return m_dir + u"/invocations.log"_s; }
    // An empty log gives an empty object, so a run that never reached the engine shows up as a
    // failed comparison instead of last() being called on an empty list.
    QJsonObject lastInvocation() const
    {
        const QList<QJsonObject> lines = readInvocationLog(logPath());
        return lines.isEmpty() ? QJsonObject() : lines.last();
    }
    // A missing "argv" gives an empty list. Order and empty strings are kept, so comparing with
    // the result checks the exact vector, not just which flags are present.
    QStringList lastArgv() const
    {
        QStringList argv;
        for (const QJsonValue &v : lastInvocation().value(u"argv"_s).toArray())
            argv.append(v.toString());
        return argv;
    }

    // Built without a time limit of its own. Tests that need a short or fixed limit build a
    // separate bridge and still share this fixture's state file and log.
    EngineBridge m_bridge{standinPath()};
    QString m_dir;
    // Optional because a ScopedEnv takes its value when constructed, and the paths are known only
    // once SetUp has made the directory.
    std::optional<ScopedEnv> m_state;
    std::optional<ScopedEnv> m_log;
};

} // namespace

// Each row runs one operation, checks its result, and the engine must have seen exactly this
// argument vector and this standard input (absent: the null device).
TEST_F(EngineOperations, ArgumentVectorsInputAndResults)
{
    const GantrixStatusPayload status = await(m_bridge.fetchStatus(u"7d"_s));
    EXPECT_EQ(status.snapshot.window, u"7d"_s);
    ASSERT_FALSE(status.agentDetails.isEmpty());
    const QString agent = status.agentDetails.first().id;
    const QString workspace = makeTempDir(u"workspace"_s);
    {
        // The inner scope closes the file, so its bytes are on disk before the checkpoint rows
        // hand this folder to the engine.
        QFile f(workspace + u"/a.txt"_s);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("one");
    }

    // Filled in by the createCheckpoint row and read by the diff and rewind rows, which is why the
    // lambdas capture it by reference.
    QString checkpointId;
    // Falls back to the first agent and a server called "fs" when the status lists no MCP servers,
    // so the wrap and unwrap rows always have a pair to send.
    QString mcpAgent = status.mcpServers.isEmpty() ? agent : status.mcpServers.first().agentId;
    QString mcpServer = status.mcpServers.isEmpty() ? u"fs"_s : status.mcpServers.first().serverName;

    struct Row
    {
        const char *name;
        std::function<void()> run;
        // A function rather than a list, because some vectors are unknown while the table is being
        // built: checkpointId is still empty then and is read only after the row has run.
        std::function<QStringList()> argv;
        // Absent and empty differ. nullopt expects the null device, while an empty QString expects
        // a pipe that carries no bytes, as in redactEmptyText.
        std::optional<QString> stdinText;
    };
    // The rows share one state file and run from top to bottom, so order matters: createCheckpoint
    // comes before the diff and rewind of its id, setVaultSecret before deleteVaultSecret, and
    // wrapMcp before unwrapMcp. Moving or removing a row can break those after it.
    const std::vector<Row> rows = {
        {"fetchStatus", [&] { EXPECT_EQ(await(m_bridge.fetchStatus(u"all"_s)).snapshot.window, u"all"_s); },
            [] {
                return QStringList{u"status"_s, u"--window"_s, u"all"_s, u"--json"_s};
            },
            std::nullopt},
        {"updatePolicy",
            [&] {
                // The helpers each return flag and value pairs, and joining them with + sets the
                // order on the command line: --mode strict, then --touch-id-critical true.
                const PolicyConfig p = await(m_bridge.updatePolicy(policyArgs::mode(ProtectionMode::strict)
                    + policyArgs::toggle(policyArgs::Toggle::touchIdCritical, true)));
                EXPECT_EQ(p.mode, ProtectionMode::strict);
                EXPECT_TRUE(p.requireTouchIdCritical);
            },
            [] {
                return QStringList{
                    u"policy"_s, u"set"_s, u"--mode"_s, u"strict"_s, u"--touch-id-critical"_s, u"true"_s};
            },
            std::nullopt},
        {"updatePolicyEmpty", [&] { (void)await(m_bridge.updatePolicy({})); },
            [] {
                // With no changes the command is still run, as a bare "policy set"; an empty list
                // is not a shortcut that skips the engine.
                return QStringList{u"policy"_s, u"set"_s};
            },
            std::nullopt},
        {"enableAgent", [&] { (void)await(m_bridge.enableAgent(agent, true, true, u"   "_s)); },
            [&] {
                // A root of blanks only counts as no root, so --root is left out. The two true
                // arguments become --with-rules and --no-hooks, in that order.
                return QStringList{u"agent"_s, u"enable"_s, agent, u"--with-rules"_s, u"--no-hooks"_s};
            },
            std::nullopt},
        {"enableAgentRoot", [&] { (void)await(m_bridge.enableAgent(agent, false, false, u" /work/x"_s)); },
            [&] {
                // Blanks decide only whether a root was given. Once there is other text the value
                // goes through untouched, here with its leading space.
                return QStringList{u"agent"_s, u"enable"_s, agent, u"--root"_s, u" /work/x"_s};
            },
            std::nullopt},
        {"disableAgent", [&] { (void)await(m_bridge.disableAgent(agent)); },
            [&] {
                return QStringList{u"agent"_s, u"disable"_s, agent};
            },
            std::nullopt},
        {"runDoctor", [&] { EXPECT_FALSE(await(m_bridge.runDoctor()).binary.isEmpty()); },
            [] {
                return QStringList{u"doctor"_s, u"--json"_s};
            },
            std::nullopt},
        {"redactText",
            [&] {
                // The "ü" makes the text non-ASCII, so the comparison with the logged stdin also
                // covers how the text is encoded on its way through the pipe.
                const RedactionReport r
                    = await(m_bridge.redactText(u"key=sk-abcdefghijklmnopqrstuvwxyz0123456789 ü"_s));
                EXPECT_FALSE(r.text.contains(u"sk-abcdefghijklmnopqrstuvwxyz0123456789"_s));
            },
            [] {
                return QStringList{u"redact"_s, u"--stdin"_s, u"--json"_s};
            },
            u"key=sk-abcdefghijklmnopqrstuvwxyz0123456789 ü"_s},
        {"redactEmptyText", [&] { EXPECT_EQ(await(m_bridge.redactText(QString())).count, 0U); },
            [] {
                return QStringList{u"redact"_s, u"--stdin"_s, u"--json"_s};
            },
            QString()},
        {"createCheckpoint",
            [&] {
                const CheckpointRecord c
                    = await(m_bridge.createCheckpoint(workspace, u"Manual snapshot"_s, u"gantrix-app"_s));
                EXPECT_EQ(c.client, u"gantrix-app"_s);
                checkpointId = c.id;
            },
            [&] {
                return QStringList{u"checkpoint"_s, u"create"_s, u"--cwd"_s, workspace, u"--cmd"_s,
                    u"Manual snapshot"_s, u"--client"_s, u"gantrix-app"_s, u"--json"_s};
            },
            std::nullopt},
        {"checkpointDiff", [&] { EXPECT_EQ(await(m_bridge.checkpointDiff(checkpointId)).id, checkpointId); },
            [&] {
                return QStringList{u"checkpoint"_s, u"diff"_s, checkpointId, u"--json"_s};
            },
            std::nullopt},
        {"rewindCheckpoint", [&] { EXPECT_EQ(await(m_bridge.rewindCheckpoint(checkpointId)).id, checkpointId); },
            [&] {
                return QStringList{u"checkpoint"_s, u"rewind"_s, checkpointId, u"--json"_s};
            },
            std::nullopt},
        {"setVaultSecret",
            [&] {
                const VaultSecretEntry v = await(m_bridge.setVaultSecret(u"Deploy"_s, u"DEPLOY_TOKEN"_s, u"hunter2"_s));
                EXPECT_EQ(v.name, u"Deploy"_s);
                EXPECT_TRUE(v.handle.startsWith(u"gantrix_ghost_"_s));
            },
            [] {
                // The vector names the secret and its variable but not its value: "hunter2" must
                // arrive on standard input, announced by --value-stdin. An exact match here would
                // fail if the value were ever added to the command line.
                return QStringList{u"vault"_s, u"set"_s, u"--name"_s, u"Deploy"_s, u"--env"_s, u"DEPLOY_TOKEN"_s,
                    u"--value-stdin"_s, u"--json"_s};
            },
            u"hunter2"_s},
        {"deleteVaultSecret", [&] { EXPECT_TRUE(await(m_bridge.deleteVaultSecret(u"Deploy"_s))); },
            [] {
                return QStringList{u"vault"_s, u"delete"_s, u"--name"_s, u"Deploy"_s, u"--json"_s};
            },
            std::nullopt},
        {"wrapMcp", [&] { EXPECT_FALSE(await(m_bridge.toggleMcpProxy(mcpAgent, mcpServer, true)).isEmpty()); },
            [&] {
                return QStringList{u"mcp-servers"_s, u"wrap"_s, u"--agent"_s, mcpAgent, u"--server"_s, mcpServer};
            },
            std::nullopt},
        {"unwrapMcp", [&] { EXPECT_FALSE(await(m_bridge.toggleMcpProxy(mcpAgent, mcpServer, false)).isEmpty()); },
            [&] {
                return QStringList{u"mcp-servers"_s, u"unwrap"_s, u"--agent"_s, mcpAgent, u"--server"_s, mcpServer};
            },
            std::nullopt},
        {"initRepoPolicy", [&] { EXPECT_TRUE(await(m_bridge.initRepoPolicy(workspace)).endsWith(u"gantrix.toml"_s)); },
            [&] {
                return QStringList{u"policy"_s, u"init-repo"_s, u"--cwd"_s, workspace};
            },
            std::nullopt},
        {"syncPricing", [&] { EXPECT_EQ(await(m_bridge.syncPricing(true, true, u"manual"_s)).trigger, u"manual"_s); },
            [] {
                return QStringList{
                    u"pricing"_s, u"sync"_s, u"--trigger"_s, u"manual"_s, u"--json"_s, u"--force"_s, u"--if-stale"_s};
            },
            std::nullopt},
        {"syncPricingPlain", [&] { (void)await(m_bridge.syncPricing(false, false, u"unknown_model:gpt-9"_s)); },
            [] {
                // With both switches false, neither --force nor --if-stale is sent. The trigger
                // text, colon included, stays a single argument.
                return QStringList{u"pricing"_s, u"sync"_s, u"--trigger"_s, u"unknown_model:gpt-9"_s, u"--json"_s};
            },
            std::nullopt},
        {"setPricingAutoSync", [&] { EXPECT_FALSE(await(m_bridge.setPricingAutoSync(false)).autoSync); },
            [] {
                return QStringList{u"pricing"_s, u"set-auto"_s, u"false"_s, u"--json"_s};
            },
            std::nullopt},
        {"fetchUsageScan", [&] { EXPECT_EQ(await(m_bridge.fetchUsageScan(u"30d"_s)).window, u"30d"_s); },
            [] {
                return QStringList{u"usage-scan"_s, u"--window"_s, u"30d"_s, u"--json"_s};
            },
            std::nullopt},
        {"fetchLicenses", [&] { EXPECT_FALSE(await(m_bridge.fetchLicenses()).isEmpty()); },
            [] { return QStringList{u"licenses"_s}; }, std::nullopt},
    };

    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // await throws an EngineError when a run fails. Catching it here ties the failure to its
        // row and lets the rest of the table go on.
        try {
            row.run();
        } catch (const EngineError &e) {
            ADD_FAILURE() << row.name << " failed: " << e.message.toStdString();
        }
        // Must follow run(): only then does the log end with this row's invocation, and only then
        // does argv() see values such as checkpointId.
        EXPECT_EQ(lastArgv(), row.argv());
        const QJsonObject inv = lastInvocation();
        if (row.stdinText) {
            EXPECT_EQ(inv.value(u"stdin_kind"_s).toString(), u"pipe"_s);
            EXPECT_EQ(inv.value(u"stdin"_s).toString(), *row.stdinText);
        } else {
            EXPECT_EQ(inv.value(u"stdin_kind"_s).toString(), u"null"_s);
        }
    }
}

// Only the logged vector is checked. An absent and an empty cwd both drop --cwd, but a single
// space is kept as a real value, unlike the blank root in enableAgent.
TEST_F(EngineOperations, TestApprovalVector)
{
    // Whatever the verdict, the engine got the command, the client, and "--cwd" only when not empty.
    const std::pair<std::optional<QString>, QStringList> cases[] = {
        {std::nullopt, {u"test-approval"_s, u"rm -rf /"_s, u"--client"_s, u"gantrix-app"_s}},
        {QString(), {u"test-approval"_s, u"rm -rf /"_s, u"--client"_s, u"gantrix-app"_s}},
        {u" "_s, {u"test-approval"_s, u"rm -rf /"_s, u"--client"_s, u"gantrix-app"_s, u"--cwd"_s, u" "_s}},
    };
    // This command waits for an approval that may never come, so the limit caps each of the three
    // cases at about five seconds.
    EngineBridge quick(standinPath(), 5s);
    for (const auto &[cwd, argv] : cases) {
        auto future = quick.triggerTestApproval(u"rm -rf /"_s, u"gantrix-app"_s, cwd);
        try {
            // Waits for the run to end and rethrows its error, if any. The error is dropped
            // because a timeout or failure still leaves the invocation in the log.
            future.waitForFinished();
        } catch (const EngineError &) { }
        EXPECT_EQ(lastArgv(), argv);
    }
}

// The lenient operations' fallbacks, on replies the stand-in's output knobs make.
TEST_F(EngineOperations, LenientFallbacks)
{
    const GantrixStatusPayload status = await(m_bridge.fetchStatus(u"24h"_s));
    ASSERT_FALSE(status.mcpServers.isEmpty());
    const QString agent = status.mcpServers.first().agentId;
    const QString server = status.mcpServers.first().serverName;
    const QString repo = makeTempDir(u"repo"_s);
    {
        // The same empty reply is read differently by each operation: enableAgent and
        // fetchLicenses return it as empty text, while toggleMcpProxy and initRepoPolicy build a
        // result from their own arguments.
        ScopedEnv empty("GANTRIX_STANDIN_OUTPUT", "empty");
        EXPECT_EQ(await(m_bridge.enableAgent(u"cursor"_s, false, false)), QString()) << "empty text, not the fallback";
        EXPECT_EQ(await(m_bridge.toggleMcpProxy(agent, server, false)), u"Unwrapped "_s + server);
        EXPECT_EQ(await(m_bridge.initRepoPolicy(repo)), repo + u"/gantrix.toml"_s);
        EXPECT_EQ(await(m_bridge.fetchLicenses()), QString());
    }
    {
        // The bytes 0xFF and 0xFE cannot occur in UTF-8, so there is no text to return. This, and
        // not an empty reply, is what brings out the "Enabled cursor" wording.
        ScopedEnv text("GANTRIX_STANDIN_STDOUT", "\xff\xfe not utf-8");
        EXPECT_EQ(await(m_bridge.enableAgent(u"cursor"_s, false, false)), u"Enabled cursor"_s);
        EXPECT_EQ(await(m_bridge.disableAgent(u"cursor"_s)), u"Disabled cursor"_s);
        EXPECT_EQ(await(m_bridge.toggleMcpProxy(agent, server, true)), u"Proxied "_s + server);
    }
    {
        (void)await(m_bridge.setVaultSecret(u"x"_s, u"X"_s, u"v"_s));
        // Set only after the secret is stored, because the knob would replace the reply to
        // setVaultSecret as well. An explicit false in the reply is passed on to the caller.
        ScopedEnv reply("GANTRIX_STANDIN_STDOUT", R"({"deleted":false})");
        EXPECT_FALSE(await(m_bridge.deleteVaultSecret(u"x"_s)));
    }
    {
        (void)await(m_bridge.setVaultSecret(u"y"_s, u"Y"_s, u"v"_s));
        ScopedEnv reply("GANTRIX_STANDIN_OUTPUT", "empty");
        EXPECT_TRUE(await(m_bridge.deleteVaultSecret(u"y"_s))) << "no reply reads as deleted";
    }
    {
        // An empty "message" is not used as the result. The whole reply is returned instead,
        // without the blanks around it.
        ScopedEnv reply("GANTRIX_STANDIN_STDOUT", R"( {"ok":true,"message":""} )");
        EXPECT_EQ(await(m_bridge.toggleMcpProxy(agent, server, true)), u"{\"ok\":true,\"message\":\"\"}"_s);
    }
    {
        // A path given in the reply wins over the one built from the folder, so the result is
        // /r/gantrix.toml although repo was passed.
        ScopedEnv reply("GANTRIX_STANDIN_STDOUT", R"({"path":"/r/gantrix.toml"})");
        EXPECT_EQ(await(m_bridge.initRepoPolicy(repo)), u"/r/gantrix.toml"_s);
    }
    {
        ScopedEnv fail("GANTRIX_STANDIN_EXIT", "1");
        EXPECT_EQ(awaitError(m_bridge.deleteVaultSecret(u"x"_s)).kind, EngineError::Kind::ExitStatus)
            << "a failed run is thrown, no fallback";
    }
}

// test-approval waits on the approval socket, so its text results come from small scripts.
TEST(EngineTextResults, TestApprovalIsTrimmedOrEmpty)
{
    const QString dir = makeTempDir(u"verdict"_s);
    // The temporary bridge lives until the end of the full expression, so it outlasts the await.
    // Blanks and newlines at both ends are removed, while the space inside the verdict stays.
    EXPECT_EQ(await(EngineBridge(writeScript(dir, u"a"_s, "printf '  Verdict: blocked  \\n\\n'"))
                        .triggerTestApproval(u"ls"_s, u"c"_s)),
        u"Verdict: blocked"_s);
    // Octal 377 is the byte 0xFF, which is not valid UTF-8. The whole reply then reads as empty,
    // and the valid "ok " before it is not kept.
    EXPECT_EQ(await(EngineBridge(writeScript(dir, u"b"_s, "printf 'ok \\377'")).triggerTestApproval(u"ls"_s, u"c"_s)),
        QString());
    EXPECT_EQ(await(EngineBridge(writeScript(dir, u"c"_s, "printf '  two\\nlines \\n'")).fetchLicenses()),
        u"  two\nlines \n"_s)
        << "licences are kept as printed";
}

// Faults of the engine and what each decoded operation reports.
TEST_F(EngineOperations, EngineFaults)
{
    struct Fault
    {
        const char *name;
        const char *variable;
        QByteArray value;
        EngineError::Kind kind;
        // Only a fragment to look for: in the error's detail for Decode faults, in its message for
        // ExitStatus.
        const char *message;
    };
    const Fault faults[] = {
        {"ExitWithStderr", "GANTRIX_STANDIN_STDERR", "policy file is locked", EngineError::Kind::ExitStatus,
            "policy file is locked"},
        {"Garbage", "GANTRIX_STANDIN_OUTPUT", "garbage", EngineError::Kind::Decode, "reply: not valid JSON"},
        {"Truncated", "GANTRIX_STANDIN_OUTPUT", "truncated", EngineError::Kind::Decode, "not valid JSON"},
        {"LogLine", "GANTRIX_STANDIN_OUTPUT", "logline", EngineError::Kind::Decode, "reply: not valid JSON"},
        {"Empty", "GANTRIX_STANDIN_OUTPUT", "empty", EngineError::Kind::Decode, "reply: empty"},
        {"Trailing", "GANTRIX_STANDIN_OUTPUT", "trailing", EngineError::Kind::Decode, "reply: not valid JSON"},
    };
    for (const Fault &f : faults) {
        SCOPED_TRACE(f.name);
        // Declared outside the if so that the exit code is still set during the call below, and
        // gone again before the next fault is tried.
        std::optional<ScopedEnv> exit;
        if (f.kind == EngineError::Kind::ExitStatus)
            exit.emplace("GANTRIX_STANDIN_EXIT", "4");
        ScopedEnv knob(f.variable, f.value);
        const EngineError e = awaitError(m_bridge.fetchStatus(u"24h"_s));
        EXPECT_EQ(e.kind, f.kind);
        if (f.kind == EngineError::Kind::Decode) {
            // Plain words for the user; the decoder's account beside them.
            EXPECT_EQ(e.message, EngineError::unreadableReplyMessage());
            EXPECT_TRUE(e.detail.contains(QString::fromUtf8(f.message))) << e.detail.toStdString();
        } else {
            EXPECT_TRUE(e.message.contains(QString::fromUtf8(f.message))) << e.message.toStdString();
            EXPECT_TRUE(e.detail.isEmpty());
        }
    }
    {
        // Nothing is set for standard error here, so the message falls back to the exit code
        // itself.
        ScopedEnv exit("GANTRIX_STANDIN_EXIT", "7");
        EXPECT_EQ(awaitError(m_bridge.fetchStatus(u"24h"_s)).message, u"exit status 7"_s);
    }
    {
        // Only "policy set" fails; status still works.
        ScopedEnv exit("GANTRIX_STANDIN_EXIT", "2");
        // Limits the exit knob to one command. The status call therefore succeeds while the exit
        // code is still set, and only the policy call fails.
        ScopedEnv only("GANTRIX_STANDIN_FAULT_ONLY", "policy set");
        EXPECT_NO_THROW(await(m_bridge.fetchStatus(u"24h"_s)));
        EXPECT_EQ(awaitError(m_bridge.updatePolicy({})).kind, EngineError::Kind::ExitStatus);
    }
}

// The time limit is measured against a real child that never answers. The message must name the
// command and the limit in milliseconds.
TEST_F(EngineOperations, HangingEngineMeetsItsTimeLimit)
{
    ScopedEnv hang("GANTRIX_STANDIN_HANG", "1");
    EngineBridge bridge(standinPath(), 250ms);
    const EngineError e = awaitError(bridge.fetchStatus(u"24h"_s));
    EXPECT_EQ(e.kind, EngineError::Kind::TimedOut);
    EXPECT_EQ(e.message, u"The engine did not finish \"status\" within 250 ms and was stopped."_s);

    ScopedEnv delay("GANTRIX_STANDIN_DELAY_MS", "50");
    // Overrides the outer hang while that one is still in scope. The 50 ms delay then shows that a
    // slow reply inside the 5 s limit is accepted as usual.
    ScopedEnv noHang("GANTRIX_STANDIN_HANG", "0");
    EXPECT_NO_THROW(await(EngineBridge(standinPath(), 5s).fetchStatus(u"24h"_s)));
}

TEST_F(EngineOperations, LargeStatusPayload)
{
    ScopedEnv pad("GANTRIX_STANDIN_STATUS_PAD", "5000");
    const GantrixStatusPayload s = await(m_bridge.fetchStatus(u"all"_s));
    EXPECT_GE(s.audit.size(), 5000);
}

// Needs no process. The limits are mostly compared with each other, so their values can be tuned
// as long as the order holds.
TEST(EngineTimeLimits, EachOperationHasOne)
{
    EXPECT_EQ(commands::fetchStatus(u"24h"_s).timeLimit, timeLimits::status);
    EXPECT_EQ(commands::triggerTestApproval(u"x"_s, u"c"_s, std::nullopt).timeLimit, timeLimits::testApproval);
    // If the bridge gave up first, the caller would get a timeout instead of the engine's own
    // verdict.
    EXPECT_GT(timeLimits::testApproval, std::chrono::milliseconds(120s)) << "longer than the socket's own wait";
    EXPECT_GT(timeLimits::doctor, timeLimits::status);
    EXPECT_GT(timeLimits::usageScan, timeLimits::status);
    EXPECT_EQ(commands::createCheckpoint(u"/w"_s, u"c"_s, u"x"_s).commandName(), u"checkpoint create"_s);
    // The second word here is the user's command, not a subcommand, so it must stay out of the
    // name that error messages show.
    EXPECT_EQ(engineCommandName({u"test-approval"_s, u"rm -rf /"_s}), u"test-approval"_s);
    EXPECT_EQ(engineCommandName({u"policy"_s, u"set"_s, u"--mode"_s, u"x"_s}), u"policy set"_s);
    // A second word that is an option is not part of the name either.
    EXPECT_EQ(engineCommandName({u"policy"_s, u"--help"_s}), u"policy"_s);
}

TEST(PolicyVocabulary, OnboardingOrder)
{
    // The seven booleans are positional and easy to swap, so true and false are mixed to expose
    // most mix-ups. The final nullopt leaves --kernel-sandbox out altogether instead of sending
    // false.
    EXPECT_EQ(
        policyArgs::onboarding(ProtectionMode::readOnly, true, false, true, true, false, true, false, std::nullopt),
        (QStringList{u"--mode"_s, u"read_only"_s, u"--secret-redaction"_s, u"true"_s, u"--prompt-destructive"_s,
            u"false"_s, u"--guard-force-push"_s, u"true"_s, u"--guard-pipe-to-shell"_s, u"true"_s,
            u"--guard-sensitive-paths"_s, u"false"_s, u"--touch-id-critical"_s, u"true"_s, u"--auto-checkpoint"_s,
            u"false"_s}));
    // The mode and the seven toggles make eight flag and value pairs, 16 strings in all, so
    // mid(16) leaves just what the last argument added.
    EXPECT_EQ(policyArgs::onboarding(ProtectionMode::active, true, true, true, true, true, false, true, true).mid(16),
        (QStringList{u"--kernel-sandbox"_s, u"true"_s}));
    EXPECT_EQ(policyArgs::removeRule(u"r1"_s), (QStringList{u"--remove-rule"_s, u"r1"_s}));
}

// With nothing printed, init-repo's result is the folder as given plus "gantrix.toml", not a
// tidied form of it (a link in "..", say, leads somewhere else than its tidied path).
TEST(EngineTextResults, InitRepoFallbackIsTheFolderPlusTheFileName)
{
    // The inputs cover the joins that go wrong easily: a trailing slash and the root itself must
    // not give a double slash, "." and ".." stay as written, and a relative folder is placed under
    // the current directory.
    const struct
    {
        QString cwd;
        QString path;
    } cases[] = {
        {u"/home/u/src/app"_s, u"/home/u/src/app/gantrix.toml"_s},
        {u"/home/u/link/../app"_s, u"/home/u/link/../app/gantrix.toml"_s},
        {u"/home/u/./app/"_s, u"/home/u/./app/gantrix.toml"_s},
        {u"/"_s, u"/gantrix.toml"_s},
        {u"app"_s, QDir::currentPath() + u"/app/gantrix.toml"_s},
    };
    // The empty byte array stands for an engine that printed nothing, which is what selects the
    // fallback path.
    for (const auto &c : cases)
        EXPECT_EQ(commands::initRepoPolicyResult(QByteArray(), c.cwd), c.path) << c.cwd.toStdString();
}

// A value that would reach the engine as something else is refused before any run: one that
// starts with "-" where the engine reads a value by its place (it would take it for an option),
// and any word holding a NUL (the command line would end it there).
TEST_F(EngineOperations, ValuesThatWouldChangeMeaningAreRefusedBeforeTheRun)
{
    const QString nulName = u"nul"_s + QChar(u'\0') + u"name"_s;
    struct Row
    {
        const char *name;
        std::function<EngineError()> run;
        QString message;
    };
    // The shared tail of the messages, starting with the quote that closes the value. For the id
    // -x the full text begins: The agent id "-x" starts with "-".
    const QString dash = u"\" starts with \"-\", so the engine would take it for an option; nothing was run."_s;
    const Row rows[] = {
        {"simulate", [&] { return awaitError(m_bridge.triggerTestApproval(u"--help"_s, u"claude-code"_s, u"/"_s)); },
            u"The command to simulate \"--help"_s + dash},
        {"enable", [&] { return awaitError(m_bridge.enableAgent(u"-x"_s, true, false, std::nullopt)); },
            u"The agent id \"-x"_s + dash},
        {"disable", [&] { return awaitError(m_bridge.disableAgent(u"--all"_s)); }, u"The agent id \"--all"_s + dash},
        {"diff", [&] { return awaitError(m_bridge.checkpointDiff(u"-1"_s)); }, u"The checkpoint id \"-1"_s + dash},
        {"rewind", [&] { return awaitError(m_bridge.rewindCheckpoint(u"--help"_s)); },
            u"The checkpoint id \"--help"_s + dash},
        {"vault name", [&] { return awaitError(m_bridge.setVaultSecret(nulName, u"TOKEN"_s, u"v"_s)); },
            u"An argument of \"vault set\" holds a NUL character, which a command line cannot carry; nothing was run."_s},
        {"vault delete", [&] { return awaitError(m_bridge.deleteVaultSecret(nulName)); },
            u"An argument of \"vault delete\" holds a NUL character, which a command line cannot carry; nothing was run."_s},
        {"policy",
            [&] {
                // "--add-root" starts with a dash yet is not the reason for the refusal, since
                // this list holds flags. The NUL at the end of "/a" is.
                return awaitError(m_bridge.updatePolicy({u"--add-root"_s, u"/a"_s + QChar(u'\0')}));
            },
            u"An argument of \"policy set\" holds a NUL character, which a command line cannot carry; nothing was run."_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const EngineError e = row.run();
        EXPECT_EQ(e.kind, EngineError::Kind::Refused);
        EXPECT_EQ(e.message, row.message);
    }
    // Has to come before the status call below, which adds the first line to the log.
    EXPECT_TRUE(readInvocationLog(logPath()).isEmpty()) << "nothing reached the engine";

    // A "-" inside a value, or a flag's value starting with one, is an ordinary value.
    const GantrixStatusPayload status = await(m_bridge.fetchStatus(u"24h"_s));
    EXPECT_NO_THROW(await(m_bridge.disableAgent(status.agentDetails.value(0).id)));
    // The log now ends with the disable call, which shows that an ordinary id does reach the
    // engine and that the refusals above are not blanket ones.
    EXPECT_EQ(engineCommandName(lastArgv()), u"agent disable"_s);
}
