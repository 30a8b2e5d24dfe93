#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace gantrix {

class AppState;
class MenuBarPopoverView;

// The frameless window the tray item opens: it holds the popover, opens beside its anchor (the
// tray icon, a toolbar button, or the pointer when there is no geometry), and closes when it loses
// focus, on a click outside it or on Escape. Its corners are rounded either way: translucent
// where windows are composited, cut by the window system (opaque) elsewhere.
class MenuBarPopup : public QWidget
{
    Q_OBJECT
public:
    explicit MenuBarPopup(AppState *state, QWidget *parent = nullptr);

    MenuBarPopoverView *view() const { return m_view; }

    // Opens beside `anchor` (global coordinates); with no anchor, at the pointer. Each opening asks
    // the store for a silent refresh.
    void showAt(std::optional<QRect> anchor);

    // Opens under a button of another window (the Command Center's toolbar, for desktops without a
    // tray), or above it when the screen has no room below.
    void showBelow(const QWidget *button);

    // The tray icon's click: opens the popover, or closes it when it is open. A click on the icon
    // while the popover is open first closes it (the click lands outside the popup); that same
    // click must not open it again.
    void toggleAt(std::optional<QRect> anchor);

    bool isTranslucent() const { return m_translucent; }

    // The window the popover must not cover while that window is up (the approval panel, whose
    // Approve and Block would be hidden under it): asked at each placement, since the panel is
    // built anew for each run of requests. The popover opens clear of its frame and moves when it
    // moves or grows; where the screen leaves no room, the popover goes under that window.
    void setKeepClearOf(std::function<QWidget *()> window);
    // Whether the popover, finding no room beside that window, lies under it.
    bool isUnderKeptClear() const { return m_underKeptClear; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void open(std::optional<QRect> anchor, bool below);
    void place();
    void applyCompositing();
    void updateShape();
    void watchKeptClear();

    MenuBarPopoverView *m_view = nullptr;
    std::optional<QRect> m_anchor;
    QPoint m_pointer;
    bool m_belowAnchor = false;
    QElapsedTimer m_sinceHidden;
    bool m_wasActive = false;
    bool m_translucent = false;
    QString m_shownApprovalId; // the request the approval panel shows, if any
    QPointer<QWidget> m_forwardedPress; // the other window's widget that got the closing click
    std::function<QWidget *()> m_keepClearOf;
    QPointer<QWidget> m_keptClear; // the window watched while the popover is open
    bool m_underKeptClear = false;
};

} // namespace gantrix
