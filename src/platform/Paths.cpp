/*
 * Derives the application's per-user and shared resource paths from HOME and the executable's
 * folder; it only builds strings and creates nothing on disk.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>

namespace gantrix::paths {

QString homeDirectory()
{
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(home));
    return QDir::homePath();
}

QString dataDirectory()
{
    return homeDirectory() + QStringLiteral("/Library/Application Support/Gantrix");
}

QString approvalSocketPath()
{
    return dataDirectory() + QStringLiteral("/approval.sock");
}

QString resourcesDirectory()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    // An executable in /usr/bin gives /usr/share/gantrix; cleanPath folds the ".." away.
    return QDir::cleanPath(appDir + QStringLiteral("/../share/gantrix"));
}

} // namespace gantrix::paths
