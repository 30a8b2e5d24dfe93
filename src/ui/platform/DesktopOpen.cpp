#include "ui/platform/DesktopOpen.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace gantrix::platform {

namespace {

QString openerFailureReason(int exitStatus)
{
    // xdg-open's own exit statuses: 2 a file that does not exist, 3 no tool to open it with,
    // 4 the tool it found failed.
    switch (exitStatus) {
    case 2:
        return u"the folder does not exist"_s;
    case 3:
        return u"no file manager was found"_s;
    default:
        return u"the file manager did not open it"_s;
    }
}

} // namespace

void openFolder(const QString &path, std::function<void(const QString &reason)> failed)
{
    const QString opener = QStandardPaths::findExecutable(u"xdg-open"_s);
    if (opener.isEmpty()) {
        // Qt says only "Unable to detect a launcher" on standard error when it finds none.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)) && failed)
            failed(u"no file manager was found"_s);
        return;
    }
    // xdg-open answers once the file manager has the folder (or, on a bare desktop, once that
    // file manager exits): its status is the only word of a failure. It is left running when
    // the app quits, so quitting never takes the user's file manager with it.
    auto *process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        if (failed)
            failed(u"the file manager could not be started"_s);
    });
    QObject::connect(
        process, &QProcess::finished, process, [process, failed](int exitCode, QProcess::ExitStatus status) {
            process->deleteLater();
            if ((status != QProcess::NormalExit || exitCode != 0) && failed)
                failed(status == QProcess::NormalExit ? openerFailureReason(exitCode)
                                                      : u"the file manager did not open it"_s);
        });
    process->start(opener, {path});
}

} // namespace gantrix::platform
