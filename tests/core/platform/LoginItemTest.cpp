/*
 * Exercises LoginItem against real files: an executable made in a temporary directory and a
 * desktop entry in the autostart directory under the test home. Tests either let registerItem()
 * write the entry or write its text by hand, then check what status() derives from the files on
 * disk. Apart from the last test, each uses an entry id of its own, so an entry left behind by one
 * cannot change the result of another.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/platform/LoginItem.h"
#include "support/TestSupport.h"

using namespace gantrix;
using platform::LoginItem;
using platform::LoginItemState;

namespace {

// Puts a real file at the path, creating missing parent directories, because status() answers
// NotFound for a program that does not exist and would hide the Enabled or Disabled result under
// test.
QString makeExecutable(const QString &dir, const QString &name)
{
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/") + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

} // namespace

TEST(LoginItem, RegisterWritesAutostartEntryAndUnregisterRemovesIt)
{
    const QString exe = makeExecutable(test::makeTempDir(QStringLiteral("bin")), QStringLiteral("gantrix-app"));
    LoginItem item(QStringLiteral("gantrix-reg"), exe);
    EXPECT_EQ(item.entryPath(), test::testHome() + QStringLiteral("/.config/autostart/gantrix-reg.desktop"));
    EXPECT_EQ(item.status(), LoginItemState::Disabled);

    QString error;
    ASSERT_TRUE(item.registerItem(&error)) << error.toStdString();
    EXPECT_EQ(item.status(), LoginItemState::Enabled);
    const QString text = readAll(item.entryPath());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    // The newline on both sides makes the match cover a whole line, so a longer key ending in
    // "Type" would not pass.
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"") + exe + QStringLiteral("\" --background\n")))
        << text.toStdString();

    ASSERT_TRUE(item.unregisterItem(&error));
    EXPECT_FALSE(QFileInfo::exists(item.entryPath()));
    EXPECT_EQ(item.status(), LoginItemState::Disabled);
    EXPECT_TRUE(item.unregisterItem(&error)) << "removing a missing entry is no error";
}

TEST(LoginItem, PathsWithSpecialCharactersSurviveTheRoundTrip)
{
    // Inside a quoted Exec argument the quote, dollar, backtick and backslash need escaping, and a
    // percent sign starts a field code: an unescaped "%f" would stand for a file name.
    const QStringList names = {
        QStringLiteral("plain"),
        QStringLiteral("with space"),
        QStringLiteral("quote\"and$dollar`tick"),
        QStringLiteral("back\\slash"),
        QStringLiteral("percent%f"),
    };
    for (const QString &name : names) {
        // The odd name is a directory, so the special characters sit in the middle of the path,
        // with "/app" after them.
        const QString exe = makeExecutable(
            test::makeTempDir(QStringLiteral("odd")) + QStringLiteral("/") + name, QStringLiteral("app"));
        LoginItem item(QStringLiteral("gantrix-odd"), exe);
        ASSERT_TRUE(item.registerItem());
        EXPECT_EQ(item.status(), LoginItemState::Enabled) << name.toStdString();
        // Checks the escaping and its inverse directly, without the entry file in between.
        EXPECT_EQ(LoginItem::execProgram(LoginItem::execLine(exe)), exe) << name.toStdString();
        item.unregisterItem();
    }
}

TEST(LoginItem, EntriesThatDoNotStartThisExecutableReadAsDisabled)
{
    const QString exe = makeExecutable(test::makeTempDir(QStringLiteral("bin")), QStringLiteral("gantrix-app"));
    LoginItem item(QStringLiteral("gantrix-read"), exe);
    // The entry is written by hand here, so its directory has to exist before the file can be
    // opened.
    QDir().mkpath(QFileInfo(item.entryPath()).absolutePath());
    struct Case
    {
        QString body;
        LoginItemState expected;
    };
    // Enabled needs an Exec in the [Desktop Entry] group that names exactly this executable,
    // quoted or not. The /opt/old case has the same file name but another directory, so it reads
    // as Disabled; Hidden=true or the GNOME key set to false overrides a matching Exec.
    const Case cases[] = {
        {QStringLiteral("[Desktop Entry]\nExec=\"%1\" --background\n").arg(exe), LoginItemState::Enabled},
        {QStringLiteral("[Desktop Entry]\nExec=%1 --background\n").arg(exe), LoginItemState::Enabled},
        {QStringLiteral("[Desktop Entry]\nExec=\"%1\"\nHidden=true\n").arg(exe), LoginItemState::Disabled},
        {QStringLiteral("[Desktop Entry]\nExec=\"%1\"\nX-GNOME-Autostart-enabled=false\n").arg(exe),
            LoginItemState::Disabled},
        {QStringLiteral("[Desktop Entry]\nExec=\"/opt/old/gantrix-app\" --background\n"), LoginItemState::Disabled},
        {QStringLiteral("[Other]\nExec=\"%1\"\n").arg(exe), LoginItemState::Disabled},
        {QStringLiteral("[Desktop Entry]\nExec=\"%1\n").arg(exe), LoginItemState::Disabled},
        {QStringLiteral(""), LoginItemState::Disabled},
    };
    for (const Case &c : cases) {
        QFile f(item.entryPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.body.toUtf8());
        f.close();
        EXPECT_EQ(item.status(), c.expected) << c.body.toStdString();
    }
}

TEST(LoginItem, MissingExecutableIsNotFound)
{
    // No entry exists either, yet the answer is NotFound and not Disabled: the missing program
    // takes precedence.
    LoginItem item(QStringLiteral("gantrix-missing"), test::testHome() + QStringLiteral("/nowhere/gantrix-app"));
    EXPECT_EQ(item.status(), LoginItemState::NotFound);
}

// Earlier builds wrote the app's entry as "gantrix.desktop". It keeps starting the app until the
// user changes the setting, which moves it to the app id's entry; an entry of that name that
// starts something else (the engine shares the name) is never touched.
TEST(LoginItem, TheFormerEntryKeepsWorkingAndIsReplacedOnlyWhenItIsThisProgram)
{
    const QString exe = makeExecutable(test::makeTempDir(QStringLiteral("bin")), QStringLiteral("gantrix-app"));
    const LoginItem item(platform::appId(), exe);
    EXPECT_EQ(QFileInfo(item.entryPath()).fileName(), QStringLiteral("io.gantrix.Gantrix.desktop"));
    const QString former = QFileInfo(item.entryPath()).absolutePath() + QStringLiteral("/gantrix.desktop");
    QDir().mkpath(QFileInfo(former).absolutePath());

    struct Case
    {
        // "before" is the status while only the former entry exists; "ours" says whether changing
        // the setting may delete that entry.
        const char *what;
        QString exec;
        LoginItemState before;
        bool ours;
    };
    // The second case separates the two: another path means Disabled, yet the entry still counts
    // as the app's and is removed.
    const Case cases[] = {
        {"this executable", QStringLiteral("\"%1\" --background").arg(exe), LoginItemState::Enabled, true},
        {"another copy of the app", QStringLiteral("\"/opt/old/gantrix-app\" --background"), LoginItemState::Disabled,
            true},
        {"the engine", QStringLiteral("/usr/local/bin/gantrix serve"), LoginItemState::Disabled, false},
    };
    for (const Case &c : cases) {
        for (const bool enable : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (enable ? ", enabling" : ", disabling"));
            // An enabling pass leaves the new entry behind; without this removal, the first
            // status() of the next pass would read it instead of the former one.
            QFile::remove(item.entryPath());
            QFile f(former);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(("[Desktop Entry]\nType=Application\nExec=" + c.exec + "\n").toUtf8());
            f.close();
            EXPECT_EQ(item.status(), c.before);

            QString error;
            ASSERT_TRUE(enable ? item.registerItem(&error) : item.unregisterItem(&error)) << error.toStdString();
            // For the engine, enabling leaves both files in place, while disabling leaves only the
            // former. For this executable, enabling leaves just the new entry and disabling leaves
            // neither.
            EXPECT_EQ(QFileInfo::exists(former), !c.ours);
            EXPECT_EQ(QFileInfo::exists(item.entryPath()), enable);
            EXPECT_EQ(item.status(), enable ? LoginItemState::Enabled : LoginItemState::Disabled);
        }
    }
    // The engine case runs last and its entry survives, so it is removed here.
    QFile::remove(former);
}
