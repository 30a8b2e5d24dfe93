#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

struct sqlite3;

namespace gantrix::test {

// One Codex thread as the session databases hold it, with its turns' statuses in order (the
// last is the latest) and its worktree attachments' payloads (the last is the newest).
struct CodexThread
{
    QString id;
    std::optional<QString> cwd;
    QStringList turns = {QStringLiteral("inProgress")};
    QStringList attachments{};
    int archived = 0;
    std::optional<QString> agentPath{};
    std::optional<QString> source{};
};

// A Codex home in a folder: the numbered main and history databases with the tables and
// columns the discovery query reads, and the writer-lock folder.
class CodexHome
{
public:
    // `indexedTurns` false leaves thread_turns without any index, as some agent versions have it.
    explicit CodexHome(QString folder, int mainNumber = 1, int historyNumber = 1, bool indexedTurns = true);
    ~CodexHome();
    CodexHome(const CodexHome &) = delete;
    CodexHome &operator=(const CodexHome &) = delete;

    const QString &folder() const { return m_folder; }
    QString mainPath() const;
    QString historyPath() const;
    QString lockPath(const QString &id) const;

    void add(const CodexThread &thread);
    // Many threads in one transaction (the benchmark's 500).
    void addAll(const QList<CodexThread> &threads);
    // An empty lock file nobody holds.
    void touchLock(const QString &id) const;
    // Both databases in write-ahead-log mode from now on (the mode stays in the files).
    void useWal();
    // Closes the fixture's own connections: in WAL mode the last one out removes the log and
    // the shared-memory index, as the agent's do when it quits.
    void close();

private:
    void exec(sqlite3 *db, const QString &sql) const;

    QString m_folder;
    int m_main;
    int m_history;
    sqlite3 *m_mainDb = nullptr;
    sqlite3 *m_historyDb = nullptr;
    int m_nextAttachment = 0;
};

// A UUID in canonical form made from a number, so tests can name threads.
QString threadId(int n);

// Makes the folder and its parents; returns its path.
QString makeDir(const QString &path);

// The names in order, for comparing a set.
QStringList sorted(const QSet<QString> &names);

} // namespace gantrix::test
