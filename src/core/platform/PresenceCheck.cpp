#include "core/platform/PresenceCheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

namespace gantrix {

namespace {

// polkit reads action files from this folder only.
const char *const kSystemActionDirectory = "/usr/share/polkit-1/actions";

// Field 22 of /proc/<pid>/stat: the start time that, with the pid and uid, names the process
// to polkit without the race of a bare pid that could be reused.
QString processStartTime(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The command name (field 2) is in parentheses and may hold spaces: split after the last ')'.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // Fields after the name start at field 3; the start time is field 22.
    constexpr int kIndex = 22 - 3;
    if (fields.size() <= kIndex)
        return {};
    return QString::fromLatin1(fields.at(kIndex));
}

QString failureMessage(int exitCode, const QByteArray &standardError)
{
    switch (exitCode) {
    case 1:
        return QStringLiteral("Not authorized");
    case 2:
        return QStringLiteral("No authentication agent answered");
    case 3:
        return QStringLiteral("Authentication cancelled");
    default:
        break;
    }
    const QString detail = QString::fromUtf8(standardError).trimmed();
    return detail.isEmpty() ? QStringLiteral("Authentication unavailable") : detail;
}

} // namespace

std::unique_ptr<PresenceCheck> PresenceCheck::createDefault(QObject *parent)
{
    return std::make_unique<PolkitPresenceCheck>(parent);
}

PolkitPresenceCheck::PolkitPresenceCheck(QObject *parent)
    : PolkitPresenceCheck(Config{}, parent)
{ }

PolkitPresenceCheck::PolkitPresenceCheck(Config config, QObject *parent)
    : PresenceCheck(parent)
    , m_config(config)
{
    if (m_config.actionDirectories.isEmpty())
        m_config.actionDirectories = {QString::fromLatin1(kSystemActionDirectory)};
    if (m_config.pid <= 0)
        m_config.pid = QCoreApplication::applicationPid();
}

PolkitPresenceCheck::~PolkitPresenceCheck()
{
    m_done = nullptr;
    if (QProcess *process = m_process) {
        disconnect(process, nullptr, this, nullptr);
        // Killed, then reaped by QProcess's own destructor: milliseconds.
        delete process;
    }
}

QString PolkitPresenceCheck::program() const
{
    if (!m_config.pkcheckProgram.isEmpty())
        return m_config.pkcheckProgram;
    return QStandardPaths::findExecutable(QStringLiteral("pkcheck"));
}

bool PolkitPresenceCheck::canEvaluate() const
{
    const QString pkcheck = program();
    if (pkcheck.isEmpty() || !QFileInfo(pkcheck).isExecutable())
        return false;
    for (const QString &dir : m_config.actionDirectories) {
        if (QFileInfo::exists(dir + QLatin1Char('/') + m_config.actionId + QStringLiteral(".policy")))
            return true;
    }
    return false;
}

QStringList PolkitPresenceCheck::arguments() const
{
    QString subject = QString::number(m_config.pid);
    const QString start = processStartTime(m_config.pid);
    if (!start.isEmpty())
        subject += QLatin1Char(',') + start + QLatin1Char(',') + QString::number(::getuid());
    return {QStringLiteral("--action-id"), m_config.actionId, QStringLiteral("--process"), subject,
        QStringLiteral("--allow-user-interaction")};
}

void PolkitPresenceCheck::evaluate(const QString &reason, Completion done)
{
    // pkcheck takes no prompt text from an unprivileged caller: the agent shows our action's
    // own message, so `reason` is not passed on.
    Q_UNUSED(reason);
    cancel();
    m_done = std::move(done);
    const quint64 generation = ++m_generation;

    if (!canEvaluate()) {
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == m_generation)
                    finish({false, QStringLiteral("Authentication unavailable")});
            },
            Qt::QueuedConnection);
        return;
    }

    auto *process = new QProcess(this);
    m_process = process;
    process->setProgram(program());
    process->setArguments(arguments());
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::SeparateChannels);
    connect(process, &QProcess::finished, this, [this, process, generation](int exitCode, QProcess::ExitStatus status) {
        const QByteArray err = process->readAllStandardError();
        process->deleteLater();
        if (generation != m_generation)
            return;
        m_process = nullptr;
        if (status == QProcess::NormalExit && exitCode == 0)
            finish({true, {}});
        else
            finish({false,
                status == QProcess::NormalExit ? failureMessage(exitCode, err)
                                               : QStringLiteral("Authentication cancelled")});
    });
    connect(process, &QProcess::errorOccurred, this, [this, process, generation](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        if (generation != m_generation)
            return;
        m_process = nullptr;
        finish({false, QStringLiteral("Authentication unavailable")});
    });
    process->start();
}

void PolkitPresenceCheck::cancel()
{
    ++m_generation;
    m_done = nullptr;
    if (QProcess *process = m_process) {
        m_process = nullptr;
        // Killing pkcheck drops its request, and polkit withdraws the agent's dialog. The
        // process object goes once the child has been reaped, so nothing waits here.
        disconnect(process, nullptr, this, nullptr);
        if (process->state() == QProcess::NotRunning) {
            process->deleteLater();
            return;
        }
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
        connect(process, &QProcess::errorOccurred, process, &QObject::deleteLater);
        process->kill();
    }
}

void PolkitPresenceCheck::finish(const PresenceResult &result)
{
    Completion done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(result);
}

} // namespace gantrix
