// The polkit presence check, run against a stand-in pkcheck script (there is no polkit agent
// here), and our action file.
#include "core/platform/PresenceCheck.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <chrono>
#include <optional>
#include <thread>

#include <csignal>
#include <unistd.h>

using namespace gantrix;
using gantrix::test::pumpUntil;
using namespace std::chrono_literals;

namespace {

// Writes a shell script at the fixed name pkcheck in dir and returns its path. A second call for
// the same dir truncates and replaces the earlier script, so only the newest body can be run.
QString writeScript(const QString &dir, const QString &body)
{
    const QString path = dir + QStringLiteral("/pkcheck");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n" + body.toUtf8() + "\n");
    // The file has to be closed before anything runs it: the text is flushed here, and Linux
    // refuses to execute a file that is still open for writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A temporary directory holding the script and a policy file named after the action. The policy
// file stays empty, and canEvaluate() is still expected to be true with it, so these tests depend
// on the file being there and not on its content.
struct Fixture
{
    // Must stay declared before actions, whose initializer reads it.
    QString dir = test::makeTempDir(QStringLiteral("polkit"));
    QString actions = dir + QStringLiteral("/actions");

    Fixture()
    {
        // QFile does not create missing directories, so the folder has to exist before the open
        // below.
        QDir().mkpath(actions);
        QFile f(actions + QStringLiteral("/io.gantrix.approve-critical.policy"));
        f.open(QIODevice::WriteOnly);
    }

    // Builds a config whose program is the given script body. Configs from one fixture share the
    // same script path, so the last body written applies to them all.
    PolkitPresenceCheck::Config config(const QString &script) const
    {
        PolkitPresenceCheck::Config c;
        c.pkcheckProgram = writeScript(dir, script);
        c.actionDirectories = {actions};
        return c;
    }
};

// Starts one evaluation and runs the event loop until its completion has stored a result. The
// optional stays empty if none arrived, so callers test has_value() or let value() throw. The
// lambda refers to locals of this function and may only fire while it is running.
std::optional<PresenceResult> run(PresenceCheck &check)
{
    std::optional<PresenceResult> result;
    int calls = 0;
    check.evaluate(QStringLiteral("approve rm -rf build"), [&](const PresenceResult &r) {
        result = r;
        ++calls;
    });
    EXPECT_FALSE(result.has_value()) << "the completion must not run inside evaluate()";
    pumpUntil([&] { return result.has_value(); });
    // A second completion would show up here.
    QCoreApplication::processEvents();
    // At most one, not exactly one: a missing completion is left to the caller's has_value()
    // check, and this line catches duplicates.
    EXPECT_LE(calls, 1);
    return result;
}

} // namespace

// Each row's script prints the same line to stderr and exits with the row's code. Codes 1 to 3
// must give their fixed texts in spite of that output, 127 must pass the stderr line on, and 0
// must leave the message empty.
TEST(PolkitPresenceCheck, ExitStatusTable)
{
    Fixture fx;
    const std::vector<std::tuple<int, bool, QString>> table = {
        {0, true, QString()},
        {1, false, QStringLiteral("Not authorized")},
        {2, false, QStringLiteral("No authentication agent answered")},
        {3, false, QStringLiteral("Authentication cancelled")},
        {127, false, QStringLiteral("pkcheck: no bus")},
    };
    for (const auto &[code, success, message] : table) {
        SCOPED_TRACE(code);
        PolkitPresenceCheck check(fx.config(QStringLiteral("echo 'pkcheck: no bus' >&2; exit %1").arg(code)));
        ASSERT_TRUE(check.canEvaluate());
        const auto result = run(check);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->success, success);
        EXPECT_EQ(result->message, message);
    }
}

TEST(PolkitPresenceCheck, AsksAboutThisProcessOnOurAction)
{
    Fixture fx;
    const QString argsFile = fx.dir + QStringLiteral("/args");
    // Quoting "$@" keeps each argument whole, so the file gets one line per argument. The loop
    // ends with status 0, which the check reports as success.
    PolkitPresenceCheck check(fx.config(QStringLiteral("for a in \"$@\"; do echo \"$a\"; done > '%1'").arg(argsFile)));
    ASSERT_TRUE(run(check).value().success);
    QFile f(argsFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Five arguments give five newlines and thus six parts, the last one empty; skipping empty
    // parts brings the count back to 5.
    const QStringList args = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(args.size(), 5);
    EXPECT_EQ(args[0], QStringLiteral("--action-id"));
    EXPECT_EQ(args[1], QStringLiteral("io.gantrix.approve-critical"));
    EXPECT_EQ(args[2], QStringLiteral("--process"));
    // pid,start-time,uid: a bare pid could name a different process by the time polkit looks.
    const QStringList subject = args[3].split(QLatin1Char(','));
    ASSERT_EQ(subject.size(), 3);
    EXPECT_EQ(subject[0].toLongLong(), QCoreApplication::applicationPid());
    EXPECT_GT(subject[1].toULongLong(), 0u);
    EXPECT_EQ(subject[2].toUInt(), ::getuid());
    EXPECT_EQ(args[4], QStringLiteral("--allow-user-interaction"));
}

// Covers a program that does not exist and an action directory that was never created. Even when
// canEvaluate() is false, evaluate() must still report a failure, and run() requires that it does
// so later through the event loop.
TEST(PolkitPresenceCheck, UnavailableCountsAsFailure)
{
    Fixture fx;
    PolkitPresenceCheck::Config noProgram = fx.config(QStringLiteral("exit 0"));
    noProgram.pkcheckProgram = fx.dir + QStringLiteral("/missing-pkcheck");
    PolkitPresenceCheck::Config noAction = fx.config(QStringLiteral("exit 0"));
    noAction.actionDirectories = {fx.dir + QStringLiteral("/empty")};
    for (const auto &config : {noProgram, noAction}) {
        PolkitPresenceCheck check(config);
        EXPECT_FALSE(check.canEvaluate());
        const auto result = run(check);
        ASSERT_TRUE(result.has_value());
        EXPECT_FALSE(result->success);
        EXPECT_EQ(result->message, QStringLiteral("Authentication unavailable"));
    }
}

TEST(PolkitPresenceCheck, CancelKillsTheCheckAndDropsItsCompletion)
{
    Fixture fx;
    const QString pidFile = fx.dir + QStringLiteral("/pid");
    // The shell writes its own pid, and exec then turns that same process into sleep. The pid in
    // the file is therefore the process that has to die, with no child left behind under another
    // number.
    PolkitPresenceCheck check(fx.config(QStringLiteral("echo $$ > '%1'; exec sleep 30").arg(pidFile)));
    bool called = false;
    check.evaluate(QString(), [&](const PresenceResult &) { called = true; });
    // Waiting for the pid makes sure the script is really running before it is cancelled.
    ASSERT_TRUE(pumpUntil([&] { return QFile(pidFile).size() > 0; }));
    QFile f(pidFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(f.readAll().trimmed().toInt());
    ASSERT_GT(pid, 0);

    check.cancel();
    // Signal 0 delivers nothing and only tests whether the pid exists. A killed child that has not
    // been reaped still exists, so the event loop must keep running until it is collected.
    EXPECT_TRUE(pumpUntil([&] { return ::kill(pid, 0) != 0; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);

    // A new check after the cancel works as usual, and a check replaced by another one never
    // reports.
    PolkitPresenceCheck quick(fx.config(QStringLiteral("sleep 0.2; exit 0")));
    bool firstCalled = false;
    // The short sleep in the script keeps this first evaluation unfinished while run() starts the
    // second one on the same object.
    quick.evaluate(QString(), [&](const PresenceResult &) { firstCalled = true; });
    const auto second = run(quick);
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(second->success);
    EXPECT_FALSE(firstCalled);
}

// Reads the packaged policy file itself, so a change to its action id or defaults that does not
// match the code fails here.
TEST(PolkitPresenceCheck, ActionFileAsksForTheOwnersOwnAuthentication)
{
    QFile f(QStringLiteral(GANTRIX_TEST_SOURCE_DIR "/../packaging/polkit/io.gantrix.approve-critical.policy"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    QString actionId;
    QMap<QString, QString> defaults;
    bool inDefaults = false;
    // Elements are collected only between the start and end of defaults. readElementText() moves
    // on to the element's end tag, so the loop continues with the next sibling. One id and one map
    // are kept, which fits a file with a single action.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QStringLiteral("action"))
            actionId = xml.attributes().value(QStringLiteral("id")).toString();
        else if (xml.isStartElement() && xml.name() == QStringLiteral("defaults"))
            inDefaults = true;
        else if (xml.isEndElement() && xml.name() == QStringLiteral("defaults"))
            inDefaults = false;
        else if (xml.isStartElement() && inDefaults)
            defaults.insert(xml.name().toString(), xml.readElementText());
    }
    // atEnd() is also true after a parse error, so a broken file would otherwise look like a
    // finished one.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(actionId, QString::fromLatin1(PolkitPresenceCheck::kActionId));
    EXPECT_EQ(defaults.value(QStringLiteral("allow_any")), QStringLiteral("auth_self"));
    EXPECT_EQ(defaults.value(QStringLiteral("allow_inactive")), QStringLiteral("auth_self"));
    EXPECT_EQ(defaults.value(QStringLiteral("allow_active")), QStringLiteral("auth_self"));
}
