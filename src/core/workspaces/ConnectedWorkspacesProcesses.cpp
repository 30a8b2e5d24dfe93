// The process scan: engine processes that a Codex process started, and their folders.
#include "core/workspaces/ConnectedWorkspaces.h"

#include "core/workspaces/ConnectedWorkspacesHandles.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace gantrix {

using discovery::UniqueDir;
using discovery::UniqueFd;

namespace {

// Reads up to `size` bytes of `name` under the open folder `root`; the byte count, or -1.
// Relative to the folder, so each of a thousand lookups skips resolving the root again.
ssize_t readAt(int root, const char *name, char *buffer, size_t size)
{
    const UniqueFd fd(::openat(root, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid())
        return -1;
    size_t filled = 0;
    while (filled < size) {
        const ssize_t n = ::read(fd.get(), buffer + filled, size - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        filled += size_t(n);
    }
    return ssize_t(filled);
}

// Whether the kernel's command name (the executable's name, at most 15 bytes) of `pid` is
// exactly `expected`.
bool processNamed(int root, long pid, std::string_view expected)
{
    char path[48];
    std::snprintf(path, sizeof path, "%ld/comm", pid);
    const UniqueFd fd(::openat(root, path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid())
        return false;
    // One read: the name is a few bytes, and a thousand of these make up most of the scan.
    char name[64];
    ssize_t n;
    do {
        n = ::read(fd.get(), name, sizeof name);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return false;
    std::string_view text(name, size_t(n));
    if (const size_t end = text.find('\n'); end != std::string_view::npos)
        text = text.substr(0, end);
    return text == expected;
}

// Field `index` after `key` on its line of /proc/<pid>/status: "PPid:" has one, "Uid:" four
// (real, effective, saved, file system).
std::optional<qint64> statusField(std::string_view status, std::string_view key, int index)
{
    size_t lineStart = 0;
    while (lineStart < status.size()) {
        size_t lineEnd = status.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = status.size();
        const std::string_view line = status.substr(lineStart, lineEnd - lineStart);
        if (line.substr(0, key.size()) == key) {
            const QList<QByteArray> fields
                = QByteArray(line.data() + key.size(), qsizetype(line.size() - key.size())).simplified().split(' ');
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

std::optional<long> parsePid(const char *name)
{
    if (!*name)
        return std::nullopt;
    long value = 0;
    for (const char *c = name; *c; ++c) {
        if (*c < '0' || *c > '9' || value > (LONG_MAX - 9) / 10)
            return std::nullopt;
        value = value * 10 + (*c - '0');
    }
    return value;
}

} // namespace

QSet<QString> ConnectedWorkspaces::connectedClients(const QString &procRootPath)
{
    QSet<QString> folders;
    UniqueDir dir(::opendir(QFile::encodeName(procRootPath).constData()));
    if (!dir)
        return folders;
    const int root = ::dirfd(dir.get());
    const qint64 uid = qint64(::getuid());
    while (const dirent *entry = ::readdir(dir.get())) {
        const std::optional<long> pid = parsePid(entry->d_name);
        if (!pid || !processNamed(root, *pid, "gantrix"))
            continue;
        char path[48];
        std::snprintf(path, sizeof path, "%ld/status", *pid);
        char status[8192];
        const ssize_t length = readAt(root, path, status, sizeof status);
        if (length <= 0)
            continue;
        const std::string_view text(status, size_t(length));
        // The effective id: the user the process acts as.
        if (statusField(text, "Uid:", 1) != uid)
            continue;
        const std::optional<qint64> parent = statusField(text, "PPid:", 0);
        if (!parent || *parent <= 0 || !processNamed(root, long(*parent), "codex"))
            continue;
        std::snprintf(path, sizeof path, "%ld/cwd", *pid);
        char target[PATH_MAX];
        const ssize_t n = ::readlinkat(root, path, target, sizeof target);
        if (n <= 0 || size_t(n) >= sizeof target)
            continue;
        // Invalid UTF-8 is replaced; such a folder then matches no thread.
        folders.insert(QString::fromUtf8(target, n));
    }
    return folders;
}

} // namespace gantrix
