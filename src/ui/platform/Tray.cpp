/*
 * Wraps one QSystemTrayIcon, created as a child of the wrapper and so deleted with it, and turns
 * its activations into the triggered signal; the other methods pass straight through to that icon.
 */
#include "ui/platform/Tray.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace gantrix::platform {

Tray::Tray(QObject *parent)
    : QObject(parent)
    , m_icon(new QSystemTrayIcon(this))
{
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A right click arrives as Context and a middle click as MiddleClick; both stop here, so
        // opening the context menu does not also ask for the popover.
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
            return;
        const QRect geometry = m_icon->geometry();
        emit triggered(geometry.isValid() ? std::optional<QRect>(geometry) : std::nullopt);
    });
}

Tray::~Tray() = default;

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

} // namespace gantrix::platform
