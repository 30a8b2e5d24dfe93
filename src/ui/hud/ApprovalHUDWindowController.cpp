#include "ui/hud/ApprovalHUDWindowController.h"

#include "core/hud/AppStateHudHost.h"
#include "ui/hud/ApprovalHUDPanel.h"
#include "core/hud/ApprovalHUDModel.h"
#include "ui/hud/ApprovalHUDView.h"
#include "core/hud/HudClock.h"
#include "core/hud/HudPlacement.h"
#include "core/hud/PresenceCheckBridge.h"
#include "core/store/AppState.h"
#include "core/platform/AccessibilitySettings.h"
#include "core/platform/PresenceCheck.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/Painting.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWindow>

#include <cmath>

namespace gantrix {

namespace {

// The screen under the pointer, else the primary one, else any.
QScreen *activeScreen()
{
    if (QScreen *screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen;
    const QList<QScreen *> screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

} // namespace

// ---- ApprovalHUDWindowController

ApprovalHUDWindowController::ApprovalHUDWindowController(AppState &store, QObject *parent)
    : ApprovalHUDWindowController(store, Options{}, parent)
{ }

ApprovalHUDWindowController::ApprovalHUDWindowController(AppState &store, Options options, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_options(std::move(options))
    , m_clock(m_options.clock ? m_options.clock : systemHudClock())
    , m_presenceCheck(m_options.presenceCheck ? m_options.presenceCheck
                                              : std::shared_ptr<PresenceCheck>(PresenceCheck::createDefault()))
{
    if (m_presenceCheck)
        m_presence = std::make_unique<PresenceCheckBridge>(*m_presenceCheck);
    m_host = std::make_unique<AppStateHudHost>(m_store, *m_clock);
    ApprovalHUDModel::Options modelOptions;
    modelOptions.staticPreview = GantrixTheme::isStaticPreview();
    modelOptions.reduceMotion = AccessibilitySettings::reduceMotion();
    m_model = std::make_unique<ApprovalHUDModel>(*m_host, m_presence.get(), m_clock, modelOptions);
    // The card follows the store between show() calls too (the queue count, the policy).
    connect(&m_store, &AppState::activeApprovalChanged, m_model.get(), &ApprovalHUDModel::sync);
    // A queue change that keeps the shown request moves only its "+N queued" count.
    connect(&m_store, &AppState::approvalQueueChanged, this, [this] {
        if (m_panel)
            m_panel->view()->refreshQueueCount();
    });
    // An answer cut off on the socket reached the engine as the time-out deny: the card says so.
    connect(&m_store, &AppState::approvalAnswerSettled, m_model.get(), &ApprovalHUDModel::answerSettled);
    // The policy (confirmation for critical commands) arrives with each status.
    connect(&m_store, &AppState::statusChanged, m_model.get(), &ApprovalHUDModel::changed);
    connect(AccessibilitySettings::instance(), &AccessibilitySettings::changed, m_model.get(),
        [model = m_model.get()] { model->setReduceMotion(AccessibilitySettings::reduceMotion()); });
}

ApprovalHUDWindowController::~ApprovalHUDWindowController()
{
    delete m_panel.data();
}

void ApprovalHUDWindowController::show()
{
    m_fadeGeneration = 0;
    m_model->setReduceMotion(AccessibilitySettings::reduceMotion());
    m_model->sync();
    if (m_panel) {
        m_panel->setWindowOpacity(1.0);
        resizeToFit(m_panel, false);
        positionPanel(m_panel);
        bringForward(m_panel);
        return;
    }
    auto *panel = new ApprovalHUDPanel(*m_model);
    if (m_options.copyText)
        panel->view()->setCopyText(m_options.copyText);
    panel->view()->setHomeDirectory(m_store.homeDirectory());
    resizeToFit(panel, true);
    positionPanel(panel);
    m_panel = panel;
    bringForward(panel);
}

void ApprovalHUDWindowController::bringForward(ApprovalHUDPanel *panel)
{
    panel->show();
    panel->raise();
    // Key window, so the HUD's shortcuts reach it; the model holds Approve back for the first
    // second of each request, so a keystroke or click meant for another window cannot approve.
    panel->activateWindow();
    panel->setFocus(Qt::ActiveWindowFocusReason);
}

void ApprovalHUDWindowController::dismiss()
{
    m_fadeGeneration = 0;
    if (!m_panel)
        return;
    const int duration = AccessibilitySettings::reduceMotion() ? 80 : 150;
    auto *fade = new QPropertyAnimation(m_panel, "windowOpacity", m_panel);
    fade->setDuration(duration);
    fade->setStartValue(m_panel->windowOpacity());
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->start(QAbstractAnimation::DeleteWhenStopped);

    const quint64 generation = ++m_nextGeneration;
    m_fadeGeneration = generation;
    QPointer<ApprovalHUDPanel> fading = m_panel;
    QPointer<ApprovalHUDWindowController> self(this);
    m_clock->startTimer(duration, [self, fading, generation] {
        // A show() during the fade wins: it cleared the generation.
        if (!self || !fading || self->m_fadeGeneration != generation || self->m_panel != fading)
            return;
        self->m_fadeGeneration = 0;
        self->m_panel = nullptr;
        fading->hide();
        // Gone now, not later: the panel reads the model, which may not outlive a deferred delete.
        delete fading.data();
        self->m_model->reset();
    });
}

void ApprovalHUDWindowController::resizeToFit(ApprovalHUDPanel *panel, bool allowShrink)
{
    QScreen *screen = activeScreen();
    std::optional<QRect> visible;
    if (screen)
        visible = screen->availableGeometry();
    panel->view()->refresh();
    const QSize size = HudPlacement::panelSize(panel->fittingSize(), visible, allowShrink ? 0 : panel->height());
    panel->resize(size);
}

void ApprovalHUDWindowController::positionPanel(ApprovalHUDPanel *panel)
{
    QScreen *screen = activeScreen();
    if (!screen)
        return;
    panel->move(
        HudPlacement::panelOrigin(m_store.preferences().hudPosition, screen->availableGeometry(), panel->size()));
}

} // namespace gantrix
