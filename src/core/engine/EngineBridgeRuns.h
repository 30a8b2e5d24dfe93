#pragma once

// What the bridge's runs share, private to EngineBridge*.cpp: the live-run bookkeeping that the
// exit routine closes, a finished engine's outcome, and the two ways a run goes (the read pool,
// the change runner).

#include "core/engine/EngineCommands.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class QThreadPool;

namespace gantrix::engineruns {

// Read-only engine runs block a worker for their whole length (test-approval waits for a
// person), so they get a pool of their own instead of starving the global one; runs that change
// state never take one of its threads (ChangeRunner), so a hung change cannot keep a status read
// from running. Never destroyed: a run still going at exit must not hold up the process.
QThreadPool *enginePool();

// The read-only engine processes still running, by pid: when the application object goes away
// (quit, or the end of a test) they are killed; runs that change state are left running.
// Nothing is delivered after that: a delivery running into static destruction would post to an
// event dispatcher that no longer exists.
struct LiveRuns
{
    std::mutex mutex;
    std::condition_variable ended;
    QSet<qint64> reads;
    // Held while a run hands its result over, and by the exit routine when it closes the
    // door: no result is delivered after that.
    std::mutex delivery;
    bool closed = false;
    // Replies being decoded. Decoding uses the JSON library's process-wide implementation
    // objects, which static destruction tears down; the exit routine waits for these to end, and
    // none starts once it has closed the door.
    int decoding = 0;
    std::condition_variable decoded;
};

LiveRuns &liveRuns();

// Registered from the caller's thread (the main thread in the app), once for the process: not
// once per kind of run, or quitting would wait once for each.
void registerExitRoutine();

// A thread whose run ended after the exit routine: it stays here until the process ends.
[[noreturn]] void parkForever();

// Runs `step` with the door held, unless the exit routine has closed it (the thread then stays
// parked).
template <typename Step> void throughDoor(Step step)
{
    LiveRuns &runs = liveRuns();
    std::unique_lock door(runs.delivery);
    if (runs.closed) {
        door.unlock();
        parkForever();
    }
    step();
}

// Decodes a reply with `decode`, unless the exit routine has closed the door (the thread then
// stays parked); the exit routine waits while it runs.
template <typename Decode> auto decodeBeforeExit(Decode decode) -> decltype(decode())
{
    throughDoor([] { ++liveRuns().decoding; });
    struct Done
    {
        ~Done()
        {
            LiveRuns &runs = liveRuns();
            {
                std::lock_guard door(runs.delivery);
                --runs.decoding;
            }
            runs.decoded.notify_all();
        }
    } done;
    return decode();
}

// A write to the standard input of an engine that has already exited must not kill the app.
void ignoreSigpipe();

QString secondsText(std::chrono::milliseconds limit);

// How a finished engine ended and what it printed.
struct RunOutcome
{
    QByteArray out;
    QByteArray err;
    bool signalled = false; // ended by a signal: `code` is the signal's number
    int code = 0; // else its exit status
};

// Standard output of a run that exited 0; otherwise the engine's own words (standard error,
// else standard output), or, when it said nothing, how it ended.
QByteArray outputOrThrow(const RunOutcome &outcome);

// One read-only engine run, start to exit, on the calling (worker) thread; stopped at its limit.
QByteArray runBlocking(const QString &binary, const EngineInvocation &invocation);

// A run that changes state, for the change runner (EngineBridgeChanges.cpp), which starts it and
// calls `overdue` and `ended` on its own thread.
struct ChangeJob
{
    QString binary;
    QStringList args;
    std::optional<QByteArray> input;
    std::chrono::milliseconds limit{0};
    std::vector<QByteArray> environment; // "NAME=value", as it was when the run was asked for
    std::function<void()> overdue; // once, when the limit passes with the engine still going
    std::function<void(std::exception_ptr error, RunOutcome outcome)> ended; // once, at the end
};

void submitChange(ChangeJob job);

// The environment as it is now, "NAME=value" each.
std::vector<QByteArray> currentEnvironment();

std::atomic<int> &runsInFlightCount();
// Ends one run's count once everything it hands over has been handed over.
void runHandedOver();

} // namespace gantrix::engineruns
