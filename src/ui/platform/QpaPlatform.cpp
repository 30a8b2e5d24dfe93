/*
 * Fills in environment variables that Qt reads while it starts, so both functions belong before
 * the application object is built. A variable that is already set is left as it is.
 */
#include "ui/platform/QpaPlatform.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

namespace gantrix::platform {

void chooseQpaPlatform(bool preferOffscreen)
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    const bool hasDisplay = qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    if (preferOffscreen || !hasDisplay)
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void ensureRuntimeDirectory()
{
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        return;
    const QString dir = QStringLiteral("/tmp/gantrix-runtime-%1").arg(::getuid());
    QDir().mkpath(dir);
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    struct stat st
    {
    };
    // lstat describes the entry itself, so a link, or a directory owned by another user, leaves
    // the variable unset.
    if (::lstat(QFile::encodeName(dir).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
}

} // namespace gantrix::platform
