#include "menubar/MenuBarPopup.h"

#include "menubar/MenuBarPopoverView.h"
#include "menubar/PopoverPlacement.h"
#include "platform/WindowCompositing.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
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
    place();
    show();
    raise();
    activateWindow();
}

void MenuBarPopup::place()
{
    QScreen *screen = screenFor(m_anchor ? m_anchor->center() : m_pointer);
    const QRect full = screen ? screen->geometry() : QRect();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QRect placed = m_belowAnchor && m_anchor
        ? menubar::popoverPlacementBelow(*m_anchor, size(), available)
        : menubar::popoverPlacement(m_anchor, m_pointer, size(), full, available);
    move(placed.topLeft());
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
    m_sinceHidden.start();
    m_wasActive = false;
    QWidget::hideEvent(event);
}

void MenuBarPopup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rows come and go with the status; keep the popover beside its anchor and on the screen.
    if (isVisible())
        place();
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
