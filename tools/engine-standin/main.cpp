// The stand-in engine: a development and test double that speaks the engine's command line,
// standard input and JSON over a state file. It guards nothing.
#include "Commands.h"
#include "Common.h"
#include "Faults.h"

#include <QByteArray>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

QByteArray readAllStdin()
{
    QByteArray data;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buf, n);
    }
    return data;
}

int failWith(int status, const QString &message)
{
    standin::writeAll(STDERR_FILENO, message.toUtf8() + '\n');
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    // A reader that goes away must not kill us mid-write of the state file.
    std::signal(SIGPIPE, SIG_IGN);

    standin::Invocation inv;
    for (int i = 1; i < argc; ++i)
        inv.argv.append(QString::fromLocal8Bit(argv[i]));

    const standin::Command *command = standin::findCommand(inv.argv);
    std::optional<QByteArray> input;
    if (command && command->readsStdin(inv.argv))
        input = readAllStdin();
    standin::writeInvocationLog(inv.argv, input);

    const standin::Faults faults = standin::Faults::fromEnvironment(inv.argv);
    standin::setPauseAfterSave(faults.pauseAfterSaveMs);
    if (const std::optional<int> status = faults.beforeActing())
        return *status;

    if (!command) {
        if (inv.argv.isEmpty())
            return failWith(2, QStringLiteral("usage: gantrix <command> [flags]; try \"gantrix status --json\""));
        return failWith(
            2, QStringLiteral("gantrix: unknown command \"") + inv.argv.join(QLatin1Char(' ')) + QStringLiteral("\""));
    }
    inv.words = inv.argv.mid(command->words.size());
    inv.stdinData = input.value_or(QByteArray());
    try {
        command->run(inv, faults);
    } catch (const standin::Failure &f) {
        return failWith(f.status, QStringLiteral("gantrix: ") + f.message);
    }
    standin::writeAll(STDOUT_FILENO, faults.transformOutput(inv.out));
    return 0;
}
