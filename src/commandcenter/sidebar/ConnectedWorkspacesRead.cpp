// Reading the Codex session databases and probing the threads' writer locks.
#include "core/ConnectedWorkspaces.h"

#include "commandcenter/sidebar/ConnectedWorkspacesHandles.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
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

// One statement: every unarchived user thread with its latest turn, and the newest worktree
// attachment's repository. The JSON is guarded inside the expression too: SQLite may
// evaluate json_extract before the json_valid of the WHERE clause, and one malformed
// payload must not fail the whole read.
constexpr const char *liveThreadQuery = R"SQL(
SELECT t.id, t.cwd, turn.status,
  (SELECT json_extract(CASE WHEN json_valid(a.payload) THEN a.payload END, '$.recovery.repository')
     FROM main.thread_attachments a
    WHERE a.thread_id = t.id
      AND a.attachment_type = 'worktree'
      AND json_valid(a.payload)
      AND json_extract(CASE WHEN json_valid(a.payload) THEN a.payload END, '$.recovery.repository') IS NOT NULL
    ORDER BY a.created_at DESC
    LIMIT 1)
FROM main.threads t
JOIN history.thread_turns turn
  ON turn.thread_id = t.id
 AND turn.rollout_ordinal = (SELECT MAX(last.rollout_ordinal)
                               FROM history.thread_turns last
                              WHERE last.thread_id = t.id)
WHERE t.archived = 0
  AND t.agent_path IS NULL
  AND COALESCE(t.thread_source, 'user') = 'user'
  AND turn.status IN ('inProgress', 'completed')
)SQL";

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
// %XX, so no "?", "#" or "%" in a folder name can become part of the URI's syntax.
QByteArray readOnlyFileUri(const QString &absolutePath)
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
    uri.append("?mode=ro");
    return uri;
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

std::optional<ConnectedWorkspaces> ConnectedWorkspaces::read(const QString &rawHome, const QSet<QString> &rawClients)
{
    const QString home = absoluteHome(rawHome);
    const std::optional<QString> mainPath = database(home, QStringLiteral("state_"));
    if (!mainPath)
        return std::nullopt;
    const std::optional<QString> historyPath = database(home, QStringLiteral("thread_history_"));
    if (!historyPath)
        return std::nullopt;

    sqlite3 *opened = nullptr;
    const int openResult = sqlite3_open_v2(
        QFile::encodeName(*mainPath).constData(), &opened, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    const Database db(opened); // closed even when the open failed
    if (openResult != SQLITE_OK)
        return std::nullopt;
    sqlite3_busy_timeout(db.get(), 100);
    sqlite3_exec(db.get(), "PRAGMA query_only = ON; PRAGMA trusted_schema = OFF", nullptr, nullptr, nullptr);

    sqlite3_stmt *prepared = nullptr;
    if (sqlite3_prepare_v2(db.get(), "ATTACH DATABASE ? AS history", -1, &prepared, nullptr) != SQLITE_OK)
        return std::nullopt;
    const Statement attach(prepared);
    const QByteArray uri = readOnlyFileUri(*historyPath);
    if (sqlite3_bind_text(attach.get(), 1, uri.constData(), int(uri.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        return std::nullopt;
    const int attached = sqlite3_step(attach.get());
    sqlite3_reset(attach.get());
    sqlite3_clear_bindings(attach.get());
    if (attached != SQLITE_DONE)
        return std::nullopt;
    if (sqlite3_db_readonly(db.get(), "history") != 1)
        return std::nullopt;

    prepared = nullptr;
    if (sqlite3_prepare_v2(db.get(), liveThreadQuery, -1, &prepared, nullptr) != SQLITE_OK)
        return std::nullopt;
    const Statement query(prepared);

    // Membership is by canonical equivalence: a composed and a decomposed "é" are one folder.
    QSet<QString> clients;
    clients.reserve(rawClients.size());
    for (const QString &client : rawClients)
        clients.insert(client.normalized(QString::NormalizationForm_C));
    // Probed relative to the open lock folder; none there means no thread is live, but the
    // rows are still stepped to the end so a failing read stays unreadable.
    const UniqueFd lockFolder(::open(QFile::encodeName(home + QStringLiteral("/thread-writer-locks")).constData(),
        O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    RepositoryFinder repositories;

    ConnectedWorkspaces result;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(query.get())) == SQLITE_ROW) {
        const std::optional<QString> id = columnText(query.get(), 0);
        if (!id || !isCanonicalUuid(*id))
            continue;
        const std::optional<QString> cwd = columnText(query.get(), 1);
        if (!cwd || !cwd->startsWith(QLatin1Char('/')) || *cwd == QLatin1String("/"))
            continue;
        const std::optional<QString> status = columnText(query.get(), 2);
        if (status != QLatin1String("inProgress")) {
            if (clients.isEmpty() || !clients.contains(cwd->normalized(QString::NormalizationForm_C)))
                continue;
        }
        if (!lockFolder.valid() || !writerLockHeldAt(lockFolder.get(), (id->toLatin1() + ".lock").constData()))
            continue;
        const std::optional<QString> attachment = columnText(query.get(), 3);
        const QString folder = repositories.find(*cwd, attachment);
        const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
        result.names.insert(metricLabel(slash < 0 ? folder : folder.mid(slash + 1)));
    }
    if (step != SQLITE_DONE)
        return std::nullopt;
    return result;
}

} // namespace gantrix
