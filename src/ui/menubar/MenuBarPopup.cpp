#include "ui/menubar/MenuBarPopup.h"

#include "core/store/AppState.h"
#include "ui/menubar/MenuBarPopoverView.h"
#include "core/menubar/PopoverPlacement.h"
#include "ui/platform/WindowCompositing.h"
#include "ui/foundation/NativeVibrancyView.h"
#include "ui/foundation/Painting.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace gantrix {

namespace {

// A tray click that closed the popup arrives this soon after the hide.
constexpr qint64 reopenGuardMs = 250;

QScreen *screenFor(QPoint point)
{
    if (QScreen *s = QGuiApplication::screenAt(point))
        return s;
    return QGuiApplication::primaryScreen();
}

} // namespace

MenuBarPopup::MenuBarPopup(AppState *state, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    setObjectName(QStringLiteral("corvantix.popover"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_view = new MenuBarPopoverView(state, this);
    layout->addWidget(m_view);
    connect(m_view, &MenuBarPopoverView::dismissRequested, this, &QWidget::hide);
    // Qt's own replay of the closing click is unreliable across windows; mousePressEvent hands it on.
    setAttribute(Qt::WA_NoMouseReplay);
    if (state) {
        // Built after launch, it starts from the request already shown, if any.
        if (state->activeApproval())
            m_shownApprovalId = state->activeApproval()->request.id;
        // A request that arrives takes the screen: the popover must not cover the approval panel.
        connect(state, &AppState::activeApprovalChanged, this, [this, state] {
            const QString id = state->activeApproval() ? state->activeApproval()->request.id : QString();
            if (!id.isEmpty() && id != m_shownApprovalId && isVisible())
                hide();
            m_shownApprovalId = id;
        });
    }
    applyCompositing();
}

void MenuBarPopup::applyCompositing()
{
    if (isVisible())
        return;
    const bool translucent = platform::translucentWindowsSupported();
    if (translucent != testAttribute(Qt::WA_TranslucentBackground)) {
        // The window's visual (with or without alpha) is chosen when it is created; a compositor
        // may have started or stopped since the last opening.
        if (testAttribute(Qt::WA_WState_Created))
            destroy();
        setAttribute(Qt::WA_TranslucentBackground, translucent);
    }
    m_translucent = translucent;
    m_view->setRoundedBackground(translucent);
    updateShape();
}

void MenuBarPopup::updateShape()
{
    // Without a compositor the corners are cut by the window system, as the approval panel's are.
    if (m_translucent) {
        clearMask();
        return;
    }
    setMask(platform::regionForPath(Paint::rounded(QRectF(rect()), MenuBarPopoverView::roundedCornerRadius)));
}

void MenuBarPopup::showAt(std::optional<QRect> anchor)
{
    open(anchor, false);
}

void MenuBarPopup::showBelow(const QWidget *button)
{
    if (!button) {
        open(std::nullopt, false);
        return;
    }
    open(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()), true);
}

void MenuBarPopup::open(std::optional<QRect> anchor, bool below)
{
    m_anchor = anchor && anchor->isValid() ? anchor : std::nullopt;
    m_pointer = QCursor::pos();
    m_belowAnchor = below;
    applyCompositing();
    adjustSize();
    watchKeptClear();
    place();
    show();
    raise();
    activateWindow();
    // Only now, with the popover up, can it be put under the panel (when it had no room beside it).
    place();
}

void MenuBarPopup::setKeepClearOf(std::function<QWidget *()> window)
{
    m_keepClearOf = std::move(window);
}

void MenuBarPopup::place()
{
    QScreen *screen = screenFor(m_anchor ? m_anchor->center() : m_pointer);
    const QRect full = screen ? screen->geometry() : QRect();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    QRect placed = m_belowAnchor && m_anchor ? menubar::popoverPlacementBelow(*m_anchor, size(), available)
                                             : menubar::popoverPlacement(m_anchor, m_pointer, size(), full, available);
    // The popover is stacked above every other window: it goes beside the approval panel, never on it.
    QWidget *keptClear = m_keptClear && m_keptClear->isVisible() ? m_keptClear.data() : nullptr;
    m_underKeptClear = false;
    if (keptClear) {
        if (const std::optional<QRect> clear
            = menubar::popoverPlacementClearOf(placed, keptClear->frameGeometry(), available))
            placed = *clear;
        else
            m_underKeptClear = true;
    }
    move(placed.topLeft());
    // No room beside the panel (a small screen): the popover goes under it instead. A window manager
    // does not stack a popup, so the popup itself is put below; raising the panel alone would leave
    // it under the popup there.
    if (m_underKeptClear && isVisible()) {
        platform::stackBelow(this, keptClear);
        keptClear->raise();
    }
}

void MenuBarPopup::watchKeptClear()
{
    QWidget *window = m_keepClearOf ? m_keepClearOf() : nullptr;
    if (window == m_keptClear)
        return;
    if (m_keptClear)
        m_keptClear->removeEventFilter(this);
    m_keptClear = window;
    if (window)
        window->installEventFilter(this);
}

void MenuBarPopup::toggleAt(std::optional<QRect> anchor)
{
    if (isVisible()) {
        hide();
        return;
    }
    if (m_sinceHidden.isValid() && m_sinceHidden.elapsed() < reopenGuardMs)
        return;
    showAt(anchor);
}

void MenuBarPopup::mousePressEvent(QMouseEvent *event)
{
    if (rect().contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A click outside closes the popover. When it lands on another of the app's windows (the
    // approval panel's Block) it is that window's click too: it is handed on, and its release follows
    // (the release still comes here, to the window that had the press).
    const QPoint global = event->globalPosition().toPoint();
    QWidget *target = QApplication::widgetAt(global);
    hide();
    if (!target || target->window() == this)
        return;
    m_forwardedPress = target;
    qApp->installEventFilter(this);
    QMouseEvent press(QEvent::MouseButtonPress, target->mapFromGlobal(event->globalPosition()), event->globalPosition(),
        event->button(), event->buttons(), event->modifiers());
    QCoreApplication::sendEvent(target, &press);
}

bool MenuBarPopup::eventFilter(QObject *watched, QEvent *event)
{
    // The approval panel moved, grew or came back while the popover is open: out of its way again.
    if (watched == m_keptClear && isVisible()
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    // The release of a click handed on: Qt may route it to the closed popover or drop it, so it is
    // taken from the window that receives it and given to the widget that got the press.
    if (event->type() != QEvent::MouseButtonRelease || !m_forwardedPress)
        return QWidget::eventFilter(watched, event);
    qApp->removeEventFilter(this);
    const QPointer<QWidget> target = m_forwardedPress;
    m_forwardedPress = nullptr;
    if (watched == target)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    QMouseEvent release(QEvent::MouseButtonRelease, target->mapFromGlobal(mouse->globalPosition()),
        mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers());
    QCoreApplication::sendEvent(target, &release);
    return true;
}

void MenuBarPopup::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MenuBarPopup::hideEvent(QHideEvent *event)
{
    if (m_keptClear)
        m_keptClear->removeEventFilter(this);
    m_keptClear = nullptr;
    m_underKeptClear = false;
    m_sinceHidden.start();
    m_wasActive = false;
    QWidget::hideEvent(event);
}

void MenuBarPopup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateShape();
    // Rows come and go with the status; keep the popover beside its anchor and on the screen.
    if (isVisible())
        place();
}

void MenuBarPopup::paintEvent(QPaintEvent *)
{
    if (!m_translucent)
        return;
    // The material under the popover's tint, as the platform's popover material lies under it:
    // the view's tint alone lets the windows behind read through its header. Together they leave
    // the panel tinted yet opaque to the eye.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Paint::fill(&p, Paint::rounded(QRectF(rect()), MenuBarPopoverView::roundedCornerRadius),
        NativeVibrancyView::tint(NativeVibrancyView::Material::popover, NativeVibrancyView::BlendingMode::behindWindow)
            .resolve(this));
}

bool MenuBarPopup::event(QEvent *event)
{
    // A popup normally closes on a click outside; a window manager that moves focus elsewhere
    // (another window raised by shortcut) must close it too.
    // Only after it was active: some window managers never activate a popup at all.
    if (event->type() == QEvent::WindowActivate)
        m_wasActive = true;
    if (event->type() == QEvent::WindowDeactivate && m_wasActive && isVisible())
        hide();
    return QWidget::event(event);
}

} // namespace gantrix
