/*
 * Builds the engine's error texts and lets an EngineError be thrown, copied and read as a standard
 * exception.
 */
#include "core/engine/EngineError.h"

#include <cstring>

namespace gantrix {

// The text is moved into message first, so m_what must be made from message; it is declared later
// and therefore initialized later.
EngineError::EngineError(QString text, Kind errorKind)
    : message(std::move(text))
    , kind(errorKind)
    , m_what(message.toUtf8())
{ }

QString EngineError::exitMessage(int exitStatus)
{
    return QStringLiteral("exit status ") + QString::number(exitStatus);
}

QString EngineError::signalMessage(int signal)
{
    // Signal 9 gives "KILL", hence "SIGKILL"; a number without an abbreviation gives null and is
    // shown as "number N".
    const char *abbrev = ::sigabbrev_np(signal);
    const QString name = abbrev ? QStringLiteral("SIG") + QString::fromLatin1(abbrev)
                                : QStringLiteral("number ") + QString::number(signal);
    return QStringLiteral("The engine was stopped by signal ") + name + QStringLiteral(" before it finished.");
}

QString EngineError::busyMessage(const QString &what)
{
    return QStringLiteral("Still ") + what + QStringLiteral("; try again when the engine has finished.");
}

EngineError EngineError::unreadableReply(QString decoderDetail)
{
    EngineError error(unreadableReplyMessage(), Kind::Decode);
    error.detail = std::move(decoderDetail);
    return error;
}

QString EngineError::unreadableReplyMessage()
{
    return QStringLiteral("The engine\u2019s reply could not be read.");
}

const char *EngineError::what() const noexcept
{
    // The pointer stays valid while this error lives and m_what is unchanged.
    return m_what.constData();
}

void EngineError::raise() const
{
    throw *this;
}

EngineError *EngineError::clone() const
{
    return new EngineError(*this);
}

} // namespace gantrix
