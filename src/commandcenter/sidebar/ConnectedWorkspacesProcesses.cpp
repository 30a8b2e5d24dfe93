// The process scan: engine processes that a Codex process started, and their folders.
#include "core/ConnectedWorkspaces.h"

#include "commandcenter/sidebar/ConnectedWorkspacesHandles.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <climits>
#include <fcntl.h>

namespace gantrix {

using discovery::UniqueDir;
using discovery::UniqueFd;

namespace {

// A small /proc file read whole (up to `limit` bytes); empty when it cannot be read.
QByteArray readSmallFile(const QByteArray &path, qsizetype limit = 4096)
{
    const UniqueFd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid())
        return {};
    QByteArray data(limit, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < limit) {
        const ssize_t n = ::read(fd.get(), data.data() + filled, size_t(limit - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        filled += n;
    }
    data.truncate(filled);
    return data;
}

// The command name the kernel keeps (the executable's name, at most 15 bytes).
QByteArray processName(const QByteArray &procRoot, const QByteArray &pid)
{
    QByteArray name = readSmallFile(procRoot + '/' + pid + "/comm", 64);
    const qsizetype end = name.indexOf('\n');
    if (end >= 0)
        name.truncate(end);
    return name;
}

// Field `index` after `key` on its line of /proc/<pid>/status: "PPid:" has one, "Uid:" four
// (real, effective, saved, file system).
std::optional<qint64> statusField(const QByteArray &status, QByteArrayView key, int index)
{
    qsizetype lineStart = 0;
    while (lineStart < status.size()) {
        qsizetype lineEnd = status.indexOf('\n', lineStart);
        if (lineEnd < 0)
            lineEnd = status.size();
        const QByteArrayView line = QByteArrayView(status).sliced(lineStart, lineEnd - lineStart);
        if (line.startsWith(key)) {
            const QList<QByteArray> fields = line.sliced(key.size()).toByteArray().simplified().split(' ');
            if (index >= fields.size())
                return std::nullopt;
            bool ok = false;
            const qint64 value = fields.at(index).toLongLong(&ok);
            return ok ? std::optional(value) : std::nullopt;
        }
        lineStart = lineEnd + 1;
    }
    return std::nullopt;
}

bool isPid(const char *name)
{
    if (!*name)
        return false;
    for (const char *c = name; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
    }
    return true;
}

} // namespace

QSet<QString> ConnectedWorkspaces::connectedClients(const QString &procRootPath)
{
    QSet<QString> folders;
    const QByteArray procRoot = QFile::encodeName(procRootPath);
    UniqueDir dir(::opendir(procRoot.constData()));
    if (!dir)
        return folders;
    const qint64 uid = qint64(::getuid());
    while (const dirent *entry = ::readdir(dir.get())) {
        if (!isPid(entry->d_name))
            continue;
        const QByteArray pid(entry->d_name);
        if (processName(procRoot, pid) != "gantrix")
            continue;
        const QByteArray status = readSmallFile(procRoot + '/' + pid + "/status", 16384);
        // The effective id: the user the process acts as.
        if (statusField(status, "Uid:", 1) != uid)
            continue;
        const std::optional<qint64> parent = statusField(status, "PPid:", 0);
        if (!parent || *parent <= 0 || processName(procRoot, QByteArray::number(*parent)) != "codex")
            continue;
        char target[PATH_MAX];
        const QByteArray cwdLink = procRoot + '/' + pid + "/cwd";
        const ssize_t length = ::readlink(cwdLink.constData(), target, sizeof target);
        if (length <= 0 || size_t(length) >= sizeof target)
            continue;
        // Invalid UTF-8 is replaced; such a folder then matches no thread.
        folders.insert(QString::fromUtf8(target, length));
    }
    return folders;
}

} // namespace gantrix
