/*
 * Runs small shell scripts in the engine's place through EngineBridge and checks what the caller
 * gets back: the bytes of standard output, or an EngineError with its kind and message. A test
 * writes a script, starts a run and waits for its future with await or awaitError, which turn no
 * event loop; the tests about threads and hung runs turn one as well. Later tests check which file
 * is picked as the engine and how the command-line link is made. The link tests depend on HOME,
 * which their fixture points at a temporary folder and restores afterwards.
 */
#include "EngineTestSupport.h"

#include "core/engine/EngineBridge.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace gantrix;
using namespace gantrix::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Runs that change state take another road (never stopped, output to files, watched by one
// thread); each of these tests runs both kinds, and both must read alike.
const bool kRunKinds[] = {false, true};

// The members are filled by position, so this must follow their order in EngineInvocation. The
// scripts run through here do not look at the argument, so a fixed word serves.
EngineInvocation scriptRun(std::optional<QByteArray> input, std::chrono::milliseconds limit, bool changesState)
{
    return EngineInvocation{{u"status"_s}, std::move(input), limit, changesState, std::nullopt};
}

// The bridge is a temporary, but it lives to the end of the full expression and so outlasts the
// await around its run. A fresh folder per call keeps scripts of the same name apart.
QByteArray runScript(const QByteArray &body, std::optional<QByteArray> input = {},
    std::chrono::milliseconds limit = 10s, bool changesState = false)
{
    const QString script = writeScript(makeTempDir(u"script"_s), u"engine"_s, body);
    return await(EngineBridge(script).run(scriptRun(std::move(input), limit, changesState)));
}

EngineError runScriptError(const QByteArray &body, std::optional<QByteArray> input = {},
    std::chrono::milliseconds limit = 10s, bool changesState = false)
{
    const QString script = writeScript(makeTempDir(u"script"_s), u"engine"_s, body);
    return awaitError(EngineBridge(script).run(scriptRun(std::move(input), limit, changesState)));
}

} // namespace

// What a run returns or fails with, by the engine's exit status and streams.
TEST(EngineRunner, ErrorMessagePrecedence)
{
    struct Case
    {
        const char *name;
        QByteArray script;
        const char *message;
    };
    // Standard error is tried first, then standard output, each trimmed and passed over when blank
    // or not UTF-8; the exit status comes last. So '  boom  ' gives boom although out was printed
    // too. Trimming touches just the ends: first\nsecond\n keeps its inner line break. In the
    // signal rows $$ is the shell's own process id, so the signal ends the very process the runner
    // started.
    const Case cases[] = {
        {"StderrWins", "echo out; echo '  boom  ' >&2; exit 3", "boom"},
        {"BlankStderrFallsToStdout", "printf '  \\n\\n   ' >&2; printf '   one line  \\n'; exit 3", "one line"},
        {"NothingGivesExitStatus", "exit 3", "exit status 3"},
        {"InvalidUtf8StderrCountsAsEmpty", "printf '\\377\\376' >&2; echo 'plain words'; exit 2", "plain words"},
        {"BothInvalid", "printf '\\377' >&2; printf '\\376'; exit 9", "exit status 9"},
        {"MultiLineStderrKeptInside", "printf 'first\\nsecond\\n' >&2; exit 1", "first\nsecond"},
        // A signal ends it: said so, with the signal's name, not as an exit status.
        {"KilledBySignal", "kill -KILL $$", "The engine was stopped by signal SIGKILL before it finished."},
        {"TerminatedBySignal", "kill -TERM $$", "The engine was stopped by signal SIGTERM before it finished."},
        {"KilledBySignalAfterSpeaking", "echo 'out of memory' >&2; kill -KILL $$", "out of memory"},
    };
    for (const bool changes : kRunKinds) {
        for (const Case &c : cases) {
            const EngineError e = runScriptError(c.script, {}, 10s, changes);
            EXPECT_EQ(e.kind, EngineError::Kind::ExitStatus) << c.name << changes;
            EXPECT_EQ(e.message, QString::fromUtf8(c.message)) << c.name << changes;
            EXPECT_STREQ(e.what(), c.message) << c.name << changes;
        }
    }
}

TEST(EngineRunner, SuccessReturnsStdoutAndDropsStderr)
{
    for (const bool changes : kRunKinds) {
        EXPECT_EQ(
            runScript("echo 'warning: slow disk' >&2; printf '{\"a\":1}'", {}, 10s, changes), QByteArray("{\"a\":1}"));
        EXPECT_EQ(runScript("exit 0", {}, 10s, changes), QByteArray());
    }
}

TEST(EngineRunner, ArgumentsAreOneWordEachNeverAShell)
{
    const QString dir = makeTempDir(u"argv"_s);
    const QString script = writeScript(dir, u"engine"_s, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done");
    // Words that a shell would split, run, cut at the semicolon or drop. The script prints one
    // line per argument, so these five must give five lines, a blank one among them.
    const QStringList args{u"a b"_s, u"$(touch "_s + dir + u"/pwned)"_s, u"; rm -rf /"_s, u""_s, u" lead"_s};
    const QByteArray out = await(EngineBridge(script).run(args, std::nullopt, 10s));
    EXPECT_EQ(out, (args.join(u'\n') + u'\n').toUtf8());
    EXPECT_FALSE(QFile::exists(dir + u"/pwned"_s));
}

TEST(EngineRunner, StandardInputIsNullDeviceOrAPipe)
{
    // The -p test tells a pipe from anything else. cat returns at end of input, so the run ends
    // only if the write end is closed after the last byte. In the other branch the device numbers
    // of standard input, with links followed by -L, are compared with those of /dev/null.
    const QByteArray body
        = "if [ -p /dev/stdin ]; then printf 'pipe:'; cat; else printf 'other:'; "
          "[ \"$(stat -L -c %t:%T /dev/stdin)\" = \"$(stat -c %t:%T /dev/null)\" ] && printf null; fi";
    for (const bool changes : kRunKinds) {
        EXPECT_EQ(runScript(body, {}, 10s, changes), QByteArray("other:null"));
        // An empty byte array still counts as input: the optional is set, so the engine gets a
        // pipe that closes with nothing in it.
        EXPECT_EQ(runScript(body, QByteArray(), 10s, changes), QByteArray("pipe:"));
        EXPECT_EQ(runScript(body, QByteArray("secret value\n"), 10s, changes), QByteArray("pipe:secret value\n"));
    }
}

TEST(EngineRunner, LargeInputAndOutputDoNotDeadlock)
{
    // The engine echoes 8 MB back while we are still writing, and fills stderr too.
    QByteArray input(8 * 1024 * 1024, 'x');
    for (qsizetype i = 0; i < input.size(); i += 4096)
        input[i] = '\n';
    for (const bool changes : kRunKinds) {
        // head writes 2,000,000 bytes to standard error before cat reads any input. Where the
        // streams are pipes, that is far more than one holds by default, so the run moves on only
        // if the stream is drained while the input is still being written. cat then blocks in the
        // same way whenever its output is not taken.
        const QByteArray out = runScript("head -c 2000000 /dev/zero >&2; cat", input, 60s, changes);
        EXPECT_EQ(out.size(), input.size());
        EXPECT_EQ(out, input);
    }
}

TEST(EngineRunner, EngineThatIgnoresOrClosesStdinNeverStallsTheApp)
{
    const QByteArray input(16 * 1024 * 1024, 'y');
    for (const bool changes : kRunKinds) {
        // Writing to a pipe nobody reads raises SIGPIPE, which by default ends the whole process.
        // The run must survive that and still succeed, since the engine itself exited with 0.
        EXPECT_EQ(runScript("echo done", input, 10s, changes), QByteArray("done\n"));
        // Here the engine closes its input but lives on for 0.1 s, so output that comes after the
        // input broke off must still be collected.
        EXPECT_EQ(runScript("exec 0<&-; sleep 0.1; echo closed", input, 10s, changes), QByteArray("closed\n"));
        const EngineError e = runScriptError("echo 'no input wanted' >&2; exit 5", input, 10s, changes);
        EXPECT_EQ(e.message, u"no input wanted"_s);
    }
}

TEST(EngineRunner, TimeLimitStopsTheEngineAndNamesCommandAndLimit)
{
    const QString dir = makeTempDir(u"hang"_s);
    const QString pidFile = dir + u"/pid"_s;
    // Ignores SIGTERM, so the runner must kill it.
    const QString script = writeScript(
        dir, u"engine"_s, "trap '' TERM; echo $$ > '" + pidFile.toUtf8() + "'; while :; do sleep 0.05; done");
    // The shell has to start and write its process id within these 300 ms, or the checks on the
    // pid file below fail.
    const EngineError e
        = awaitError(EngineBridge(script).run({u"policy"_s, u"set"_s, u"--mode"_s, u"strict"_s}, std::nullopt, 300ms));
    EXPECT_EQ(e.kind, EngineError::Kind::TimedOut);
    EXPECT_EQ(e.message, u"The engine did not finish \"policy set\" within 300 ms and was stopped."_s);
    QFile f(pidFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const pid_t pid = f.readAll().trimmed().toInt();
    ASSERT_GT(pid, 0);
    // Signal 0 sends nothing and just tests whether the process exists. A killed child that has
    // not been waited for still exists as a zombie, so this also demands that it has been reaped
    // by the time the future fails.
    EXPECT_NE(::kill(pid, 0), 0) << "the engine is still running";
}

TEST(EngineRunner, MissingOrNonExecutableEngine)
{
    const QString dir = makeTempDir(u"missing"_s);
    const EngineError missing = awaitError(EngineBridge(dir + u"/gantrix"_s).fetchStatus(u"24h"_s));
    EXPECT_EQ(missing.kind, EngineError::Kind::NotFound);
    EXPECT_EQ(missing.message, u"corvantix engine binary not found at "_s + dir + u"/gantrix"_s);

    QFile plain(dir + u"/plain"_s);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("#!/bin/sh\necho hi\n");
    plain.close();
    EXPECT_EQ(awaitError(EngineBridge(plain.fileName()).fetchLicenses()).kind, EngineError::Kind::NotFound);
    EXPECT_EQ(awaitError(EngineBridge(dir).fetchLicenses()).kind, EngineError::Kind::NotFound); // a folder

    // Executable but not a program the system can start.
    QFile junk(dir + u"/junk"_s);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The literal is in two parts because E is a hexadecimal digit and would be read as part of
    // the \x7f escape. The 12 bytes are that one plus the 11 of "ELF garbage".
    junk.write(QByteArray("\x7f"
                          "ELF garbage",
        12));
    junk.close();
    // With execute permission the file passes the check that gave NotFound above, so the failure
    // comes from starting it and has its own kind.
    junk.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    const EngineError launch = awaitError(EngineBridge(junk.fileName()).fetchLicenses());
    EXPECT_EQ(launch.kind, EngineError::Kind::LaunchFailed);
    EXPECT_FALSE(launch.message.isEmpty());
}

TEST(EngineRunner, CallerIsNeverBlockedAndContinuationsRunOnItsThread)
{
    const QString script = writeScript(makeTempDir(u"slow"_s), u"engine"_s, "sleep 0.3; echo ok");
    EngineBridge bridge(script);
    QObject context;
    QFuture<QByteArray> future = bridge.run({u"licenses"_s}, std::nullopt, 10s);
    EXPECT_FALSE(future.isFinished());

    QEventLoop loop;
    QThread *ranOn = nullptr;
    QByteArray got;
    // The context object ties the continuation to its own thread. When the run finishes on another
    // thread, the call is handed over through the event loop, which is why the test may not simply
    // block here.
    future.then(&context, [&](const QByteArray &out) {
        ranOn = QThread::currentThread();
        got = out;
        loop.quit();
    });
    // Ends the loop after 10 s if the continuation never comes; ranOn is then still null and the
    // test fails instead of hanging.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(got, QByteArray("ok\n"));

    // Failures arrive as EngineError through onFailed.
    const QString failing = writeScript(makeTempDir(u"fail"_s), u"engine"_s, "echo nope >&2; exit 1");
    QString message;
    // This bridge is a temporary that is gone before the loop starts, so the run may not depend on
    // it. A failure skips the then step and goes on to onFailed.
    EngineBridge(failing)
        .fetchStatus(u"24h"_s)
        .then(&context, [](const GantrixStatusPayload &) {})
        .onFailed(&context, [&](const EngineError &e) {
            message = e.message;
            loop.quit();
        });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(message, u"nope"_s);
}

TEST(EngineRunner, ManyRunsAtOnce)
{
    const QString script = writeScript(makeTempDir(u"many"_s), u"engine"_s, "sleep 0.2; printf '%s' \"$1\"");
    EngineBridge bridge(script);
    QList<QFuture<QByteArray>> futures;
    // All 24 are started before the first is awaited. An engine prints its own number, so a result
    // handed to the wrong future shows, whatever order they finish in.
    for (int i = 0; i < 24; ++i)
        futures.append(bridge.run({QString::number(i)}, std::nullopt, 10s));
    for (int i = 0; i < futures.size(); ++i)
        EXPECT_EQ(await(futures[i]), QByteArray::number(i));
}

// Hung runs that change state are never stopped, but none of them holds a worker: more of them
// than the runner's pool has threads still leave room for a read, and each tells its caller,
// at its limit, of a wait that ends only when that engine has really exited.
TEST(EngineRunner, HungChangesLeaveRoomForReadsAndSayWhenTheyEnd)
{
    const QString dir = makeTempDir(u"hung"_s);
    const QString pids = dir + u"/pids"_s;
    // exec puts sleep in the shell's place under the same process id, so the id in the file is
    // that of the process the runner started. Without it the kill below would hit the shell and
    // leave sleep behind.
    const QString script = writeScript(dir, u"engine"_s,
        "if [ \"$1\" = read ]; then echo ok; exit 0; fi; echo $$ >> '" + pids.toUtf8() + "'; exec sleep 600");
    EngineBridge bridge(script);
    const auto change = [](int i) {
        return EngineInvocation{{u"policy"_s, u"set"_s, QString::number(i)}, std::nullopt, 200ms, true, std::nullopt};
    };
    QList<QFuture<QByteArray>> changes;
    for (int i = 0; i < 80; ++i)
        changes.append(bridge.run(change(i)));
    QList<QFuture<void>> ended;
    for (const QFuture<QByteArray> &f : changes) {
        const EngineError e = awaitError(f);
        EXPECT_EQ(e.kind, EngineError::Kind::TimedOut);
        EXPECT_EQ(e.message,
            u"The engine has not finished \"policy set\" within 200 ms; it goes on and finishes on its own."_s);
        ASSERT_TRUE(e.runEnded.isValid());
        ended.append(e.runEnded);
    }
    // The 80 engines still sleep at this point, for up to 600 s, so a read that had to wait for
    // one of them would not finish within the 30 s allowed below.
    QFuture<QByteArray> read = bridge.run({u"read"_s}, std::nullopt, 10s);
    EXPECT_TRUE(pumpUntil([&] { return read.isFinished(); }, 30s)) << "hung changes kept a read from running";
    EXPECT_EQ(read.isFinished() ? read.result() : QByteArray(), QByteArray("ok\n"));

    QFile f(pids);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    int killed = 0;
    // The last line break leaves an empty piece after the split. It must be skipped: toInt() would
    // give 0, and kill with process id 0 signals the caller's whole process group, the test
    // included.
    for (const QByteArray &line : lines) {
        if (!line.trimmed().isEmpty() && ::kill(pid_t(line.trimmed().toInt()), SIGKILL) == 0)
            ++killed;
    }
    EXPECT_EQ(killed, 80);
    for (QFuture<void> &e : ended)
        EXPECT_FALSE(e.isCanceled());
    EXPECT_TRUE(pumpUntil(
        [&] { return std::all_of(ended.begin(), ended.end(), [](const QFuture<void> &e) { return e.isFinished(); }); },
        30s))
        << "an engine's end was not reported";
}

// Locating the engine.
TEST(EngineLocate, CandidatesInOrderFirstExecutableWins)
{
    const QString root = makeTempDir(u"locate"_s);
    const QString resources = root + u"/share/gantrix"_s;
    const QString home = root + u"/home"_s;
    EXPECT_EQ(EngineBridge::binaryCandidates(resources, home),
        (QStringList{home + u"/.local/bin/gantrix"_s, u"/usr/local/bin/gantrix"_s, u"/opt/homebrew/bin/gantrix"_s}))
        << "no resources folder: the bundle candidate is skipped";

    QDir().mkpath(resources + u"/bin"_s);
    QDir().mkpath(home + u"/.local/bin"_s);
    const QStringList candidates = EngineBridge::binaryCandidates(resources, home);
    ASSERT_EQ(candidates.first(), resources + u"/bin/gantrix"_s);

    // At first just the home engine exists; then both do and the earlier candidate wins; once that
    // one loses its execute permission, the search falls through to the home engine again.
    const QString homeEngine = writeScript(home + u"/.local/bin"_s, u"gantrix"_s, "exit 0");
    EXPECT_EQ(EngineBridge::locateBinaryAmong(candidates), homeEngine);
    const QString bundleEngine = writeScript(resources + u"/bin"_s, u"gantrix"_s, "exit 0");
    EXPECT_EQ(EngineBridge::locateBinaryAmong(candidates), bundleEngine);
    QFile::setPermissions(bundleEngine, QFile::ReadOwner);
    EXPECT_EQ(EngineBridge::locateBinaryAmong(candidates), homeEngine) << "not executable: skipped";

    // With no match the answer is still a path and not an empty string, so a later not-found
    // message has a place to name.
    EXPECT_EQ(EngineBridge::locateBinaryAmong({root + u"/nothing"_s}), u"/usr/local/bin/gantrix"_s);
}

// The command-line link, each case in a fresh home.
class CliLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_home = makeTempDir(u"home"_s);
        m_env.emplace("HOME", QFile::encodeName(m_home));
        m_link = m_home + u"/.local/bin/gantrix"_s;
    }
    // Restores the old HOME. A test's own ScopedEnv goes out of scope before this, so nested
    // changes are undone in reverse order.
    void TearDown() override { m_env.reset(); }

    QString m_home;
    QString m_link;
    std::optional<ScopedEnv> m_env;
};

TEST_F(CliLink, CreatesFolderAndLink)
{
    EngineBridge bridge(standinPath());
    EXPECT_FALSE(bridge.isCliInstalledOnPath());
    EXPECT_EQ(bridge.installCliSymlink(), u"Linked "_s + m_link + u" -> "_s + standinPath());
    EXPECT_EQ(QFileInfo(m_link).symLinkTarget(), standinPath());
    EXPECT_TRUE(bridge.isCliInstalledOnPath());
    // Hidden entries are listed as well, so a leftover under a dot name would be caught.
    EXPECT_EQ(QDir(m_home + u"/.local/bin"_s).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{u"gantrix"_s})
        << "no temporary link left behind";
}

TEST_F(CliLink, ReplacesALinkEvenADanglingOne)
{
    QDir().mkpath(m_home + u"/.local/bin"_s);
    // The target does not exist. A check that follows links would call this path free, yet making
    // a new link there fails because the name is taken.
    ASSERT_EQ(::symlink("/deleted/app/copy/gantrix", QFile::encodeName(m_link).constData()), 0);
    EngineBridge bridge(standinPath());
    EXPECT_FALSE(bridge.isCliInstalledOnPath());
    bridge.installCliSymlink();
    EXPECT_EQ(QFileInfo(m_link).symLinkTarget(), standinPath());
    EXPECT_TRUE(bridge.isCliInstalledOnPath());
}

TEST_F(CliLink, LeavesAFileOrFolderUntouched)
{
    QDir().mkpath(m_home + u"/.local/bin"_s);
    QFile own(m_link);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("my own script");
    own.close();
    EngineBridge bridge(standinPath());
    try {
        bridge.installCliSymlink();
        FAIL() << "replaced a regular file";
    } catch (const EngineError &e) {
        EXPECT_EQ(e.kind, EngineError::Kind::File);
        EXPECT_TRUE(e.message.startsWith(u"A file already stands at "_s + m_link)) << e.message.toStdString();
    }
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), QByteArray("my own script"));
    own.close();

    QFile::remove(m_link);
    QDir().mkpath(m_link + u"/inside"_s);
    EXPECT_THROW(bridge.installCliSymlink(), EngineError);
    EXPECT_TRUE(QFileInfo(m_link + u"/inside"_s).isDir());
}

TEST_F(CliLink, RefusesALinkToItself)
{
    QDir().mkpath(m_home + u"/.local/bin"_s);
    ASSERT_EQ(::symlink(QFile::encodeName(standinPath()).constData(), QFile::encodeName(m_link).constData()), 0);
    // The bridge found its engine through the link itself.
    EngineBridge bridge(m_link);
    // Going ahead would replace the link with one that points to itself, and the engine could no
    // longer be reached through it.
    EXPECT_THROW(bridge.installCliSymlink(), EngineError);
    EXPECT_EQ(QFileInfo(m_link).symLinkTarget(), standinPath()) << "the working link is kept";
}

TEST_F(CliLink, RefusesALinkToItselfThroughAnotherPath)
{
    // The home the bridge was given is reached through a link to the real one.
    const QString real = makeTempDir(u"real-home"_s);
    // Two spellings of one file: the link to be made is alias/.local/bin/gantrix, while the engine
    // is given by its path under the real home. Comparing the two as text would find them
    // different.
    const QString aliasHome = m_home + u"/alias"_s;
    ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(aliasHome).constData()), 0);
    ScopedEnv home("HOME", QFile::encodeName(aliasHome));
    QDir().mkpath(real + u"/.local/bin"_s);
    const QString realLink = real + u"/.local/bin/gantrix"_s;
    ASSERT_EQ(::symlink(QFile::encodeName(standinPath()).constData(), QFile::encodeName(realLink).constData()), 0);
    EngineBridge bridge(realLink);
    EXPECT_THROW(bridge.installCliSymlink(), EngineError);
    EXPECT_EQ(QFileInfo(realLink).symLinkTarget(), standinPath()) << "the working link is kept";
}

TEST_F(CliLink, MadeEvenWhenTheEngineIsMissing)
{
    // Installing does not need the target to exist, but a link whose target is missing does not
    // count as installed.
    EngineBridge bridge(m_home + u"/gone/gantrix"_s);
    EXPECT_EQ(bridge.installCliSymlink(), u"Linked "_s + m_link + u" -> "_s + m_home + u"/gone/gantrix"_s);
    EXPECT_TRUE(QFileInfo(m_link).isSymLink());
    EXPECT_FALSE(bridge.isCliInstalledOnPath());
}

TEST_F(CliLink, FolderThatCannotBeCreated)
{
    QFile blocker(m_home + u"/.local"_s);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EngineBridge bridge(standinPath());
    try {
        bridge.installCliSymlink();
        FAIL() << "no error";
    } catch (const EngineError &e) {
        EXPECT_TRUE(e.message.contains(m_home + u"/.local/bin"_s)) << e.message.toStdString();
    }
}
