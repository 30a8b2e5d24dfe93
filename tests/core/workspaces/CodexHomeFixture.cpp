/*
 * Builds an agent's home on disk for tests: a main and a history SQLite database, and a folder for
 * lock files. The constructor opens both connections and creates the tables, and addAll() fills
 * them through prepared statements, one transaction per database. Rows can be added only while the
 * connections are open, so that work comes before close(). Failed SQL throws std::runtime_error,
 * which ends the test instead of letting it run on half its data.
 */
#include "CodexHomeFixture.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <stdexcept>

namespace gantrix::test {

namespace {

// No value is bound as SQL NULL, which stays distinct from an empty string. Parameter indexes
// start at 1.
void bindOptional(sqlite3_stmt *statement, int index, const std::optional<QString> &text)
{
    if (!text) {
        sqlite3_bind_null(statement, index);
        return;
    }
    const QByteArray bytes = text->toUtf8();
    // SQLITE_TRANSIENT has SQLite take its own copy: the bytes are gone when this function
    // returns, before the statement is stepped.
    sqlite3_bind_text(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

// Owns one statement and reuses it row after row. It has to go before its connection is closed,
// since sqlite3_close() refuses while a statement is not finalized.
struct Prepared
{
    sqlite3_stmt *statement = nullptr;
    Prepared(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Prepared() { sqlite3_finalize(statement); }
    void run()
    {
        // An insert returns no rows, so SQLITE_DONE is the only success.
        if (sqlite3_step(statement) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(statement)));
        // A reset keeps the bound values, so they are cleared separately and none can carry over
        // into the next row.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

} // namespace

CodexHome::CodexHome(QString folder, int mainNumber, int historyNumber, bool indexedTurns)
    : m_folder(std::move(folder))
    , m_main(mainNumber)
    , m_history(historyNumber)
{
    // This makes the home folder too, which must exist before SQLite can create files in it.
    QDir().mkpath(m_folder + QStringLiteral("/thread-writer-locks"));
    if (sqlite3_open(QFile::encodeName(mainPath()).constData(), &m_mainDb) != SQLITE_OK
        || sqlite3_open(QFile::encodeName(historyPath()).constData(), &m_historyDb) != SQLITE_OK)
        throw std::runtime_error("cannot create the Codex databases");
    exec(m_mainDb,
        QStringLiteral("CREATE TABLE IF NOT EXISTS threads (id TEXT PRIMARY KEY, cwd TEXT, archived INTEGER NOT NULL "
                       "DEFAULT 0, agent_path TEXT, thread_source TEXT, title TEXT);"
                       "CREATE TABLE IF NOT EXISTS thread_attachments (id INTEGER PRIMARY KEY, thread_id TEXT, "
                       "attachment_type TEXT, payload TEXT, created_at INTEGER);"
                       "CREATE INDEX IF NOT EXISTS attachments_by_thread ON thread_attachments(thread_id);"));
    // The optional primary key gives the table its only index, and also forbids two turns of a
    // thread with the same ordinal.
    exec(m_historyDb,
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS thread_turns (thread_id TEXT, rollout_ordinal INTEGER, status TEXT%1);")
            .arg(indexedTurns ? QStringLiteral(", PRIMARY KEY (thread_id, rollout_ordinal)") : QString()));
}

CodexHome::~CodexHome()
{
    close();
}

void CodexHome::useWal()
{
    // SQLite cannot switch to WAL inside a transaction, so this belongs between calls of addAll().
    exec(m_mainDb, QStringLiteral("PRAGMA journal_mode = WAL"));
    exec(m_historyDb, QStringLiteral("PRAGMA journal_mode = WAL"));
}

void CodexHome::close()
{
    sqlite3_close(m_mainDb);
    sqlite3_close(m_historyDb);
    // Closing a null connection does nothing, so the destructor may follow an explicit close().
    m_mainDb = nullptr;
    m_historyDb = nullptr;
}

QString CodexHome::mainPath() const
{
    return m_folder + QStringLiteral("/state_%1.sqlite").arg(m_main);
}

QString CodexHome::historyPath() const
{
    return m_folder + QStringLiteral("/thread_history_%1.sqlite").arg(m_history);
}

QString CodexHome::lockPath(const QString &id) const
{
    return m_folder + QStringLiteral("/thread-writer-locks/") + id + QStringLiteral(".lock");
}

void CodexHome::touchLock(const QString &id) const
{
    QFile file(lockPath(id));
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write a lock file");
}

void CodexHome::exec(sqlite3 *db, const QString &sql) const
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is copied first, because the text belongs to SQLite and is freed on the next
        // line.
        const std::string message = error ? error : "sqlite error";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

void CodexHome::add(const CodexThread &thread)
{
    addAll({thread});
}

void CodexHome::addAll(const QList<CodexThread> &threads)
{
    exec(m_mainDb, QStringLiteral("BEGIN"));
    exec(m_historyDb, QStringLiteral("BEGIN"));
    {
        // The statements live only in this block, so they are finalized before the commits.
        Prepared insertThread(
            m_mainDb, "INSERT INTO threads (id, cwd, archived, agent_path, thread_source) VALUES (?, ?, ?, ?, ?)");
        Prepared insertAttachment(m_mainDb,
            "INSERT INTO thread_attachments (thread_id, attachment_type, payload, created_at) VALUES (?, 'worktree', "
            "?, ?)");
        Prepared insertTurn(
            m_historyDb, "INSERT INTO thread_turns (thread_id, rollout_ordinal, status) VALUES (?, ?, ?)");
        for (const CodexThread &thread : threads) {
            bindOptional(insertThread.statement, 1, thread.id);
            bindOptional(insertThread.statement, 2, thread.cwd);
            sqlite3_bind_int(insertThread.statement, 3, thread.archived);
            bindOptional(insertThread.statement, 4, thread.agentPath);
            bindOptional(insertThread.statement, 5, thread.source);
            // The id is the primary key, so adding a thread twice makes this throw.
            insertThread.run();
            for (const QString &payload : thread.attachments) {
                bindOptional(insertAttachment.statement, 1, thread.id);
                bindOptional(insertAttachment.statement, 2, payload);
                // A counter stands in for the creation time and runs on across threads and calls:
                // two payloads get 1 and 2, the next thread's first gets 3.
                sqlite3_bind_int(insertAttachment.statement, 3, ++m_nextAttachment);
                insertAttachment.run();
            }
            for (int i = 0; i < thread.turns.size(); ++i) {
                bindOptional(insertTurn.statement, 1, thread.id);
                // Ordinals start at 1 in each thread, so with two turns the second has ordinal 2
                // and is the latest.
                sqlite3_bind_int(insertTurn.statement, 2, i + 1);
                bindOptional(insertTurn.statement, 3, thread.turns.at(i));
                insertTurn.run();
            }
        }
    }
    exec(m_mainDb, QStringLiteral("COMMIT"));
    exec(m_historyDb, QStringLiteral("COMMIT"));
}

// The number fills the first group as eight hex digits: 10 gives
// 0000000a-0000-4000-8000-000000000000.
QString threadId(int n)
{
    return QStringLiteral("%1-0000-4000-8000-000000000000").arg(n, 8, 16, QLatin1Char('0'));
}

QString makeDir(const QString &path)
{
    QDir().mkpath(path);
    return path;
}

QStringList sorted(const QSet<QString> &names)
{
    // A QSet has no dependable order, so its names are sorted before a test compares them with a
    // list.
    QStringList list(names.cbegin(), names.cend());
    list.sort();
    return list;
}

} // namespace gantrix::test
