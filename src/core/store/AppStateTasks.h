#pragma once

// The store's background-work plumbing, shared by its source files (not part of its interface):
// the task a stored piece of work checks, and the hops from an engine run's worker thread back
// to the main thread.

#include "core/store/AppState.h"
#include "core/engine/EngineError.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <shared_mutex>

namespace gantrix {

// A stored piece of background work. Cancelling it is cooperative: work already handed to the
// engine finishes, and the continuation sees the flag and publishes nothing.
struct AppState::Task
{
    bool cancelled = false;
};

namespace detail {

inline QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EngineError &e) {
        return e.message;
    } catch (const std::exception &e) {
        const QString what = QString::fromLocal8Bit(e.what());
        return what.isEmpty() ? QStringLiteral("Unknown error") : what;
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// The way from worker threads to the main thread, closed for good when the application object
// goes away. Tearing the application down drops its event dispatcher while another thread may
// still be posting to it (a late engine reply, a discovery past its bound): such a post would
// wake a half-destroyed dispatcher. The door closes first thing in that teardown and waits for
// posts already under way; later ones are dropped.
struct MainThreadDoor
{
    std::shared_mutex posting;
    std::atomic<bool> closed{false};
};

inline MainThreadDoor &mainThreadDoor()
{
    static auto *door = new MainThreadDoor; // never destroyed: worker threads may outlive statics
    return *door;
}

inline void closeMainThreadDoor()
{
    MainThreadDoor &door = mainThreadDoor();
    door.closed = true; // posts not yet under way turn back without waiting for the lock
    std::unique_lock wait(door.posting);
}

// Registered once for the process (an inline function's static is one for every caller).
inline void watchApplicationTeardown()
{
    static std::once_flag once;
    std::call_once(once, [] { qAddPostRoutine(closeMainThreadDoor); });
}

// Queues `fn` onto the main thread; dropped once the application is going or gone.
template <typename Fn> void postToMainThread(Fn fn)
{
    watchApplicationTeardown();
    MainThreadDoor &door = mainThreadDoor();
    if (door.closed)
        return;
    std::shared_lock posting(door.posting);
    if (door.closed)
        return;
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

inline const QString &cancelledMessage()
{
    static const QString text = QStringLiteral("The engine run was cancelled");
    return text;
}

// Runs `fn` on the main thread however `future` ended, and not at all once `context` is gone.
template <typename Fn> void whenDone(QFuture<void> future, QObject *context, Fn fn)
{
    QPointer<QObject> guard(context);
    const auto deliver = [guard, fn = std::move(fn)] {
        postToMainThread([guard, fn] {
            if (guard)
                fn();
        });
    };
    future.then(QtFuture::Launch::Sync, [deliver](QFuture<void>) { deliver(); }).onCanceled([deliver] { deliver(); });
}

// Runs `ok` with the value or `fail` with the error's description on the main thread, and not
// at all once `context` is gone. QFuture::then with a context object asserts in Qt 6.4 when the
// context dies first, so the hop to the main thread is made here. A future that ends cancelled
// skips then() altogether; it counts as a failure, so whatever the caller set (a busy marker,
// the refresh in flight) is cleared all the same.
// For a run that changes state, `failedRunEnded(late)` is called on the main thread once the
// engine of a failed run has really exited: right after `fail` for most failures (late false),
// and only when that engine ends for a run still going past its time limit (late true; it is
// never stopped). A busy marker cleared there cannot let a second run of the same kind start
// beside the first.
template <typename T, typename Ok, typename Fail, typename Ended>
void whenFinished(QFuture<T> future, QObject *context, Ok ok, Fail fail, Ended failedRunEnded)
{
    QPointer<QObject> guard(context);
    const auto deliver
        = [guard, ok = std::move(ok), fail = std::move(fail), failedRunEnded = std::move(failedRunEnded)](
              std::optional<T> value, QString error, QFuture<void> runEnded) {
              postToMainThread([guard, ok, fail, failedRunEnded, value = std::move(value), error, runEnded] {
                  if (!guard)
                      return;
                  if (value) {
                      ok(*value);
                      return;
                  }
                  fail(error);
                  if (!runEnded.isValid() || runEnded.isFinished()) {
                      failedRunEnded(runEnded.isValid());
                      return;
                  }
                  whenDone(runEnded, guard.data(), [failedRunEnded] { failedRunEnded(true); });
              });
          };
    future
        .then(QtFuture::Launch::Sync,
            [deliver](QFuture<T> done) {
                std::optional<T> value;
                QString error = cancelledMessage();
                QFuture<void> runEnded;
                try {
                    done.waitForFinished(); // rethrows the run's error
                    if (done.resultCount() > 0)
                        value = done.result();
                } catch (const EngineError &e) {
                    error = e.message;
                    runEnded = e.runEnded;
                } catch (...) {
                    error = describe(std::current_exception());
                }
                deliver(std::move(value), error, runEnded);
            })
        .onCanceled([deliver] { deliver(std::nullopt, cancelledMessage(), QFuture<void>()); });
}

// The same for a run whose failure needs no word of its engine's end.
template <typename T, typename Ok, typename Fail>
void whenFinished(QFuture<T> future, QObject *context, Ok ok, Fail fail)
{
    whenFinished(std::move(future), context, std::move(ok), std::move(fail), [](bool) {});
}

inline QFuture<void> finishedFuture()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

} // namespace detail

} // namespace gantrix
