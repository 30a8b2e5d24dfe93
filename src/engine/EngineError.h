#pragma once

#include <QByteArray>
#include <QException>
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
    };

    EngineError() = default;
    explicit EngineError(QString message, Kind kind = Kind::ExitStatus);

    // A reply that could not be decoded. The user reads plain words; the decoder's own account
    // (the path of the bad key and what was wrong with it) stays in `detail`, for a tooltip and
    // the log.
    static EngineError unreadableReply(QString decoderDetail);
    static QString unreadableReplyMessage();

    QString message;
    Kind kind = Kind::ExitStatus;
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
