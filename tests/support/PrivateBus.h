#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace gantrix::test {

// A private message bus for a test, standing in for the system bus. address is empty when no
// dbus-daemon could be started here.
struct PrivateBus
{
    QProcess daemon;
    QString address;

    PrivateBus()
    {
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (exe.isEmpty())
            return;
        daemon.start(exe,
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                QStringLiteral("--print-address=1")});
        if (!daemon.waitForStarted(5000))
            return;
        QDeadlineTimer deadline(5000);
        while (!daemon.canReadLine() && !deadline.hasExpired())
            daemon.waitForReadyRead(100);
        address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        daemon.kill();
        daemon.waitForFinished(2000);
    }
};

} // namespace gantrix::test
