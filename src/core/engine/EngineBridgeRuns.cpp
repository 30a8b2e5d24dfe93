#include "core/engine/EngineBridgeRuns.h"

#include "core/engine/EngineError.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QThreadPool>

#include <csignal>

namespace gantrix::engineruns {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// How long quitting waits for the read-only runs it stops to end and hand over. Runs that change
// state are not waited for: they go on in their own process group, writing to files, and
// finish on their own; their results are dropped.
constexpr std::chrono::milliseconds kExitWait = 2s;

} // namespace

LiveRuns &liveRuns()
{
    static LiveRuns *runs = new LiveRuns;
    return *runs;
}

namespace {

void stopLiveRunsAtExit()
{
    LiveRuns &runs = liveRuns();
    {
        std::lock_guard door(runs.delivery);
        if (runs.closed)
            return;
    }
    const auto deadline = std::chrono::steady_clock::now() + kExitWait;
    bool readsLeft = false;
    {
        std::unique_lock lock(runs.mutex);
        for (const qint64 pid : std::as_const(runs.reads))
            ::kill(pid_t(pid), SIGKILL);
        readsLeft = !runs.ended.wait_until(lock, deadline, [&] { return runs.reads.isEmpty(); });
    }
    // Workers whose engine has exited hand their results over now.
    if (!readsLeft) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        enginePool()->waitForDone(int(std::max<qint64>(1, left.count())));
    }
    std::unique_lock door(runs.delivery);
    runs.closed = true;
    runs.decoded.wait(door, [&] { return runs.decoding == 0; });
}

} // namespace

// Registered from the caller's thread (the main thread in the app), once for the process: not
// once per kind of run, or quitting would wait once for each.
void registerExitRoutine()
{
    static std::once_flag once;
    std::call_once(once, [] { qAddPostRoutine(stopLiveRunsAtExit); });
}

// A thread whose run ended after the exit routine: it stays here until the process ends.
[[noreturn]] void parkForever()
{
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock lock(mutex);
    for (;;)
        never.wait(lock);
}

// A write to the standard input of an engine that has already exited must not kill the app.
void ignoreSigpipe()
{
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

namespace {

QString trimmedUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text.trimmed();
}

} // namespace

QString secondsText(std::chrono::milliseconds limit)
{
    const qint64 ms = limit.count();
    if (ms % 1000 == 0)
        return QString::number(ms / 1000) + u" s"_s;
    return QString::number(ms) + u" ms"_s;
}

// Standard output of a run that exited 0; otherwise the engine's own words (standard error,
// else standard output), or, when it said nothing, how it ended.
QByteArray outputOrThrow(const RunOutcome &outcome)
{
    if (!outcome.signalled && outcome.code == 0)
        return outcome.out;
    QString message = trimmedUtf8(outcome.err);
    if (message.isEmpty())
        message = trimmedUtf8(outcome.out);
    if (message.isEmpty())
        message = outcome.signalled ? EngineError::signalMessage(outcome.code) : EngineError::exitMessage(outcome.code);
    throw EngineError(message, EngineError::Kind::ExitStatus);
}

std::atomic<int> &runsInFlightCount()
{
    static std::atomic<int> count{0};
    return count;
}

// Ends one run's count once everything it hands over has been handed over.
void runHandedOver()
{
    runsInFlightCount().fetch_sub(1, std::memory_order_release);
}

} // namespace gantrix::engineruns
