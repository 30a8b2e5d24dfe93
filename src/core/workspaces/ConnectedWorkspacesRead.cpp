// Reading the Codex session databases and probing the threads' writer locks.
#include "core/workspaces/ConnectedWorkspaces.h"

#include "core/workspaces/ConnectedWorkspacesHandles.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>

namespace gantrix {

using discovery::UniqueDir;
using discovery::UniqueFd;

namespace {

struct DatabaseCloser
{
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

} // namespace

// Every unarchived user thread with its latest turn, and the newest worktree attachment's
// repository. Each table is read once, grouped by thread with window functions: the agent's
// history database need not index thread_turns by thread, and a correlated MAX per thread over
// an unindexed table costs a scan per thread. The JSON is guarded inside the expression too:
// SQLite may evaluate json_extract before the json_valid of the WHERE clause, and one malformed
// payload must not fail the whole read.
const char *const discovery::liveThreadQuery = R"SQL(
WITH latest AS (
  SELECT thread_id, status
    FROM (SELECT thread_id, status, rollout_ordinal,
                 MAX(rollout_ordinal) OVER (PARTITION BY thread_id) AS newest
            FROM history.thread_turns)
   WHERE rollout_ordinal = newest
),
worktree AS (
  SELECT thread_id, repository
    FROM (SELECT a.thread_id,
                 json_extract(CASE WHEN json_valid(a.payload) THEN a.payload END, '$.recovery.repository')
                   AS repository,
                 ROW_NUMBER() OVER (PARTITION BY a.thread_id ORDER BY a.created_at DESC) AS place
            FROM main.thread_attachments a
           WHERE a.attachment_type = 'worktree'
             AND json_valid(a.payload)
             AND json_extract(CASE WHEN json_valid(a.payload) THEN a.payload END, '$.recovery.repository')
                 IS NOT NULL)
   WHERE place = 1
)
SELECT t.id, t.cwd, turn.status, w.repository
FROM main.threads t
JOIN latest turn ON turn.thread_id = t.id
LEFT JOIN worktree w ON w.thread_id = t.id
WHERE t.archived = 0
  AND t.agent_path IS NULL
  AND COALESCE(t.thread_source, 'user') = 'user'
  AND turn.status IN ('inProgress', 'completed')
)SQL";

namespace {

std::optional<QString> columnText(sqlite3_stmt *statement, int column)
{
    const unsigned char *text = sqlite3_column_text(statement, column);
    if (!text)
        return std::nullopt;
    // Invalid UTF-8 is replaced, never trusted.
    return QString::fromUtf8(reinterpret_cast<const char *>(text), sqlite3_column_bytes(statement, column));
}

bool isHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// 8-4-4-4-12 hexadecimal digits. Also keeps the lock path inside the lock folder.
bool isCanonicalUuid(const QString &text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < 36; ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != QLatin1Char('-') : !isHex(text[i]))
            return false;
    }
    return true;
}

// "+12", "-3", "7": base 10 with an optional sign, nothing else, within 64 bits.
std::optional<qint64> parseNumber(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    quint64 magnitude = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const quint64 digit = c.unicode() - '0';
        if (magnitude > (quint64(1) << 63) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    const quint64 limit = negative ? (quint64(1) << 63) : (quint64(1) << 63) - 1;
    if (magnitude > limit)
        return std::nullopt;
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

// "file:" and the path's bytes, every byte outside the unreserved set and "/" written as
// %XX, so no "?", "#" or "%" in a folder name can become part of the URI's syntax; then the
// query, `parameters`.
QByteArray fileUri(const QString &absolutePath, const char *parameters)
{
    QByteArray uri("file:");
    const QByteArray bytes = QFile::encodeName(absolutePath);
    static const char hex[] = "0123456789ABCDEF";
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-'
            || b == '.' || b == '_' || b == '~' || b == '/';
        if (plain) {
            uri.append(char(b));
        } else {
            uri.append('%');
            uri.append(hex[b >> 4]);
            uri.append(hex[b & 0xF]);
        }
    }
    uri.append('?');
    uri.append(parameters);
    return uri;
}

// ---- Opening another program's live database without leaving a trace in its folder

// A file SQLite may open: absent, or a regular file. Anything else (a FIFO above all, whose
// open() would wait for a writer forever) is refused before it is opened.
bool absentOrRegular(const char *path)
{
    struct stat info;
    if (::stat(path, &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode);
}

// The platform's file system with one change: the database, its journal and its write-ahead
// log are opened read-only and never created. A read-only connection still creates an empty
// "-wal" beside a WAL-mode database that has none; this one fails instead. Everything else
// (locks, the shared-memory index, temporary files elsewhere) is the platform's own.
sqlite3_vfs *g_platformVfs = nullptr;

int openWithoutCreating(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    constexpr int agentFiles
        = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL | SQLITE_OPEN_SUPER_JOURNAL;
    if (name && (flags & agentFiles)) {
        if (!absentOrRegular(name)) {
            file->pMethods = nullptr;
            return SQLITE_CANTOPEN;
        }
        flags &= ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE | SQLITE_OPEN_DELETEONCLOSE);
        flags |= SQLITE_OPEN_READONLY;
    }
    return g_platformVfs->xOpen(g_platformVfs, name, file, flags, outFlags);
}

const char *readOnlyVfs()
{
    static const char *const name = []() -> const char * {
        sqlite3_vfs *platform = sqlite3_vfs_find(nullptr);
        if (!platform)
            return nullptr;
        g_platformVfs = platform;
        static sqlite3_vfs shim = *platform;
        shim.pNext = nullptr;
        shim.zName = "gantrix-readonly";
        shim.xOpen = openWithoutCreating;
        return sqlite3_vfs_register(&shim, 0) == SQLITE_OK ? shim.zName : nullptr;
    }();
    return name;
}

// What a database file looked like before a read, to see afterwards that nobody wrote it.
struct FileMark
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified = {};

    bool operator==(const FileMark &other) const
    {
        return device == other.device && inode == other.inode && size == other.size
            && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

// How one database is opened, chosen from its files as they are now.
struct OpenPlan
{
    QByteArray uri;
    // A WAL-mode database read without its log (it has none): valid only while the file stays
    // as marked and no log appears.
    std::optional<FileMark> unchanged;
};

std::optional<FileMark> markOf(const QByteArray &path)
{
    struct stat info;
    if (::stat(path.constData(), &info) != 0)
        return std::nullopt;
    return FileMark{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

std::optional<OpenPlan> planOpening(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    // Non-blocking, so a FIFO put in its place cannot hold the read; then only a regular file.
    const UniqueFd fd(::open(bytes.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid())
        return std::nullopt;
    struct stat info;
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        if (!absentOrRegular((bytes + suffix).constData()))
            return std::nullopt;
    }
    unsigned char header[100] = {};
    const ssize_t n = ::pread(fd.get(), header, sizeof header, 0);
    const bool walMode = n == ssize_t(sizeof header) && std::memcmp(header, "SQLite format 3", 16) == 0
        && (header[18] == 2 || header[19] == 2);
    struct stat log;
    const bool hasLog = ::stat((bytes + "-wal").constData(), &log) == 0;
    if (walMode && !hasLog) {
        // Nobody has the database open in WAL mode (the first to open it makes the log), so
        // the file holds every commit and reading it alone, lock-free, is right; should a
        // writer come in meanwhile, the read is thrown away.
        return OpenPlan{
            fileUri(path, "mode=ro&immutable=1"), FileMark{info.st_dev, info.st_ino, info.st_size, info.st_mtim}};
    }
    // The shared-memory index is opened read-only too: with a live writer SQLite reads through
    // it, and with a log left behind it reads the log into private memory.
    return OpenPlan{fileUri(path, "mode=ro&readonly_shm=1"), std::nullopt};
}

// Whether a database read by plan was left alone while it was read.
bool stillAsPlanned(const QString &path, const OpenPlan &plan)
{
    if (!plan.unchanged)
        return true;
    const QByteArray bytes = QFile::encodeName(path);
    struct stat log;
    if (::stat((bytes + "-wal").constData(), &log) == 0 || errno != ENOENT)
        return false;
    return markOf(bytes) == plan.unchanged;
}

// A read of the databases takes at most this long; past it the statement is interrupted and
// the read counts as unreadable. In rollback-journal mode a read holds the lock the agent's
// writer must wait for.
constexpr std::chrono::milliseconds readBudget{1000};

int pastDeadline(void *deadline)
{
    return std::chrono::steady_clock::now() >= *static_cast<std::chrono::steady_clock::time_point *>(deadline);
}

bool entryExists(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

QString absoluteHome(const QString &home)
{
    // An absolute path, so SQLite can never take a home beginning with "file:" for a URI.
    return QDir::cleanPath(QDir::current().absoluteFilePath(home));
}

} // namespace

std::optional<QString> ConnectedWorkspaces::database(const QString &home, const QString &prefix)
{
    UniqueDir dir(::opendir(QFile::encodeName(home).constData()));
    if (!dir)
        return std::nullopt;
    static const QString suffix = QStringLiteral(".sqlite");
    std::optional<qint64> newest;
    while (const dirent *entry = ::readdir(dir.get())) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!name.startsWith(prefix) || !name.endsWith(suffix))
            continue;
        if (name.size() < prefix.size() + suffix.size())
            continue;
        const QStringView middle = QStringView(name).sliced(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (const std::optional<qint64> n = parseNumber(middle); n && (!newest || *n > *newest))
            newest = n;
    }
    if (!newest)
        return std::nullopt;
    return home + QLatin1Char('/') + prefix + QString::number(*newest) + suffix;
}

namespace {

// The lock probe on `name` under the open folder `folder` (AT_FDCWD: a path).
bool writerLockHeldAt(int folder, const char *name)
{
    const UniqueFd fd(::openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        return false; // missing, a symbolic link, unreadable: not live
    struct stat info;
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false; // a FIFO or a device is nobody's writer lock
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0)
        return errno == EWOULDBLOCK;
    // Our shared lock goes with the descriptor. A writer that locks with fcntl instead of
    // flock shows up only here.
    struct flock probe = {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    if (::fcntl(fd.get(), F_OFD_GETLK, &probe) == 0)
        return probe.l_type == F_WRLCK;
    return false;
}

// The repository walk, with each folder's ".git" test remembered for one read: live threads
// of one repository share their ancestors.
class RepositoryFinder
{
public:
    QString find(const QString &workingFolder, const std::optional<QString> &attachment)
    {
        const QString start = QDir::cleanPath(workingFolder);
        for (QString folder = start; folder.startsWith(QLatin1Char('/')) && folder != QLatin1String("/");) {
            auto known = m_hasGit.constFind(folder);
            if (known == m_hasGit.cend())
                known = m_hasGit.insert(folder, entryExists(folder + QStringLiteral("/.git")));
            if (*known)
                return folder;
            const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
            folder = slash <= 0 ? QStringLiteral("/") : folder.left(slash);
        }
        if (attachment && attachment->startsWith(QLatin1Char('/')) && *attachment != QLatin1String("/"))
            return QDir::cleanPath(*attachment);
        return start;
    }

private:
    QHash<QString, bool> m_hasGit;
};

} // namespace

bool ConnectedWorkspaces::isWriterLockHeld(const QString &lockPath)
{
    return writerLockHeldAt(AT_FDCWD, QFile::encodeName(lockPath).constData());
}

QString ConnectedWorkspaces::repository(const QString &workingFolder, const std::optional<QString> &attachment)
{
    return RepositoryFinder().find(workingFolder, attachment);
}

namespace {

// A row of the query that passed the row rules up to the lock probe: live if its lock is held.
struct Candidate
{
    QString id;
    QString cwd;
    std::optional<QString> attachment;
};

// One pass over both databases, closed again before it returns: the candidate rows, or none
// when unreadable. `clients` are in composed form. `raced` says that a lock-free read saw a
// writer come in meanwhile.
std::optional<QList<Candidate>> readCandidates(
    const QString &mainPath, const QString &historyPath, const QSet<QString> &clients, bool &raced)
{
    raced = false;
    const char *vfs = readOnlyVfs();
    if (!vfs)
        return std::nullopt;
    const std::optional<OpenPlan> mainPlan = planOpening(mainPath);
    if (!mainPlan)
        return std::nullopt;
    const std::optional<OpenPlan> historyPlan = planOpening(historyPath);
    if (!historyPlan)
        return std::nullopt;

    QList<Candidate> candidates;
    {
        sqlite3 *opened = nullptr;
        const int openResult
            = sqlite3_open_v2(mainPlan->uri.constData(), &opened, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, vfs);
        const Database db(opened); // closed even when the open failed
        if (openResult != SQLITE_OK)
            return std::nullopt;
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(db.get(), 100);
        auto deadline = std::chrono::steady_clock::now() + readBudget;
        sqlite3_progress_handler(db.get(), 1000, pastDeadline, &deadline);
        sqlite3_exec(db.get(), "PRAGMA query_only = ON; PRAGMA trusted_schema = OFF", nullptr, nullptr, nullptr);

        sqlite3_stmt *prepared = nullptr;
        if (sqlite3_prepare_v2(db.get(), "ATTACH DATABASE ? AS history", -1, &prepared, nullptr) != SQLITE_OK)
            return std::nullopt;
        const Statement attach(prepared);
        if (sqlite3_bind_text(
                attach.get(), 1, historyPlan->uri.constData(), int(historyPlan->uri.size()), SQLITE_TRANSIENT)
            != SQLITE_OK)
            return std::nullopt;
        const int attached = sqlite3_step(attach.get());
        sqlite3_reset(attach.get());
        sqlite3_clear_bindings(attach.get());
        if (attached != SQLITE_DONE)
            return std::nullopt;
        if (sqlite3_db_readonly(db.get(), "history") != 1)
            return std::nullopt;

        prepared = nullptr;
        if (sqlite3_prepare_v2(db.get(), discovery::liveThreadQuery, -1, &prepared, nullptr) != SQLITE_OK)
            return std::nullopt;
        const Statement query(prepared);
        // Only the rows are taken here; the lock probes and folder walks wait until the
        // statement and the connection are closed, so the read holds the agent's database no
        // longer than SQLite needs.
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(query.get())) == SQLITE_ROW) {
            std::optional<QString> id = columnText(query.get(), 0);
            if (!id || !isCanonicalUuid(*id))
                continue;
            std::optional<QString> cwd = columnText(query.get(), 1);
            if (!cwd || !cwd->startsWith(QLatin1Char('/')) || *cwd == QLatin1String("/"))
                continue;
            if (columnText(query.get(), 2) != QLatin1String("inProgress")) {
                // Membership is by canonical equivalence: a composed and a decomposed "é" are one folder.
                if (clients.isEmpty() || !clients.contains(cwd->normalized(QString::NormalizationForm_C)))
                    continue;
            }
            candidates.append({std::move(*id), std::move(*cwd), columnText(query.get(), 3)});
        }
        if (step != SQLITE_DONE)
            return std::nullopt;
    }
    if (!stillAsPlanned(mainPath, *mainPlan) || !stillAsPlanned(historyPath, *historyPlan)) {
        raced = true;
        return std::nullopt;
    }
    return candidates;
}

std::optional<ConnectedWorkspaces> readNow(
    const QString &home, const QString &mainPath, const QString &historyPath, const QSet<QString> &rawClients)
{
    QSet<QString> clients;
    clients.reserve(rawClients.size());
    for (const QString &client : rawClients)
        clients.insert(client.normalized(QString::NormalizationForm_C));
    bool raced = false;
    std::optional<QList<Candidate>> candidates = readCandidates(mainPath, historyPath, clients, raced);
    if (raced) // the agent opened its database meanwhile: read again, now through its log
        candidates = readCandidates(mainPath, historyPath, clients, raced);
    if (!candidates)
        return std::nullopt;

    // Probed relative to the open lock folder; none there means no thread is live.
    const UniqueFd lockFolder(::open(QFile::encodeName(home + QStringLiteral("/thread-writer-locks")).constData(),
        O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    RepositoryFinder repositories;

    ConnectedWorkspaces result;
    for (const Candidate &row : std::as_const(*candidates)) {
        if (!lockFolder.valid() || !writerLockHeldAt(lockFolder.get(), (row.id.toLatin1() + ".lock").constData()))
            continue;
        const QString folder = repositories.find(row.cwd, row.attachment);
        const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
        result.names.insert(ConnectedWorkspaces::metricLabel(slash < 0 ? folder : folder.mid(slash + 1)));
    }
    return result;
}

} // namespace

std::optional<ConnectedWorkspaces> ConnectedWorkspaces::read(const QString &rawHome, const QSet<QString> &rawClients)
{
    const QString home = absoluteHome(rawHome);
    const std::optional<QString> mainPath = database(home, QStringLiteral("state_"));
    if (!mainPath)
        return std::nullopt;
    const std::optional<QString> historyPath = database(home, QStringLiteral("thread_history_"));
    if (!historyPath)
        return std::nullopt;
    QStringList clients(rawClients.cbegin(), rawClients.cend());
    clients.sort();
    const QString key = home + QLatin1Char('\0') + clients.join(QLatin1Char('\0'));
    return discovery::oneReadAtATime(key, [&] { return readNow(home, *mainPath, *historyPath, rawClients); });
}

namespace discovery {

namespace {

struct RunningRead
{
    QString key;
    bool done = false;
    std::optional<ConnectedWorkspaces> result;
};

std::mutex g_readsMutex;
std::condition_variable g_readsChanged;
std::shared_ptr<RunningRead> g_running;
int g_waiting = 0;

} // namespace

std::optional<ConnectedWorkspaces> oneReadAtATime(
    const QString &key, const std::function<std::optional<ConnectedWorkspaces>()> &read)
{
    std::unique_lock lock(g_readsMutex);
    while (g_running) {
        const std::shared_ptr<RunningRead> running = g_running;
        ++g_waiting;
        g_readsChanged.wait(lock, [&] { return running->done; });
        --g_waiting;
        if (running->key == key)
            return running->result;
    }
    const auto mine = std::make_shared<RunningRead>();
    mine->key = key;
    g_running = mine;
    lock.unlock();

    std::optional<ConnectedWorkspaces> result;
    try {
        result = read();
    } catch (...) {
        result.reset(); // counts as unreadable
    }

    lock.lock();
    mine->result = result;
    mine->done = true;
    g_running.reset();
    lock.unlock();
    g_readsChanged.notify_all();
    return result;
}

int waitingReads()
{
    std::lock_guard lock(g_readsMutex);
    return g_waiting;
}

} // namespace discovery

} // namespace gantrix
