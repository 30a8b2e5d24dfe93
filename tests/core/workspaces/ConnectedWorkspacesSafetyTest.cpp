// Workspace discovery never gets in the agent's way or the app's: the agent's own files are
// never written, waited on or held for long, and a refresh's wait has a bound.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>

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
using gantrix::test::makeDir;
using gantrix::test::sorted;
using gantrix::test::threadId;

// ---- the bound on a refresh's wait

namespace {

// A latch that opens once and stays open: pass() blocks until open() has been called, and goes
// straight through afterwards. The tests use it to hold a discovery at a known point for as long
// as they need.
class Gate
{
public:
    void open()
    {
        {
            // The flag changes under the mutex, so a thread between its check and its sleep cannot
            // miss the notification.
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        // Several runs may be waiting on the same gate, so all are woken.
        m_cv.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(m_mutex);
        // The predicate covers both a gate that is already open and a wakeup without a
        // notification.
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
    // The map is keyed by name, so two snapshots compare with == and differ when an entry is
    // added, removed, resized or rewritten. Times are not recorded, and a subfolder counts only
    // with its own size, not its contents.
    QMap<QString, QByteArray> state;
    // Hidden and system entries are listed too, so a stray file of either kind would show up as a
    // difference.
    const QFileInfoList entries
        = QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
    for (const QFileInfo &info : entries) {
        QByteArray value = QByteArray::number(info.size());
        QFile file(info.filePath());
        // Testing for a regular file first keeps open() from blocking on something like a FIFO. A
        // file that cannot be opened is recorded by its size alone.
        if (info.isFile() && file.open(QIODevice::ReadOnly))
            value += ' ' + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        state.insert(info.fileName(), value);
    }
    return state;
}

// The history prefix needs a connection that has the history database attached under that name.
// The values go into the SQL unescaped, so they must not contain quotes.
QString insertThread(const QString &id, const QString &cwd, const char *status)
{
    return QStringLiteral("INSERT INTO threads (id, cwd) VALUES ('%1', '%2'); INSERT INTO history.thread_turns "
                          "(thread_id, rollout_ordinal, status) VALUES ('%1', 1, '%3');")
        .arg(id, cwd, QLatin1String(status));
}

} // namespace

// Takes one home through three states: at rest after a clean close, with a writer connected, and
// as left by a crash. In each, the read must give the right names and leave the folder's snapshot
// unchanged.
TEST(ConnectedWorkspacesRead, AWalHomeIsReadWithoutCreatingOrChangingAnyFile)
{
    const QString root = test::makeTempDir(QStringLiteral("wal"));
    CodexHome home(makeDir(root + QStringLiteral("/codex")));
    home.useWal();
    home.add({threadId(1), root + QStringLiteral("/alpha")});
    home.close(); // as the agent leaves it when it quits: no log, no shared-memory index
    for (const QString &path : {home.mainPath(), home.historyPath()}) {
        // The closed home must really be without side files here, or the first read would not be
        // testing a database at rest.
        ASSERT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
        ASSERT_FALSE(QFile::exists(path + QStringLiteral("-shm")));
    }
    const QString left = makeDir(root + QStringLiteral("/left"));
    makeDir(left + QStringLiteral("/thread-writer-locks"));
    // The holder gets the writer locks of both threads and stays in scope through all three
    // states. The left folder gets only the lock of thread 2, the one expected from it at the end.
    DiscoveryProcess holder({QStringLiteral("flock"), home.lockPath(threadId(1)), home.lockPath(threadId(2)),
        left + QStringLiteral("/thread-writer-locks/") + threadId(2) + QStringLiteral(".lock")});

    // Taken once the holder is set up, so nothing done for the locks is counted against the read.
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
        // The index file shows that a WAL connection is open. Without one, the next read would
        // only repeat the case at rest.
        ASSERT_TRUE(QFile::exists(home.mainPath() + QStringLiteral("-shm")));
        const QMap<QString, QByteArray> working = folderState(home.folder());
        result = ConnectedWorkspaces::read(home.folder(), {});
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(sorted(result->names), (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
        EXPECT_EQ(folderState(home.folder()), working);

        // A failed latest turn takes thread 1 out of the live ones, so alpha must disappear while
        // beta stays.
        ASSERT_EQ(agent.ask(QStringLiteral("UPDATE history.thread_turns SET status = 'failed' WHERE thread_id = '%1'")
                                .arg(threadId(1))),
            "ok");
        // The agent's update has changed its own files, so the read is measured against a new
        // snapshot rather than the earlier one.
        const QMap<QString, QByteArray> later = folderState(home.folder());
        result = ConnectedWorkspaces::read(home.folder(), {});
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(sorted(result->names), QStringList{QStringLiteral("beta")}) << "each new commit is seen";
        EXPECT_EQ(folderState(home.folder()), later);

        // A crashed agent leaves its log and index behind: copies taken while it writes.
        for (const QString &path : {home.mainPath(), home.historyPath()}) {
            // The empty suffix stands for the database itself. The copies are made while the agent
            // is in scope, because the last connection to close a WAL database removes the log and
            // the index.
            for (const char *suffix : {"", "-wal", "-shm"}) {
                const QString from = path + QLatin1String(suffix);
                ASSERT_TRUE(QFile::copy(from, left + QLatin1Char('/') + QFileInfo(from).fileName()));
            }
        }
    }
    // With an empty log the commits would already be in the database file, and the read below
    // would prove nothing about the log.
    ASSERT_GT(QFileInfo(left + QStringLiteral("/thread_history_1.sqlite-wal")).size(), 0);
    const QMap<QString, QByteArray> crashed = folderState(left);
    result = ConnectedWorkspaces::read(left, {});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(sorted(result->names), QStringList{QStringLiteral("beta")}) << "the commits still in the log count";
    EXPECT_EQ(folderState(left), crashed);
}

// Opening a FIFO for reading normally blocks until a writer comes. Each case puts one where the
// read expects a file: in place of a database or a file beside it there must be no answer, in
// place of a lock or the lock folder an answer without names.
TEST(ConnectedWorkspacesRead, AFifoInPlaceOfADatabaseOrALockNeverHoldsTheRead)
{
    struct Case
    {
        const char *name;
        // The function may also prepare the home, as the lock folder's case does by clearing the
        // way for the FIFO.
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
                // A folder with contents cannot be removed by the QFile::remove() in the loop, so
                // it goes here.
                QDir(home.folder() + QStringLiteral("/thread-writer-locks")).removeRecursively();
                return home.folder() + QStringLiteral("/thread-writer-locks");
            },
            true},
    };
    const QString root = test::makeTempDir(QStringLiteral("fifo"));
    for (const Case &c : cases) {
        // Each case has a home of its own, named after it: "main database" becomes main-database.
        CodexHome home(makeDir(root + QLatin1Char('/') + QString::fromUtf8(c.name).replace(u' ', u'-')));
        home.add({threadId(1), root + QStringLiteral("/alpha")});
        // The fixture's connections are closed before one of their files is replaced.
        home.close();
        const QByteArray fifo = QFile::encodeName(c.fifo(home));
        // mkfifo() fails on a path that exists. Where there is nothing to remove, as with the log
        // or the journal, this does nothing.
        QFile::remove(QFile::decodeName(fifo));
        ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0) << c.name;

        // The read runs on a thread of its own, so the test can notice that it is stuck instead of
        // getting stuck with it.
        auto reading = std::async(std::launch::async, [&] { return ConnectedWorkspaces::read(home.folder(), {}); });
        const bool ended
            = test::pumpUntil([&] { return reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                std::chrono::seconds(30));
        if (!ended) {
            // Let the stuck open() go, so the test can end.
            const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            // With O_NONBLOCK, opening for writing fails at once when nobody is reading, so this
            // attempt cannot hang in its turn.
            if (writer >= 0)
                ::close(writer);
        }
        EXPECT_TRUE(ended) << c.name << ": the read waited on the FIFO";
        // get() waits for the read to end, so it has to come after the attempt to release it.
        const std::optional<ConnectedWorkspaces> result = reading.get();
        EXPECT_EQ(result.has_value(), c.readable) << c.name;
        if (result) {
            // The thread's turn is in progress, yet without a proper lock file it is not named.
            EXPECT_TRUE(result->names.isEmpty()) << c.name;
        }
    }
}

// Starts three reads: one held at the gate, one of the same home and one of another. Only the
// first and the last may run their own function, and never both at once.
TEST(ConnectedWorkspacesRead, ReadsNeverOverlapAndAJoinedReadSharesItsAnswer)
{
    auto gate = std::make_shared<Gate>();
    std::atomic<int> entered{0};
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    // Builds a read whose answer carries its label, so the answer shows which function produced
    // it. The label and the flag are captured by value because they are gone once this lambda has
    // returned.
    const auto tracked = [&](const char *label, bool held) {
        return [&, label, held]() -> std::optional<ConnectedWorkspaces> {
            const int now = ++inside;
            most = std::max(most.load(), now);
            // Counted before the gate, so the test can tell that a held read is inside.
            ++entered;
            if (held)
                gate->pass();
            --inside;
            return ConnectedWorkspaces{{QString::fromLatin1(label)}};
        };
    };
    // The futures are declared before the opener and so destroyed after it. A future from
    // std::async waits for its task when destroyed, so on an early return the gate has to open
    // first or the test would hang.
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
    // The first read must be inside before the others start, or one of them could be the one that
    // runs.
    ASSERT_TRUE(test::pumpUntil([&] { return entered == 1; }));
    same = std::async(
        std::launch::async, [&] { return discovery::oneReadAtATime(QStringLiteral("home"), tracked("same", false)); });
    other = std::async(std::launch::async,
        [&] { return discovery::oneReadAtATime(QStringLiteral("elsewhere"), tracked("other", false)); });
    // Both later calls must be waiting before the gate opens. One that came after the first read
    // had ended would have no running read to join.
    ASSERT_TRUE(test::pumpUntil([&] { return discovery::waitingReads() == 2; }));
    EXPECT_EQ(entered, 1) << "both wait while the first read runs";

    gate->open();
    const ConnectedWorkspaces firstAnswer{{QStringLiteral("first")}};
    EXPECT_EQ(first.get(), firstAnswer);
    EXPECT_EQ(same.get(), firstAnswer) << "a read of the same home takes the running one's answer";
    EXPECT_EQ(other.get(), ConnectedWorkspaces{{QStringLiteral("other")}});
    // Two functions ran, first and other; the one labelled same was never called.
    EXPECT_EQ(entered, 2);
    EXPECT_EQ(most, 1);
}

// Ten thousand threads and no index on thread_turns: reads from four refreshes at once never
// keep the agent's own writer (rollback journal, waiting up to 10 s) from committing.
TEST(ConnectedWorkspacesRead, TheAgentsWriterIsNeverLockedOutByReads)
{
    const QString root = test::makeTempDir(QStringLiteral("writer"));
    // With a rollback journal a commit cannot finish while a reader holds its shared lock. The
    // missing index and the many rows make each read long, which gives the readers the best chance
    // of getting in the way.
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
        // Four readers loop without a pause, so that the writes below fall among running reads.
        readers.emplace_back([&] {
            while (!stop) {
                ConnectedWorkspaces::read(home.folder(), {QStringLiteral("/work/t1")});
                ++reads;
            }
        });
    }
    QStringList failures;
    // Each round writes to another thread. Every thread already has turn 1, so round 0 gives
    // thread 0 its turn 2, and round 8 gives thread 8 its turn 10.
    for (int i = 0; i < 9; ++i) {
        // BEGIN IMMEDIATE asks for the write lock at the start, so a writer that is kept out fails
        // there or at the commit, and the answer tells.
        const QString answer = agent.ask(
            QStringLiteral("BEGIN IMMEDIATE; UPDATE threads SET title = 'turn %1' WHERE id = '%2'; INSERT INTO "
                           "history.thread_turns (thread_id, rollout_ordinal, status) VALUES ('%2', %1, 'completed'); "
                           "COMMIT;")
                .arg(i + 2)
                .arg(threadId(i)));
        if (answer != QLatin1String("ok")) {
            failures << answer;
            // A failure can leave the transaction open, which would make the next BEGIN fail as
            // well. Rolling back lets each round count for itself.
            agent.ask(QStringLiteral("ROLLBACK"));
        }
    }
    // The readers use this test's variables, and destroying a thread that was not joined ends the
    // program, so nothing between their start and this join may return early.
    stop = true;
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_EQ(failures, QStringList()) << "of 9 writes";
    // Without a finished read the writer would have had no competition, and its success would mean
    // nothing.
    EXPECT_GT(reads, 0);
}

// Runs the query used by discovery and a plain one that looks up each thread separately over the
// same random rows, and expects equal results.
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
    // All the inserts share the transaction begun here, which spares a disk sync for each of them.
    exec(QStringLiteral("ATTACH DATABASE '%1/thread_history_1.sqlite' AS history;"
                        "CREATE TABLE threads (id TEXT, cwd TEXT, archived INTEGER, agent_path TEXT, thread_source "
                        "TEXT);"
                        "CREATE TABLE thread_attachments (thread_id TEXT, attachment_type TEXT, payload TEXT, "
                        "created_at INTEGER);"
                        "CREATE TABLE history.thread_turns (thread_id TEXT, rollout_ordinal INTEGER, status TEXT);"
                        "BEGIN;")
             .arg(dir));
    // The seed is fixed, so a mismatch comes back on the next run.
    std::mt19937 random(7);
    const auto pick
        = [&random](const QStringList &choices) { return choices.at(int(random() % unsigned(choices.size()))); };
    // The choices are SQL literals with their quotes, so NULL here is a real null and not a word.
    const QStringList statuses = {"'inProgress'", "'completed'", "'failed'", "NULL"};
    // The 3 appears twice to make ties on the latest ordinal more frequent.
    const QStringList ordinals = {"1", "2", "3", "3", "NULL"};
    // Only the first payload names a repository. The others lack it, are not valid JSON or hold a
    // null, and must be passed over in favour of an older attachment that has one.
    const QStringList payloads = {R"('{"recovery":{"repository":"/r/%1"}}')", R"('{"recovery":{}}')", "'{broken'",
        "NULL", R"('{"recovery":{"repository":null}}')"};
    int created = 0;
    for (int i = 0; i < 400; ++i) {
        // About one thread in five is archived, one in seven has an agent path and one in four has
        // the source exec. The queries must leave all of these out.
        exec(QStringLiteral("INSERT INTO threads VALUES ('t%1', '/w/%1', %2, %3, %4);")
                 .arg(i)
                 .arg(random() % 5 == 0 ? 1 : 0)
                 .arg(random() % 7 == 0 ? QStringLiteral("'sub'") : QStringLiteral("NULL"))
                 .arg(pick({"NULL", "NULL", "'user'", "'exec'"})));
        for (int turn = int(random() % 5); turn > 0; --turn)
            exec(QStringLiteral("INSERT INTO history.thread_turns VALUES ('t%1', %2, %3);")
                     .arg(i)
                     .arg(pick(ordinals), pick(statuses)));
        for (int a = int(random() % 4); a > 0; --a) {
            // Every attachment gets a higher number than the one before, so the newest is never in
            // doubt, and the number in its repository path tells which one was chosen.
            ++created;
            exec(QStringLiteral("INSERT INTO thread_attachments VALUES ('t%1', %2, %3, %4);")
                     .arg(i)
                     .arg(pick({"'worktree'", "'worktree'", "'file'"}), pick(payloads).arg(created))
                     .arg(created));
        }
    }
    // A turn whose thread does not exist must not produce a row.
    exec(QStringLiteral("INSERT INTO history.thread_turns VALUES ('orphan', 1, 'inProgress'); COMMIT;"));

    // The reference. Turns with ordinals 1, 3 and 3 have the maximum 3, so both tied turns are
    // candidates and the thread can give two rows. With only NULL ordinals the maximum is NULL,
    // which equals nothing, and the thread drops out.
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
    // Neither query promises an order, so the rows are turned into text and sorted. Duplicates are
    // kept, so a tie that yields too many or too few rows is noticed.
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
    // Two empty results would be equal as well, so the data must produce a fair number of rows.
    EXPECT_GT(expected.size(), 100);
    EXPECT_EQ(rowsOf(discovery::liveThreadQuery), expected);
    sqlite3_close(db);
}

TEST(ConnectedWorkspacesBound, ADiscoveryPastItsBoundCountsAsUnreadable)
{
    const ConnectedWorkspaces fresh{{QStringLiteral("new")}};

    // This run answers at once, long before its bound, so its result must come through unchanged.
    auto quick
        = ConnectedWorkspaces::discoverWithin([fresh] { return std::optional(fresh); }, std::chrono::minutes(10));
    ASSERT_TRUE(test::pumpUntil([&] { return quick.isFinished(); }, std::chrono::seconds(60)));
    EXPECT_EQ(quick.result(), fresh);

    auto gate = std::make_shared<Gate>();
    // The gate and the answer are captured by value because the run goes on after its bound has
    // passed and may outlast this test's body.
    auto stuck = ConnectedWorkspaces::discoverWithin(
        [gate, fresh] {
            gate->pass();
            return std::optional(fresh);
        },
        std::chrono::milliseconds(50));
    ASSERT_TRUE(test::pumpUntil([&] { return stuck.isFinished(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(stuck.result().has_value()) << "an old answer is not passed off as the current one";
    // Lets the abandoned run end. Its future has already finished without a value.
    gate->open();
}

// Runs going at once each keep their own bound: a newer run with a longer one does not put off an
// older run's, and a newer run with a shorter one is cut off at its own.
TEST(ConnectedWorkspacesBound, EachRunGoingAtOnceKeepsItsOwnBound)
{
    auto gate = std::make_shared<Gate>();
    // All the runs wait at the same gate, so until it opens only a bound can finish one of them.
    const auto stuck = [gate](std::chrono::milliseconds bound) {
        return ConnectedWorkspaces::discoverWithin(
            [gate] {
                gate->pass();
                return std::optional(ConnectedWorkspaces{{QStringLiteral("late")}});
            },
            bound);
    };
    auto shortFirst = stuck(std::chrono::milliseconds(50));
    auto longer = stuck(std::chrono::minutes(10));
    ASSERT_TRUE(test::pumpUntil([&] { return shortFirst.isFinished(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(shortFirst.result().has_value());
    // The end of the short run must not take the longer one with it.
    EXPECT_FALSE(longer.isFinished());

    // Started while the longer run is still going, this covers the opposite order: a short bound
    // set after a long one.
    auto shortAfter = stuck(std::chrono::milliseconds(50));
    ASSERT_TRUE(test::pumpUntil([&] { return shortAfter.isFinished(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(shortAfter.result().has_value());
    EXPECT_FALSE(longer.isFinished());

    gate->open();
    ASSERT_TRUE(test::pumpUntil([&] { return longer.isFinished(); }, std::chrono::seconds(60)));
    // The longer run was still within its bound when the gate opened, so its own answer counts
    // even though two others were cut off meanwhile.
    EXPECT_EQ(longer.result(), ConnectedWorkspaces{{QStringLiteral("late")}});
}

// A refresh whose discovery hangs still publishes the engine's status, and the sidebar says the
// sessions are unavailable, not what it knew before; the hung run does not hold the next refresh
// either, and once a run completes its answer shows again.
class DiscoveryRefresh : public test::StoreFixture
{
};

// Starts from a known answer, hangs two refreshes in a row, then lets a new one complete while the
// hung runs are still blocked.
TEST_F(DiscoveryRefresh, AStuckDiscoveryShowsSessionsUnavailableUntilARunCompletes)
{
    auto stuck = std::make_shared<Gate>();
    // Opens the gate however the body ends, before the fixture itself is destroyed, so no hung run
    // is left blocked.
    struct Opener
    {
        std::shared_ptr<Gate> gate;
        ~Opener() { gate->open(); }
    } opener{stuck};
    // The discovery function keeps its own share of this flag and of the gate, since a hung run
    // can outlast the refresh that began it. The flag is atomic because a run may read it on
    // another thread.
    auto hang = std::make_shared<std::atomic<bool>>(false);
    AppState &state = makeStore([&](AppStateEnvironment &env) {
        env.timings.workspaceDiscoveryBound = std::chrono::milliseconds(100);
        env.workspaceDiscovery = [stuck, hang]() -> std::optional<ConnectedWorkspaces> {
            // The flag is read once as a run starts, so changing it affects later runs only.
            if (!hang->load())
                return ConnectedWorkspaces{{QStringLiteral("known")}};
            stuck->pass();
            return ConnectedWorkspaces{{QStringLiteral("late")}};
        };
    });
    waitForStartup();
    // There has to be a known answer first, or the checks below could not show that it is
    // withdrawn.
    ASSERT_EQ(state.connectedWorkspaces(), ConnectedWorkspaces{{QStringLiteral("known")}});
    ASSERT_EQ(state.projects().size(), 1);

    hang->store(true);
    // The gate stays closed between the rounds, so the second refresh starts while the first one's
    // discovery is still hanging.
    for (int round = 0; round < 2; ++round) {
        QFuture<void> refreshed = state.refresh(false, true);
        ASSERT_TRUE(test::pumpUntil([&] { return refreshed.isFinished(); }, std::chrono::seconds(60))) << round;
        // The engine's status must arrive although the discovery beside it gave nothing.
        EXPECT_TRUE(state.status().has_value());
        EXPECT_FALSE(state.statusUnavailable());
        EXPECT_FALSE(state.connectedWorkspaces().has_value()) << round;
        EXPECT_TRUE(state.projects().isEmpty()) << round;
        EXPECT_EQ(state.workspaceMessage(), QStringLiteral("Sessions unavailable")) << round;
    }

    // Only new runs are freed by this. The hung ones still wait at the gate, so the recovery does
    // not depend on their ending.
    hang->store(false);
    QFuture<void> recovered = state.refresh(false, true);
    ASSERT_TRUE(test::pumpUntil([&] { return recovered.isFinished(); }, std::chrono::seconds(60)));
    EXPECT_EQ(state.connectedWorkspaces(), ConnectedWorkspaces{{QStringLiteral("known")}});
}
