#pragma once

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
    QStringList attachments;
    int archived = 0;
    std::optional<QString> agentPath;
    std::optional<QString> source;
};

// A Codex home in a folder: the numbered main and history databases with the tables and
// columns the discovery query reads, and the writer-lock folder.
class CodexHome
{
public:
    explicit CodexHome(QString folder, int mainNumber = 1, int historyNumber = 1);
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

} // namespace gantrix::test
