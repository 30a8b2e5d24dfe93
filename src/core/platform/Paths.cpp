/*
 * Builds path strings without checking that they exist. The data directory and socket follow HOME
 * through homeDirectory(), while the resources folder follows the running binary.
 */
#include "core/platform/Paths.h"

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

QString abbreviateHome(const QString &path, const QString &home)
{
    QString root = home;
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    // With an empty home, the prefix test below would turn "/etc" into "~/etc".
    if (root.isEmpty() || root == u"/")
        return path;
    if (path == root)
        return QStringLiteral("~");
    if (path.startsWith(root + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(root.size());
    return path;
}

QString approvalSocketPath()
{
    return dataDirectory() + QStringLiteral("/approval.sock");
}

QString resourcesDirectory()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    // The ".." is resolved textually: "/usr/bin" gives "/usr/share/gantrix", even if no such
    // folder exists.
    return QDir::cleanPath(appDir + QStringLiteral("/../share/gantrix"));
}

} // namespace gantrix::paths
