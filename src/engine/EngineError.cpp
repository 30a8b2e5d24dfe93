/*
 * Builds the error that engine operations throw and lets Qt store a copy through clone() and
 * rethrow it elsewhere through raise().
 */
#include "engine/EngineError.h"

namespace gantrix {

// `m_what` converts `message`, as `text` is already moved from; `message` must stay declared
// before it.
EngineError::EngineError(QString text, Kind errorKind)
    : message(std::move(text))
    , kind(errorKind)
    , m_what(message.toUtf8())
{ }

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
