#pragma once

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <functional>

class QAction;

class QTimer;
class QToolBar;
class QToolButton;
class QWidget;

namespace gantrix {

class AppState;

// Whether the application shows itself as a regular application (while the Command Center
// is open) or only as its tray item. Recorded for the desktop; Linux has no Dock to change.
enum class ActivationPolicy { Accessory, Regular };

// The Command Center: the one main window, built on first show() and kept after it is
// closed. Owns the toolbar (sidebar toggle, Back, Forward), keeps it in step with the store
// and hides it while onboarding fills the window.
class CommandCenterWindowController : public QObject
{
    Q_OBJECT
public:
    // Builds the window's content; the default is the Command Center's view. The window takes
    // ownership of what it returns.
    using ContentFactory = std::function<QWidget *(AppState &state)>;

    static const QString sidebarID; // "corvantix.toggleSidebar"
    static const QString backID; // "corvantix.history.back"
    static const QString forwardID; // "corvantix.history.forward"
    static const QString toolbarID; // "corvantix.window"
    static const QString flexibleSpaceID;

    explicit CommandCenterWindowController(AppState &state, ContentFactory content = {}, QObject *parent = nullptr);
    ~CommandCenterWindowController() override;

    // Shows the window, building it first when there is none; restores it when minimised
    // and brings it to the front.
    void show();
    // Builds the window, hidden, when there is none yet: one that is about to open.
    void prepare();
    // A built window still hidden: polished and laid out for what changed since, with the
    // geometry events its first showing would send, so that showing has little left to do.
    void settle();

    // The window's content for a store: the Command Center's view. Also what the preview
    // renderer draws.
    static QWidget *makeContent(AppState &state);

    QMainWindow *window() const { return m_window; }
    QToolBar *toolbar() const { return m_toolbar; }
    QAction *sidebarItem() const { return m_sidebarItem; }
    QAction *backItem() const { return m_backItem; }
    QAction *forwardItem() const { return m_forwardItem; }

    // The toolbar's identifiers in order, and the item for one (null for any other).
    static QStringList toolbarDefaultItemIdentifiers();
    static QStringList toolbarAllowedItemIdentifiers();
    QAction *toolbarItem(const QString &identifier) const;

    void goBack();
    void goForward();
    void toggleSidebar();

    // Without a tray the popover has no icon to open from: the toolbar then carries a button
    // that opens it below itself. `trayAvailable` is asked each time the window is shown,
    // since a tray can start (or stop) while the app runs.
    using PopoverOpener = std::function<void(QWidget *anchor)>;
    void setPopoverOpener(PopoverOpener open, std::function<bool()> trayAvailable);
    QAction *popoverItem() const { return m_popoverItem; }

    ActivationPolicy activationPolicy() const { return m_policy; }
    // After the window closes, the application returns to the accessory policy this much
    // later unless the window is shown again meanwhile.
    void setPolicyResetDelay(std::chrono::milliseconds delay) { m_policyResetDelay = delay; }

signals:
    void activationPolicyChanged(ActivationPolicy policy);
    void windowBuilt();

private:
    void build();
    void updateHistoryItems();
    void updateSidebarAndToolbar();
    void windowWillClose();
    void setPolicy(ActivationPolicy policy);
    void applyTheme();
    void updatePopoverItem();

    AppState &m_state;
    ContentFactory m_content;
    QPointer<QMainWindow> m_window;
    QToolBar *m_toolbar = nullptr;
    QAction *m_sidebarItem = nullptr;
    QAction *m_backItem = nullptr;
    QAction *m_forwardItem = nullptr;
    QAction *m_popoverItem = nullptr;
    QToolButton *m_popoverButton = nullptr;
    QAction *m_popoverSlot = nullptr; // the toolbar's place for the button: hiding it hides the button
    PopoverOpener m_openPopover;
    std::function<bool()> m_trayAvailable;
    QTimer *m_policyResetTimer = nullptr;
    std::chrono::milliseconds m_policyResetDelay{150};
    ActivationPolicy m_policy = ActivationPolicy::Accessory;
};

} // namespace gantrix
