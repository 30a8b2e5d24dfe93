#include "ui/app/AppDelegate.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QMainWindow>
#include <QTimer>

#include "ui/app/CommandCenterWindowController.h"
#include "core/app/MenuBarStatus.h"
#include "ui/app/ShellIcons.h"
#include "core/approval/ApprovalSocketServer.h"
#include "core/store/AppState.h"
#include "ui/platform/Appearance.h"
#include "ui/platform/DesktopOpen.h"
#include "ui/platform/SoundPlayer.h"
#include "ui/platform/Tray.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/Keycap.h"
#include "ui/foundation/ThemedMenu.h"

#include "ui/hud/ApprovalHUDWindowController.h"
#include "ui/menubar/MenuBarPopoverView.h"
#include "ui/menubar/MenuBarPopup.h"
#include "ui/preview/PreviewRun.h"

namespace gantrix {

namespace {

Appearance::Choice toChoice(AppAppearance appearance)
{
    switch (appearance) {
    case AppAppearance::Light:
        return Appearance::Choice::Light;
    case AppAppearance::Dark:
        return Appearance::Choice::Dark;
    case AppAppearance::System:
        break;
    }
    return Appearance::Choice::System;
}

} // namespace

AppDelegate::AppDelegate(const LaunchOptions &options, QObject *parent)
    : AppDelegate(options, std::make_unique<AppState>(options.servicesEnabled), parent)
{ }

AppDelegate::AppDelegate(const LaunchOptions &options, std::unique_ptr<AppState> state, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_state(std::move(state))
{
    m_sound = new platform::SoundPlayer(QString(), this);
    installDesktopHooks();
}

AppDelegate::~AppDelegate()
{
    applicationWillTerminate();
    m_state->clock().cancelTimer(m_openDelayTimer);
    // The store's callbacks point at what is torn down here.
    m_state->onApprovalPresented = nullptr;
    m_state->onApprovalDismissed = nullptr;
    m_state->onOpenCommandCenter = nullptr;
    m_state->waitForAnswersWritten = nullptr;
    delete m_popup;
    delete m_commandCenter;
    delete m_hud;
    delete m_trayMenu;
}

MenuBarPopup *AppDelegate::popover()
{
    if (!m_popup && m_tray && !m_terminated)
        buildPopover();
    return m_popup;
}

void AppDelegate::installDesktopHooks()
{
    DesktopHooks hooks;
    QPointer<platform::SoundPlayer> sound = m_sound;
    hooks.playSound = [sound](ApprovalAlertSound name) {
        if (sound)
            sound->play(rawValue(name));
    };
    hooks.applyAppearance = [](AppAppearance appearance) { Appearance::setPreferred(toChoice(appearance)); };
    hooks.copyText = [](const QString &text) {
        if (QClipboard *clipboard = QGuiApplication::clipboard()) {
            clipboard->clear();
            clipboard->setText(text);
        }
    };
    hooks.openFolder = platform::openFolder;
    m_state->setDesktopHooks(std::move(hooks));
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_launched)
        return;
    m_launched = true;

    // 1. Render-and-quit.
    if (m_options.previewDirectory) {
        renderPreviews(*m_options.previewDirectory);
        QTimer::singleShot(0, this, [this] {
            if (m_exit)
                m_exit();
            else
                QCoreApplication::exit(0);
        });
        emit launchFinished();
        return;
    }

    // 2. No Dock icon to hide here; the window controller records the policy.
    // 3. The appearance preference.
    m_state->applyAppearance();

    // 4. The approval panel's controller and the Command Center's.
    m_hud = new ApprovalHUDWindowController(*m_state);
    m_commandCenter = new CommandCenterWindowController(*m_state);

    // 5. The store's callbacks, each holding its target weakly.
    QPointer<ApprovalHUDWindowController> hud = m_hud;
    QPointer<CommandCenterWindowController> commandCenter = m_commandCenter;
    m_state->onApprovalPresented = [hud](const ActiveApproval &) {
        if (hud)
            hud->show();
    };
    m_state->onApprovalDismissed = [hud] {
        if (hud)
            hud->dismiss();
    };
    m_state->onOpenCommandCenter = [commandCenter] {
        if (commandCenter)
            commandCenter->show();
    };

    buildTray();
    // Without a tray the popover opens from the Command Center's toolbar instead.
    QPointer<AppDelegate> owner = this;
    m_commandCenter->setPopoverOpener(
        [owner](QWidget *anchor) {
            if (MenuBarPopup *popup = owner ? owner->popover() : nullptr)
                popup->showBelow(anchor);
        },
        [] { return platform::Tray::isSystemTrayAvailable(); });

    // 6. The approval socket server.
    startSocketServer();

    // 7. The Command Center, a moment after launch, when it is to open. With no tray on
    // this desktop it always opens (unless started in the background): nothing else would
    // show that the application runs.
    QPointer<AppDelegate> self = this;
    const auto wantedOpen = [self] {
        const bool wanted = self->m_state->preferences().openWindowOnLaunch || self->m_state->showOnboarding()
            || !platform::Tray::isSystemTrayAvailable();
        return !self->m_options.background && wanted;
    };
    // A window that is to open is built while the delay runs, so it is only shown at its end.
    if (wantedOpen()) {
        QTimer::singleShot(0, this, [self] {
            if (self && !self->m_terminated && self->m_commandCenter)
                self->m_commandCenter->prepare();
        });
        // What the store publishes meanwhile is laid out as it comes (once per turn of the event
        // loop), not all when the window is shown.
        m_settleDuringDelay = connect(m_state.get(), &AppState::changed, this, [self] {
            if (!self || self->m_settleQueued)
                return;
            self->m_settleQueued = true;
            QTimer::singleShot(0, self, [self] {
                self->m_settleQueued = false;
                if (!self->m_terminated && self->m_commandCenter)
                    self->m_commandCenter->settle();
            });
        });
    }
    // The popover is built after the launch (and after the window above is prepared), or at its
    // first opening if that comes sooner: nothing it needs has to be ready before the delay runs.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->popover();
    });
    m_openDelayTimer = m_state->clock().startTimer(m_openDelay.count(), [self, wantedOpen] {
        if (!self)
            return;
        disconnect(self->m_settleDuringDelay);
        if (self->m_terminated)
            return;
        const bool open = wantedOpen();
        if (open && self->m_commandCenter)
            self->m_commandCenter->show();
        emit self->openDelayElapsed(open);
    });
    emit launchFinished();
}

void AppDelegate::startSocketServer()
{
    QPointer<AppDelegate> self = this;
    m_socketServer = std::make_unique<ApprovalSocketServer>(
        std::nullopt, [self](const ApprovalRequest &request, ApprovalResponder respond) {
            // Already on the main thread; without the delegate the server's own time-out answers.
            if (!self || self->m_terminated)
                return;
            self->m_state->enqueueApproval(request, ApprovalRespond(respond));
        });
    // Requests whose engine hung up or timed out leave the queue instead of waiting their turn.
    m_socketServer->setUnanswerableHandler([self] {
        if (self && !self->m_terminated)
            self->m_state->sweepUnanswerableApprovals();
    });
    ApprovalSocketServer *server = m_socketServer.get();
    m_state->waitForAnswersWritten
        = [server](std::chrono::milliseconds timeout) { return server->waitForAnswersWritten(timeout); };
    m_socketServer->start();
    // The data directory may be deleted while the app runs, the socket with it: listen again
    // once the monitor has made the directory again, and say where approvals are shown when
    // the socket cannot be bound.
    const auto publish = [self] {
        if (!self || !self->m_socketServer)
            return;
        ApprovalSocketServer *s = self->m_socketServer.get();
        self->m_state->reportApprovalSocketFailure(
            s->isRunning() ? std::nullopt : std::optional<QString>(s->startFailure()));
    };
    connect(m_state.get(), &AppState::dataDirectoryChanged, this, [self, publish] {
        if (self && !self->m_terminated && self->m_socketServer) {
            self->m_socketServer->listenAgainIfGone();
            publish();
            emit self->approvalSocketChecked();
        }
    });
    publish();
}

void AppDelegate::buildTray()
{
    m_tray = new platform::Tray(this);
    m_trayMenu = new QMenu;
    QAction *open = m_trayMenu->addAction(QStringLiteral("Open Command Center"));
    QAction *settings = m_trayMenu->addAction(QStringLiteral("Settings..."));
    m_trayMenu->addSeparator();
    QAction *quit = m_trayMenu->addAction(QStringLiteral("Quit"));
    connect(open, &QAction::triggered, this, &AppDelegate::applicationShouldHandleReopen);
    connect(settings, &QAction::triggered, this, &AppDelegate::openSettings);
    connect(quit, &QAction::triggered, this, &AppDelegate::quit);
    themeMenu(m_trayMenu);
    m_tray->setContextMenu(m_trayMenu);
    connect(m_tray, &platform::Tray::triggered, this, &AppDelegate::onTrayTriggered);

    connect(m_state.get(), &AppState::activeApprovalChanged, this, &AppDelegate::updateTray);
    connect(m_state.get(), &AppState::statusChanged, this, &AppDelegate::updateTray);
    connect(m_state.get(), &AppState::preferencesChanged, this, &AppDelegate::updateTray);
    connect(Appearance::instance(), &Appearance::changed, this, &AppDelegate::updateTray);
    updateTray();
    m_tray->show();
}

void AppDelegate::buildPopover()
{
    m_popup = new MenuBarPopup(m_state.get());
    // The popover never covers the approval panel it would be stacked above.
    QPointer<ApprovalHUDWindowController> hud = m_hud;
    m_popup->setKeepClearOf([hud]() -> QWidget * { return hud ? hud->panel() : nullptr; });
    // The "Settings..." command's key in the popover (the Command Center's own shell binds Ctrl+,
    // in its window: a second binding there would make the key ambiguous, and neither would act).
    auto *settingsKey = new QShortcut(settingsShortcut(), m_popup);
    connect(settingsKey, &QShortcut::activated, this, [this] {
        if (m_popup)
            m_popup->hide();
        openSettings();
    });
}

void AppDelegate::onTrayTriggered(const std::optional<QRect> &anchor)
{
    if (MenuBarPopup *popup = popover())
        popup->toggleAt(anchor);
}

QString AppDelegate::trayToolTip() const
{
    const auto &status = m_state->status();
    const MenuBarStatus bar = menuBarStatus(m_state->activeApproval().has_value(), m_state->policy().mode,
        status ? std::optional<quint64>(status->snapshot.totals.estTokensSaved) : std::nullopt);
    // The tray cannot draw text beside its icon: the metric, when switched on, goes here.
    if (m_state->preferences().showMenuBarMetric)
        return QStringLiteral("corvantix — ") + bar.metric;
    return QStringLiteral("corvantix");
}

void AppDelegate::updateTray()
{
    if (!m_tray)
        return;
    const auto &status = m_state->status();
    const MenuBarStatus bar = menuBarStatus(m_state->activeApproval().has_value(), m_state->policy().mode,
        status ? std::optional<quint64>(status->snapshot.totals.estTokensSaved) : std::nullopt);
    // The glyph follows the desktop's scheme, not the app's appearance preference; its halo of the
    // other tone keeps it readable on a panel that does not follow the scheme.
    const bool dark = Appearance::systemIsDark();
    const QColor color = GantrixTheme::ink().resolve(dark);
    if (bar.symbol != m_traySymbol || color != m_trayColor) {
        m_traySymbol = bar.symbol;
        m_trayColor = color;
        m_tray->setIcon(shellicons::trayIcon(bar.symbol, color, GantrixTheme::ink().resolve(!dark)));
    }
    m_tray->setToolTip(trayToolTip());
}

bool AppDelegate::applicationShouldHandleReopen()
{
    if (m_commandCenter)
        m_commandCenter->show();
    return true;
}

void AppDelegate::openSettings()
{
    m_state->visit(CommandTab::Settings);
    if (m_state->onOpenCommandCenter)
        m_state->onOpenCommandCenter();
}

void AppDelegate::applicationWillTerminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    ++m_terminateRuns;
    // 1. No more background work.
    m_state->stopPolling();
    // 2. Every pending approval answered while the socket still runs; the store waits
    // (bounded) until those answers are written.
    m_state->denyAllPendingOnShutdown();
    // 3. Stop listening; requests the store never saw (still on their way to this thread)
    // get the same answer instead of a closed connection; then remove the socket file.
    if (m_socketServer) {
        m_socketServer->stop();
        m_socketServer->answerEveryWaiting(AppState::quitResponse());
        m_socketServer->waitForAnswersWritten(m_state->timings().shutdownAnswerWait);
    }
    if (m_popup)
        m_popup->hide();
    emit terminated();
}

void AppDelegate::quit()
{
    applicationWillTerminate();
    if (m_exit)
        m_exit();
    else
        QCoreApplication::exit(0);
}

void AppDelegate::renderPreviews(const QString &directory)
{
    PreviewRenderer::renderAll(directory);
}

} // namespace gantrix
