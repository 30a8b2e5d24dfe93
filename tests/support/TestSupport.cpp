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

bool pumpUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(limit);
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
    QDeadlineTimer deadline(span);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
}

} // namespace gantrix::test
