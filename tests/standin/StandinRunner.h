#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace gantrix::test {

struct StandinRun
{
    bool finished = false;
    int status = -1;
    QByteArray out;
    QByteArray err;

    // The standard output as one JSON object; fails the current test when it is not one.
    QJsonObject json() const;
};

// Runs the built stand-in engine as a child over its own state file, the way the app does:
// an argument vector, standard input only when given (the null device otherwise).
class Standin
{
public:
    Standin();

    QString statePath() const { return m_state; }
    QString dir() const { return m_dir; }
    void setEnv(const QString &name, const QString &value) { m_env.insert(name, value); }
    void unsetEnv(const QString &name) { m_env.remove(name); }

    StandinRun run(
        const QStringList &args, std::optional<QByteArray> input = std::nullopt, int timeoutMs = 30000) const;

private:
    QString m_dir;
    QString m_state;
    QProcessEnvironment m_env;
};

} // namespace gantrix::test
