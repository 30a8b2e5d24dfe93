#include "engine/EngineError.h"

namespace gantrix {

EngineError::EngineError(QString text, Kind errorKind)
    : message(std::move(text))
    , kind(errorKind)
    , m_what(message.toUtf8())
{ }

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
