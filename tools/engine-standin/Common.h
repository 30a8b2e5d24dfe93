#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>

namespace standin {

// A command that cannot do what it was asked: the message goes to standard error and the
// process exits with `status` (2 for a malformed command line, 1 for everything else).
struct Failure
{
    int status;
    QString message;
};

[[noreturn]] void fail(int status, const QString &message);
[[noreturn]] void usage(const QString &message);

// Everything a command gets: its words after the command name, the standard input it read
// (empty for commands that read none) and the output it prints.
struct Invocation
{
    QStringList argv; // the whole argument vector, without the program name
    QStringList words; // argv after the command's own leading words
    QByteArray stdinData;
    QByteArray out;
};

quint64 nowMs();
QString homeDirectory();
QString dataDirectory();
QString approvalSocketPath();

// Counts and times are written as JSON integers; every value the stand-in handles stays far
// below 2^63, so the signed Qt integer carries it exactly.
inline QJsonValue u64(quint64 v)
{
    return QJsonValue(qint64(v));
}
inline quint64 toU64(const QJsonValue &v)
{
    const qint64 n = v.toInteger();
    return n < 0 ? 0 : quint64(n);
}

QByteArray jsonLine(const QJsonObject &o);
// Writes every byte (retrying short writes and EINTR); gives up silently on a closed pipe.
void writeAll(int fd, const QByteArray &bytes);
QJsonArray stringArray(const QStringList &list);
QStringList toStringList(const QJsonValue &v);

// Minimal flag reader: flags in `valued` take the next word as their value, flags in
// `switches` take none; every other word starting with "-" is an error (no "--" marker).
struct Flags
{
    QStringList positional;
    QHash<QString, QString> values;
    QSet<QString> switches;
    bool has(const QString &f) const { return switches.contains(f) || values.contains(f); }
    QString value(const QString &f) const { return values.value(f); }
};
Flags parseFlags(
    const QString &command, const QStringList &words, const QStringList &valued, const QStringList &switches);
QString requireValue(const QString &command, const Flags &f, const QString &flag);

} // namespace standin
