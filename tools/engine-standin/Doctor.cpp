// "doctor": the installation check and a small benchmark, measured for real on this machine.
#include "Commands.h"
#include "Dashboard.h"
#include "Faults.h"
#include "State.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves the declaration of this variable to the program. spawnMs passes it on, so the
// measured children run with the same environment as this process.
extern char **environ;

namespace standin {

namespace {

// Takes its own copy, so sorting leaves the caller's samples in order. No samples gives 0, which
// is what the report shows when /bin/true could not be started even once.
double medianOf(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // With an even count this is the upper of the two middle values: for 1, 2, 3 and 4 the index
    // is 2 and the result 3.
    return v[v.size() / 2];
}

double round3(double v)
{
    // Scales, rounds to a whole number and scales back: 1.23456 becomes 1235 and then 1.235.
    return double(qRound64(v * 1000.0)) / 1000.0;
}

// A built-in operation: what the engine does itself instead of starting a process.
double builtinOperationMs(const QString &folder)
{
    QElapsedTimer t;
    t.start();
    struct stat st
    {
    };
    const QByteArray path = QFile::encodeName(folder);
    // One sample is the time of all 64 calls together, not of a single call. The results are
    // ignored, so a folder that does not exist is timed as well.
    for (int i = 0; i < 64; ++i)
        ::stat(path.constData(), &st);
    return double(t.nsecsElapsed()) / 1e6;
}

// Time to start a program and wait for it; nothing when it cannot be started.
std::optional<double> spawnMs(const char *program, const std::vector<const char *> &args)
{
    // posix_spawn wants a null-terminated array of non-const pointers, with the program itself as
    // the first entry. The strings stay the caller's and must live until the spawn call returns.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program));
    for (const char *a : args)
        argv.push_back(const_cast<char *>(a));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // All three standard streams go to /dev/null, so a child can neither read this command's input
    // nor mix its own text into the JSON report.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    // The program must be given as a path, because posix_spawn does not search PATH. Errors come
    // back as the return value, not through errno.
    const int rc = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return std::nullopt;
    int status = 0;
    // A signal can interrupt the wait, so it is repeated until the child has been collected. The
    // exit status is not used: a program that starts and then fails still yields a time.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return double(t.nsecsElapsed()) / 1e6;
}

QString findInPath(const QString &name)
{
    // The first match wins, as in a shell. Empty PATH entries are skipped, so the current
    // directory is not searched through them.
    for (const QString &dir : qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QFileInfo fi(dir + QLatin1Char('/') + name);
        // Directories usually carry the execute bit too, hence the test for a regular file.
        if (fi.isFile() && fi.isExecutable())
            return fi.absoluteFilePath();
    }
    return {};
}

QString fileSystemName(const QString &path)
{
    struct statfs fs
    {
    };
    if (::statfs(QFile::encodeName(path).constData(), &fs) != 0)
        return {};
    // The type of f_type differs between platforms. The cast lets a value with the high bit set,
    // such as 0x9123683E, match even where the field is a signed 32-bit number.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:
        return QStringLiteral("ext4");
    case 0x01021994:
        return QStringLiteral("tmpfs");
    case 0x9123683E:
        return QStringLiteral("btrfs");
    case 0x58465342:
        return QStringLiteral("xfs");
    case 0x794C7630:
        return QStringLiteral("overlayfs");
    case 0x2FC12FC1:
        return QStringLiteral("zfs");
    case 0x6969:
        return QStringLiteral("nfs");
    case 0x65735546:
        return QStringLiteral("fuse");
    default:
        // An unlisted type is still reported, as its number in hexadecimal without padding.
        return QStringLiteral("0x%1").arg(qulonglong(fs.f_type), 0, 16);
    }
}

QString selfPath()
{
    // The link gives the real path of the running program. The bare name is the fallback when
    // /proc cannot be read.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return exe.isEmpty() ? QStringLiteral("gantrix") : exe;
}

} // namespace

void cmdDoctor(Invocation &inv, const Faults &)
{
    const Flags f = parseFlags(QStringLiteral("doctor"), inv.words, {}, {QStringLiteral("--json")});
    if (!f.positional.isEmpty())
        usage(QStringLiteral("doctor: unexpected argument ") + f.positional.first());
    // Started before the state is opened, so total_ms covers loading it as well as all the
    // measurements below.
    QElapsedTimer total;
    total.start();
    State state(State::Access::Read);
    const QString storage = QFileInfo(State::filePath()).absolutePath();

    std::vector<double> builtin;
    // Nine samples have a true middle one, index 4 after sorting.
    for (int i = 0; i < 9; ++i)
        builtin.push_back(builtinOperationMs(storage));

    // Wall time for twelve batches side by side, including starting and joining the threads. The
    // threads borrow storage by reference, so they must be joined before it goes away; destroying
    // a joinable std::thread would also end the process.
    QElapsedTimer burst;
    burst.start();
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < 12; ++i)
            threads.emplace_back([&storage] { builtinOperationMs(storage); });
        for (std::thread &t : threads)
            t.join();
    }
    const quint64 burstMs = quint64(burst.elapsed());

    std::vector<double> external;
    // A failed start adds no sample, so it cannot pull the median towards zero.
    for (int i = 0; i < 3; ++i) {
        if (const auto ms = spawnMs("/bin/true", {}))
            external.push_back(*ms);
    }
    const std::optional<double> shell = spawnMs("/bin/sh", {"-c", "true"});

    QJsonArray tools;
    for (const char *name : {"rg", "git", "fd", "jq", "node", "python3"}) {
        // Each tool gets an entry, found or not; a missing path key is what marks it as not found.
        QJsonObject t{{QStringLiteral("name"), QString::fromLatin1(name)}};
        const QString path = findInPath(QString::fromLatin1(name));
        if (!path.isEmpty())
            t.insert(QStringLiteral("path"), path);
        tools.append(t);
    }

    struct utsname u
    {
    };
    ::uname(&u);
    const QJsonObject cache = state.root.value(QStringLiteral("cache")).toObject();
    // hardware_concurrency may return 0 when the count is unknown, so cpus is at least 1. Without
    // a cache object in the state, the cache flag reads as false and the sizes as 0.
    QJsonObject report{
        {QStringLiteral("binary"), selfPath()},
        {QStringLiteral("os"),
            QString::fromLocal8Bit(u.sysname) + QLatin1Char(' ') + QString::fromLocal8Bit(u.release) + QLatin1Char(' ')
                + QString::fromLocal8Bit(u.machine)},
        {QStringLiteral("cpus"), qint64(std::max(1u, std::thread::hardware_concurrency()))},
        {QStringLiteral("storage_root"), storage},
        {QStringLiteral("builtin_median_ms"), round3(medianOf(builtin))},
        {QStringLiteral("parallel_burst_ms"), u64(burstMs)},
        {QStringLiteral("external_median_ms"), round3(medianOf(external))},
        {QStringLiteral("shell_baseline_label"), QStringLiteral("/bin/sh -c true")},
        {QStringLiteral("pipe_rg_pass"), !findInPath(QStringLiteral("rg")).isEmpty()},
        {QStringLiteral("cache_enabled"), cache.value(QStringLiteral("enabled")).toBool()},
        {QStringLiteral("cache_trees"), cache.value(QStringLiteral("trees")).toInteger()},
        {QStringLiteral("cache_entries"), cache.value(QStringLiteral("entries")).toInteger()},
        {QStringLiteral("cache_lru_kb"), cache.value(QStringLiteral("lru_kb")).toInteger()},
        {QStringLiteral("cache_hits"), u64(toU64(cache.value(QStringLiteral("hits"))))},
        {QStringLiteral("cache_misses"), u64(toU64(cache.value(QStringLiteral("misses"))))},
        {QStringLiteral("hud_connected"), approvalDisplayListening()},
        {QStringLiteral("tools"), tools},
    };
    const QString fs = fileSystemName(storage);
    if (!fs.isEmpty())
        report.insert(QStringLiteral("storage_fs"), fs);
    // Left out when the shell did not start, so that a failure is not mistaken for a time of 0 ms.
    if (shell)
        report.insert(QStringLiteral("shell_baseline_ms"), round3(*shell));
    report.insert(QStringLiteral("total_ms"), u64(quint64(total.elapsed())));
    inv.out = jsonLine(report);
}

} // namespace standin
