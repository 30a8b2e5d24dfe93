/*
 * Starts the fixture process, keeps it running for the object's lifetime and ends it on
 * destruction. The constructor returns only once the ready line has been read, so the requested
 * state is in place by then and ask() finds its own answer as the next line.
 */
#include "DiscoveryProcess.h"

#include <stdexcept>

namespace gantrix::test {

QString DiscoveryProcess::fixturePath()
{
    return QStringLiteral(GANTRIX_DISCOVERY_FIXTURE_PROCESS);
}

DiscoveryProcess::DiscoveryProcess(const QStringList &arguments, const QString &program)
{
    m_process.setProgram(program.isEmpty() ? fixturePath() : program);
    m_process.setArguments(arguments);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    // Generous bounds: this waits for the event, not for a time.
    if (!m_process.waitForStarted(60000))
        throw std::runtime_error("fixture process did not start");
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(60000))
            throw std::runtime_error("fixture process never got ready");
    }
    const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
    // "ready 4711" splits into two words; the first is checked and dropped, leaving "4711". A
    // blank line gives no words and fails the check.
    m_ready = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (m_ready.value(0) != QLatin1String("ready"))
        throw std::runtime_error("fixture process failed: " + line.toStdString());
    m_ready.removeFirst();
}

QString DiscoveryProcess::ask(const QString &line)
{
    m_process.write(line.toUtf8() + '\n');
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(120000))
            throw std::runtime_error("fixture process gave no answer");
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

DiscoveryProcess::~DiscoveryProcess()
{
    // End of input is what makes the fixture release its state and exit; the kill is only for one
    // that has not ended after 60 s.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(60000))
        m_process.kill();
    m_process.waitForFinished(60000);
}

} // namespace gantrix::test
