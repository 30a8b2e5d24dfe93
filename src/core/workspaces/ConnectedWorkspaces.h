#pragma once

#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace gantrix {

struct ProjectRow;

// The workspaces that have a live Codex session now, by label (see metricLabel). Absent
// (std::nullopt) where one is expected means the session databases could not be read; an
// empty set means they were read and nothing is live.
struct ConnectedWorkspaces
{
    QSet<QString> names;

    bool operator==(const ConnectedWorkspaces &) const = default;

    // Blocking; runs on a worker thread, never on the main thread, and never throws. Reads
    // the Codex home (CODEX_HOME when set, whatever it holds, else ~/.codex) and this user's
    // processes under /proc.
    static std::optional<ConnectedWorkspaces> load();

    // The working folders of this user's processes named "gantrix" whose parent is named
    // "codex". `procRoot` is /proc but for tests. Unreadable or vanished entries are skipped.
    static QSet<QString> connectedClients(const QString &procRoot = QStringLiteral("/proc"));

    // Reads the newest session databases in `home` strictly read-only, creating and changing
    // nothing there, and probes each candidate thread's writer lock. `clients` is the set from
    // connectedClients(). One read runs at a time and its database work is cut off after a
    // second; a call made while one runs waits for it (and takes its answer when it reads the
    // same home for the same clients).
    static std::optional<ConnectedWorkspaces> read(const QString &home, const QSet<QString> &clients);

    // The home's "<prefix><N>.sqlite" with the largest N, named anew from N; none when the
    // home holds no such file or cannot be listed.
    static std::optional<QString> database(const QString &home, const QString &prefix);

    // The folder that names a thread's workspace: the nearest enclosing folder (root
    // excluded) holding a ".git" entry, else the worktree attachment when it is an absolute
    // path other than "/", else the working folder itself; each standardised.
    static QString repository(const QString &workingFolder, const std::optional<QString> &attachment);

    // A folder name as a label: at most 32 characters of ASCII letters, digits, ".", "_" and
    // "-"; "workspace" for a name that would be empty or only "_" and ".".
    static QString metricLabel(const QString &folderName);

    // Whether some process holds the writer lock at `lockPath` (never blocks, never keeps a
    // lock, never follows a symbolic link).
    static bool isWriterLockHeld(const QString &lockPath);

    // One row per live label: the first usage row of that project, or a zero row; most
    // commands first, then by name (case-insensitive, digit runs by value), then by exact
    // name, so equal data always gives the same order.
    QList<ProjectRow> rows(const QList<ProjectRow> &history) const;

    // Runs `discovery` off the calling thread. The future gives its result, or none (the
    // databases could not be read) once `bound` has passed first, so a discovery stuck on a dead
    // mount never holds up a refresh, nor passes an old answer off as today's. Call from a
    // thread with an event loop (the bound is a timer there).
    static QFuture<std::optional<ConnectedWorkspaces>> discoverWithin(
        std::function<std::optional<ConnectedWorkspaces>()> discovery, std::chrono::milliseconds bound);
};

} // namespace gantrix
