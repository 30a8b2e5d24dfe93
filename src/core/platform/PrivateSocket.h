#pragma once

#include <QByteArray>

namespace gantrix::platform {

// The file a socket was bound to, by identity: what later takes its path is not it.
struct SocketFileId
{
    quint64 device = 0;
    quint64 inode = 0;
};

// A listening Unix stream socket (non-blocking, close-on-exec) whose file only this user may
// open, whatever the umask.
struct PrivateSocket
{
    enum class Failure {
        None,
        Path, // empty, with a NUL, or too long for a socket's address
        Socket,
        Chmod,
        Bind,
        NotPrivate, // bound, but its file could not be made owner-only
        Listen,
    };
    int fd = -1;
    SocketFileId file;
    Failure failure = Failure::None;
    int error = 0; // errno of the step that failed

    bool ok() const { return failure == Failure::None; }
};

// Binds and listens at `path`, which must not exist. On failure nothing is left open and a
// file it bound is removed.
PrivateSocket listenPrivately(const QByteArray &path, int backlog);

// Removes the socket at `path` only while it is still the one `file` names.
void removeSocketFile(const QByteArray &path, const SocketFileId &file);

} // namespace gantrix::platform
