#include "support/TestSupport.h"

#include <QDir>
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

} // namespace gantrix::test
