#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QMenu;
class QSystemTrayIcon;

namespace gantrix::platform {

// The menu-bar item: a tray icon whose click opens a frameless popup window (the popover)
// at the icon, or at the pointer when the tray gives no geometry. The icon is shown even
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
    // The window shown on click; the tray takes ownership and makes it a popup.
    void setPopover(QWidget *popover);
    QWidget *popover() const { return m_popover; }
    // The context menu (right click); not owned.
    void setContextMenu(QMenu *menu);

    void show();
    bool isVisible() const;
    static bool isSystemTrayAvailable();

    // Opens the popover at the icon, or closes it when open.
    void togglePopover();
    void showPopover();
    void hidePopover();

    QSystemTrayIcon *trayIcon() const { return m_icon; }
    QString toolTip() const;

signals:
    void popoverShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSystemTrayIcon *m_icon = nullptr;
    QPointer<QWidget> m_popover;
    QElapsedTimer m_sinceHidden;
};

} // namespace gantrix::platform
