/*
 * Shared helpers for the commands: stopping with an error, finding the data directory, converting
 * string lists to and from JSON, reading flags and writing raw bytes. A malformed command line
 * leaves parseFlags or requireValue as a thrown Failure with status 2, so their callers have no
 * error result to check.
 */
#include "Common.h"

#include <cerrno>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QSet>

namespace standin {

void fail(int status, const QString &message)
{
    throw Failure{status, message};
}

void usage(const QString &message)
{
    throw Failure{2, message};
}

quint64 nowMs()
{
    return quint64(QDateTime::currentMSecsSinceEpoch());
}

QString homeDirectory()
{
    // HOME is read first, so changing it moves the data directory and the approval socket path
    // along with it.
    const QByteArray home = qgetenv("HOME");
    return home.isEmpty() ? QDir::homePath() : QString::fromLocal8Bit(home);
}

QString dataDirectory()
{
    return homeDirectory() + QStringLiteral("/Library/Application Support/Gantrix");
}

QString approvalSocketPath()
{
    return dataDirectory() + QStringLiteral("/approval.sock");
}

QByteArray jsonLine(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

QJsonArray stringArray(const QStringList &list)
{
    QJsonArray a;
    for (const QString &s : list)
        a.append(s);
    return a;
}

QStringList toStringList(const QJsonValue &v)
{
    // A value that is not an array gives an empty list, and an element that is not a string
    // becomes an empty string.
    QStringList out;
    for (const QJsonValue &e : v.toArray())
        out.append(e.toString());
    return out;
}

Flags parseFlags(
    const QString &command, const QStringList &words, const QStringList &valued, const QStringList &switches)
{
    Flags f;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &w = words.at(i);
        // As the engine reads it: every word starting with "-" is an option ("-x" and a bare
        // "--" included; there is no end-of-options marker); a value goes after its flag.
        if (!w.startsWith(QLatin1Char('-'))) {
            f.positional.append(w);
            continue;
        }
        if (valued.contains(w)) {
            // The next word becomes the value whatever it looks like: with "--a" valued, "--a --b"
            // stores "--b". The ++i below keeps that word from being read again as a flag. A
            // repeated flag keeps its last value.
            if (i + 1 >= words.size())
                usage(command + QStringLiteral(": ") + w + QStringLiteral(" needs a value"));
            f.values.insert(w, words.at(++i));
        } else if (switches.contains(w)) {
            f.switches.insert(w);
        } else {
            usage(command + QStringLiteral(": unknown flag ") + w);
        }
    }
    return f;
}

QString requireValue(const QString &command, const Flags &f, const QString &flag)
{
    if (!f.values.contains(flag))
        usage(command + QStringLiteral(": missing ") + flag);
    return f.values.value(flag);
}

void writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= n;
    }
}

} // namespace standin
