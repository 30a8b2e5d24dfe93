// A second process for the discovery tests: holds writer locks or a database's write lock, or
// plays a Codex process that starts an engine process in a folder. Prints "ready" once the
// state is in place and keeps it until its standard input closes.
//
//   flock <path>...            exclusive flock on each path (created when missing)
//   ofd <path>                 an open-file-description write lock (fcntl) instead
//   sqlite-exclusive <db>      BEGIN EXCLUSIVE on the database
//   sql <main> <history>       the agent's own writer: runs each line of standard input as SQL
//                              on the main database with the history one attached (waiting up
//                              to 10 s for a lock), answering "ok" or "error <message>"
//   spawn <folder> <exe>       run as "codex": start <exe> ("gantrix") with its cwd in <folder>
//   wait                       nothing but the wait
#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void waitForStdinToClose()
{
    char buffer[64];
    while (true) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR))
            return;
    }
}

int fail(const char *what)
{
    std::fprintf(stderr, "%s: %s\n", what, std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const char *mode = argv[1];
    if (std::strcmp(mode, "flock") == 0 || std::strcmp(mode, "ofd") == 0) {
        for (int i = 2; i < argc; ++i) {
            const int fd = open(argv[i], O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0)
                return fail("open");
            if (mode[0] == 'f') {
                if (flock(fd, LOCK_EX | LOCK_NB) != 0)
                    return fail("flock");
            } else {
                struct flock lock = {};
                lock.l_type = F_WRLCK;
                lock.l_whence = SEEK_SET;
                if (fcntl(fd, F_OFD_SETLK, &lock) != 0)
                    return fail("fcntl");
            }
        }
    } else if (std::strcmp(mode, "sqlite-exclusive") == 0 && argc == 3) {
        sqlite3 *db = nullptr;
        if (sqlite3_open(argv[2], &db) != SQLITE_OK
            || sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail("sqlite");
        std::printf("ready\n");
        std::fflush(stdout);
        waitForStdinToClose();
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return 0;
    } else if (std::strcmp(mode, "sql") == 0 && argc == 4) {
        sqlite3 *db = nullptr;
        if (sqlite3_open(argv[2], &db) != SQLITE_OK)
            return fail("sqlite");
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt *attach = nullptr;
        if (sqlite3_prepare_v2(db, "ATTACH DATABASE ? AS history", -1, &attach, nullptr) != SQLITE_OK)
            return fail("attach");
        sqlite3_bind_text(attach, 1, argv[3], -1, SQLITE_STATIC);
        const int attached = sqlite3_step(attach);
        sqlite3_finalize(attach);
        if (attached != SQLITE_DONE)
            return fail("attach");
        std::printf("ready\n");
        std::fflush(stdout);
        char line[65536];
        while (std::fgets(line, sizeof line, stdin)) {
            char *error = nullptr;
            if (sqlite3_exec(db, line, nullptr, nullptr, &error) == SQLITE_OK)
                std::printf("ok\n");
            else
                std::printf("error %s\n", error ? error : "?");
            sqlite3_free(error);
            std::fflush(stdout);
        }
        sqlite3_close(db);
        return 0;
    } else if (std::strcmp(mode, "spawn") == 0 && argc == 4) {
        // The pipe's write end closes at the child's exec: then its name and folder are set.
        int gate[2];
        if (pipe2(gate, O_CLOEXEC) != 0)
            return fail("pipe");
        const pid_t child = fork();
        if (child < 0)
            return fail("fork");
        if (child == 0) {
            close(gate[0]);
            if (chdir(argv[2]) != 0)
                _exit(3);
            execl(argv[3], argv[3], "wait", static_cast<char *>(nullptr));
            _exit(4);
        }
        close(gate[1]);
        char byte;
        while (read(gate[0], &byte, 1) < 0 && errno == EINTR) { }
        close(gate[0]);
        std::printf("ready %d\n", int(child));
        std::fflush(stdout);
        waitForStdinToClose();
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        return 0;
    } else if (std::strcmp(mode, "wait") != 0) {
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    waitForStdinToClose();
    return 0;
}
