#pragma once

#include <QProcess>
#include <QStringList>

namespace gantrix::test {

// A running fixture process (see DiscoveryFixtureProcess.cpp), started under `program` (a
// link named as the process should be named, or the fixture itself). Stops when destroyed.
class DiscoveryProcess
{
public:
    DiscoveryProcess(const QStringList &arguments, const QString &program = QString());
    ~DiscoveryProcess();

    // The "ready" line's words after "ready" (the engine child's pid for "spawn").
    const QStringList &readyWords() const { return m_ready; }

    // Sends one line to the process and gives its one-line answer ("sql" mode).
    QString ask(const QString &line);

    static QString fixturePath();

private:
    QProcess m_process;
    QStringList m_ready;
};

} // namespace gantrix::test
