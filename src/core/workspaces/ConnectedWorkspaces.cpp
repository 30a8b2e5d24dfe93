#include "core/workspaces/ConnectedWorkspaces.h"

#include "core/workspaces/WorkspaceNameRules.h"
#include "core/engine/StatusRecords.h"

#include <QDir>
#include <QHash>
#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <vector>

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
    std::chrono::steady_clock::time_point deadline;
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

// The bounds of the runs started on the application's thread, watched by one timer armed for the
// earliest run still going. A timer per run would wake that thread at every run's bound, though
// nearly every run has long finished by then; this one is moved on by each new run instead, so
// a refresh every few seconds never sees it fire while discoveries keep finishing in time.
class BoundWatch final : public QObject
{
public:
    explicit BoundWatch(QObject *parent)
        : QObject(parent)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { sweep(); });
    }

    void watch(std::shared_ptr<BoundedRun> run)
    {
        m_runs.push_back(std::move(run));
        sweep();
    }

private:
    // Settles the runs past their bound, drops the settled ones, and arms the timer for the
    // next bound, if any run is left.
    void sweep()
    {
        const auto now = std::chrono::steady_clock::now();
        std::optional<std::chrono::steady_clock::time_point> next;
        std::erase_if(m_runs, [&](const std::shared_ptr<BoundedRun> &run) {
            if (run->deadline <= now)
                run->settle(std::nullopt);
            if (run->isSettled())
                return true;
            next = next ? std::min(*next, run->deadline) : run->deadline;
            return false;
        });
        if (!next) {
            m_timer.stop();
            return;
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now);
        m_timer.start(int(std::clamp<qint64>(wait.count(), 1, std::numeric_limits<int>::max())));
    }

    QTimer m_timer;
    std::vector<std::shared_ptr<BoundedRun>> m_runs;
};

// The watch of the application's thread, made at its first run there; none elsewhere.
BoundWatch *applicationBoundWatch()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    static QPointer<BoundWatch> watch;
    if (!watch)
        watch = new BoundWatch(app);
    return watch;
}

} // namespace

QFuture<std::optional<ConnectedWorkspaces>> ConnectedWorkspaces::discoverWithin(
    std::function<std::optional<ConnectedWorkspaces>()> discovery, std::chrono::milliseconds bound)
{
    auto run = std::make_shared<BoundedRun>();
    run->deadline = std::chrono::steady_clock::now() + bound;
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
    if (BoundWatch *watch = applicationBoundWatch())
        watch->watch(run);
    else
        QTimer::singleShot(bound, [run] { run->settle(std::nullopt); });
    return future;
}

} // namespace gantrix
