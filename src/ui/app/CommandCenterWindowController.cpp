/*
 * Builds one main window around content for the store, and keeps its toolbar, colours and the
 * application's activation policy in step with what happens to it. The actions exist from
 * construction on, while the window and toolbar wait for prepare() or show(), which both go
 * through build(). From then on signals from the store and the appearance drive the updates, and
 * user clicks go back to the store through the actions. Closing hides the window and starts a
 * timer that drops the policy to Accessory unless the window is visible again by then.
 */
#include "ui/app/CommandCenterWindowController.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "ui/commandcenter/CommandCenterView.h"
#include "core/store/AppState.h"
#include "ui/platform/Appearance.h"
#include "ui/platform/Symbols.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/Keycap.h"

namespace gantrix {

// These strings double as object names on the actions, the spacer, the toolbar and the window.
// toolbarID is given to both window and toolbar, so a lookup by that name needs the type as well.
const QString CommandCenterWindowController::sidebarID = QStringLiteral("corvantix.toggleSidebar");
const QString CommandCenterWindowController::backID = QStringLiteral("corvantix.history.back");
const QString CommandCenterWindowController::forwardID = QStringLiteral("corvantix.history.forward");
const QString CommandCenterWindowController::toolbarID = QStringLiteral("corvantix.window");
const QString CommandCenterWindowController::flexibleSpaceID = QStringLiteral("NSToolbarFlexibleSpaceItem");

namespace {

constexpr struct
{
    int windowWidth = 960;
    int windowHeight = 640;
    int minimumWidth = 560;
    int minimumHeight = 460;
    double toolbarSymbolSize = 12;
    double disabledSymbolOpacity = 0.3;
    int toolbarButtonWidth = 28;
    int toolbarIconSize = 14;
} kMetrics;

// The window reports its close to the controller; closing only hides it, so it is kept.
class CommandCenterWindow : public QMainWindow
{
public:
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // The base class runs first because it settles whether the event is accepted; a close that
        // was refused is not reported.
        QMainWindow::closeEvent(event);
        if (event->isAccepted() && onClose)
            onClose();
    }
    void changeEvent(QEvent *event) override
    {
        QMainWindow::changeEvent(event);
        // Colours are resolved at paint time, so a repaint is enough to pick up the new ones.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            update();
    }
    // Painted, not only auto-filled: a rendered image of the window (which draws no window
    // background of its own) must carry it too, or dark text vanishes on a white viewer.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), GantrixTheme::windowBg().resolve(this));
    }
};

// A toolbar symbol with its own disabled look: the style's generated one is brighter than the
// enabled ink on a dark window.
QIcon toolbarIcon(const QString &symbol, const QWidget *window)
{
    const double box = Symbols::boxSize(kMetrics.toolbarSymbolSize);
    QIcon icon;
    const auto add = [&](const DynamicColor &color, QIcon::Mode mode) {
        // Drawn at twice the logical size for sharp edges on dense screens. With the pixel ratio
        // set to 2 the painter still works in logical units: a box of 14.3 would get ceil(28.6) =
        // 29 pixels a side, yet the symbol is painted into 14.3 units.
        QPixmap pixmap(int(std::ceil(box * 2)), int(std::ceil(box * 2)));
        pixmap.setDevicePixelRatio(2);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        Symbols::paint(&painter, QRectF(0, 0, box, box), symbol, color.resolve(window), kMetrics.toolbarSymbolSize);
        // The painter must let go of the pixmap before the icon takes its copy.
        painter.end();
        icon.addPixmap(pixmap, mode);
    };
    add(GantrixTheme::ink(), QIcon::Normal);
    add(GantrixTheme::ink().opacity(kMetrics.disabledSymbolOpacity), QIcon::Disabled);
    return icon;
}

// The toolbar sits in the window's own background, as a transparent title bar would: no
// gradient and no frame of the widget style.
class CommandCenterToolBar : public QToolBar
{
public:
    using QToolBar::QToolBar;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), GantrixTheme::windowBg().resolve(this));
    }
};

// The default action supplies the button's icon, tooltip, enabled state and click. The accessible
// name is copied just once here, so an action whose text changes later needs its button renamed
// too, as updateSidebarAndToolbar() does.
QToolButton *makeToolbarButton(QToolBar *bar, QAction *action)
{
    auto *button = new QToolButton(bar);
    button->setDefaultAction(action);
    button->setAutoRaise(true); // the border shows only while the pointer is inside
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setFixedWidth(kMetrics.toolbarButtonWidth);
    button->setIconSize(QSize(kMetrics.toolbarIconSize, kMetrics.toolbarIconSize));
    button->setAccessibleName(action->text());
    return button;
}

} // namespace

CommandCenterWindowController::CommandCenterWindowController(AppState &state, ContentFactory content, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_content(std::move(content))
{
    // The actions belong to the controller, not the window, so callers can use them before
    // anything is built.
    m_sidebarItem = new QAction(QStringLiteral("Toggle Sidebar"), this);
    m_sidebarItem->setObjectName(sidebarID);
    // The key itself is bound by the window's content (its hidden shortcuts); two actions on one
    // key would make it ambiguous and neither would fire. The tooltip names it.
    m_backItem = new QAction(QStringLiteral("Back"), this);
    m_backItem->setObjectName(backID);
    m_forwardItem = new QAction(QStringLiteral("Forward"), this);
    m_forwardItem->setObjectName(forwardID);
    m_popoverItem = new QAction(QStringLiteral("Show Status"), this);
    // Stays hidden until updatePopoverItem() finds an opener and no tray.
    m_popoverItem->setVisible(false);
    for (QAction *item : {m_sidebarItem, m_backItem, m_forwardItem, m_popoverItem})
        item->setToolTip(item->text());
    connect(m_popoverItem, &QAction::triggered, this, [this] {
        // The opener arrives through setPopoverOpener() and the button through build(), in either
        // order, so both are checked.
        if (m_openPopover && m_popoverButton)
            m_openPopover(m_popoverButton);
    });
    connect(m_sidebarItem, &QAction::triggered, this, &CommandCenterWindowController::toggleSidebar);
    connect(m_backItem, &QAction::triggered, this, &CommandCenterWindowController::goBack);
    connect(m_forwardItem, &QAction::triggered, this, &CommandCenterWindowController::goForward);

    m_policyResetTimer = new QTimer(this);
    m_policyResetTimer->setSingleShot(true);
    connect(m_policyResetTimer, &QTimer::timeout, this, [this] {
        // Looked at when the delay ends, not when the close began: a window that is back on screen
        // keeps the Regular policy.
        if (m_window && m_window->isVisible())
            return;
        setPolicy(ActivationPolicy::Accessory);
    });
}

CommandCenterWindowController::~CommandCenterWindowController()
{
    // The window has no Qt parent, so the controller must delete it. The guarded pointer is null
    // if none was built, and deleting null does nothing.
    delete m_window;
}

QWidget *CommandCenterWindowController::makeContent(AppState &state)
{
    return new CommandCenterView(state);
}

QStringList CommandCenterWindowController::toolbarDefaultItemIdentifiers()
{
    // build() adds the widgets by hand in this same order and does not read this list, so a change
    // here must be made there too. The popover button is left out of it.
    return {sidebarID, flexibleSpaceID, backID, forwardID};
}

QStringList CommandCenterWindowController::toolbarAllowedItemIdentifiers()
{
    return toolbarDefaultItemIdentifiers();
}

QAction *CommandCenterWindowController::toolbarItem(const QString &identifier) const
{
    if (identifier == backID)
        return m_backItem;
    if (identifier == forwardID)
        return m_forwardItem;
    if (identifier == sidebarID)
        return m_sidebarItem;
    // The flexible space also ends here: it is a plain widget with no action behind it.
    return nullptr;
}

void CommandCenterWindowController::setPolicy(ActivationPolicy policy)
{
    // Showing an already open window again therefore emits no signal.
    if (m_policy == policy)
        return;
    m_policy = policy;
    emit activationPolicyChanged(policy);
}

void CommandCenterWindowController::prepare()
{
    if (m_window)
        return;
    build();
    settle();
    // Given its native window now (which draws the window icon at every size the window
    // manager may ask for).
    m_window->winId();
}

namespace {

// What showing a widget first does to it and its children: the move and resize events held
// back while it was hidden.
void sendPendingGeometryEvents(QWidget *widget)
{
    // Clearing each flag after its event keeps the real first showing from sending it a second
    // time. A widget is handled before its children, since its resize may move or resize them and
    // so set their flags.
    if (widget->testAttribute(Qt::WA_PendingMoveEvent)) {
        QMoveEvent event(widget->pos(), widget->pos());
        QCoreApplication::sendEvent(widget, &event);
        widget->setAttribute(Qt::WA_PendingMoveEvent, false);
    }
    if (widget->testAttribute(Qt::WA_PendingResizeEvent)) {
        QResizeEvent event(widget->size(), QSize());
        QCoreApplication::sendEvent(widget, &event);
        widget->setAttribute(Qt::WA_PendingResizeEvent, false);
    }
    for (QObject *child : widget->children()) {
        // Children that are windows themselves have a showing of their own and are left alone.
        if (auto *w = qobject_cast<QWidget *>(child); w && !w->isWindow())
            sendPendingGeometryEvents(w);
    }
}

} // namespace

void CommandCenterWindowController::settle()
{
    if (!m_window || m_window->isVisible())
        return;
    m_window->ensurePolished();
    // The layout runs first, so the events below carry final sizes.
    if (QLayout *layout = m_window->layout())
        layout->activate();
    sendPendingGeometryEvents(m_window);
}

void CommandCenterWindowController::show()
{
    // Stops a reset still pending from a recent close, which would otherwise compete with this
    // showing.
    m_policyResetTimer->stop();
    setPolicy(ActivationPolicy::Regular);
    if (!m_window)
        build();
    // Comes after build(), which creates the toolbar's slot for the button, and asks about the
    // tray afresh.
    updatePopoverItem();
    // A plain show() would leave a minimised window minimised.
    if (m_window->isMinimized())
        m_window->showNormal();
    else
        m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void CommandCenterWindowController::build()
{
    auto *window = new CommandCenterWindow;
    window->setObjectName(toolbarID);
    window->setWindowTitle(QStringLiteral("corvantix"));
    // Closing must leave the object alive, because show() reuses it with its content and
    // connections.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->onClose = [this] { windowWillClose(); };

    QWidget *content = m_content ? m_content(m_state) : nullptr;
    // A missing factory, or one that returns null, falls back to the standard view.
    if (!content)
        content = makeContent(m_state);
    window->setCentralWidget(content);

    m_toolbar = new CommandCenterToolBar(window);
    m_toolbar->setObjectName(toolbarID);
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Without this, a right-click would offer the main window's own menu, from which the toolbar
    // can be hidden.
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolbar->addWidget(makeToolbarButton(m_toolbar, m_sidebarItem));
    auto *flexible = new QWidget(m_toolbar);
    flexible->setObjectName(flexibleSpaceID);
    // The expanding spacer takes up the spare width and pushes the buttons after it to the far
    // edge.
    flexible->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbar->addWidget(flexible);
    m_toolbar->addWidget(makeToolbarButton(m_toolbar, m_backItem));
    m_toolbar->addWidget(makeToolbarButton(m_toolbar, m_forwardItem));
    m_popoverButton = makeToolbarButton(m_toolbar, m_popoverItem);
    m_popoverSlot = m_toolbar->addWidget(m_popoverButton);
    window->addToolBar(Qt::TopToolBarArea, m_toolbar);

    connect(&m_state, &AppState::historyChanged, this, &CommandCenterWindowController::updateHistoryItems);
    // The signal reports later changes only, so the present state is read once by hand.
    updateHistoryItems();

    window->resize(kMetrics.windowWidth, kMetrics.windowHeight);
    window->setMinimumSize(kMetrics.minimumWidth, kMetrics.minimumHeight);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        // Centres on the area left free by panels. For an area of 1920 by 1080 at the origin,
        // QRect gives the centre as (959, 539), so the window lands at (479, 219). With no screen
        // the position is left to the system.
        window->move(avail.center() - QPoint(kMetrics.windowWidth / 2, kMetrics.windowHeight / 2));
    }
    // applyTheme() returns at once while this is null, so the pointer must be set before the call
    // below.
    m_window = window;

    applyTheme();
    connect(Appearance::instance(), &Appearance::changed, this, &CommandCenterWindowController::applyTheme);

    // Only now, with the window stored, follow the sidebar and the onboarding state.
    connect(&m_state, &AppState::sidebarChanged, this, &CommandCenterWindowController::updateSidebarAndToolbar);
    connect(&m_state, &AppState::showOnboardingChanged, this, &CommandCenterWindowController::updateSidebarAndToolbar);
    updateSidebarAndToolbar();
    // Emitted last, so a listener finds the toolbar, icons and texts in place.
    emit windowBuilt();
}

void CommandCenterWindowController::applyTheme()
{
    if (!m_window)
        return;
    // Starts from the window's current palette and replaces four roles, leaving the others as they
    // were. The icons are redrawn as well, because their colours are fixed in the pixmaps and do
    // not follow a palette.
    QPalette palette = m_window->palette();
    const QColor bg = GantrixTheme::windowBg().resolve(m_window);
    const QColor ink = GantrixTheme::ink().resolve(m_window);
    palette.setColor(QPalette::Window, bg);
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Button, bg);
    palette.setColor(QPalette::ButtonText, ink);
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(true);
    m_sidebarItem->setIcon(toolbarIcon(QStringLiteral("sidebar.left"), m_window));
    m_backItem->setIcon(toolbarIcon(QStringLiteral("chevron.left"), m_window));
    m_forwardItem->setIcon(toolbarIcon(QStringLiteral("chevron.right"), m_window));
    m_popoverItem->setIcon(toolbarIcon(QStringLiteral("menubar.rectangle"), m_window));
}

void CommandCenterWindowController::setPopoverOpener(PopoverOpener open, std::function<bool()> trayAvailable)
{
    m_openPopover = std::move(open);
    m_trayAvailable = std::move(trayAvailable);
    // Takes effect on a window already built; before that it sets the action alone, and show()
    // repeats the check.
    updatePopoverItem();
}

void CommandCenterWindowController::updatePopoverItem()
{
    // Without an availability function the tray counts as absent, so the button shows. Without an
    // opener it stays hidden, as it would have nothing to open.
    const bool needed = m_openPopover && !(m_trayAvailable && m_trayAvailable());
    m_popoverItem->setVisible(needed);
    if (m_popoverSlot)
        m_popoverSlot->setVisible(needed);
}

void CommandCenterWindowController::updateHistoryItems()
{
    const CommandHistory &history = m_state.history();
    // A disabled action makes its button use the fainter pixmap that toolbarIcon() added for that
    // mode.
    m_backItem->setEnabled(history.canGoBack());
    m_forwardItem->setEnabled(history.canGoForward());
}

void CommandCenterWindowController::updateSidebarAndToolbar()
{
    // The text names what the next click will do, not the present state.
    const QString text
        = m_state.sidebar().isShown() ? QStringLiteral("Collapse Sidebar") : QStringLiteral("Expand Sidebar");
    m_sidebarItem->setText(text);
    // The constructor set the tooltip explicitly, so it no longer follows the action's text and
    // has to be set again.
    m_sidebarItem->setToolTip(
        text + QStringLiteral(" (%1)").arg(shortcutText(QKeySequence(Qt::CTRL | Qt::META | Qt::Key_S))));
    if (m_toolbar) {
        // No pointer to the sidebar button is kept, so it is found by its action.
        for (QToolButton *button : m_toolbar->findChildren<QToolButton *>()) {
            if (button->defaultAction() == m_sidebarItem)
                button->setAccessibleName(text);
        }
        m_toolbar->setVisible(!m_state.showOnboarding());
    }
}

void CommandCenterWindowController::goBack()
{
    m_state.goBack();
}

void CommandCenterWindowController::goForward()
{
    m_state.goForward();
}

void CommandCenterWindowController::toggleSidebar()
{
    // Passes the request on without touching the toolbar: the text and tooltip change when the
    // store emits sidebarChanged. Back and Forward likewise wait for historyChanged.
    m_state.toggleSidebar();
}

void CommandCenterWindowController::windowWillClose()
{
    m_policyResetTimer->stop();
    // The window is still visible at this point, as Qt hides it after the close event returns; the
    // timer's check therefore has to come later. With the default of 150 ms, a window shown again
    // 100 ms after closing causes no policy change, since show() stops the timer.
    m_policyResetTimer->start(m_policyResetDelay);
}

} // namespace gantrix
