#pragma once

#include <QIcon>
#include <QObject>
#include <QRect>
#include <QString>

#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace gantrix::platform {

// The menu-bar item: a tray icon whose click asks for the popover. The icon is shown even
// when no tray runs, so it appears as soon as one starts; the tray cannot draw text beside
// its icon, so the metric goes in the tooltip.
class Tray : public QObject
{
    Q_OBJECT
public:
    explicit Tray(QObject *parent = nullptr);
    ~Tray() override;

    void setIcon(const QIcon &icon);
    void setToolTip(const QString &text);
    QString toolTip() const;
    // The context menu (right click); not owned.
    void setContextMenu(QMenu *menu);

    void show();
    bool isVisible() const;
    static bool isSystemTrayAvailable();

    QSystemTrayIcon *trayIcon() const { return m_icon; }

signals:
    // A click on the icon, with the icon's geometry when the tray reports one (the popover
    // opens beside it, or at the pointer without one).
    void triggered(const std::optional<QRect> &iconGeometry);

private:
    QSystemTrayIcon *m_icon = nullptr;
};

} // namespace gantrix::platform
