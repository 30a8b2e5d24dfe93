#include "core/workspaces/ConnectedWorkspaces.h"

#include "core/workspaces/WorkspaceNameRules.h"
#include "core/engine/StatusRecords.h"

#include <QDir>
#include <QHash>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace gantrix {

std::optional<ConnectedWorkspaces> ConnectedWorkspaces::load()
{
    QString home;
    if (qEnvironmentVariableIsSet("CODEX_HOME")) {
        // Any value is a path, an empty one included (the current folder).
        home = QFile::decodeName(qgetenv("CODEX_HOME"));
        if (home.isEmpty())
            home = QDir::currentPath();
    } else {
        home = QDir::homePath() + QStringLiteral("/.codex");
    }
    return read(home, connectedClients());
}

QString ConnectedWorkspaces::metricLabel(const QString &folderName)
{
    const QString trimmed = folderName.trimmed();
    QString label;
    label.reserve(32);
    const QList<uint> scalars = trimmed.toUcs4();
    for (qsizetype i = 0; i < std::min<qsizetype>(scalars.size(), 32); ++i) {
        const uint c = scalars.at(i);
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
            || c == '_' || c == '-';
        label.append(kept ? QChar(char16_t(c)) : QLatin1Char('_'));
    }
    const bool onlyFiller = std::all_of(
        label.cbegin(), label.cend(), [](QChar c) { return c == QLatin1Char('_') || c == QLatin1Char('.'); });
    return onlyFiller ? QStringLiteral("workspace") : label;
}

QList<ProjectRow> ConnectedWorkspaces::rows(const QList<ProjectRow> &history) const
{
    QHash<QString, const ProjectRow *> byProject;
    byProject.reserve(history.size());
    for (const ProjectRow &row : history)
        if (!byProject.contains(row.project))
            byProject.insert(row.project, &row); // the first row of a name wins

    QList<ProjectRow> out;
    out.reserve(names.size());
    for (const QString &name : names) {
        if (const auto it = byProject.constFind(name); it != byProject.cend()) {
            out.append(**it);
        } else {
            ProjectRow zero;
            zero.project = name;
            out.append(zero);
        }
    }
    std::sort(out.begin(), out.end(), [](const ProjectRow &a, const ProjectRow &b) {
        if (a.commands != b.commands)
            return a.commands > b.commands;
        return WorkspaceNameRules::namesInOrder(a.project, b.project);
    });
    return out;
}

namespace {

// Discovery gets threads of its own: one stuck in the kernel on a dead mount must not take a
// thread the engine's replies are decoded on.
QThreadPool &discoveryPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(4);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}

// Runs queued or running. Past this many (all threads stuck, the rest waiting), a refresh
// counts the databases as unreadable at once instead of queueing yet another run.
std::atomic<int> g_pendingRuns{0};
constexpr int maxPendingRuns = 8;

struct BoundedRun
{
    std::mutex mutex;
    bool settled = false;
    QPromise<std::optional<ConnectedWorkspaces>> promise;

    void settle(const std::optional<ConnectedWorkspaces> &value)
    {
        std::lock_guard lock(mutex);
        if (settled)
            return;
        settled = true;
        promise.addResult(value);
        promise.finish();
    }
    bool isSettled()
    {
        std::lock_guard lock(mutex);
        return settled;
    }
};

} // namespace

QFuture<std::optional<ConnectedWorkspaces>> ConnectedWorkspaces::discoverWithin(
    std::function<std::optional<ConnectedWorkspaces>()> discovery, std::chrono::milliseconds bound)
{
    auto run = std::make_shared<BoundedRun>();
    run->promise.start();
    QFuture<std::optional<ConnectedWorkspaces>> future = run->promise.future();

    if (g_pendingRuns.fetch_add(1) >= maxPendingRuns) {
        g_pendingRuns.fetch_sub(1);
        run->settle(std::nullopt);
        return future;
    }
    discoveryPool().start([run, discovery = std::move(discovery)] {
        // A run that waited in the queue past its bound has nobody left to answer.
        if (!run->isSettled()) {
            std::optional<ConnectedWorkspaces> value;
            try {
                value = discovery();
            } catch (...) {
                value.reset(); // counts as unreadable
            }
            run->settle(value);
        }
        g_pendingRuns.fetch_sub(1);
    });
    QTimer::singleShot(bound, [run] { run->settle(std::nullopt); });
    return future;
}

} // namespace gantrix
