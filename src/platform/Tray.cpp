#include "platform/Tray.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>

namespace gantrix::platform {

namespace {
// A click on the icon while the popup is open first closes the popup (a press outside it),
// then reaches the icon; within this time that click must not open it again.
constexpr qint64 kReopenGuardMs = 250;
constexpr int kGap = 6;
} // namespace

Tray::Tray(QObject *parent)
    : QObject(parent)
    , m_icon(new QSystemTrayIcon(this))
{
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            togglePopover();
    });
}

Tray::~Tray()
{
    delete m_popover;
}

void Tray::setIcon(const QIcon &icon)
{
    m_icon->setIcon(icon);
}

void Tray::setToolTip(const QString &text)
{
    m_icon->setToolTip(text);
}

QString Tray::toolTip() const
{
    return m_icon->toolTip();
}

void Tray::setPopover(QWidget *popover)
{
    if (m_popover == popover)
        return;
    delete m_popover;
    m_popover = popover;
    if (!popover)
        return;
    popover->setParent(nullptr);
    popover->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    popover->installEventFilter(this);
}

void Tray::setContextMenu(QMenu *menu)
{
    m_icon->setContextMenu(menu);
}

void Tray::show()
{
    // Shown whether or not a tray runs now: Qt embeds it when one appears later.
    m_icon->show();
}

bool Tray::isVisible() const
{
    return m_icon->isVisible();
}

bool Tray::isSystemTrayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void Tray::togglePopover()
{
    if (!m_popover)
        return;
    if (m_popover->isVisible()) {
        hidePopover();
        return;
    }
    if (m_sinceHidden.isValid() && m_sinceHidden.elapsed() < kReopenGuardMs)
        return;
    showPopover();
}

void Tray::showPopover()
{
    if (!m_popover)
        return;
    m_popover->adjustSize();
    const QSize size = m_popover->size();
    const QRect iconRect = m_icon->geometry();
    const QPoint anchor = iconRect.isValid() ? iconRect.center() : QCursor::pos();
    QScreen *screen = QGuiApplication::screenAt(anchor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size);

    // Below the icon when it sits in the upper half of the screen, above it otherwise;
    // centred on it horizontally; always kept inside the screen.
    QPoint pos;
    const QRect ref = iconRect.isValid() ? iconRect : QRect(anchor, QSize(1, 1));
    pos.setX(ref.center().x() - size.width() / 2);
    if (ref.center().y() < avail.center().y())
        pos.setY(ref.bottom() + kGap);
    else
        pos.setY(ref.top() - kGap - size.height());
    pos.setX(
        std::clamp(pos.x(), avail.left() + kGap, std::max(avail.left() + kGap, avail.right() - size.width() - kGap)));
    pos.setY(
        std::clamp(pos.y(), avail.top() + kGap, std::max(avail.top() + kGap, avail.bottom() - size.height() - kGap)));
    m_popover->move(pos);
    m_popover->show();
    m_popover->raise();
    m_popover->activateWindow();
    emit popoverShown();
}

void Tray::hidePopover()
{
    if (m_popover && m_popover->isVisible())
        m_popover->hide();
}

bool Tray::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popover && event->type() == QEvent::Hide)
        m_sinceHidden.start();
    return QObject::eventFilter(watched, event);
}

} // namespace gantrix::platform
