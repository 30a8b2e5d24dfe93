// Workspace discovery beside its floors, on 500 threads in the session databases and 1,000
// processes in a fake /proc:
//
//   BM_Discovery        the process scan and the database read with every lock probe and walk
//   BM_FloorQuery       the bare SQLite work on the same files: open, attach, the one query, every row
//   BM_FloorProcListing a bare listing of the same proc tree
//
//   BM_UnindexedRead    the database read on 10,000 threads whose thread_turns has no index
//   BM_FloorUnindexed   the bare SQLite work on those files: one pass over each table
//
// Targets: discovery within 2x of the two floors' sum; the unindexed read within 2x of its
// floor and under 100 ms, far inside the read's one-second budget (both printed at the end).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "CodexHomeFixture.h"
#include "core/workspaces/ConnectedWorkspaces.h"

using namespace gantrix;

namespace {

constexpr int kThreads = 500;
constexpr int kProcesses = 1000;

struct Fixture
{
    QTemporaryDir root;
    std::unique_ptr<test::CodexHome> home;
    QString proc;
    QList<int> heldLocks; // descriptors holding writer locks for the live threads

    Fixture()
    {
        const QString base = root.path();
        home = std::make_unique<test::CodexHome>(base + QStringLiteral("/codex"));
        // Every fifth thread is a live session in a repository; every tenth of those is a completed
        // turn whose folder has an engine process. The rest have free or missing locks.
        QList<test::CodexThread> threads;
        for (int i = 0; i < kThreads; ++i) {
            const QString repo = base + QStringLiteral("/repos/r%1").arg(i % 40);
            QDir().mkpath(repo + QStringLiteral("/.git"));
            const QString cwd = repo + QStringLiteral("/src/pkg%1").arg(i);
            test::CodexThread thread{test::threadId(i), cwd};
            if (i % 50 == 0)
                thread.turns = {QStringLiteral("inProgress"), QStringLiteral("completed")};
            if (i % 3 == 0)
                thread.attachments = {QStringLiteral(R"({"recovery":{"repository":"/srv/wt%1"}})").arg(i)};
            threads.append(thread);
            const QString lock = home->lockPath(thread.id);
            if (i % 5 == 0) {
                QDir().mkpath(cwd);
                const int fd = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
                ::flock(fd, LOCK_EX | LOCK_NB);
                heldLocks.append(fd);
            } else if (i % 2 == 0) {
                home->touchLock(thread.id);
            }
        }
        home->addAll(threads);

        proc = base + QStringLiteral("/proc");
        const QByteArray uid = QByteArray::number(::getuid());
        for (int pid = 2; pid < 2 + kProcesses; ++pid) {
            const QString dir = proc + QLatin1Char('/') + QString::number(pid);
            QDir().mkpath(dir);
            const bool codex = pid == 2;
            const bool engine = pid % 100 == 0;
            const QByteArray name = codex ? "codex" : (engine ? "gantrix" : "worker" + QByteArray::number(pid % 13));
            QFile comm(dir + QStringLiteral("/comm"));
            comm.open(QIODevice::WriteOnly);
            comm.write(name + '\n');
            QFile status(dir + QStringLiteral("/status"));
            status.open(QIODevice::WriteOnly);
            status.write("Name:\t" + name + "\nPPid:\t" + (engine ? "2" : "1") + "\nUid:\t" + uid + '\t' + uid + '\t'
                + uid + '\t' + uid + "\n");
            const int thread = (pid / 100) * 50; // the completed threads' folders
            QFile::link(base + QStringLiteral("/repos/r%1/src/pkg%2").arg(thread % 40).arg(thread),
                dir + QStringLiteral("/cwd"));
        }
    }
    ~Fixture()
    {
        for (int fd : heldLocks)
            ::close(fd);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Ten thousand threads, each with three turns, and no index on thread_turns: the read must not
// cost a scan of every turn per thread.
constexpr int kUnindexedThreads = 10000;

struct UnindexedFixture
{
    QTemporaryDir root;
    std::unique_ptr<test::CodexHome> home;
    int heldLock = -1;

    UnindexedFixture()
    {
        home = std::make_unique<test::CodexHome>(root.path() + QStringLiteral("/codex"), 1, 1, false);
        QList<test::CodexThread> threads;
        for (int i = 0; i < kUnindexedThreads; ++i) {
            test::CodexThread thread;
            thread.id = test::threadId(i);
            thread.cwd = QStringLiteral("/work/t%1").arg(i);
            thread.turns = {QStringLiteral("completed"), QStringLiteral("failed"),
                i % 10 == 0 ? QStringLiteral("inProgress") : QStringLiteral("completed")};
            threads.append(thread);
        }
        home->addAll(threads);
        home->close();
        heldLock = ::open(
            QFile::encodeName(home->lockPath(test::threadId(0))).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ::flock(heldLock, LOCK_EX | LOCK_NB);
    }
    ~UnindexedFixture() { ::close(heldLock); }
};

UnindexedFixture &unindexed()
{
    static UnindexedFixture f;
    return f;
}

void BM_Discovery(benchmark::State &state)
{
    Fixture &f = fixture();
    qsizetype live = 0;
    for (auto _ : state) {
        const auto result = ConnectedWorkspaces::read(f.home->folder(), ConnectedWorkspaces::connectedClients(f.proc));
        live = result ? result->names.size() : -1;
        benchmark::DoNotOptimize(live);
    }
    state.counters["labels"] = double(live);
}

// Its two halves on their own, to see where the time goes.
void BM_ProcessScan(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(ConnectedWorkspaces::connectedClients(f.proc).size());
}

void BM_DatabaseRead(benchmark::State &state)
{
    Fixture &f = fixture();
    const QSet<QString> clients = ConnectedWorkspaces::connectedClients(f.proc);
    for (auto _ : state)
        benchmark::DoNotOptimize(ConnectedWorkspaces::read(f.home->folder(), clients));
}

// The main database read-only with the history database attached, as a bare reader opens them.
sqlite3 *openWithHistory(const QByteArray &mainPath, const QByteArray &historyUri)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(mainPath.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    sqlite3_stmt *attach = nullptr;
    sqlite3_prepare_v2(db, "ATTACH DATABASE ? AS history", -1, &attach, nullptr);
    sqlite3_bind_text(attach, 1, historyUri.constData(), -1, SQLITE_STATIC);
    sqlite3_step(attach);
    sqlite3_finalize(attach);
    return db;
}

// The same open, attach and statement as discovery, every row stepped and its texts read.
void BM_FloorQuery(benchmark::State &state)
{
    Fixture &f = fixture();
    const QByteArray mainPath = QFile::encodeName(f.home->mainPath());
    const QByteArray historyUri = "file:" + QFile::encodeName(f.home->historyPath()) + "?mode=ro";
    static const char *query = R"SQL(
SELECT t.id, t.cwd, turn.status,
  (SELECT json_extract(CASE WHEN json_valid(a.payload) THEN a.payload END, '$.recovery.repository')
     FROM main.thread_attachments a
    WHERE a.thread_id = t.id AND a.attachment_type = 'worktree' AND json_valid(a.payload)
      AND json_extract(CASE WHEN json_valid(a.payload) THEN a.payload END, '$.recovery.repository') IS NOT NULL
    ORDER BY a.created_at DESC LIMIT 1)
FROM main.threads t
JOIN history.thread_turns turn ON turn.thread_id = t.id
 AND turn.rollout_ordinal = (SELECT MAX(last.rollout_ordinal) FROM history.thread_turns last WHERE last.thread_id = t.id)
WHERE t.archived = 0 AND t.agent_path IS NULL AND COALESCE(t.thread_source, 'user') = 'user'
  AND turn.status IN ('inProgress', 'completed'))SQL";
    int rows = 0;
    for (auto _ : state) {
        sqlite3 *db = openWithHistory(mainPath, historyUri);
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, query, -1, &statement, nullptr);
        rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < 4; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
            ++rows;
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    state.counters["rows"] = rows;
}

void BM_UnindexedRead(benchmark::State &state)
{
    UnindexedFixture &f = unindexed();
    qsizetype live = 0;
    for (auto _ : state) {
        const auto result = ConnectedWorkspaces::read(f.home->folder(), {});
        live = result ? result->names.size() : -1;
        benchmark::DoNotOptimize(live);
    }
    state.counters["labels"] = double(live);
}

// What no reading of these files can go below: one pass over each of the two tables.
void BM_FloorUnindexed(benchmark::State &state)
{
    UnindexedFixture &f = unindexed();
    const QByteArray mainPath = QFile::encodeName(f.home->mainPath());
    const QByteArray historyUri = "file:" + QFile::encodeName(f.home->historyPath()) + "?mode=ro";
    for (auto _ : state) {
        sqlite3 *db = openWithHistory(mainPath, historyUri);
        for (const char *scan : {"SELECT id, cwd, archived, agent_path, thread_source FROM main.threads",
                 "SELECT thread_id, rollout_ordinal, status FROM history.thread_turns"}) {
            sqlite3_stmt *statement = nullptr;
            sqlite3_prepare_v2(db, scan, -1, &statement, nullptr);
            while (sqlite3_step(statement) == SQLITE_ROW)
                benchmark::DoNotOptimize(sqlite3_column_text(statement, 0));
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
    }
}

void BM_FloorProcListing(benchmark::State &state)
{
    Fixture &f = fixture();
    const QByteArray proc = QFile::encodeName(f.proc);
    int entries = 0;
    for (auto _ : state) {
        entries = 0;
        DIR *dir = ::opendir(proc.constData());
        while (const dirent *entry = ::readdir(dir)) {
            benchmark::DoNotOptimize(entry->d_name[0]);
            ++entries;
        }
        ::closedir(dir);
    }
    state.counters["entries"] = entries;
}

// Not a floor of the target, but what the scan cannot go below: the listing plus the one name
// read per process that finding "gantrix" needs.
void BM_ProcListingWithNames(benchmark::State &state)
{
    Fixture &f = fixture();
    const QByteArray proc = QFile::encodeName(f.proc);
    for (auto _ : state) {
        DIR *dir = ::opendir(proc.constData());
        const int root = ::dirfd(dir);
        while (const dirent *entry = ::readdir(dir)) {
            char path[300];
            std::snprintf(path, sizeof path, "%s/comm", entry->d_name);
            const int fd = ::openat(root, path, O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            char name[64];
            benchmark::DoNotOptimize(::read(fd, name, sizeof name));
            ::close(fd);
        }
        ::closedir(dir);
    }
}

BENCHMARK(BM_Discovery)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ProcessScan)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DatabaseRead)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FloorQuery)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_UnindexedRead)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FloorUnindexed)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FloorProcListing)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ProcListingWithNames)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Collects the medians to print the ratio after the table.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.aggregate_name != "median")
                continue;
            const double ms = run.GetAdjustedRealTime();
            const std::string name = run.benchmark_name();
            if (name.find("BM_Discovery") == 0)
                discovery = ms;
            else if (name.find("BM_FloorQuery") == 0)
                query = ms;
            else if (name.find("BM_FloorProcListing") == 0)
                listing = ms;
            else if (name.find("BM_ProcListingWithNames") == 0)
                names = ms;
            else if (name.find("BM_UnindexedRead") == 0)
                unindexedRead = ms;
            else if (name.find("BM_FloorUnindexed") == 0)
                unindexedFloor = ms;
        }
    }
    double discovery = 0, query = 0, listing = 0, names = 0, unindexedRead = 0, unindexedFloor = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double floors = reporter.query + reporter.listing;
    if (floors > 0)
        std::printf(
            "discovery median %.3f ms; floors %.3f ms (query %.3f + listing %.3f); ratio %.2fx (target <= 2x)\n",
            reporter.discovery, floors, reporter.query, reporter.listing, reporter.discovery / floors);
    if (reporter.query + reporter.names > 0)
        std::printf("against the query and the listing with one name read per process (%.3f ms): %.2fx\n",
            reporter.query + reporter.names, reporter.discovery / (reporter.query + reporter.names));
    if (reporter.unindexedFloor > 0)
        std::printf("unindexed read of %d threads: median %.3f ms (target < 100 ms); floor %.3f ms; ratio %.2fx "
                    "(target <= 2x)\n",
            kUnindexedThreads, reporter.unindexedRead, reporter.unindexedFloor,
            reporter.unindexedRead / reporter.unindexedFloor);
    return 0;
}
