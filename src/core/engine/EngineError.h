#pragma once

#include <QByteArray>
#include <QException>
#include <QFuture>
#include <QString>

namespace gantrix {

// The error of a failed engine operation. `message` is the user-facing text that toasts show.
// It derives from QException so that a QFuture carries it across threads intact:
//     future.onFailed(this, [](const EngineError &e) { showToast(e.message); });
class EngineError : public QException
{
public:
    // Why the operation failed; the text for the user is always `message`.
    enum class Kind {
        NotFound, // the engine executable is not there or not executable
        LaunchFailed, // the child process could not be started
        ExitStatus, // the engine exited with a status other than 0
        TimedOut, // the engine ran past the command's time limit and was stopped
        Decode, // the reply could not be decoded into the expected record
        File, // a file-system step of installing the command-line link failed
        Refused, // not run: an argument the engine's command line cannot carry as given
    };

    EngineError() = default;
    explicit EngineError(QString message, Kind kind = Kind::ExitStatus);

    // The last-resort message of a failed run that said nothing: "exit status N", or, for an
    // engine ended by a signal, the signal's name ("The engine was stopped by signal SIGKILL.").
    static QString exitMessage(int exitStatus);
    static QString signalMessage(int signal);
    // Why an action is not started while an earlier one of its kind still runs; `what` says
    // what that earlier run does: "Still switching the protection mode; try again when the
    // engine has finished."
    static QString busyMessage(const QString &what);
    // A reply that could not be decoded. The user reads plain words; the decoder's own account
    // (the path of the bad key and what was wrong with it) stays in `detail`, for a tooltip and
    // the log.
    static EngineError unreadableReply(QString decoderDetail);
    static QString unreadableReplyMessage();

    QString message;
    Kind kind = Kind::ExitStatus;
    // For a run that changes state and is still going past its time limit (kind TimedOut):
    // finishes when that engine has really exited. Invalid for every other error.
    QFuture<void> runEnded;
    // The technical account behind `message`, when there is one (Decode); empty otherwise.
    QString detail;

    // The localized description is the message, unchanged.
    QString localizedDescription() const { return message; }

    const char *what() const noexcept override;
    void raise() const override;
    EngineError *clone() const override;

private:
    QByteArray m_what;
};

} // namespace gantrix
