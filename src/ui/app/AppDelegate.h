#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/app/LaunchOptions.h"
#include "core/hud/HudClock.h"
#include "ui/menubar/MenuBarPopup.h"

class QMenu;
class QRect;
class QWidget;

namespace gantrix {

class AppState;
class ApprovalSocketServer;
class CommandCenterWindowController;
class ApprovalHUDWindowController;

namespace platform {
class SoundPlayer;
class Tray;
} // namespace platform

// The application's delegate: creates the store, builds and wires the long-lived parts at
// launch (tray item, approval panel, Command Center, approval socket server), reopens the
// Command Center on demand, and runs the terminate steps exactly once, whichever way the
// application ends (the Quit command, SIGTERM/SIGINT, or the end of the event loop).
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    explicit AppDelegate(const LaunchOptions &options, QObject *parent = nullptr);
    // Tests hand in their own store.
    AppDelegate(const LaunchOptions &options, std::unique_ptr<AppState> state, QObject *parent = nullptr);
    ~AppDelegate() override;

    AppState &appState() const { return *m_state; }
    const LaunchOptions &options() const { return m_options; }

    // Launch, in order: previews (render and quit), appearance, controllers, callbacks, the
    // socket server, then the Command Center after the open delay when it is to open.
    void applicationDidFinishLaunching();
    // Another launch, or the desktop, asks for the application: bring the Command Center up.
    bool applicationShouldHandleReopen();
    // Stop polling, answer every pending approval, wait (bounded) until those answers are
    // written, stop the server and remove its socket. Runs once; later calls do nothing.
    void applicationWillTerminate();

    // The Quit command: the terminate steps, then the end of the event loop.
    void quit();
    // The "Settings..." command: the Settings tab, in the Command Center.
    void openSettings();

    CommandCenterWindowController *commandCenterController() const { return m_commandCenter; }
    ApprovalSocketServer *socketServer() const { return m_socketServer.get(); }
    platform::Tray *tray() const { return m_tray; }
    platform::SoundPlayer *soundPlayer() const { return m_sound; }
    ApprovalHUDWindowController *hudController() const { return m_hud; }
    // Built once the launch has shown what it must (see applicationDidFinishLaunching), or
    // here when asked for sooner; none before the launch or after the terminate steps.
    MenuBarPopup *popover();
    QMenu *trayMenu() const { return m_trayMenu; }

    // How long after launch the Command Center opens (0.45 s).
    void setOpenDelay(std::chrono::milliseconds delay) { m_openDelay = delay; }
    // What ends the event loop after the Quit command's terminate steps (tests replace it).
    void setExitFunction(std::function<void()> exit) { m_exit = std::move(exit); }
    int terminateRuns() const { return m_terminateRuns; }
    bool hasTerminated() const { return m_terminated; }

    // The tray's tooltip and symbol, from the store.
    QString traySymbol() const { return m_traySymbol; }
    QString trayToolTip() const;

signals:
    void launchFinished();
    void openDelayElapsed(bool opened);
    void terminated();
    // The approval socket was looked at again after a change in the data directory, and
    // bound again when it had gone.
    void approvalSocketChecked();

private:
    void renderPreviews(const QString &directory);
    void buildTray();
    void buildPopover();
    void updateTray();
    void installDesktopHooks();
    void startSocketServer();
    void onTrayTriggered(const std::optional<QRect> &anchor);

    LaunchOptions m_options;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<ApprovalSocketServer> m_socketServer;
    ApprovalHUDWindowController *m_hud = nullptr;
    CommandCenterWindowController *m_commandCenter = nullptr;
    platform::Tray *m_tray = nullptr;
    platform::SoundPlayer *m_sound = nullptr;
    QMenu *m_trayMenu = nullptr;
    QPointer<MenuBarPopup> m_popup;
    QString m_traySymbol;
    QColor m_trayColor;
    std::function<void()> m_exit;
    std::chrono::milliseconds m_openDelay{450};
    // On the store's clock, whose timers have no parent: cancelled when the delegate goes.
    HudClock::TimerId m_openDelayTimer = 0;
    QMetaObject::Connection m_settleDuringDelay;
    bool m_settleQueued = false;
    bool m_launched = false;
    bool m_terminated = false;
    int m_terminateRuns = 0;
};

} // namespace gantrix
