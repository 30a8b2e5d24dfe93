#include "core/commandcenter/tools/AuditExportFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <numeric>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gantrix {

namespace {

constexpr qsizetype kEventsPerPart = 8192;

// The system's own words for an error number ("No space left on device").
QString systemReason(int error)
{
    char buffer[256] = {};
    // The GNU variant returns the text, which may or may not be the buffer.
    const char *text = ::strerror_r(error, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

qsizetype partCount(const QList<qsizetype> &selection)
{
    return (selection.size() + kEventsPerPart - 1) / kEventsPerPart;
}

QByteArray encodePart(const QList<AuditEvent> &events, const QList<qsizetype> &selection, qsizetype part)
{
    const qsizetype from = part * kEventsPerPart;
    return encodeAuditExport(events, selection, from, std::min(selection.size(), from + kEventsPerPart));
}

// A part's objects without the "[\n" and "\n]" around them.
QByteArrayView partInside(const QByteArray &text)
{
    return QByteArrayView(text).sliced(2, text.size() - 4);
}

std::optional<QString> writeAllBytes(int fd, QByteArrayView bytes);
std::optional<QString> writeThroughTemporary(
    const QString &path, const std::function<std::optional<QString>(int fd)> &writeContents);

} // namespace

QByteArray encodeAuditSelection(const QList<AuditEvent> &events, const QList<qsizetype> &selection)
{
    // A long export is encoded in parts on the thread pool. Each part is the array text of its
    // events, "[\n" + objects + "\n]"; the objects sit at the same depth as in the whole
    // array, so the parts' insides joined by ",\n" give the very same bytes.
    const qsizetype parts = partCount(selection);
    if (parts <= 1)
        return encodeAuditExport(events, selection, 0, selection.size());
    QList<QByteArray> texts(parts);
    QList<qsizetype> indexes(parts);
    std::iota(indexes.begin(), indexes.end(), 0);
    QtConcurrent::blockingMap(indexes, [&](qsizetype part) { texts[part] = encodePart(events, selection, part); });
    qsizetype size = 4;
    for (const QByteArray &t : texts)
        size += t.size();
    QByteArray out;
    out.reserve(size);
    for (qsizetype part = 0; part < parts; ++part) {
        const QByteArrayView piece = partInside(texts[part]);
        out.append(part == 0 ? "[\n" : ",\n");
        out.append(piece);
    }
    out.append("\n]");
    return out;
}

std::optional<QString> writeAuditSelectionAtomically(
    const QString &path, const QList<AuditEvent> &events, const QList<qsizetype> &selection)
{
    const qsizetype parts = partCount(selection);
    if (parts <= 1)
        return writeFileAtomically(path, encodeAuditSelection(events, selection));
    return writeThroughTemporary(path, [&](int fd) -> std::optional<QString> {
        QList<QFuture<QByteArray>> encoded;
        encoded.reserve(parts);
        for (qsizetype part = 0; part < parts; ++part)
            encoded.append(
                QtConcurrent::run([&events, &selection, part] { return encodePart(events, selection, part); }));
        // Every part is waited for, after a failure too: they read the caller's lists. Waiting
        // runs a part that has not started yet on this thread, so a busy pool cannot stall it.
        std::optional<QString> failure;
        for (qsizetype part = 0; part < parts; ++part) {
            encoded[part].waitForFinished();
            const QByteArray text = encoded[part].result();
            encoded[part] = QFuture<QByteArray>();
            if (!failure)
                failure = writeAllBytes(fd, QByteArrayView(part == 0 ? "[\n" : ",\n"));
            if (!failure)
                failure = writeAllBytes(fd, partInside(text));
        }
        if (!failure)
            failure = writeAllBytes(fd, QByteArrayView("\n]"));
        return failure;
    });
}

std::optional<QString> writeAllBytes(int fd, const QByteArray &bytes)
{
    return writeAllBytes(fd, QByteArrayView(bytes));
}

namespace {

std::optional<QString> writeAllBytes(int fd, QByteArrayView bytes)
{
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(std::min<qsizetype>(left, qsizetype(1) << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return systemReason(errno);
        }
        at += n;
        left -= n;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    return writeThroughTemporary(path, [&](int fd) { return writeAllBytes(fd, bytes); });
}

namespace {

std::optional<QString> writeThroughTemporary(
    const QString &path, const std::function<std::optional<QString>(int fd)> &writeContents)
{
    // The folder and name as given: a link's target is never looked up, so the rename below
    // replaces the link and whatever it points at stays as it was.
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray name = QFile::encodeName(info.fileName());
    if (name.isEmpty())
        return systemReason(EISDIR);

    // A regular file that is replaced keeps its permissions, as an in-place save would.
    std::optional<mode_t> keepMode;
    struct stat old
    {
    };
    if (::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode))
        keepMode = old.st_mode & 07777;

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary
            = folder + "/." + name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return systemReason(errno);
    }
    if (fd < 0)
        return systemReason(EEXIST);

    const auto fail = [&](const QString &reason) -> std::optional<QString> {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return reason;
    };
    if (keepMode && ::fchmod(fd, *keepMode) != 0)
        return fail(systemReason(errno));
    if (const auto reason = writeContents(fd))
        return fail(*reason);
    // A full disk may only show when the data reaches it.
    if (::fsync(fd) != 0)
        return fail(systemReason(errno));
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return fail(systemReason(errno));
    if (::rename(temporary.constData(), target.constData()) != 0)
        return fail(systemReason(errno));
    return std::nullopt;
}

} // namespace

} // namespace gantrix
