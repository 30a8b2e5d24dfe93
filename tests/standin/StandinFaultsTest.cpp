#include "StandinRunner.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

using namespace gantrix::test;

namespace {

const QStringList kStatus{"status", "--window", "24h", "--json"};

// Qt's parser rejects empty input and anything but whitespace after the document, so both the
// "empty" and the "trailing" mode count as not JSON.
bool parsesAsJson(const QByteArray &out)
{
    QJsonParseError err{};
    QJsonDocument::fromJson(out, &err);
    return err.error == QJsonParseError::NoError;
}

// A file that cannot be opened fails the test and gives an empty list. A line that is not a JSON
// object still counts, as an empty object, so the size is the number of non-empty lines.
QList<QJsonObject> logLines(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    QList<QJsonObject> lines;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (!line.isEmpty())
            lines << QJsonDocument::fromJson(line).object();
    }
    return lines;
}

TEST(StandinLog, OneLinePerRunWithArgvAndStandardInput)
{
    Standin engine;
    const QString log = engine.dir() + "/log.jsonl";
    engine.setEnv("GANTRIX_STANDIN_LOG", log);
    engine.run(kStatus);
    // Passing input makes standard input a pipe; the run above passes none and is logged as
    // "null".
    engine.run({"redact", "--stdin", "--json"}, QByteArray("token: \"x\"\nline two\n"));
    engine.run({"frobnicate", "--now"});
    // Set only now, so that just the last of the four runs is made to fail.
    engine.setEnv("GANTRIX_STANDIN_EXIT", "4");
    engine.run({"policy", "set", "--mode", "strict"});

    const QList<QJsonObject> lines = logLines(log);
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].value("argv").toArray(), QJsonArray::fromStringList(kStatus));
    EXPECT_EQ(lines[0].value("stdin_kind").toString(), "null");
    EXPECT_EQ(lines[1].value("stdin").toString(), "token: \"x\"\nline two\n");
    EXPECT_EQ(lines[1].value("stdin_kind").toString(), "pipe");
    EXPECT_EQ(lines[2].value("argv").toArray(), QJsonArray({"frobnicate", "--now"}));
    // Written before acting: a run that a knob makes fail is logged all the same.
    EXPECT_EQ(lines[3].value("argv").toArray(), QJsonArray({"policy", "set", "--mode", "strict"}));
}

TEST(StandinLog, EmptyStandardInputIsAPipeNotTheNullDevice)
{
    Standin engine;
    const QString log = engine.dir() + "/log.jsonl";
    engine.setEnv("GANTRIX_STANDIN_LOG", log);
    // An empty QByteArray is still input, unlike leaving the argument out, so the kind must be
    // "pipe" though no bytes arrive.
    engine.run({"redact", "--stdin", "--json"}, QByteArray());
    const QList<QJsonObject> lines = logLines(log);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].value("stdin").toString(), "");
    EXPECT_EQ(lines[0].value("stdin_kind").toString(), "pipe");
}

// Whether the whole output parses, and whether its first byte is an opening brace, for one output
// mode.
struct OutputCase
{
    const char *mode;
    bool json;
    bool startsWithBrace;
};

TEST(StandinFaults, OutputModesBreakTheReplyAsNamed)
{
    Standin engine;
    // The baseline must be taken before a mode is set; the truncated case measures itself against
    // its size.
    const QByteArray normal = engine.run(kStatus).out;
    ASSERT_TRUE(parsesAsJson(normal));
    for (const OutputCase &c :
        {OutputCase{"garbage", false, false}, OutputCase{"truncated", false, true}, OutputCase{"logline", false, false},
            OutputCase{"trailing", false, true}, OutputCase{"empty", false, false}}) {
        engine.setEnv("GANTRIX_STANDIN_OUTPUT", c.mode);
        const StandinRun r = engine.run(kStatus);
        // A broken reply still exits with 0, so the status alone does not reveal it.
        EXPECT_EQ(r.status, 0) << c.mode;
        EXPECT_EQ(parsesAsJson(r.out), c.json) << c.mode;
        EXPECT_EQ(r.out.startsWith('{'), c.startsWithBrace) << c.mode;
        const QByteArray mode(c.mode);
        if (mode == "empty") {
            EXPECT_TRUE(r.out.isEmpty());
        }
        if (mode == "truncated") {
            // At least 11 bytes must remain and at least 11 must be lost: with a 1000-byte reply,
            // 11 to 989 pass.
            EXPECT_TRUE(r.out.size() > 10 && r.out.size() < normal.size() - 10);
        }
        if (mode == "logline") {
            const qsizetype nl = r.out.indexOf('\n');
            ASSERT_GT(nl, 0);
            EXPECT_TRUE(parsesAsJson(r.out.mid(nl + 1))) << "the JSON follows the log line whole";
        }
        if (mode == "trailing") {
            // Cutting after the last closing brace recovers the document only if the added text
            // has no brace of its own. Trimming the rest makes sure that more than a final newline
            // was added.
            const qsizetype end = r.out.lastIndexOf('}');
            EXPECT_TRUE(parsesAsJson(r.out.left(end + 1)));
            EXPECT_FALSE(r.out.mid(end + 1).trimmed().isEmpty());
        }
    }
}

TEST(StandinFaults, ExitStderrAndStdoutKnobs)
{
    Standin engine;
    // An exit status on its own silences both streams.
    engine.setEnv("GANTRIX_STANDIN_EXIT", "3");
    StandinRun r = engine.run(kStatus);
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.isEmpty());

    // Blank-only text has to come through byte for byte, so neither stream may be trimmed.
    engine.setEnv("GANTRIX_STANDIN_STDERR", "  \n \n");
    engine.setEnv("GANTRIX_STANDIN_STDOUT", "  engine exploded \n");
    r = engine.run(kStatus);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "  \n \n");
    EXPECT_EQ(r.out, "  engine exploded \n");

    // Without the exit knob the status returns to 0, while the fixed text still replaces the
    // command's normal reply.
    engine.unsetEnv("GANTRIX_STANDIN_EXIT");
    engine.setEnv("GANTRIX_STANDIN_STDERR", "warning: cache cold\n");
    engine.setEnv("GANTRIX_STANDIN_STDOUT", "{\"deleted\":false}");
    r = engine.run({"policy", "set", "--mode", "strict"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "warning: cache cold\n");
    EXPECT_EQ(r.out, "{\"deleted\":false}");

    engine.unsetEnv("GANTRIX_STANDIN_STDOUT");
    engine.unsetEnv("GANTRIX_STANDIN_STDERR");
    // Setting 0 differs from leaving the variable unset: the run succeeds but prints no reply.
    engine.setEnv("GANTRIX_STANDIN_EXIT", "0");
    r = engine.run(kStatus);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.isEmpty()) << "exit 0 with nothing printed";
}

TEST(StandinFaults, FaultOnlyLimitsTheKnobsToTheNamedCommand)
{
    Standin engine;
    engine.setEnv("GANTRIX_STANDIN_EXIT", "7");
    // Both words must match: "policy init-repo" shares the first one and still runs normally.
    engine.setEnv("GANTRIX_STANDIN_FAULT_ONLY", "policy set");
    EXPECT_EQ(engine.run(kStatus).status, 0);
    EXPECT_EQ(engine.run({"policy", "set", "--mode", "strict"}).status, 7);
    EXPECT_EQ(engine.run({"policy", "init-repo", "--cwd", engine.dir()}).status, 0);
    engine.setEnv("GANTRIX_STANDIN_FAULT_ONLY", "status");
    EXPECT_EQ(engine.run(kStatus).status, 7);
    EXPECT_EQ(engine.run({"policy", "set"}).status, 0);
    // The earlier run asked for strict and was made to exit with 7. Reading active here shows that
    // a forced exit leaves the policy unchanged.
    EXPECT_EQ(engine.run({"policy", "set"}).json().value("mode").toString(), "active") << "the failed run did not act";
}

TEST(StandinFaults, DelayAndHang)
{
    Standin engine;
    engine.setEnv("GANTRIX_STANDIN_DELAY_MS", "300");
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(engine.run(kStatus).status, 0);
    // Only a lower bound, since starting the process adds time of its own.
    EXPECT_GE(t.elapsed(), 300);

    // The delay is removed so that the hang alone accounts for the unfinished run.
    engine.unsetEnv("GANTRIX_STANDIN_DELAY_MS");
    engine.setEnv("GANTRIX_STANDIN_HANG", "1");
    // No input is given, and the wait is cut off at 400 so that the test itself does not hang.
    const StandinRun r = engine.run(kStatus, std::nullopt, 400);
    EXPECT_FALSE(r.finished) << "a hung engine runs until it is killed";
}

} // namespace
