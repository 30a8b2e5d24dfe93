// Workspace discovery against real SQLite files in a temporary Codex home, real writer locks
// held by a second process, fake and real process tables.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include "CodexHomeFixture.h"
#include "DiscoveryProcess.h"
#include "core/workspaces/ConnectedWorkspacesHandles.h"
#include "core/workspaces/ConnectedWorkspaces.h"
#include "core/engine/StatusRecords.h"
#include "support/TestSupport.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace gantrix;
using gantrix::test::CodexHome;
using gantrix::test::CodexThread;
using gantrix::test::DiscoveryProcess;
using gantrix::test::makeDir;
using gantrix::test::sorted;
using gantrix::test::threadId;

namespace {

// ASSERT_TRUE returns from this helper, not from the calling test, so a failed open is recorded as
// a failure while the test carries on without the file. Empty data still creates the file, or cuts
// an existing one to zero bytes.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    // The QFile destructor flushes and closes on return, so the caller can hand the path to SQLite
    // or another process straight away.
    file.write(data);
}

// Listing the folder itself opens a descriptor that shows up in the count. That extra one is in
// both counts of a before-and-after comparison, so use the difference and not the absolute number.
// QDir::System is needed because descriptors for sockets and pipes appear as links whose targets
// don't exist as paths, and QDir would otherwise leave them out.
int openDescriptors()
{
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

// A lock-free probe from this process: can an exclusive lock be taken now?
bool lockIsFree(const QString &path)
{
    // Read access is enough for flock. O_CLOEXEC matters because a child that inherited this
    // descriptor would share its lock and keep it held after the close below.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // A file that can't be opened also gives false, so false means "not shown to be free" rather
    // than "held".
    if (fd < 0)
        return false;
    // LOCK_NB makes a held lock fail at once instead of blocking the test. If the lock is taken
    // here, closing the descriptor releases it again.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

} // namespace

// ---- the newest database

TEST(ConnectedWorkspacesDatabase, PicksTheLargestNumberAndNamesItAnew)
{
    // The returned path is rebuilt from the parsed number, not copied from the folder listing.
    // With state_2, state_10 and state_9, text order would choose 9 but the numeric order gives
    // 10; state_07 yields state_7.sqlite even though no file has that name.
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
        // A new folder per case keeps the files of one case from competing with those of the next.
        const QString home = test::makeTempDir(QStringLiteral("db"));
        for (const QString &file : c.files)
            writeFile(home + QLatin1Char('/') + file, {});
        const auto chosen = ConnectedWorkspaces::database(home, QStringLiteral("state_"));
        if (!*c.expected)
            EXPECT_FALSE(chosen.has_value()) << c.name;
        else
            EXPECT_EQ(chosen.value_or(QString()), home + QLatin1Char('/') + QString::fromUtf8(c.expected)) << c.name;
    }
    // A folder that can't be listed behaves like one with no match: no value, and no error to
    // handle.
    EXPECT_FALSE(
        ConnectedWorkspaces::database(test::testHome() + QStringLiteral("/missing"), QStringLiteral("state_")));
}

// ---- reading: absent versus empty

TEST(ConnectedWorkspacesRead, UnreadableHomesAreAbsentAndAnEmptyReadIsPresent)
{
    const QString root = test::makeTempDir(QStringLiteral("read"));
    {
        // The fixture's databases exist but hold no threads. This is the counterpart to the cases
        // below, where at least one database is missing or can't be used.
        CodexHome home(makeDir(root + QStringLiteral("/empty")));
        const auto result = ConnectedWorkspaces::read(home.folder(), {});
        ASSERT_TRUE(result.has_value()) << "no rows is an empty set, not unreadable";
        EXPECT_TRUE(result->names.isEmpty());
    }
    struct Case
    {
        const char *name;
        // Receives a path that the loop has not created. The "missing home" case therefore has
        // nothing to do.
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
                // The number read from state_01.sqlite is 1, so the path to open becomes
                // state_1.sqlite, which isn't there. The read must report that as unreadable and
                // not fall back to the file it saw.
                QFile::rename(home.mainPath(), dir + QStringLiteral("/state_01.sqlite"));
                writeFile(dir + QStringLiteral("/state_01.sqlite"), {});
            }},
        {"not SQLite",
            [](const QString &dir) {
                CodexHome home(dir);
                // There is no SQLite header at the start, so the file is refused once SQLite reads
                // its first page.
                writeFile(home.mainPath(), QByteArray(4096, 'x'));
            }},
        {"truncated",
            [](const QString &dir) {
                CodexHome home(dir);
                home.add({threadId(1), QStringLiteral("/work/a")});
                QFile file(home.mainPath());
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                // The SQLite file header is 100 bytes long, so the start still looks valid while
                // the schema and the rows behind it are gone.
                file.resize(100);
            }},
        {"corrupt history",
            [](const QString &dir) {
                CodexHome home(dir);
                // The explicit length 16 keeps the zero byte that ends the SQLite signature;
                // without it QByteArray would stop before that byte. The signature then matches,
                // and the failure has to come from the damaged content after it.
                writeFile(home.historyPath(), QByteArray("SQLite format 3\0", 16) + QByteArray(4000, '\x7f'));
            }},
        {"history of another schema",
            [](const QString &dir) {
                CodexHome home(dir);
                QFile::remove(home.historyPath());
                sqlite3 *db = nullptr;
                sqlite3_open(QFile::encodeName(home.historyPath()).constData(), &db);
                // This is a sound database without the thread_turns table, so opening succeeds and
                // the failure comes later, when the turns are queried. It covers an error path on
                // which a handle is already open.
                sqlite3_exec(db, "CREATE TABLE turns (x)", nullptr, nullptr, nullptr);
                sqlite3_close(db);
            }},
        {"main database is a folder",
            [](const QString &dir) {
                CodexHome home(dir);
                QFile::remove(home.mainPath());
                // The name still fits the state_ pattern with a number, but a folder can't be
                // opened as a database.
                QDir().mkpath(dir + QStringLiteral("/state_5.sqlite"));
            }},
    };
    // Counted once around the whole loop, so a leak in one of the cases shows up in the final
    // comparison, though without naming the case.
    const int descriptors = openDescriptors();
    for (const Case &c : cases) {
        // The replacement applies to the case name alone, not to root: "no history database"
        // becomes the folder no-history-database.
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
    // Shows that the home is readable before the writer arrives, so the missing result in the next
    // block can only be put down to the exclusive lock.
    ASSERT_TRUE(ConnectedWorkspaces::read(home.folder(), {}).has_value());
    {
        // The block limits how long the database stays locked. The test relies on the child
        // holding its lock once the constructor returns and giving it up when the object is
        // destroyed.
        DiscoveryProcess writer({QStringLiteral("sqlite-exclusive"), home.mainPath()});
        EXPECT_FALSE(ConnectedWorkspaces::read(home.folder(), {}).has_value());
    }
    // With the writer gone the same home reads normally again, so the failed read left nothing
    // behind that blocks a later one. The label is the last part of /work/a.
    EXPECT_EQ(ConnectedWorkspaces::read(home.folder(), {})->names, QSet<QString>{QStringLiteral("a")});
}

// ---- the row rules with real writer locks

TEST(ConnectedWorkspacesRead, RowRules)
{
    const QString root = test::makeTempDir(QStringLiteral("rows"));
    CodexHome home(makeDir(root + QStringLiteral("/codex")));
    const QString repo = makeDir(root + QStringLiteral("/repos/shop"));
    makeDir(repo + QStringLiteral("/.git"));
    // The label comes from the repository and not from the thread's folder: the walk climbs from
    // shop/src/lib to shop, where .git is found.
    const QString deep = makeDir(repo + QStringLiteral("/src/lib"));
    const QString worktree = makeDir(root + QStringLiteral("/trees/feature"));
    // A linked worktree has a .git file instead of a folder. The text points nowhere useful, and
    // the expected label is still "feature", so the presence of the entry decides and its content
    // is not followed.
    writeFile(worktree + QStringLiteral("/.git"), "gitdir: elsewhere\n");
    const QString loose = makeDir(root + QStringLiteral("/loose/notes"));
    // The same visible name in two Unicode forms: here é is one code point, in the next line it is
    // e plus a combining accent. The client list uses this form and the thread the other, so they
    // match only after normalization. The label shows which one was used: the thread's form gives
    // "cafe_", this one would give "caf_".
    const QString composed = QStringLiteral("/work/caf\u00e9");
    const QString decomposed = QStringLiteral("/work/cafe\u0301");

    struct Row
    {
        const char *name;
        CodexThread thread;
        // True makes the second process hold this thread's lock. Most not-live rows are locked as
        // well, so that a missing lock can't be the reason they are left out.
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
    // Collected first because one child process takes the locks in a single start, after the rows
    // are in the database.
    QStringList held;
    for (const Row &row : rows) {
        home.add(row.thread);
        if (row.locked)
            held << home.lockPath(row.thread.id);
    }
    // Thread 2 has a lock file that nobody holds, while thread 3 has none. Both must count as not
    // live, but they take different paths through the probe.
    home.touchLock(threadId(2));
    // A symbolic link at the lock path is never followed, even to a held lock.
    const QString target = root + QStringLiteral("/held-elsewhere.lock");
    held << target;
    // This thread is not in the rows table, so it is the comparison of the whole set that covers
    // it: following the link would add the label "linked".
    home.add({threadId(22), root + QStringLiteral("/linked")});
    ASSERT_TRUE(QFile::link(target, home.lockPath(threadId(22))));
    // A malformed attachment must not blank the read: the broken payload sits beside live rows.

    DiscoveryProcess holder(QStringList{QStringLiteral("flock")} + held);
    // The folder of the failed thread is listed on purpose, to show that an engine process doesn't
    // make a failed turn live. The idle folder is left out, so its completed thread drops out
    // despite its lock. The shop folder is missing too, since a turn in progress needs the lock
    // alone.
    const QSet<QString> clients = {worktree, composed, root + QStringLiteral("/failed")};
    // Taken after the holder has started, so descriptors this process keeps for the child are in
    // both counts.
    const int descriptors = openDescriptors();
    const auto result = ConnectedWorkspaces::read(home.folder(), clients);
    EXPECT_EQ(openDescriptors(), descriptors);
    ASSERT_TRUE(result.has_value());

    QSet<QString> expected;
    for (const Row &row : rows) {
        if (*row.label)
            expected.insert(QString::fromUtf8(row.label));
    }
    // Comparing the full sets also catches labels that no row asked for, which the check per row
    // below can't see.
    EXPECT_EQ(sorted(result->names), sorted(expected));
    for (const Row &row : rows) {
        // For the rows without a usable last path part, the root folder and the missing one, the
        // computed name is empty and metricLabel turns it into "workspace". Their check is
        // therefore that "workspace" is absent.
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
    // The locks are still held at this point, so the empty client set is the one thing that
    // changed: "feature" is completed and drops out, "shop" is in progress and stays.
    EXPECT_FALSE(noClients->names.contains(QStringLiteral("feature")));
    EXPECT_TRUE(noClients->names.contains(QStringLiteral("shop")));
}

TEST(ConnectedWorkspacesRead, NullsAndInvalidUtf8AreSkippedOrReplacedRowByRow)
{
    CodexHome home(test::makeTempDir(QStringLiteral("raw")));
    home.add({threadId(1), QStringLiteral("/work/fine")});
    // Writes raw SQL past the fixture, so that NULLs and invalid bytes reach the tables. The
    // connection is closed before the read, so it can't hold a lock that would make the database
    // look busy.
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
    // Threads 2 and 3 are locked as well, so what happens to them depends on their data and not on
    // a missing lock.
    DiscoveryProcess holder(
        {QStringLiteral("flock"), home.lockPath(threadId(1)), home.lockPath(threadId(2)), home.lockPath(threadId(3))});
    // Thread 3 has both a held lock and an engine process in its folder. It is still left out
    // because a NULL status is neither in progress nor completed.
    const auto result = ConnectedWorkspaces::read(home.folder(), {QStringLiteral("/work/null-status")});
    ASSERT_TRUE(result.has_value());
    // The invalid byte becomes the replacement character, which the label rules turn into an
    // underscore, hence "_name". The thread with valid data is unaffected by its damaged
    // neighbours.
    EXPECT_EQ(sorted(result->names), (QStringList{"_name", "fine"}));
}

// On Linux, flock locks and fcntl locks don't see each other on a local file, so a probe using
// just one kind would miss a writer using the other. The two holders run in separate blocks so
// that each answer belongs to one kind.
TEST(ConnectedWorkspacesRead, AnFcntlWriteLockCountsAsHeld)
{
    const QString dir = test::makeTempDir(QStringLiteral("ofd"));
    const QString path = dir + QStringLiteral("/t.lock");
    writeFile(path, {});
    // The file exists but is unlocked, which shows that existence alone doesn't count as held.
    EXPECT_FALSE(ConnectedWorkspaces::isWriterLockHeld(path));
    {
        DiscoveryProcess holder({QStringLiteral("ofd"), path});
        EXPECT_TRUE(ConnectedWorkspaces::isWriterLockHeld(path));
    }
    {
        DiscoveryProcess holder({QStringLiteral("flock"), path});
        EXPECT_TRUE(ConnectedWorkspaces::isWriterLockHeld(path));
    }
    // The probes above ran in this process, so a lock they had kept would make this attempt
    // through a new descriptor fail.
    EXPECT_TRUE(lockIsFree(path));
}

TEST(ConnectedWorkspacesRead, TwoRepositoriesOfOneNameGiveOneLabel)
{
    const QString root = test::makeTempDir(QStringLiteral("twins"));
    CodexHome home(makeDir(root + QStringLiteral("/codex")));
    for (const QString &parent : {QStringLiteral("/a"), QStringLiteral("/b")})
        makeDir(root + parent + QStringLiteral("/api/.git"));
    home.add({threadId(1), root + QStringLiteral("/a/api")});
    // The folder x is not created here. The walk goes up from the path as given and still finds
    // /b/api.
    home.add({threadId(2), root + QStringLiteral("/b/api/x")});
    DiscoveryProcess holder({QStringLiteral("flock"), home.lockPath(threadId(1)), home.lockPath(threadId(2))});
    // Names are a set of labels, so two live threads from different repositories collapse into one
    // entry.
    EXPECT_EQ(ConnectedWorkspaces::read(home.folder(), {})->names, QSet<QString>{QStringLiteral("api")});
}

// ---- the Codex home and the main database path

TEST(ConnectedWorkspacesLoad, CodexHomeFromTheEnvironmentEvenRelativeAndLookingLikeAUri)
{
    const QString root = test::makeTempDir(QStringLiteral("load"));
    // The working folder and the environment belong to the whole process, so both are saved here
    // and put back at the end for the tests that run later.
    const QString previous = QDir::currentPath();
    const QByteArray saved = qgetenv("CODEX_HOME");
    // Kept apart from the value so that an unset variable can be left unset rather than restored
    // as an empty one, which load() treats differently.
    const bool wasSet = qEnvironmentVariableIsSet("CODEX_HOME");
    ASSERT_TRUE(QDir::setCurrent(root));
    {
        // Read as a URI, "file:codex?mode=memory" would name another file entirely.
        const QString odd = QStringLiteral("file:codex?mode=memory#x");
        CodexHome home(makeDir(root + QLatin1Char('/') + odd));
        home.add({threadId(1), QStringLiteral("/work/app")});
        DiscoveryProcess holder({QStringLiteral("flock"), home.lockPath(threadId(1))});

        // The value is relative, so it resolves against root, which is now the current folder.
        qputenv("CODEX_HOME", QFile::encodeName(odd));
        // The thread is in progress, so its lock is enough and the result doesn't depend on which
        // processes run on the test machine.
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
    // If the variable was unset before, the qunsetenv above has already restored that state.
    if (wasSet)
        qputenv("CODEX_HOME", saved);
}

// ---- the pure rules

TEST(ConnectedWorkspacesRules, MetricLabel)
{
    // Trimming comes before replacement, otherwise "  My Repo  " would start and end with
    // underscores. A result of nothing but dots and underscores, or an empty one, becomes
    // "workspace", while a lone "-" is kept. The limit is 32 characters, counted in code points:
    // the emoji case has 1 + 31 + 3 = 35 and loses "cut". Counted in UTF-16 units, the emoji would
    // take two places and push out a b.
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

// The nearest .git wins, then a usable attachment, then the cleaned folder itself. "/srv/api/"
// loses its trailing slash, while "/" and the relative "api" are rejected. The attachment is
// ignored for /repo/a/b because the walk already found /repo. The cases under /plain climb past
// root, so they need the temporary folder to lie outside a repository.
TEST(ConnectedWorkspacesRules, RepositoryWalk)
{
    const QString root = test::makeTempDir(QStringLiteral("walk"));
    makeDir(root + QStringLiteral("/repo/.git"));
    makeDir(root + QStringLiteral("/repo/a/b"));
    makeDir(root + QStringLiteral("/repo/sub"));
    // This .git lies below the one in /repo, so a walk from sub has to stop here and not go on to
    // the outer repository.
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
    // Events get the same number as commands, so the comparison of whole rows at the end covers
    // more than the name and one counter.
    const auto row = [](const char *name, quint64 commands) {
        ProjectRow r;
        r.project = QString::fromUtf8(name);
        r.commands = commands;
        r.events = commands;
        return r;
    };
    // The second "api" has the larger count, so the expected 9 proves that the first one is taken
    // and the counts aren't added or maximized. "unlisted" has 50 commands but is not live, so it
    // must not appear.
    const QList<ProjectRow> history = {row("api", 9), row("web", 5), row("api", 100), row("unlisted", 50),
        row("Beta", 5), row("ws10", 0), row("ws2", 0)};
    // Names without history still get a row, with zero counts. "beta" is one of them: the join is
    // case-sensitive, so it doesn't take the 5 of "Beta". "ws02" and "ws2" tie as the number 2,
    // and the exact text puts "ws02" first.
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
    // Inserting in reverse gives the set a different history, so an order that leaked from hash
    // iteration could show up as a difference.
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
    // The kernel ends comm with a newline, so the scan has to strip it before comparing names.
    writeFile(dir + QStringLiteral("/comm"), name + '\n');
    const QByteArray u = QByteArray::number(uid);
    // The Uid line carries four values: real, effective, saved and filesystem. They are equal
    // here, so these processes don't show which of them the scan uses.
    writeFile(dir + QStringLiteral("/status"),
        "Name:\t" + name + "\nUmask:\t0022\nState:\tS (sleeping)\nPid:\t" + QByteArray::number(pid) + "\nPPid:\t"
            + QByteArray::number(ppid) + "\nUid:\t" + u + '\t' + u + '\t' + u + '\t' + u + "\n");
    // As in the real /proc, cwd is a symbolic link, and its target need not exist. An empty
    // argument leaves the link out, which stands for a folder that can't be read.
    if (!cwd.isEmpty())
        QFile::link(cwd, dir + QStringLiteral("/cwd"));
}

} // namespace

TEST(ConnectedWorkspacesProcesses, FakeProcTree)
{
    const QString proc = test::makeTempDir(QStringLiteral("proc"));
    const qint64 me = qint64(::getuid());
    // The entries from here on change one condition at a time. A client is a process named exactly
    // gantrix, owned by this user, whose parent is named exactly codex; 101 meets all of that.
    fakeProcess(proc, 100, "codex", me, 1, QStringLiteral("/home/u"));
    fakeProcess(proc, 101, "gantrix", me, 100, QStringLiteral("/work/live"));
    fakeProcess(proc, 102, "gantrix", me + 1, 100, QStringLiteral("/work/other-user"));
    fakeProcess(proc, 103, "gantrix", me, 1, QStringLiteral("/work/orphan"));
    fakeProcess(proc, 104, "gantrixd", me, 100, QStringLiteral("/work/other-name"));
    // No entry 999 exists, so the parent's name can't be read and the process doesn't count.
    fakeProcess(proc, 105, "gantrix", me, 999, QStringLiteral("/work/vanished-parent"));
    fakeProcess(proc, 106, "gantrix", me, 100, QString()); // cwd unreadable
    // A second child of the same codex process, to show that the scan doesn't stop at the first
    // match.
    fakeProcess(proc, 107, "gantrix", me, 100, QStringLiteral("/work/second"));
    // Parent of 109. Its name merely begins with codex, so it doesn't make 109 a client.
    fakeProcess(proc, 108, "codex-cli", me, 1, QStringLiteral("/"));
    fakeProcess(proc, 109, "gantrix", me, 108, QStringLiteral("/work/wrong-parent"));
    makeDir(proc + QStringLiteral("/110")); // vanished mid-scan: nothing inside
    makeDir(proc + QStringLiteral("/self"));
    writeFile(proc + QStringLiteral("/uptime"), "1 1\n");
    // The form the scan should return: Qt decodes the invalid bytes to replacement characters. The
    // link itself is made with the raw bytes through symlink, because a QString can't carry them.
    const QString invalid = QString::fromUtf8("/work/\xff\xfe");
    fakeProcess(proc, 111, "gantrix", me, 100, QString());
    ::symlink("/work/\xff\xfe", QFile::encodeName(proc + QStringLiteral("/111/cwd")).constData());

    EXPECT_EQ(
        sorted(ConnectedWorkspaces::connectedClients(proc)), (QStringList{"/work/live", "/work/second", invalid}));
    // A process folder that can't be listed gives an empty set rather than an error.
    EXPECT_TRUE(ConnectedWorkspaces::connectedClients(proc + QStringLiteral("/missing")).isEmpty());
}

TEST(ConnectedWorkspacesProcesses, RealCodexProcessStartingAnEngineProcess)
{
    const QString dir = test::makeTempDir(QStringLiteral("pair"));
    // The kernel reports a working folder with symbolic links resolved. Without the canonical form
    // the comparison would fail wherever the temporary folder is reached through a link.
    const QString folder = QFileInfo(makeDir(dir + QStringLiteral("/project"))).canonicalFilePath();
    const QString codex = dir + QStringLiteral("/codex");
    const QString engine = dir + QStringLiteral("/gantrix");
    // Linux takes a process name from the last part of the path it was started by, so one fixture
    // program shows up as codex or gantrix depending on the link used.
    ASSERT_TRUE(QFile::link(DiscoveryProcess::fixturePath(), codex));
    ASSERT_TRUE(QFile::link(DiscoveryProcess::fixturePath(), engine));

    // A check before the start, so that finding the folder later is due to the process pair.
    // Without an argument the scan works on the real process table.
    EXPECT_FALSE(ConnectedWorkspaces::connectedClients().contains(folder));
    {
        // The second argument is the program to run: the parent starts under the name codex and
        // launches the engine link in the project folder.
        DiscoveryProcess pair({QStringLiteral("spawn"), folder, engine}, codex);
        EXPECT_TRUE(ConnectedWorkspaces::connectedClients().contains(folder));

        // And through to a completed thread in that folder.
        CodexHome home(makeDir(dir + QStringLiteral("/codex-home")));
        // The turn is completed, so the held lock is not enough and the thread is live only if the
        // scan found the engine process.
        home.add({threadId(1), folder, {QStringLiteral("completed")}});
        DiscoveryProcess holder({QStringLiteral("flock"), home.lockPath(threadId(1))});
        EXPECT_EQ(ConnectedWorkspaces::read(home.folder(), ConnectedWorkspaces::connectedClients())->names,
            QSet<QString>{QStringLiteral("project")});
    }
    // An engine process started by anything else does not count.
    DiscoveryProcess alone({QStringLiteral("spawn"), folder, engine});
    // The engine process has the same name and folder as before. Only the parent differs, as it
    // runs under the fixture's own name, so the parent check alone decides.
    EXPECT_FALSE(ConnectedWorkspaces::connectedClients().contains(folder));
}
