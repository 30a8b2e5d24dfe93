/*
 * Turns environment variables into deliberate misbehaviour for one run and records how the run was
 * called. fromEnvironment decides first whether the faults apply to this command; if not, the
 * other fields keep their harmless defaults and the later steps change nothing. beforeActing
 * belongs ahead of the command's work and may end the run early, while transformOutput works on
 * the finished output. The pause after a save lives in a file-wide variable, because
 * pauseAfterSave is called without a Faults object. The invocation log depends on its own variable
 * alone, not on whether the faults apply.
 */
#include "Faults.h"
#include "Common.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <unistd.h>

namespace standin {

namespace {

// "status" matches "status --window 24h --json"; "policy set" matches "policy set --mode x".
bool leadingWordsMatch(const QStringList &argv, const QString &pattern)
{
    // Whole words are compared, so "stat" does not match "status", and "policy set" does not match
    // a bare "policy". A blank pattern matches nothing.
    const QStringList want = pattern.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (want.isEmpty() || want.size() > argv.size())
        return false;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (argv.at(i) != want.at(i))
            return false;
    }
    return true;
}

std::optional<int> intFromEnv(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    bool ok = false;
    // Text that is not a number counts as not set, so callers fall back to their default.
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

std::optional<QByteArray> textFromEnv(const char *name)
{
    // Set but empty differs from not set: an empty GANTRIX_STANDIN_STDOUT replaces the output with
    // nothing.
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

QString stdinKind()
{
    struct stat st
    {
    };
    // fstat fails when the descriptor is not open.
    if (::fstat(STDIN_FILENO, &st) != 0)
        return QStringLiteral("closed");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("pipe");
    if (S_ISREG(st.st_mode))
        return QStringLiteral("file");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("socket");
    if (S_ISCHR(st.st_mode)) {
        struct stat null
        {
        };
        // Comparing device numbers recognises the null device under whatever path it was opened.
        if (::stat("/dev/null", &null) == 0 && null.st_rdev == st.st_rdev)
            return QStringLiteral("null");
        return isatty(STDIN_FILENO) ? QStringLiteral("tty") : QStringLiteral("char");
    }
    return QStringLiteral("other");
}

} // namespace

Faults Faults::fromEnvironment(const QStringList &argv)
{
    Faults f;
    const QString only = qEnvironmentVariable("GANTRIX_STANDIN_FAULT_ONLY").trimmed();
    // Without a filter the faults hit every command. A filter that holds only commas is not blank,
    // matches nothing and so switches them off.
    if (only.isEmpty()) {
        f.applies = true;
    } else {
        // A comma separates several commands: "status,policy set".
        for (const QString &pattern : only.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (leadingWordsMatch(argv, pattern.trimmed()))
                f.applies = true;
        }
    }
    if (!f.applies)
        return f;
    f.delayMs = intFromEnv("GANTRIX_STANDIN_DELAY_MS").value_or(0);
    f.hang = qEnvironmentVariable("GANTRIX_STANDIN_HANG") == QLatin1String("1");
    f.exitStatus = intFromEnv("GANTRIX_STANDIN_EXIT");
    f.stderrText = textFromEnv("GANTRIX_STANDIN_STDERR");
    f.stdoutText = textFromEnv("GANTRIX_STANDIN_STDOUT");
    f.outputMode = qgetenv("GANTRIX_STANDIN_OUTPUT").trimmed();
    // About 300 bytes an event: the cap keeps a typo from asking for gigabytes.
    f.statusPad = std::clamp(intFromEnv("GANTRIX_STANDIN_STATUS_PAD").value_or(0), 0, 200000);
    f.pauseAfterSaveMs = std::max(0, intFromEnv("GANTRIX_STANDIN_PAUSE_AFTER_SAVE_MS").value_or(0));
    return f;
}

namespace {
int g_pauseAfterSaveMs = 0;
}

void setPauseAfterSave(int ms)
{
    g_pauseAfterSaveMs = ms;
}

// std::exchange clears the value as it reads it, so a second call returns at once.
void pauseAfterSave()
{
    // Once per run, after the first save: the change is then half made.
    if (g_pauseAfterSaveMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::exchange(g_pauseAfterSaveMs, 0)));
}

std::optional<int> Faults::beforeActing() const
{
    if (!applies)
        return std::nullopt;
    // The delay comes first, so it combines with the other faults: with an exit status as well,
    // the run is slow and then fails.
    if (delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    if (hang) {
        // Until killed, or until what started it is gone: a hung run that nobody stops (the
        // app leaves runs that change state alone) must not outlive the test that asked for it.
        const pid_t parent = ::getppid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent id reveals that. 137 is 128 + 9, the status a shell reports for SIGKILL.
        if (::getppid() != parent)
            ::_exit(137);
        // pause() returns after a handled signal, hence the loop.
        for (;;)
            ::pause();
    }
    if (stderrText)
        writeAll(STDERR_FILENO, *stderrText);
    // Tests whether a status was given, not its value, so 0 ends the run too. The replacement text
    // is written here as it is, without going through outputMode.
    if (exitStatus) {
        if (stdoutText)
            writeAll(STDOUT_FILENO, *stdoutText);
        return *exitStatus;
    }
    return std::nullopt;
}

QByteArray Faults::transformOutput(const QByteArray &normal) const
{
    if (!applies)
        return normal;
    const QByteArray base = stdoutText ? *stdoutText : normal;
    if (outputMode == "garbage")
        return QByteArrayLiteral("<<< stand-in engine: this is not JSON >>>\n");
    // Cuts by bytes: 101 bytes leave the first 50.
    if (outputMode == "truncated")
        return base.left(base.size() / 2);
    if (outputMode == "logline")
        return QByteArrayLiteral("[gantrix] INFO loaded policy from state file\n") + base;
    if (outputMode == "empty")
        return {};
    if (outputMode == "trailing")
        return base + QByteArrayLiteral("done.\n");
    // An unknown or empty mode leaves the text unchanged.
    return base;
}

void writeInvocationLog(const QStringList &argv, const std::optional<QByteArray> &stdinData)
{
    const QByteArray path = qgetenv("GANTRIX_STANDIN_LOG");
    if (path.isEmpty())
        return;
    QJsonArray words;
    for (const QString &w : argv)
        words.append(w);
    QJsonObject line{{QStringLiteral("argv"), words}, {QStringLiteral("stdin_kind"), stdinKind()}};
    // JSON null means no input was handed over; an empty string means it was there but empty.
    line.insert(QStringLiteral("stdin"), stdinData ? QJsonValue(QString::fromUtf8(*stdinData)) : QJsonValue());
    // One write() with O_APPEND keeps lines whole when several stand-ins log at once.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // A log that cannot be opened is skipped silently, so the command itself still runs.
    if (fd < 0)
        return;
    writeAll(fd, QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    ::close(fd);
}

} // namespace standin
