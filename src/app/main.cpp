#include <QApplication>
#include <QTimer>

#include "ui/app/AppDelegate.h"
#include "ui/app/AppIcon.h"
#include "core/app/LaunchOptions.h"
#include "ui/app/TerminationSignals.h"
#include "core/platform/AppIdentity.h"
#include "core/platform/HeapRelease.h"
#include "ui/platform/QpaPlatform.h"
#include "core/platform/SingleInstance.h"
#include "core/foundation/GantrixThemeRules.h"
#include "ui/foundation/GantrixToolTip.h"

#include <csignal>

int main(int argc, char **argv)
{
    using namespace gantrix;
    platform::mapLargeBlocksApart();
    std::signal(SIGPIPE, SIG_IGN);
    platform::ensureRuntimeDirectory();

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const LaunchOptions options = LaunchOptions::parse(arguments);
    // Rendering previews needs no display; everything else wants the real one.
    platform::chooseQpaPlatform(options.previewDirectory.has_value());
    GantrixTheme::setStaticPreview(options.previewDirectory.has_value());

    QApplication app(argc, argv);
    QApplication::setApplicationName(platform::applicationName());
    QApplication::setOrganizationName(QStringLiteral("gantrix"));
    // The desktop entry's name: Wayland's app id, and how the desktop matches windows to it.
    QApplication::setDesktopFileName(platform::appId());
    QApplication::setWindowIcon(appIcon());
    // Closing the Command Center leaves the tray item running.
    QApplication::setQuitOnLastWindowClosed(false);
    installThemedToolTips();

    TerminationSignals termination;
    termination.install();

    // A second launch hands over to the first one and leaves before it starts anything of
    // its own: no store, no engine, and above all no approval socket.
    platform::SingleInstance instance;
    if (!options.previewDirectory && instance.acquire() == platform::SingleInstance::Role::Secondary)
        return 0;

    AppDelegate delegate(options);
    QObject::connect(&instance, &platform::SingleInstance::activationRequested, &delegate,
        &AppDelegate::applicationShouldHandleReopen);
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &delegate, &AppDelegate::quit);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);

    const int status = QApplication::exec();
    delegate.applicationWillTerminate();
    return status;
}
