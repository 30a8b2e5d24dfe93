/*
 * Creates a listening Unix socket whose file carries no group or other permissions, and removes
 * such a file by identity. The listener sets the mode on the descriptor, binds, reads the file
 * back, and starts listening once its type, device, inode and mode have passed. The recorded
 * device and inode are what removal later compares with the path.
 */
#include "core/platform/PrivateSocket.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace gantrix::platform {

namespace {

constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

bool sameSocket(const struct stat &st, const SocketFileId &file)
{
    return S_ISSOCK(st.st_mode) && quint64(st.st_dev) == file.device && quint64(st.st_ino) == file.inode;
}

} // namespace

PrivateSocket listenPrivately(const QByteArray &path, int backlog)
{
    PrivateSocket result;
    // Saves errno before close() can overwrite it, and keeps result.file, which the later failure
    // paths need to remove the bound file.
    const auto fail = [&result](PrivateSocket::Failure failure) {
        result.failure = failure;
        result.error = errno;
        if (result.fd >= 0)
            ::close(result.fd);
        result.fd = -1;
        return result;
    };
    sockaddr_un address{};
    // An exact fit is refused too, to leave room for the terminating NUL: with a 108-byte
    // sun_path, the longest path is 107 bytes.
    if (path.isEmpty() || path.size() >= qsizetype(sizeof address.sun_path) || path.contains('\0')) {
        errno = ENAMETOOLONG;
        return fail(PrivateSocket::Failure::Path);
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));

    result.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (result.fd < 0)
        return fail(PrivateSocket::Failure::Socket);
    // The file bind() creates takes the socket's mode (less the umask): owner-only before it
    // exists, so it never exists with wider permissions.
    if (::fchmod(result.fd, kOwnerOnly) != 0)
        return fail(PrivateSocket::Failure::Chmod);
    if (::bind(result.fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return fail(PrivateSocket::Failure::Bind);

    struct stat bound
    {
    };
    if (::lstat(path.constData(), &bound) == 0 && S_ISSOCK(bound.st_mode)) {
        result.file = {quint64(bound.st_dev), quint64(bound.st_ino)};
        // The umask took owner bits away: put them back, never more, on the socket itself.
        if ((bound.st_mode & 07777) != kOwnerOnly) {
            ::fchmodat(AT_FDCWD, path.constData(), kOwnerOnly, AT_SYMLINK_NOFOLLOW);
            if (::lstat(path.constData(), &bound) != 0)
                bound.st_mode = 0;
        }
    }
    // Missing owner bits are tolerated here, group or other bits are not: 0400 would pass, 0640
    // would not.
    if (!sameSocket(bound, result.file) || (bound.st_mode & (S_IRWXG | S_IRWXO))) {
        const PrivateSocket failed = fail(PrivateSocket::Failure::NotPrivate);
        removeSocketFile(path, failed.file);
        return failed;
    }
    if (::listen(result.fd, backlog) != 0) {
        const PrivateSocket failed = fail(PrivateSocket::Failure::Listen);
        removeSocketFile(path, failed.file);
        return failed;
    }
    return result;
}

void removeSocketFile(const QByteArray &path, const SocketFileId &file)
{
    struct stat now
    {
    };
    // lstat() looks at the path itself, so a symbolic link there fails the socket test and stays.
    if (::lstat(path.constData(), &now) == 0 && sameSocket(now, file))
        ::unlink(path.constData());
}

} // namespace gantrix::platform
