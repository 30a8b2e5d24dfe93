#include "State.h"

#include "Faults.h"

#include "Common.h"
#include "Dashboard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace standin {

namespace {

constexpr quint64 kRollStepMs = 6ull * 3600 * 1000;

QJsonObject readStateFile(const QString &path, bool *missing)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *missing = !f.exists();
        if (!*missing)
            fail(1,
                QStringLiteral("cannot read the stand-in state file ") + path + QStringLiteral(": ") + f.errorString());
        return {};
    }
    *missing = false;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        fail(1,
            QStringLiteral("the stand-in state file ") + path + QStringLiteral(" is not a JSON object (")
                + err.errorString() + QStringLiteral("); move it away to start from the demo state"));
    return doc.object();
}

void shiftTimes(QJsonObject &root, const QString &listKey, const QString &field, quint64 delta)
{
    QJsonArray list = root.value(listKey).toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject o = list.at(i).toObject();
        if (o.contains(field))
            o.insert(field, u64(toU64(o.value(field)) + delta));
        list[i] = o;
    }
    root.insert(listKey, list);
}

// The first stand-ins kept metric events as objects; they are rows now.
void migrate(QJsonObject &root)
{
    if (root.value(QStringLiteral("schema")).toInteger() >= 2)
        return;
    QJsonArray rows;
    for (const QJsonValue &v : root.value(QStringLiteral("metrics")).toArray()) {
        const QJsonObject o = v.toObject();
        Metric m;
        m.ts = toU64(o.value(QStringLiteral("ts")));
        m.client = o.value(QStringLiteral("client")).toString();
        m.project = o.value(QStringLiteral("project")).toString();
        m.tool = o.value(QStringLiteral("tool")).toString();
        m.ops = toStringList(o.value(QStringLiteral("ops")));
        m.builtin = toU64(o.value(QStringLiteral("builtin")));
        m.external = toU64(o.value(QStringLiteral("external")));
        m.failed = toU64(o.value(QStringLiteral("failed")));
        m.timedOut = toU64(o.value(QStringLiteral("timed_out")));
        m.rawB = toU64(o.value(QStringLiteral("raw_b")));
        m.sentB = toU64(o.value(QStringLiteral("sent_b")));
        m.ms = toU64(o.value(QStringLiteral("ms")));
        m.secretsRedacted = toU64(o.value(QStringLiteral("secrets_redacted")));
        m.threatsBlocked = toU64(o.value(QStringLiteral("threats_blocked")));
        m.spilled = o.value(QStringLiteral("spilled")).toBool();
        m.hostSpillRisk = o.value(QStringLiteral("host_spill_risk")).toBool();
        m.webCached = o.value(QStringLiteral("web_cached")).toBool();
        rows.append(m.toRow());
    }
    root.insert(QStringLiteral("metrics"), rows);
    root.insert(QStringLiteral("schema"), 2);
}

} // namespace

State::State(Access access)
{
    const QString path = filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (access == Access::Write)
        lock();
    bool missing = false;
    root = readStateFile(path, &missing);
    if (missing) {
        // Two first runs at once must not build two different demos: build under the lock.
        if (m_lockFd < 0)
            lock();
        root = readStateFile(path, &missing);
        if (missing) {
            root = makeDemoState(nowMs());
            save();
        }
    }
    migrate(root);
    rollForward(root, nowMs());
}

State::~State()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

void State::lock()
{
    const QByteArray lockPath = QFile::encodeName(filePath() + QStringLiteral(".lock"));
    m_lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd < 0)
        fail(1, QStringLiteral("cannot open the stand-in state lock ") + QFile::decodeName(lockPath));
    while (::flock(m_lockFd, LOCK_EX) != 0) {
        if (errno != EINTR)
            fail(1, QStringLiteral("cannot lock the stand-in state"));
    }
}

void State::save()
{
    const QString path = filePath();
    QSaveFile f(path);
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly))
        fail(
            1, QStringLiteral("cannot write the stand-in state file ") + path + QStringLiteral(": ") + f.errorString());
    f.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    if (!f.commit())
        fail(
            1, QStringLiteral("cannot write the stand-in state file ") + path + QStringLiteral(": ") + f.errorString());
    pauseAfterSave();
}

QString State::filePath()
{
    const QString custom = qEnvironmentVariable("GANTRIX_STANDIN_STATE");
    if (!custom.isEmpty())
        return QFileInfo(custom).absoluteFilePath();
    return dataDirectory() + QStringLiteral("/standin-state.json");
}

QString State::sideDirectory()
{
    const QFileInfo fi(filePath());
    return fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral("-data");
}

void rollForward(QJsonObject &root, quint64 now)
{
    const quint64 clock = toU64(root.value(QStringLiteral("clock_ms")));
    if (clock == 0 || now <= clock + kRollStepMs)
        return;
    const quint64 delta = ((now - clock) / kRollStepMs) * kRollStepMs;
    QJsonArray metrics = root.value(QStringLiteral("metrics")).toArray();
    for (qsizetype i = 0; i < metrics.size(); ++i) {
        QJsonArray row = metrics.at(i).toArray();
        if (!row.isEmpty())
            row[0] = u64(toU64(row.at(0)) + delta);
        metrics[i] = row;
    }
    root.insert(QStringLiteral("metrics"), metrics);
    shiftTimes(root, QStringLiteral("usage_sessions"), QStringLiteral("ts"), delta);
    shiftTimes(root, QStringLiteral("audit"), QStringLiteral("ts"), delta);
    shiftTimes(root, QStringLiteral("mcp_events"), QStringLiteral("ts"), delta);
    root.insert(QStringLiteral("clock_ms"), u64(clock + delta));
}

} // namespace standin
