#pragma once

#include "core/engine/EngineError.h"

#include <QByteArray>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace gantrix::test {

// Waits for an engine future in a test (never done on the app's main thread) and returns its value.
template <typename T> T await(QFuture<T> future)
{
    future.waitForFinished();
    return future.result();
}

// The EngineError an operation failed with; a test failure when it succeeded.
template <typename T> EngineError awaitError(QFuture<T> future)
{
    try {
        future.waitForFinished();
        if constexpr (!std::is_void_v<T>)
            (void)future.result();
    } catch (const EngineError &e) {
        return e;
    } catch (const std::exception &e) {
        ADD_FAILURE() << "failed with a foreign exception: " << e.what();
        return EngineError();
    }
    ADD_FAILURE() << "the operation succeeded";
    return EngineError();
}

// Sets an environment variable for one scope, restoring the old value after.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// An executable shell script in `dir`, for runner cases the stand-in has no knob for.
QString writeScript(const QString &dir, const QString &name, const QByteArray &body);

// The stand-in's invocation log: one JSON object per run.
QList<QJsonObject> readInvocationLog(const QString &path);

} // namespace gantrix::test
