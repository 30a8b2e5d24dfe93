/*
 * Gives tests their directories, a time scale and two waiting loops that keep Qt events flowing.
 * Directories from makeTempDir hang off HOME, so main has to set that first. Both loops stretch
 * their span through the same scale before making a deadline of it.
 */
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <QUuid>

namespace gantrix::test {

QString standinPath()
{
    return QStringLiteral(GANTRIX_STANDIN_PATH);
}

QString testHome()
{
    return QString::fromLocal8Bit(qgetenv("HOME"));
}

QString makeTempDir(const QString &prefix)
{
    const QString dir = testHome() + QStringLiteral("/") + prefix + QStringLiteral("-")
        + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QDir().mkpath(dir);
    return dir;
}

QString artefactDir(const QString &sub)
{
    const QString dir = QStringLiteral(GANTRIX_TEST_BINARY_DIR) + QStringLiteral("/artefacts/") + sub;
    QDir().mkpath(dir);
    return dir;
}

double timeScale()
{
    // Read once, at the first call, so later changes to the variable have no effect. An unset,
    // unparsable, zero or negative value gives 1.0.
    static const double scale = [] {
        bool ok = false;
        const double value = qEnvironmentVariable("GANTRIX_TEST_TIME_SCALE").toDouble(&ok);
        return ok && value > 0 ? value : 1.0;
    }();
    return scale;
}

std::chrono::milliseconds scaled(std::chrono::milliseconds span)
{
    return std::chrono::milliseconds(qint64(double(span.count()) * timeScale()));
}

bool pumpUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(scaled(limit));
    // The condition is tested before the deadline, so one that already holds returns true without
    // processing an event, even with a limit of zero.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}

void pumpFor(std::chrono::milliseconds span)
{
    QDeadlineTimer deadline(scaled(span));
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
}

} // namespace gantrix::test
