#pragma once

#include "core/workspaces/ConnectedWorkspaces.h"

#include <dirent.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace gantrix::discovery {

// A file descriptor closed on every path out of the scope that opened it.
class UniqueFd
{
public:
    explicit UniqueFd(int fd = -1)
        : m_fd(fd)
    { }
    ~UniqueFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

struct DirCloser
{
    void operator()(DIR *dir) const { ::closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

// The one statement a read runs over the main and the attached history database.
extern const char *const liveThreadQuery;

// Runs `read` unless a read of the same `key` is under way: then waits for that one and takes
// its answer. A read of another key waits until the running one has ended. So the agent's
// databases are never read twice at once, however many refreshes ask.
std::optional<ConnectedWorkspaces> oneReadAtATime(
    const QString &key, const std::function<std::optional<ConnectedWorkspaces>()> &read);

// How many callers of oneReadAtATime are waiting now.
int waitingReads();

} // namespace gantrix::discovery
