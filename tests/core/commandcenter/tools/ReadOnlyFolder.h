/*
 * Takes write access away from a directory for as long as an object lives and gives it back in the
 * destructor.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gantrix::test {

// A folder nobody may write into, root included: mode 0555 and, for root, the immutable flag.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &dir)
        : m_dir(QFile::encodeName(dir))
    {
        ::chmod(m_dir.constData(), 0555);
        // Root passes over mode bits, so it needs the inode flag too.
        if (::geteuid() == 0)
            m_immutable = setFlag(true);
    }
    ~ReadOnlyFolder()
    {
        // The flag goes first, since an immutable inode refuses chmod.
        if (m_immutable)
            setFlag(false);
        ::chmod(m_dir.constData(), 0755);
    }
    bool effective() const { return ::geteuid() != 0 || m_immutable; }

private:
    bool setFlag(bool on)
    {
        const int fd = ::open(m_dir.constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        // Read before writing, so the directory's other flags survive.
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            // Only this one bit changes.
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }
    QByteArray m_dir;
    bool m_immutable = false;
};

} // namespace gantrix::test
