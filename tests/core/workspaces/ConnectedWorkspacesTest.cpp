// Workspace discovery against real SQLite files in a temporary Codex home, real writer locks
// held by a second process, fake and real process tables.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QThread>

#include "CodexHomeFixture.h"
#include "DiscoveryProcess.h"
#include "core/workspaces/ConnectedWorkspacesHandles.h"
#include "core/workspaces/ConnectedWorkspaces.h"
#include "support/StoreFixture.h"
#include "core/engine/StatusRecords.h"
#include "support/TestSupport.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <random>
#include <thread>

using namespace gantrix;
using gantrix::test::CodexHome;
using gantrix::test::CodexThread;
using gantrix::test::DiscoveryProcess;
using gantrix::test::threadId;

namespace {

QString makeDir(const QString &path)
{
    QDir().mkpath(path);
    return path;
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(data);
}

QStringList sorted(const QSet<QString> &names)
{
    QStringList list(names.cbegin(), names.cend());
    list.sort();
    return list;
}

int openDescriptors()
{
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

// A lock-free probe from this process: can an exclusive lock be taken now?
bool lockIsFree(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

} // namespace

// ---- the newest database

TEST(ConnectedWorkspacesDatabase, PicksTheLargestNumberAndNamesItAnew)
{
    struct Case
    {
        const char *name;
        QStringList files;
        const char *expected; // empty: none
    } cases[] = {
        {"by number, not by text", {"state_2.sqlite", "state_10.sqlite", "state_9.sqlite"}, "state_10.sqlite"},
        {"leading zeros dropped", {"state_07.sqlite"}, "state_7.sqlite"},
        {"a sign is accepted", {"state_+3.sqlite", "state_-5.sqlite"}, "state_3.sqlite"},
        {"only negative", {"state_-5.sqlite"}, "state_-5.sqlite"},
        {"no number", {"state_.sqlite", "state_x.sqlite", "state_1a.sqlite", "state_ 1.sqlite"}, ""},
        {"other names", {"state_1.sqlite-wal", "xstate_4.sqlite", "state_4.sqlite.bak", "thread_history_2.sqlite"}, ""},
        {"beyond 64 bits", {"state_99999999999999999999.sqlite", "state_1.sqlite"}, "state_1.sqlite"},
        {"hidden names count", {".state_1.sqlite", "state_1.sqlite"}, "state_1.sqlite"},
    };
    for (const Case &c : cases) {
        const QString home = test::makeTempDir(QStringLiteral("db"));
        for (const QString &file : c.files)
            writeFile(home + QLatin1Char('/') + file, {});
        const auto chosen = ConnectedWorkspaces::database(home, QStringLiteral("state_"));
        if (!*c.expected)
            EXPECT_FALSE(chosen.has_value()) << c.name;
        else
            EXPECT_EQ(chosen.value_or(QString()), home + QLatin1Char('/') + QString::fromUtf8(c.expected)) << c.name;
    }
    EXPECT_FALSE(
        ConnectedWorkspaces::database(test::testHome() + QStringLiteral("/missing"), QStringLiteral("state_")));
}

// ---- reading: absent versus empty

TEST(ConnectedWorkspacesRead, UnreadableHomesAreAbsentAndAnEmptyReadIsPresent)
{
    const QString root = test::makeTempDir(QStringLiteral("read"));
    {
        CodexHome home(makeDir(root + QStringLiteral("/empty")));
        const auto result = ConnectedWorkspaces::read(home.folder(), {});
        ASSERT_TRUE(result.has_value()) << "no rows is an empty set, not unreadable";
        EXPECT_TRUE(result->names.isEmpty());
    }
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> make;
    } cases[] = {
        {"missing home", [](const QString &) {}},
        {"no history database",
            [](const QString &dir) {
                CodexHome home(dir);
                QFile::remove(home.historyPath());
            }},
        {"leading zero names a missing file",
            [](const QString &dir) {
                CodexHome home(dir);
                QFile::rename(home.mainPath(), dir + QStringLiteral("/state_01.sqlite"));
                writeFile(dir + QStringLiteral("/state_01.sqlite"), {});
            }},
        {"not SQLite",
            [](const QString &dir) {
                CodexHome home(dir);
                writeFile(home.mainPath(), QByteArray(4096, 'x'));
            }},
        {"truncated",
            [](const QString &dir) {
                CodexHome home(dir);
                home.add({threadId(1), QStringLiteral("/work/a")});
                QFile file(home.mainPath());
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                file.resize(100);
            }},
        {"corrupt history",
            [](const QString &dir) {
                CodexHome home(dir);
                writeFile(home.historyPath(), QByteArray("SQLite format 3\0", 16) + QByteArray(4000, '\x7f'));
            }},
        {"history of another schema",
            [](const QString &dir) {
                CodexHome home(dir);
                QFile::remove(home.historyPath());
                sqlite3 *db = nullptr;
                sqlite3_open(QFile::encodeName(home.historyPath()).constData(), &db);
                sqlite3_exec(db, "CREATE TABLE turns (x)", nullptr, nullptr, nullptr);
                sqlite3_close(db);
            }},
        {"main database is a folder",
            [](const QString &dir) {
                CodexHome home(dir);
                QFile::remove(home.mainPath());
                QDir().mkpath(dir + QStringLiteral("/state_5.sqlite"));
            }},
    };
    const int descriptors = openDescriptors();
    for (const Case &c : cases) {
        const QString dir
            = root + QLatin1Char('/') + QString::fromUtf8(c.name).replace(QLatin1Char(' '), QLatin1Char('-'));
        c.make(dir);
        EXPECT_FALSE(ConnectedWorkspaces::read(dir, {}).has_value()) << c.name;
    }
    EXPECT_EQ(openDescriptors(), descriptors) << "every handle and descriptor is closed on the error paths";
}

TEST(ConnectedWorkspacesRead, ADatabaseHeldByAWriterIsUnreadable)
{
    CodexHome home(test::makeTempDir(QStringLiteral("busy")));
    home.add({threadId(1), QStringLiteral("/work/a")});
    DiscoveryProcess lockHolder({QStringLiteral("flock"), home.lockPath(threadId(1))});
    ASSERT_TRUE(ConnectedWorkspaces::read(home.folder(), {}).has_value());
    {
        DiscoveryProcess writer({QStringLiteral("sqlite-exclusive"), home.mainPath()});
        EXPECT_FALSE(ConnectedWorkspaces::read(home.folder(), {}).has_value());
    }
    EXPECT_EQ(ConnectedWorkspaces::read(home.folder(), {})->names, QSet<QString>{QStringLiteral("a")});
}

// ---- the row rules with real writer locks

TEST(ConnectedWorkspacesRead, RowRules)
{
    const QString root = test::makeTempDir(QStringLiteral("rows"));
    CodexHome home(makeDir(root + QStringLiteral("/codex")));
    const QString repo = makeDir(root + QStringLiteral("/repos/shop"));
    makeDir(repo + QStringLiteral("/.git"));
    const QString deep = makeDir(repo + QStringLiteral("/src/lib"));
    const QString worktree = makeDir(root + QStringLiteral("/trees/feature"));
    writeFile(worktree + QStringLiteral("/.git"), "gitdir: elsewhere\n");
    const QString loose = makeDir(root + QStringLiteral("/loose/notes"));
    const QString composed = QStringLiteral("/work/caf\u00e9");
    const QString decomposed = QStringLiteral("/work/cafe\u0301");

    struct Row
    {
        const char *name;
        CodexThread thread;
        bool locked;
        const char *label; // empty: not live
    };
    // Ids by row number, so a failure names the row.
    const QList<Row> rows = {
        {"in progress, held", {threadId(1), deep}, true, "shop"},
        {"in progress, lock file free", {threadId(2), root + QStringLiteral("/free")}, false, ""},
        {"in progress, no lock file", {threadId(3), root + QStringLiteral("/nolock")}, false, ""},
        {"completed, held, engine process there", {threadId(4), worktree, {"completed"}}, true, "feature"},
        {"completed, held, no engine process", {threadId(5), root + QStringLiteral("/idle"), {"completed"}}, true, ""},
        {"completed, decomposed folder matches composed client", {threadId(6), decomposed, {"completed"}}, true,
            "cafe_"},
        {"latest turn failed", {threadId(7), root + QStringLiteral("/failed"), {"inProgress", "failed"}}, true, ""},
        {"latest turn in progress", {threadId(8), root + QStringLiteral("/again"), {"failed", "inProgress"}}, true,
            "again"},
        {"not a UUID", {QStringLiteral("not-a-uuid"), root + QStringLiteral("/bad")}, true, ""},
        {"traversing id", {QStringLiteral("../../../../../../../tmp/x"), root + QStringLiteral("/evil")}, true, ""},
        {"root folder", {threadId(11), QStringLiteral("/")}, true, ""},
        {"relative folder", {threadId(12), QStringLiteral("work/rel")}, true, ""},
        {"no folder", {threadId(13), std::nullopt}, true, ""},
        {"archived", {threadId(14), root + QStringLiteral("/archived"), {"inProgress"}, {}, 1}, true, ""},
        {"sub-agent", {threadId(15), root + QStringLiteral("/agent"), {"inProgress"}, {}, 0, QStringLiteral("a/b")},
            true, ""},
        {"other source",
            {threadId(16), root + QStringLiteral("/exec"), {"inProgress"}, {}, 0, std::nullopt, QStringLiteral("exec")},
            true, ""},
        {"explicit user source",
            {threadId(17), root + QStringLiteral("/mine"), {"inProgress"}, {}, 0, std::nullopt, QStringLiteral("user")},
            true, "mine"},
        {"attachment names a folder outside a repository",
            {threadId(18), loose, {"inProgress"},
                {QStringLiteral(R"({"recovery":{"repository":"/old/place"}})"), QStringLiteral("{broken json"),
                    QStringLiteral(R"({"recovery":{"repository":"/srv/checkouts/api/"}})"),
                    QStringLiteral(R"({"other":1})")}},
            true, "api"},
        {"relative attachment ignored",
            {threadId(19), makeDir(root + QStringLiteral("/plain")), {"inProgress"},
                {QStringLiteral(R"({"recovery":{"repository":"rel/api"}})")}},
            true, "plain"},
        {"upper-case UUID", {threadId(20).toUpper(), root + QStringLiteral("/ups")}, true, "ups"},
        {"label rules", {threadId(21), root + QStringLiteral("/  My Repo  ")}, true, "My_Repo"},
    };
    QStringList held;
    for (const Row &row : rows) {
        home.add(row.thread);
        if (row.locked)
            held << home.lockPath(row.thread.id);
    }
    home.touchLock(threadId(2));
    // A symbolic link at the lock path is never followed, even to a held lock.
    const QString target = root + QStringLiteral("/held-elsewhere.lock");
    held << target;
    home.add({threadId(22), root + QStringLiteral("/linked")});
    ASSERT_TRUE(QFile::link(target, home.lockPath(threadId(22))));
    // A malformed attachment must not blank the read: the broken payload sits beside live rows.

    DiscoveryProcess holder(QStringList{QStringLiteral("flock")} + held);
    const QSet<QString> clients = {worktree, composed, root + QStringLiteral("/failed")};
    const int descriptors = openDescriptors();
    const auto result = ConnectedWorkspaces::read(home.folder(), clients);
    EXPECT_EQ(openDescriptors(), descriptors);
    ASSERT_TRUE(result.has_value());

    QSet<QString> expected;
    for (const Row &row : rows) {
        if (*row.label)
            expected.insert(QString::fromUtf8(row.label));
    }
    EXPECT_EQ(sorted(result->names), sorted(expected));
    for (const Row &row : rows) {
        if (*row.label)
            continue;
        // Each not-live row on its own, so a failure names it.
        EXPECT_FALSE(result->names.contains(
            ConnectedWorkspaces::metricLabel(QFileInfo(row.thread.cwd.value_or(QString())).fileName())))
            << row.name;
    }

    // Probing left no lock behind on the free lock file.
    EXPECT_TRUE(lockIsFree(home.lockPath(threadId(2))));
    // Without any engine process, completed threads are not live at all.
    const auto noClients = ConnectedWorkspaces::read(home.folder(), {});
    ASSERT_TRUE(noClients.has_value());
    EXPECT_FALSE(noClients->names.contains(QStringLiteral("feature")));
    EXPECT_TRUE(noClients->names.contains(QStringLiteral("shop")));
}

TEST(ConnectedWorkspacesRead, NullsAndInvalidUtf8AreSkippedOrReplacedRowByRow)
{
    CodexHome home(test::makeTempDir(QStringLiteral("raw")));
    home.add({threadId(1), QStringLiteral("/work/fine")});
    const auto exec = [](const QString &path, const char *sql) {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
    // "/work/\xffname": invalid UTF-8 in a folder; a NULL id; a NULL status on the latest turn.
    exec(home.mainPath(),
        "INSERT INTO threads (id, cwd, archived) VALUES ('00000002-0000-4000-8000-000000000000', "
        "CAST(X'2F776F726B2FFF6E616D65' AS TEXT), 0), (NULL, '/work/null-id', 0), "
        "('00000003-0000-4000-8000-000000000000', '/work/null-status', 0)");
    exec(home.historyPath(),
        "INSERT INTO thread_turns VALUES ('00000002-0000-4000-8000-000000000000', 1, 'inProgress'), "
        "(NULL, 1, 'inProgress'), ('00000003-0000-4000-8000-000000000000', 1, NULL)");
    DiscoveryProcess holder(
        {QStringLiteral("flock"), home.lockPath(threadId(1)), home.lockPath(threadId(2)), home.lockPath(threadId(3))});
    const auto result = ConnectedWorkspaces::read(home.folder(), {QStringLiteral("/work/null-status")});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(sorted(result->names), (QStringList{"_name", "fine"}));
}

TEST(ConnectedWorkspacesRead, AnFcntlWriteLockCountsAsHeld)
{
    const QString dir = test::makeTempDir(QStringLiteral("ofd"));
    const QString path = dir + QStringLiteral("/t.lock");
    writeFile(path, {});
    EXPECT_FALSE(ConnectedWorkspaces::isWriterLockHeld(path));
    {
        DiscoveryProcess holder({QStringLiteral("ofd"), path});
        EXPECT_TRUE(ConnectedWorkspaces::isWriterLockHeld(path));
    }
    {
        DiscoveryProcess holder({QStringLiteral("flock"), path});
        EXPECT_TRUE(ConnectedWorkspaces::isWriterLockHeld(path));
    }
    EXPECT_TRUE(lockIsFree(path));
}

TEST(ConnectedWorkspacesRead, TwoRepositoriesOfOneNameGiveOneLabel)
{
    const QString root = test::makeTempDir(QStringLiteral("twins"));
    CodexHome home(makeDir(root + QStringLiteral("/codex")));
    for (const QString &parent : {QStringLiteral("/a"), QStringLiteral("/b")})
        makeDir(root + parent + QStringLiteral("/api/.git"));
    home.add({threadId(1), root + QStringLiteral("/a/api")});
    home.add({threadId(2), root + QStringLiteral("/b/api/x")});
    DiscoveryProcess holder({QStringLiteral("flock"), home.lockPath(threadId(1)), home.lockPath(threadId(2))});
    EXPECT_EQ(ConnectedWorkspaces::read(home.folder(), {})->names, QSet<QString>{QStringLiteral("api")});
}

// ---- the Codex home and the main database path

TEST(ConnectedWorkspacesLoad, CodexHomeFromTheEnvironmentEvenRelativeAndLookingLikeAUri)
{
    const QString root = test::makeTempDir(QStringLiteral("load"));
    const QString previous = QDir::currentPath();
    const QByteArray saved = qgetenv("CODEX_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("CODEX_HOME");
    ASSERT_TRUE(QDir::setCurrent(root));
    {
        // Read as a URI, "file:codex?mode=memory" would name another file entirely.
        const QString odd = QStringLiteral("file:codex?mode=memory#x");
        CodexHome home(makeDir(root + QLatin1Char('/') + odd));
        home.add({threadId(1), QStringLiteral("/work/app")});
        DiscoveryProcess holder({QStringLiteral("flock"), home.lockPath(threadId(1))});

        qputenv("CODEX_HOME", QFile::encodeName(odd));
        const auto relative = ConnectedWorkspaces::load();
        ASSERT_TRUE(relative.has_value());
        EXPECT_EQ(relative->names, QSet<QString>{QStringLiteral("app")});

        // Set but empty: the current folder itself, which holds no databases.
        qputenv("CODEX_HOME", QByteArray());
        EXPECT_FALSE(ConnectedWorkspaces::load().has_value());
    }
    // Unset: ~/.codex, which the test home does not have.
    qunsetenv("CODEX_HOME");
    EXPECT_FALSE(ConnectedWorkspaces::load().has_value());
    QDir::setCurrent(previous);
    if (wasSet)
        qputenv("CODEX_HOME", saved);
}

// ---- the pure rules

TEST(ConnectedWorkspacesRules, MetricLabel)
{
    struct Case
    {
        QString name;
        QString label;
    } cases[] = {
        {QStringLiteral("  My Repo  "), QStringLiteral("My_Repo")},
        {QString(40, QLatin1Char('a')), QString(32, QLatin1Char('a'))},
        {QStringLiteral("\u00fc.txt"), QStringLiteral("_.txt")},
        {QStringLiteral("___"), QStringLiteral("workspace")},
        {QStringLiteral("."), QStringLiteral("workspace")},
        {QStringLiteral("._._"), QStringLiteral("workspace")},
        {QString(), QStringLiteral("workspace")},
        {QStringLiteral("\n\t"), QStringLiteral("workspace")},
        {QStringLiteral("-"), QStringLiteral("-")},
        {QStringLiteral("api-v2.1_x"), QStringLiteral("api-v2.1_x")},
        // One scalar outside the BMP is one character, not two.
        {QStringLiteral("\U0001F600") + QString(31, QLatin1Char('b')) + QStringLiteral("cut"),
            QStringLiteral("_") + QString(31, QLatin1Char('b'))},
        {QStringLiteral("a/b\\c:d"), QStringLiteral("a_b_c_d")},
        {QStringLiteral("\uFFFDbad"), QStringLiteral("_bad")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConnectedWorkspaces::metricLabel(c.name), c.label) << c.name.toStdString();
}

TEST(ConnectedWorkspacesRules, RepositoryWalk)
{
    const QString root = test::makeTempDir(QStringLiteral("walk"));
    makeDir(root + QStringLiteral("/repo/.git"));
    makeDir(root + QStringLiteral("/repo/a/b"));
    makeDir(root + QStringLiteral("/repo/sub"));
    writeFile(root + QStringLiteral("/repo/sub/.git"), "gitdir: ../.git/worktrees/sub\n");
    makeDir(root + QStringLiteral("/plain/x"));
    struct Case
    {
        QString cwd;
        std::optional<QString> attachment;
        QString expected;
    } cases[] = {
        {root + QStringLiteral("/repo/a/b"), std::nullopt, root + QStringLiteral("/repo")},
        {root + QStringLiteral("/repo/a/./b/../b/"), std::nullopt, root + QStringLiteral("/repo")},
        {root + QStringLiteral("/repo/sub"), std::nullopt, root + QStringLiteral("/repo/sub")},
        {root + QStringLiteral("/plain/x"), QStringLiteral("/srv/api/"), QStringLiteral("/srv/api")},
        {root + QStringLiteral("/plain/x"), QStringLiteral("/"), root + QStringLiteral("/plain/x")},
        {root + QStringLiteral("/plain/x"), QStringLiteral("api"), root + QStringLiteral("/plain/x")},
        {root + QStringLiteral("/plain/x/../x"), std::nullopt, root + QStringLiteral("/plain/x")},
        {root + QStringLiteral("/gone/away"), std::nullopt, root + QStringLiteral("/gone/away")},
        {root + QStringLiteral("/repo/a/b"), QStringLiteral("/srv/api"), root + QStringLiteral("/repo")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConnectedWorkspaces::repository(c.cwd, c.attachment), c.expected) << c.cwd.toStdString();
}

TEST(ConnectedWorkspacesRules, RowsJoinAndOrder)
{
    const auto row = [](const char *name, quint64 commands) {
        ProjectRow r;
        r.project = QString::fromUtf8(name);
        r.commands = commands;
        r.events = commands;
        return r;
    };
    const QList<ProjectRow> history = {row("api", 9), row("web", 5), row("api", 100), row("unlisted", 50),
        row("Beta", 5), row("ws10", 0), row("ws2", 0)};
    const ConnectedWorkspaces live{{"web", "api", "zeta", "Alpha", "alpha", "ws10", "ws2", "Beta", "beta", "ws02"}};
    QStringList names;
    QList<quint64> commands;
    for (const ProjectRow &r : live.rows(history)) {
        names << r.project;
        commands << r.commands;
    }
    // Most commands first; ties case-insensitive with digit runs by value; then exact text.
    EXPECT_EQ(names, (QStringList{"api", "Beta", "web", "Alpha", "alpha", "beta", "ws02", "ws2", "ws10", "zeta"}));
    EXPECT_EQ(commands, (QList<quint64>{9, 5, 5, 0, 0, 0, 0, 0, 0, 0})) << "the first row of a name wins";

    // The same data in any set order gives the same list.
    ConnectedWorkspaces rebuilt;
    for (auto it = names.crbegin(); it != names.crend(); ++it)
        rebuilt.names.insert(*it);
    EXPECT_EQ(rebuilt.rows(history), live.rows(history));
}

// ---- the process scan

namespace {

// One process of a fake /proc: its name, owner, parent and working folder.
void fakeProcess(const QString &proc, int pid, const QByteArray &name, qint64 uid, int ppid, const QString &cwd)
{
    const QString dir = makeDir(proc + QLatin1Char('/') + QString::number(pid));
    writeFile(dir + QStringLiteral("/comm"), name + '\n');
    const QByteArray u = QByteArray::number(uid);
    writeFile(dir + QStringLiteral("/status"),
        "Name:\t" + name + "\nUmask:\t0022\nState:\tS (sleeping)\nPid:\t" + QByteArray::number(pid) + "\nPPid:\t"
            + QByteArray::number(ppid) + "\nUid:\t" + u + '\t' + u + '\t' + u + '\t' + u + "\n");
    if (!cwd.isEmpty())
        QFile::link(cwd, dir + QStringLiteral("/cwd"));
}

} // namespace

TEST(ConnectedWorkspacesProcesses, FakeProcTree)
{
    const QString proc = test::makeTempDir(QStringLiteral("proc"));
    const qint64 me = qint64(::getuid());
    fakeProcess(proc, 100, "codex", me, 1, QStringLiteral("/home/u"));
    fakeProcess(proc, 101, "gantrix", me, 100, QStringLiteral("/work/live"));
    fakeProcess(proc, 102, "gantrix", me + 1, 100, QStringLiteral("/work/other-user"));
    fakeProcess(proc, 103, "gantrix", me, 1, QStringLiteral("/work/orphan"));
    fakeProcess(proc, 104, "gantrixd", me, 100, QStringLiteral("/work/other-name"));
    fakeProcess(proc, 105, "gantrix", me, 999, QStringLiteral("/work/vanished-parent"));
    fakeProcess(proc, 106, "gantrix", me, 100, QString()); // cwd unreadable
    fakeProcess(proc, 107, "gantrix", me, 100, QStringLiteral("/work/second"));
    fakeProcess(proc, 108, "codex-cli", me, 1, QStringLiteral("/"));
    fakeProcess(proc, 109, "gantrix", me, 108, QStringLiteral("/work/wrong-parent"));
    makeDir(proc + QStringLiteral("/110")); // vanished mid-scan: nothing inside
    makeDir(proc + QStringLiteral("/self"));
    writeFile(proc + QStringLiteral("/uptime"), "1 1\n");
    const QString invalid = QString::fromUtf8("/work/\xff\xfe");
    fakeProcess(proc, 111, "gantrix", me, 100, QString());
    ::symlink("/work/\xff\xfe", QFile::encodeName(proc + QStringLiteral("/111/cwd")).constData());

    EXPECT_EQ(
        sorted(ConnectedWorkspaces::connectedClients(proc)), (QStringList{"/work/live", "/work/second", invalid}));
    EXPECT_TRUE(ConnectedWorkspaces::connectedClients(proc + QStringLiteral("/missing")).isEmpty());
}

TEST(ConnectedWorkspacesProcesses, RealCodexProcessStartingAnEngineProcess)
{
    const QString dir = test::makeTempDir(QStringLiteral("pair"));
    const QString folder = QFileInfo(makeDir(dir + QStringLiteral("/project"))).canonicalFilePath();
    const QString codex = dir + QStringLiteral("/codex");
    const QString engine = dir + QStringLiteral("/gantrix");
    ASSERT_TRUE(QFile::link(DiscoveryProcess::fixturePath(), codex));
    ASSERT_TRUE(QFile::link(DiscoveryProcess::fixturePath(), engine));

    EXPECT_FALSE(ConnectedWorkspaces::connectedClients().contains(folder));
    {
        DiscoveryProcess pair({QStringLiteral("spawn"), folder, engine}, codex);
        EXPECT_TRUE(ConnectedWorkspaces::connectedClients().contains(folder));

        // And through to a completed thread in that folder.
        CodexHome home(makeDir(dir + QStringLiteral("/codex-home")));
        home.add({threadId(1), folder, {QStringLiteral("completed")}});
        DiscoveryProcess holder({QStringLiteral("flock"), home.lockPath(threadId(1))});
        EXPECT_EQ(ConnectedWorkspaces::read(home.folder(), ConnectedWorkspaces::connectedClients())->names,
            QSet<QString>{QStringLiteral("project")});
    }
    // An engine process started by anything else does not count.
    DiscoveryProcess alone({QStringLiteral("spawn"), folder, engine});
    EXPECT_FALSE(ConnectedWorkspaces::connectedClients().contains(folder));
}

// ---- the bound on a refresh's wait

namespace {

class Gate
{
public:
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

} // namespace

// ---- the agent's own files: never written, never waited on, never held for long

namespace {

// Each entry of a folder with its size and, for a file, a hash of its bytes.
QMap<QString, QByteArray> folderState(const QString &dir)
{
    QMap<QString, QByteArray> state;
    const QFileInfoList entries
        = QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
    for (const QFileInfo &info : entries) {
        QByteArray value = QByteArray::number(info.size());
        QFile file(info.filePath());
        if (info.isFile() && file.open(QIODevice::ReadOnly))
            value += ' ' + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        state.insert(info.fileName(), value);
    }
    return state;
}

QString insertThread(const QString &id, const QString &cwd, const char *status)
{
    return QStringLiteral("INSERT INTO threads (id, cwd) VALUES ('%1', '%2'); INSERT INTO history.thread_turns "
                          "(thread_id, rollout_ordinal, status) VALUES ('%1', 1, '%3');")
        .arg(id, cwd, QLatin1String(status));
}

} // namespace

TEST(ConnectedWorkspacesRead, AWalHomeIsReadWithoutCreatingOrChangingAnyFile)
{
    const QString root = test::makeTempDir(QStringLiteral("wal"));
    CodexHome home(makeDir(root + QStringLiteral("/codex")));
    home.useWal();
    home.add({threadId(1), root + QStringLiteral("/alpha")});
    home.close(); // as the agent leaves it when it quits: no log, no shared-memory index
    for (const QString &path : {home.mainPath(), home.historyPath()}) {
        ASSERT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
        ASSERT_FALSE(QFile::exists(path + QStringLiteral("-shm")));
    }
    const QString left = makeDir(root + QStringLiteral("/left"));
    makeDir(left + QStringLiteral("/thread-writer-locks"));
    DiscoveryProcess holder({QStringLiteral("flock"), home.lockPath(threadId(1)), home.lockPath(threadId(2)),
        left + QStringLiteral("/thread-writer-locks/") + threadId(2) + QStringLiteral(".lock")});

    const QMap<QString, QByteArray> quit = folderState(home.folder());
    std::optional<ConnectedWorkspaces> result = ConnectedWorkspaces::read(home.folder(), {});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(sorted(result->names), QStringList{QStringLiteral("alpha")});
    EXPECT_EQ(folderState(home.folder()), quit) << "nothing created or changed beside a WAL database at rest";

    {
        // The agent at work: its writer keeps the log and the index, and what it commits is read
        // from there, still without a trace.
        DiscoveryProcess agent({QStringLiteral("sql"), home.mainPath(), home.historyPath()});
        ASSERT_EQ(agent.ask(insertThread(threadId(2), root + QStringLiteral("/beta"), "inProgress")), "ok");
        ASSERT_TRUE(QFile::exists(home.mainPath() + QStringLiteral("-shm")));
        const QMap<QString, QByteArray> working = folderState(home.folder());
        result = ConnectedWorkspaces::read(home.folder(), {});
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(sorted(result->names), (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
        EXPECT_EQ(folderState(home.folder()), working);

        ASSERT_EQ(agent.ask(QStringLiteral("UPDATE history.thread_turns SET status = 'failed' WHERE thread_id = '%1'")
                                .arg(threadId(1))),
            "ok");
        const QMap<QString, QByteArray> later = folderState(home.folder());
        result = ConnectedWorkspaces::read(home.folder(), {});
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(sorted(result->names), QStringList{QStringLiteral("beta")}) << "each new commit is seen";
        EXPECT_EQ(folderState(home.folder()), later);

        // A crashed agent leaves its log and index behind: copies taken while it writes.
        for (const QString &path : {home.mainPath(), home.historyPath()}) {
            for (const char *suffix : {"", "-wal", "-shm"}) {
                const QString from = path + QLatin1String(suffix);
                ASSERT_TRUE(QFile::copy(from, left + QLatin1Char('/') + QFileInfo(from).fileName()));
            }
        }
    }
    ASSERT_GT(QFileInfo(left + QStringLiteral("/thread_history_1.sqlite-wal")).size(), 0);
    const QMap<QString, QByteArray> crashed = folderState(left);
    result = ConnectedWorkspaces::read(left, {});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(sorted(result->names), QStringList{QStringLiteral("beta")}) << "the commits still in the log count";
    EXPECT_EQ(folderState(left), crashed);
}

TEST(ConnectedWorkspacesRead, AFifoInPlaceOfADatabaseOrALockNeverHoldsTheRead)
{
    struct Case
    {
        const char *name;
        std::function<QString(CodexHome &)> fifo; // where the FIFO goes
        bool readable;
    };
    const QList<Case> cases = {
        {"main database", [](CodexHome &home) { return home.mainPath(); }, false},
        {"history database", [](CodexHome &home) { return home.historyPath(); }, false},
        {"main log", [](CodexHome &home) { return home.mainPath() + QStringLiteral("-wal"); }, false},
        {"history index", [](CodexHome &home) { return home.historyPath() + QStringLiteral("-shm"); }, false},
        {"main journal", [](CodexHome &home) { return home.mainPath() + QStringLiteral("-journal"); }, false},
        {"writer lock", [](CodexHome &home) { return home.lockPath(threadId(1)); }, true},
        {"lock folder",
            [](CodexHome &home) {
                QDir(home.folder() + QStringLiteral("/thread-writer-locks")).removeRecursively();
                return home.folder() + QStringLiteral("/thread-writer-locks");
            },
            true},
    };
    const QString root = test::makeTempDir(QStringLiteral("fifo"));
    for (const Case &c : cases) {
        CodexHome home(makeDir(root + QLatin1Char('/') + QString::fromUtf8(c.name).replace(u' ', u'-')));
        home.add({threadId(1), root + QStringLiteral("/alpha")});
        home.close();
        const QByteArray fifo = QFile::encodeName(c.fifo(home));
        QFile::remove(QFile::decodeName(fifo));
        ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0) << c.name;

        auto reading = std::async(std::launch::async, [&] { return ConnectedWorkspaces::read(home.folder(), {}); });
        const bool ended
            = test::pumpUntil([&] { return reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                std::chrono::seconds(30));
        if (!ended) {
            // Let the stuck open() go, so the test can end.
            const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
        }
        EXPECT_TRUE(ended) << c.name << ": the read waited on the FIFO";
        const std::optional<ConnectedWorkspaces> result = reading.get();
        EXPECT_EQ(result.has_value(), c.readable) << c.name;
        if (result)
            EXPECT_TRUE(result->names.isEmpty()) << c.name;
    }
}

TEST(ConnectedWorkspacesRead, ReadsNeverOverlapAndAJoinedReadSharesItsAnswer)
{
    auto gate = std::make_shared<Gate>();
    std::atomic<int> entered{0};
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    const auto tracked = [&](const char *label, bool held) {
        return [&, label, held]() -> std::optional<ConnectedWorkspaces> {
            const int now = ++inside;
            most = std::max(most.load(), now);
            ++entered;
            if (held)
                gate->pass();
            --inside;
            return ConnectedWorkspaces{{QString::fromLatin1(label)}};
        };
    };
    std::future<std::optional<ConnectedWorkspaces>> first;
    std::future<std::optional<ConnectedWorkspaces>> same;
    std::future<std::optional<ConnectedWorkspaces>> other;
    struct Opener
    {
        std::shared_ptr<Gate> gate;
        ~Opener() { gate->open(); }
    } opener{gate};

    first = std::async(
        std::launch::async, [&] { return discovery::oneReadAtATime(QStringLiteral("home"), tracked("first", true)); });
    ASSERT_TRUE(test::pumpUntil([&] { return entered == 1; }));
    same = std::async(
        std::launch::async, [&] { return discovery::oneReadAtATime(QStringLiteral("home"), tracked("same", false)); });
    other = std::async(std::launch::async,
        [&] { return discovery::oneReadAtATime(QStringLiteral("elsewhere"), tracked("other", false)); });
    ASSERT_TRUE(test::pumpUntil([&] { return discovery::waitingReads() == 2; }));
    EXPECT_EQ(entered, 1) << "both wait while the first read runs";

    gate->open();
    const ConnectedWorkspaces firstAnswer{{QStringLiteral("first")}};
    EXPECT_EQ(first.get(), firstAnswer);
    EXPECT_EQ(same.get(), firstAnswer) << "a read of the same home takes the running one's answer";
    EXPECT_EQ(other.get(), ConnectedWorkspaces{{QStringLiteral("other")}});
    EXPECT_EQ(entered, 2);
    EXPECT_EQ(most, 1);
}

// Ten thousand threads and no index on thread_turns: reads from four refreshes at once never
// keep the agent's own writer (rollback journal, waiting up to 10 s) from committing.
TEST(ConnectedWorkspacesRead, TheAgentsWriterIsNeverLockedOutByReads)
{
    const QString root = test::makeTempDir(QStringLiteral("writer"));
    CodexHome home(makeDir(root + QStringLiteral("/codex")), 1, 1, false);
    QList<CodexThread> threads;
    for (int i = 0; i < 10000; ++i)
        threads.append({threadId(i), QStringLiteral("/work/t%1").arg(i), {QStringLiteral("completed")}});
    home.addAll(threads);
    home.close();
    DiscoveryProcess agent({QStringLiteral("sql"), home.mainPath(), home.historyPath()});

    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                ConnectedWorkspaces::read(home.folder(), {QStringLiteral("/work/t1")});
                ++reads;
            }
        });
    }
    QStringList failures;
    for (int i = 0; i < 9; ++i) {
        const QString answer = agent.ask(
            QStringLiteral("BEGIN IMMEDIATE; UPDATE threads SET title = 'turn %1' WHERE id = '%2'; INSERT INTO "
                           "history.thread_turns (thread_id, rollout_ordinal, status) VALUES ('%2', %1, 'completed'); "
                           "COMMIT;")
                .arg(i + 2)
                .arg(threadId(i)));
        if (answer != QLatin1String("ok")) {
            failures << answer;
            agent.ask(QStringLiteral("ROLLBACK"));
        }
    }
    stop = true;
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_EQ(failures, QStringList()) << "of 9 writes";
    EXPECT_GT(reads, 0);
}

TEST(ConnectedWorkspacesRead, TheLiveThreadQueryGivesThePerThreadStatementsRows)
{
    // Tables without keys, so a thread may have turns tied on the latest ordinal, NULL
    // ordinals, or none; ids need not be UUIDs here, the row rules come later.
    const QString dir = test::makeTempDir(QStringLiteral("query"));
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dir + QStringLiteral("/state_1.sqlite")).constData(), &db), SQLITE_OK);
    const auto exec = [db](const QString &sql) {
        char *error = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    };
    exec(QStringLiteral("ATTACH DATABASE '%1/thread_history_1.sqlite' AS history;"
                        "CREATE TABLE threads (id TEXT, cwd TEXT, archived INTEGER, agent_path TEXT, thread_source "
                        "TEXT);"
                        "CREATE TABLE thread_attachments (thread_id TEXT, attachment_type TEXT, payload TEXT, "
                        "created_at INTEGER);"
                        "CREATE TABLE history.thread_turns (thread_id TEXT, rollout_ordinal INTEGER, status TEXT);"
                        "BEGIN;")
             .arg(dir));
    std::mt19937 random(7);
    const auto pick
        = [&random](const QStringList &choices) { return choices.at(int(random() % unsigned(choices.size()))); };
    const QStringList statuses = {"'inProgress'", "'completed'", "'failed'", "NULL"};
    const QStringList ordinals = {"1", "2", "3", "3", "NULL"};
    const QStringList payloads = {R"('{"recovery":{"repository":"/r/%1"}}')", R"('{"recovery":{}}')", "'{broken'",
        "NULL", R"('{"recovery":{"repository":null}}')"};
    int created = 0;
    for (int i = 0; i < 400; ++i) {
        exec(QStringLiteral("INSERT INTO threads VALUES ('t%1', '/w/%1', %2, %3, %4);")
                 .arg(i)
                 .arg(random() % 5 == 0 ? 1 : 0)
                 .arg(random() % 7 == 0 ? QStringLiteral("'sub'") : QStringLiteral("NULL"))
                 .arg(pick({"NULL", "NULL", "'user'", "'exec'"})));
        for (int turn = int(random() % 5); turn > 0; --turn)
            exec(QStringLiteral("INSERT INTO history.thread_turns VALUES ('t%1', %2, %3);")
                     .arg(i)
                     .arg(pick(ordinals), pick(statuses)));
        for (int a = int(random() % 4); a > 0; --a)
            exec(QStringLiteral("INSERT INTO thread_attachments VALUES ('t%1', %2, %3, %4);")
                     .arg(i)
                     .arg(pick({"'worktree'", "'worktree'", "'file'"}), pick(payloads).arg(++created))
                     .arg(created));
    }
    exec(QStringLiteral("INSERT INTO history.thread_turns VALUES ('orphan', 1, 'inProgress'); COMMIT;"));

    const char *perThread = R"SQL(
SELECT t.id, t.cwd, turn.status,
  (SELECT json_extract(a.payload, '$.recovery.repository')
     FROM main.thread_attachments a
    WHERE a.thread_id = t.id AND a.attachment_type = 'worktree' AND json_valid(a.payload)
      AND json_extract(a.payload, '$.recovery.repository') IS NOT NULL
    ORDER BY a.created_at DESC LIMIT 1)
FROM main.threads t
JOIN history.thread_turns turn ON turn.thread_id = t.id
 AND turn.rollout_ordinal = (SELECT MAX(last.rollout_ordinal) FROM history.thread_turns last WHERE last.thread_id = t.id)
WHERE t.archived = 0 AND t.agent_path IS NULL AND COALESCE(t.thread_source, 'user') = 'user'
  AND turn.status IN ('inProgress', 'completed'))SQL";
    const auto rowsOf = [db](const char *sql) {
        QStringList rows;
        sqlite3_stmt *statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList columns;
            for (int c = 0; c < 4; ++c) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, c));
                columns << (text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
            }
            rows << columns.join(QLatin1Char('|'));
        }
        sqlite3_finalize(statement);
        rows.sort();
        return rows;
    };
    const QStringList expected = rowsOf(perThread);
    EXPECT_GT(expected.size(), 100);
    EXPECT_EQ(rowsOf(discovery::liveThreadQuery), expected);
    sqlite3_close(db);
}

TEST(ConnectedWorkspacesBound, ADiscoveryPastItsBoundCountsAsUnreadable)
{
    const ConnectedWorkspaces fresh{{QStringLiteral("new")}};

    auto quick
        = ConnectedWorkspaces::discoverWithin([fresh] { return std::optional(fresh); }, std::chrono::minutes(10));
    ASSERT_TRUE(test::pumpUntil([&] { return quick.isFinished(); }, std::chrono::seconds(60)));
    EXPECT_EQ(quick.result(), fresh);

    auto gate = std::make_shared<Gate>();
    auto stuck = ConnectedWorkspaces::discoverWithin(
        [gate, fresh] {
            gate->pass();
            return std::optional(fresh);
        },
        std::chrono::milliseconds(50));
    ASSERT_TRUE(test::pumpUntil([&] { return stuck.isFinished(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(stuck.result().has_value()) << "an old answer is not passed off as the current one";
    gate->open();
}

// A refresh whose discovery hangs still publishes the engine's status, and the sidebar says the
// sessions are unavailable, not what it knew before; the hung run does not hold the next refresh
// either, and once a run completes its answer shows again.
class DiscoveryRefresh : public test::StoreFixture
{
};

TEST_F(DiscoveryRefresh, AStuckDiscoveryShowsSessionsUnavailableUntilARunCompletes)
{
    auto stuck = std::make_shared<Gate>();
    struct Opener
    {
        std::shared_ptr<Gate> gate;
        ~Opener() { gate->open(); }
    } opener{stuck};
    auto hang = std::make_shared<std::atomic<bool>>(false);
    AppState &state = makeStore([&](AppStateEnvironment &env) {
        env.timings.workspaceDiscoveryBound = std::chrono::milliseconds(100);
        env.workspaceDiscovery = [stuck, hang]() -> std::optional<ConnectedWorkspaces> {
            if (!hang->load())
                return ConnectedWorkspaces{{QStringLiteral("known")}};
            stuck->pass();
            return ConnectedWorkspaces{{QStringLiteral("late")}};
        };
    });
    waitForStartup();
    ASSERT_EQ(state.connectedWorkspaces(), ConnectedWorkspaces{{QStringLiteral("known")}});
    ASSERT_EQ(state.projects().size(), 1);

    hang->store(true);
    for (int round = 0; round < 2; ++round) {
        QFuture<void> refreshed = state.refresh(false, true);
        ASSERT_TRUE(test::pumpUntil([&] { return refreshed.isFinished(); }, std::chrono::seconds(60))) << round;
        EXPECT_TRUE(state.status().has_value());
        EXPECT_FALSE(state.statusUnavailable());
        EXPECT_FALSE(state.connectedWorkspaces().has_value()) << round;
        EXPECT_TRUE(state.projects().isEmpty()) << round;
        EXPECT_EQ(state.workspaceMessage(), QStringLiteral("Sessions unavailable")) << round;
    }

    hang->store(false);
    QFuture<void> recovered = state.refresh(false, true);
    ASSERT_TRUE(test::pumpUntil([&] { return recovered.isFinished(); }, std::chrono::seconds(60)));
    EXPECT_EQ(state.connectedWorkspaces(), ConnectedWorkspaces{{QStringLiteral("known")}});
}
