/*
 * Puts shell scripts on disk for tests to run as the engine, and reads back a log of JSON lines; a
 * log that cannot be opened reads as no invocations.
 */
#include "EngineTestSupport.h"

#include <QFile>

namespace gantrix::test {

QString writeScript(const QString &dir, const QString &name, const QByteArray &body)
{
    const QString path = dir + u'/' + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    f.write("#!/bin/sh\n" + body + "\n");
    // Closed before it is run, since Linux refuses to execute a file still open for writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QList<QJsonObject> readInvocationLog(const QString &path)
{
    QList<QJsonObject> lines;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            lines.append(QJsonDocument::fromJson(line).object());
    }
    return lines;
}

} // namespace gantrix::test
