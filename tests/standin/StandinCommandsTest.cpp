#include "RecordShapes.h"
#include "StandinRunner.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

using namespace gantrix::test;

namespace {

QString joined(const QStringList &l)
{
    return l.join(QLatin1Char('\n'));
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList strings(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &e : v.toArray())
        out << e.toString();
    return out;
}

// Checkpoints work on a real folder: create copies it, diff compares, rewind restores.
TEST(StandinCheckpoint, CreateDiffRewindRestoresTheFolder)
{
    Standin engine;
    const QString work = makeTempDir(QStringLiteral("workspace"));
    writeFile(work + "/keep.txt", "unchanged\n");
    writeFile(work + "/edit.txt", "before\n");
    writeFile(work + "/gone/deep.txt", "will be deleted\n");
    writeFile(work + "/.hidden", "dot file\n");

    const StandinRun created = engine.run(
        {"checkpoint", "create", "--cwd", work, "--cmd", "Manual snapshot", "--client", "gantrix-app", "--json"});
    ASSERT_EQ(created.status, 0) << created.err.toStdString();
    const QJsonObject record = created.json();
    EXPECT_EQ(joined(shapeProblems(record, shapes::checkpoint)), QString());
    EXPECT_EQ(record.value("file_count").toInteger(), 4);
    EXPECT_EQ(record.value("total_bytes").toInteger(), 10 + 7 + 16 + 9);
    EXPECT_EQ(record.value("client").toString(), "gantrix-app");
    EXPECT_EQ(record.value("cmd").toString(), "Manual snapshot");
    EXPECT_EQ(record.value("project").toString(), QFileInfo(work).fileName());
    EXPECT_FALSE(record.value("restored").toBool());
    const QString id = record.value("id").toString();

    QJsonObject diff = engine.run({"checkpoint", "diff", id, "--json"}).json();
    EXPECT_EQ(joined(shapeProblems(diff, shapes::checkpointDiff)), QString());
    EXPECT_TRUE(strings(diff.value("added")).isEmpty());
    EXPECT_EQ(diff.value("unchanged_count").toInteger(), 4);

    writeFile(work + "/edit.txt", "after, longer\n");
    QFile::remove(work + "/gone/deep.txt");
    QDir(work).rmdir("gone");
    writeFile(work + "/new/file.txt", "made after the snapshot\n");
    writeFile(work + "/also-new.txt", "x");

    diff = engine.run({"checkpoint", "diff", id, "--json"}).json();
    EXPECT_EQ(strings(diff.value("added")), QStringList({"also-new.txt", "new/file.txt"}));
    EXPECT_EQ(strings(diff.value("modified")), QStringList({"edit.txt"}));
    EXPECT_EQ(strings(diff.value("deleted")), QStringList({"gone/deep.txt"}));
    EXPECT_EQ(diff.value("unchanged_count").toInteger(), 2);

    const StandinRun rewound = engine.run({"checkpoint", "rewind", id, "--json"});
    ASSERT_EQ(rewound.status, 0) << rewound.err.toStdString();
    const QJsonObject result = rewound.json();
    EXPECT_EQ(joined(shapeProblems(result, shapes::rewindResult)), QString());
    EXPECT_EQ(result.value("restored_files").toInteger(), 2);
    EXPECT_EQ(result.value("deleted_new_files").toInteger(), 2);
    ASSERT_TRUE(result.value("safety_checkpoint_id").isString());

    EXPECT_EQ(readFile(work + "/edit.txt"), "before\n");
    EXPECT_EQ(readFile(work + "/gone/deep.txt"), "will be deleted\n");
    EXPECT_EQ(readFile(work + "/keep.txt"), "unchanged\n");
    EXPECT_FALSE(QFileInfo::exists(work + "/new/file.txt"));
    EXPECT_FALSE(QFileInfo::exists(work + "/new"));
    EXPECT_FALSE(QFileInfo::exists(work + "/also-new.txt"));
    diff = engine.run({"checkpoint", "diff", id, "--json"}).json();
    EXPECT_EQ(diff.value("unchanged_count").toInteger(), 4);
    EXPECT_TRUE(strings(diff.value("added")).isEmpty() && strings(diff.value("modified")).isEmpty()
        && strings(diff.value("deleted")).isEmpty());

    // The safety snapshot holds the folder as it was just before the rewind.
    const QString safety = result.value("safety_checkpoint_id").toString();
    const QJsonObject back = engine.run({"checkpoint", "diff", safety, "--json"}).json();
    EXPECT_EQ(strings(back.value("deleted")), QStringList({"also-new.txt", "new/file.txt"}));
    EXPECT_EQ(strings(back.value("modified")), QStringList({"edit.txt"}));

    // The status lists both, the rewound one marked restored.
    bool sawRestored = false, sawSafety = false;
    for (const QJsonValue &v : engine.run({"status", "--json"}).json().value("checkpoints").toArray()) {
        const QJsonObject c = v.toObject();
        if (c.value("id").toString() == id)
            sawRestored = c.value("restored").toBool() && c.value("restored_ts").isDouble();
        sawSafety = sawSafety || c.value("id").toString() == safety;
    }
    EXPECT_TRUE(sawRestored);
    EXPECT_TRUE(sawSafety);
}

TEST(StandinCheckpoint, RewindNeverWritesThroughALinkedFolder)
{
    Standin engine;
    const QString work = makeTempDir(QStringLiteral("workspace"));
    const QString outside = makeTempDir(QStringLiteral("outside"));
    writeFile(work + "/sub/file.txt", "inside\n");
    const QString id = engine.run({"checkpoint", "create", "--cwd", work, "--cmd", "c", "--client", "t", "--json"})
                           .json()
                           .value("id")
                           .toString();
    QFile::remove(work + "/sub/file.txt");
    QDir(work).rmdir("sub");
    ASSERT_TRUE(QFile::link(outside, work + "/sub"));

    const StandinRun r = engine.run({"checkpoint", "rewind", id, "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.err.trimmed().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(outside + "/file.txt"));
}

TEST(StandinCheckpoint, UnknownIdsAndFoldersFail)
{
    Standin engine;
    for (const QStringList &args : std::vector<QStringList>{
             {"checkpoint", "diff", "cp_nope", "--json"},
             {"checkpoint", "rewind", "cp_nope", "--json"},
             {"checkpoint", "create", "--cwd", "/no/such/folder", "--cmd", "x", "--client", "y", "--json"},
         }) {
        const StandinRun r = engine.run(args);
        EXPECT_EQ(r.status, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.err.trimmed().isEmpty());
    }
}

// As the engine reads its command line: a word starting with "-" is an option wherever it
// stands, "--" marks no end of options, and a valued flag takes the next word whatever it is.
TEST(StandinCommandLine, DashWordsAreOptionsAndNoMarkerEndsThem)
{
    Standin engine;
    for (const QStringList &args : std::vector<QStringList>{
             {"checkpoint", "diff", "-1", "--json"},
             {"checkpoint", "rewind", "--", "cp_demo_0003", "--json"},
             {"agent", "disable", "-x"},
             {"agent", "enable", "--", "-codex"},
             {"test-approval", "--help", "--client", "claude-code"},
         }) {
        const StandinRun r = engine.run(args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("unknown flag")) << r.err.toStdString();
    }
    EXPECT_EQ(
        engine.run({"vault", "set", "--name", "-dash", "--env", "DASH", "--value-stdin", "--json"}, "v").status, 0);
}

TEST(StandinCheckpoint, DemoCheckpointsHaveRealSnapshots)
{
    Standin engine;
    const QJsonArray list = engine.run({"status", "--json"}).json().value("checkpoints").toArray();
    ASSERT_GE(list.size(), 2);
    bool sawChange = false;
    for (const QJsonValue &v : list) {
        const StandinRun r = engine.run({"checkpoint", "diff", v.toObject().value("id").toString(), "--json"});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QJsonObject d = r.json();
        EXPECT_EQ(joined(shapeProblems(d, shapes::checkpointDiff)), QString());
        sawChange = sawChange || !d.value("modified").toArray().isEmpty();
    }
    EXPECT_TRUE(sawChange) << "one demo workspace has changed since its snapshot";
}

TEST(StandinVault, KeepsTheHandleButNeverTheValue)
{
    Standin engine;
    const QByteArray secret = "sk-live-0123456789abcdefSECRETvalue";
    const StandinRun set
        = engine.run({"vault", "set", "--name", "payments", "--env", "PAY_KEY", "--value-stdin", "--json"}, secret);
    ASSERT_EQ(set.status, 0) << set.err.toStdString();
    const QJsonObject entry = set.json();
    EXPECT_EQ(joined(shapeProblems(entry, shapes::vaultEntry)), QString());
    EXPECT_EQ(entry.value("name").toString(), "payments");
    EXPECT_EQ(entry.value("env_var").toString(), "PAY_KEY");
    EXPECT_TRUE(entry.value("handle").toString().startsWith("gantrix_ghost_"));
    EXPECT_FALSE(set.out.contains(secret));

    const StandinRun status = engine.run({"status", "--json"});
    EXPECT_FALSE(status.out.contains(secret));
    EXPECT_FALSE(readFile(engine.statePath()).contains(secret)) << "the state file must not hold the value";
    EXPECT_FALSE(readFile(engine.statePath()).contains(secret.toBase64()));
    bool listed = false;
    for (const QJsonValue &v : status.json().value("vault_secrets").toArray()) {
        EXPECT_EQ(joined(shapeProblems(v.toObject(), shapes::vaultEntry)), QString());
        listed = listed || v.toObject().value("handle") == entry.value("handle");
    }
    EXPECT_TRUE(listed);

    // A new value under the same name keeps the handle agents were given.
    const QJsonObject again
        = engine.run({"vault", "set", "--name", "payments", "--env", "PAY_KEY", "--value-stdin", "--json"}, "other")
              .json();
    EXPECT_EQ(again.value("handle"), entry.value("handle"));

    EXPECT_EQ(engine.run({"vault", "delete", "--name", "payments", "--json"}).json().value("deleted"), true);
    EXPECT_EQ(engine.run({"vault", "delete", "--name", "payments", "--json"}).json().value("deleted"), false);
}

TEST(StandinVault, RejectsBadInput)
{
    Standin engine;
    struct Case
    {
        QStringList args;
        std::optional<QByteArray> input;
        int status;
    };
    const std::vector<Case> cases{
        {{"vault", "set", "--name", "x", "--env", "NOT-A-NAME", "--value-stdin", "--json"}, QByteArray("v"), 2},
        {{"vault", "set", "--name", "x", "--env", "OK", "--json"}, std::nullopt, 2},
        {{"vault", "set", "--name", "x", "--env", "OK", "--value-stdin", "--json"}, QByteArray(), 1},
        {{"vault", "set", "--env", "OK", "--value-stdin", "--json"}, QByteArray("v"), 2},
        {{"vault", "set", "--name", "x", "--env", "OK", "--value-stdin", "--json", "inline-secret"}, QByteArray("v"),
            2},
    };
    for (const Case &c : cases) {
        const StandinRun r = engine.run(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_FALSE(r.err.trimmed().isEmpty());
    }
}

TEST(StandinAgents, EnableAndDisableChangeTheAgentDetails)
{
    Standin engine;
    auto detail = [&](const QString &id) {
        for (const QJsonValue &v : engine.run({"status", "--json"}).json().value("agent_details").toArray()) {
            if (v.toObject().value("id").toString() == id)
                return v.toObject();
        }
        return QJsonObject();
    };
    ASSERT_FALSE(detail("codex").value("configured").toBool());
    StandinRun r = engine.run({"agent", "enable", "codex", "--with-rules", "--root", " /srv/code"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_FALSE(r.out.isEmpty());
    QJsonObject codex = detail("codex");
    EXPECT_TRUE(codex.value("configured").toBool());
    EXPECT_TRUE(codex.value("rules_installed").toBool());
    EXPECT_TRUE(codex.value("hooks_installed").toBool());

    r = engine.run({"agent", "enable", "codex", "--no-hooks"});
    codex = detail("codex");
    EXPECT_FALSE(codex.value("rules_installed").toBool());
    EXPECT_FALSE(codex.value("hooks_installed").toBool());

    r = engine.run({"agent", "disable", "codex"});
    ASSERT_EQ(r.status, 0);
    EXPECT_FALSE(detail("codex").value("configured").toBool());
    EXPECT_EQ(engine.run({"agent", "enable", "no-such-agent"}).status, 1);
}

TEST(StandinMcp, WrapAndUnwrapFlipProxied)
{
    Standin engine;
    auto proxied = [&] {
        for (const QJsonValue &v : engine.run({"status", "--json"}).json().value("mcp_servers").toArray()) {
            const QJsonObject s = v.toObject();
            if (s.value("agent_id") == "claude-code" && s.value("server_name") == "filesystem")
                return s.value("proxied").toBool();
        }
        ADD_FAILURE() << "demo server missing";
        return false;
    };
    ASSERT_FALSE(proxied());
    StandinRun r = engine.run({"mcp-servers", "wrap", "--agent", "claude-code", "--server", "filesystem"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.json().value("ok").toBool());
    EXPECT_FALSE(r.json().value("message").toString().isEmpty());
    EXPECT_TRUE(proxied());
    r = engine.run({"mcp-servers", "unwrap", "--agent", "claude-code", "--server", "filesystem"});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(proxied());
    EXPECT_EQ(engine.run({"mcp-servers", "wrap", "--agent", "claude-code", "--server", "nope"}).status, 1);
}

TEST(StandinRepoPolicy, InitRepoWritesTheFileAndTheStatusShowsIt)
{
    Standin engine;
    const QString repo = makeTempDir(QStringLiteral("repo"));
    const StandinRun r = engine.run({"policy", "init-repo", "--cwd", repo});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.json().value("path").toString(), repo + "/gantrix.toml");
    EXPECT_TRUE(QFileInfo::exists(repo + "/gantrix.toml"));
    const QJsonObject status = engine.run({"status", "--json"}).json();
    ASSERT_TRUE(status.value("repo_policy").isObject());
    EXPECT_EQ(joined(shapeProblems(status.value("repo_policy").toObject(), shapes::repoPolicy)), QString());

    // An existing policy file is the team's own: left as it is.
    writeFile(repo + "/gantrix.toml", "# ours\n");
    EXPECT_EQ(engine.run({"policy", "init-repo", "--cwd", repo}).status, 0);
    EXPECT_EQ(readFile(repo + "/gantrix.toml"), "# ours\n");
    EXPECT_EQ(engine.run({"policy", "init-repo", "--cwd", repo + "/missing"}).status, 1);
}

TEST(StandinPricing, SyncAndSetAutoReplyWithTheirRecords)
{
    Standin engine;
    const QJsonObject before = engine.run({"status", "--json"}).json().value("pricing_catalog").toObject();
    EXPECT_EQ(joined(shapeProblems(before, shapes::pricingCatalog)), QString());
    ASSERT_TRUE(before.value("stale").toBool()) << "the demo catalogue starts stale";

    StandinRun r = engine.run({"pricing", "sync", "--trigger", "app_launch", "--json", "--if-stale"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QJsonObject sync = r.json();
    EXPECT_EQ(joined(shapeProblems(sync, shapes::syncResult)), QString());
    EXPECT_EQ(joined(nonIntegerTokens(r.out, integerKeys(shapes::syncResult))), QString());
    EXPECT_TRUE(sync.value("changed").toBool());
    EXPECT_FALSE(sync.value("changes").toArray().isEmpty());
    EXPECT_EQ(sync.value("trigger").toString(), "app_launch");
    EXPECT_FALSE(sync.value("summary").toObject().value("stale").toBool());
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(engine.statePath()).absolutePath() + "/pricing.json"));

    // Fresh now: an if-stale sync does nothing; a forced one syncs again.
    sync = engine.run({"pricing", "sync", "--trigger", "mac_wake", "--json", "--if-stale"}).json();
    EXPECT_FALSE(sync.value("changed").toBool());
    EXPECT_TRUE(sync.value("changes").toArray().isEmpty());
    sync = engine.run({"pricing", "sync", "--trigger", "manual", "--json", "--force", "--if-stale"}).json();
    EXPECT_EQ(joined(shapeProblems(sync, shapes::syncResult)), QString());
    EXPECT_EQ(sync.value("summary").toObject().value("last_trigger").toString(), "manual");

    r = engine.run({"pricing", "set-auto", "false", "--json"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(joined(shapeProblems(r.json(), shapes::pricingCatalog)), QString());
    EXPECT_FALSE(r.json().value("auto_sync").toBool());
    EXPECT_FALSE(
        engine.run({"status", "--json"}).json().value("pricing_catalog").toObject().value("auto_sync").toBool());
    EXPECT_EQ(engine.run({"pricing", "set-auto", "off", "--json"}).status, 2);
}

TEST(StandinUsage, ScanReportAddsUpAndLearnsUnknownModelsFromASync)
{
    Standin engine;
    quint64 last = 0;
    for (const char *w : {"24h", "7d", "30d", "all"}) {
        const StandinRun r = engine.run({"usage-scan", "--window", w, "--json"});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QJsonObject o = r.json();
        EXPECT_EQ(joined(shapeProblems(o, shapes::usageReport)), QString()) << w;
        EXPECT_EQ(joined(nonIntegerTokens(r.out, integerKeys(shapes::usageReport))), QString());
        EXPECT_EQ(o.value("window").toString(), w);
        const quint64 total = quint64(o.value("total_tokens").toInteger());
        EXPECT_GE(total, last) << w;
        last = total;
        quint64 providers = 0, sources = 0;
        for (const QJsonValue &p : o.value("providers").toArray()) {
            providers += quint64(p.toObject().value("total_tokens").toInteger());
            quint64 models = 0;
            for (const QJsonValue &m : p.toObject().value("models").toArray())
                models += quint64(m.toObject().value("total_tokens").toInteger());
            EXPECT_EQ(models, quint64(p.toObject().value("total_tokens").toInteger()));
        }
        for (const QJsonValue &s : o.value("sources").toArray())
            sources += quint64(s.toObject().value("total_tokens").toInteger());
        EXPECT_EQ(providers, total);
        EXPECT_EQ(sources, total);
        EXPECT_EQ(quint64(o.value("total_input_tokens").toInteger() + o.value("total_cached_read_tokens").toInteger()
                      + o.value("total_cache_write_tokens").toInteger() + o.value("total_output_tokens").toInteger()),
            total);
    }
    const QStringList unknown
        = strings(engine.run({"usage-scan", "--window", "all", "--json"}).json().value("unknown_models_seen"));
    ASSERT_FALSE(unknown.isEmpty());
    const QJsonObject sync
        = engine.run({"pricing", "sync", "--trigger", "unknown_model:" + unknown.first(), "--json"}).json();
    EXPECT_TRUE(sync.value("changed").toBool());
    EXPECT_FALSE(strings(engine.run({"usage-scan", "--window", "all", "--json"}).json().value("unknown_models_seen"))
                     .contains(unknown.first()));
    EXPECT_EQ(engine.run({"usage-scan", "--window", "90d", "--json"}).status, 2);
}

} // namespace

namespace {

struct RedactCase
{
    const char *input;
    const char *category;
    const char *secret;
};

TEST(StandinRedact, ScrubsCommonSecretShapes)
{
    const RedactCase cases[] = {
        {"AWS_ACCESS_KEY_ID=AKIAIOSFODNN7EXAMPLE", "aws_access_key", "AKIAIOSFODNN7EXAMPLE"},
        {"aws_secret_access_key = wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "aws_secret_key",
            "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"},
        {"GITHUB_TOKEN=ghp_1a2B3c4D5e6F7g8H9i0J1k2L3m4N5o6P7q", "github_token",
            "ghp_1a2B3c4D5e6F7g8H9i0J1k2L3m4N5o6P7q"},
        {"token github_pat_11ABCDEFG0123456789_abcdefghijklmnopqrstuv", "github_token",
            "github_pat_11ABCDEFG0123456789_abcdefghijklmnopqrstuv"},
        {"OPENAI_API_KEY=sk-proj-Ab12Cd34Ef56Gh78Ij90Kl12", "openai_key", "sk-proj-Ab12Cd34Ef56Gh78Ij90Kl12"},
        {"ANTHROPIC_API_KEY=sk-ant-api03-Xk9fQ2mLp7vR4tZ8wB1nC6yH3jD5s", "anthropic_key",
            "sk-ant-api03-Xk9fQ2mLp7vR4tZ8wB1nC6yH3jD5s"},
        {"-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQ\n-----END OPENSSH PRIVATE "
         "KEY-----",
            "private_key", "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQ"},
        {"password=hunter2-demo", "password", "hunter2-demo"},
        {"DB_PASSWORD: \"s3cr3t value\"", "password", "s3cr3t value"},
        {"Authorization: Bearer abc.def-ghi_jkl012345", "bearer_token", "abc.def-ghi_jkl012345"},
        {"DATABASE_URL=postgres://app:pa55word@db.internal:5432/app", "connection_password", "pa55word"},
    };
    Standin engine;
    for (const RedactCase &c : cases) {
        const StandinRun r = engine.run({"redact", "--stdin", "--json"}, QByteArray(c.input));
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QJsonObject o = r.json();
        EXPECT_EQ(joined(shapeProblems(o, shapes::redaction)), QString());
        EXPECT_FALSE(o.value("text").toString().contains(c.secret)) << c.input;
        EXPECT_GE(o.value("count").toInteger(), 1) << c.input;
        EXPECT_TRUE(strings(o.value("categories")).contains(c.category)) << c.input << " -> " << r.out.toStdString();
    }
}

TEST(StandinRedact, LeavesOrdinaryTextAloneAndCountsEachSecret)
{
    Standin engine;
    const QByteArray plain = "// Normal code stays intact:\nconst endpoint = \"https://api.example.com/v1/health\";\n";
    QJsonObject o = engine.run({"redact", "--stdin", "--json"}, plain).json();
    EXPECT_EQ(o.value("text").toString().toUtf8(), plain);
    EXPECT_EQ(o.value("count").toInteger(), 0);
    EXPECT_TRUE(o.value("categories").toArray().isEmpty());

    o = engine
            .run({"redact", "--stdin", "--json"},
                QByteArray("a=AKIAIOSFODNN7EXAMPLE\nb=AKIAIOSFODNN7EXAMPLF\npassword=x1\n"))
            .json();
    EXPECT_EQ(o.value("count").toInteger(), 3);
    EXPECT_EQ(strings(o.value("categories")), QStringList({"aws_access_key", "password"}));
    EXPECT_TRUE(o.value("text").toString().startsWith("a=")) << "the key names stay";

    o = engine.run({"redact", "--stdin", "--json"}, QByteArray()).json();
    EXPECT_EQ(o.value("text").toString(), "");
    EXPECT_EQ(engine.run({"redact", "--json"}).status, 2);
}

TEST(StandinDoctor, ReportHasEveryKeyWithItsWidth)
{
    Standin engine;
    const StandinRun r = engine.run({"doctor", "--json"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject o = r.json();
    EXPECT_EQ(joined(shapeProblems(o, shapes::doctorReport)), QString());
    EXPECT_EQ(joined(nonIntegerTokens(r.out, integerKeys(shapes::doctorReport))), QString());
    EXPECT_GE(o.value("cpus").toInteger(), 1);
    EXPECT_FALSE(o.value("tools").toArray().isEmpty());
}

TEST(StandinLicenses, PrintsNoticesText)
{
    Standin engine;
    const StandinRun r = engine.run({"licenses"});
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.contains("Qt"));
    EXPECT_TRUE(r.out.contains("License"));
}

} // namespace
