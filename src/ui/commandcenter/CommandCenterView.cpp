/*
 * Lays out and runs the window's content: a sidebar column, a pane that scrolls one tab at a time,
 * a dimmer, a toast, shortcuts, a workspace sheet, and an onboarding flow that takes the shell's
 * place. Most user actions only change AppState, and the view follows through the signals the
 * store sends back. geometryNow() derives the sizes from the window, the store and the live
 * divider width; relayout() places the outer parts and hands over to layoutContent(), which sizes
 * the tab. The tab, the sheet and the onboarding flow come and go while the view lives, so they
 * are held in guarded pointers.
 */
#include "ui/commandcenter/CommandCenterView.h"

#include "ui/commandcenter/CommandTabFactory.h"
#include "ui/commandcenter/CommandTabView.h"
#include "ui/commandcenter/ToastPill.h"
#include "ui/commandcenter/sidebar/CommandSidebar.h"
#include "ui/commandcenter/sidebar/ProjectSearch.h"
#include "ui/commandcenter/sidebar/SidebarDivider.h"
#include "ui/commandcenter/sidebar/SidebarMetrics.h"
#include "core/store/AppState.h"
#include "ui/foundation/ThemedScrollBar.h"
#include "ui/foundation/AnimatedValue.h"
#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/Keycap.h"

#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace gantrix {

namespace {

const QString fenceIdentifier = QStringLiteral("workspace-fence");

constexpr double kSidebarEdgeWidth = 0.5; // the hairline on the sidebar column's trailing edge

// A change of the current tab fades the content pane with this curve.
MotionPreset tabChangeMotion()
{
    return MotionPreset::easeOut(0.13);
}

// The content pane's background: the sidebar grey behind the Overview, the window colour
// behind every other tab.
class PaneBackground : public QWidget
{
public:
    // Takes a function rather than a tab, so each paint asks for the current place. A change of
    // place still needs an update(), which onHistoryChanged() makes.
    explicit PaneBackground(std::function<CommandTab()> tab, QWidget *parent)
        : QWidget(parent)
        , m_tab(std::move(tab))
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const DynamicColor &bg = m_tab() == CommandTab::Overview ? GantrixTheme::sidebarBg() : GantrixTheme::windowBg();
        p.fillRect(rect(), bg.resolve(this));
    }

private:
    std::function<CommandTab()> m_tab;
};

// The sidebar column: its grey, and the hairline on its trailing edge.
class SidebarColumn : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), GantrixTheme::sidebarSurface().resolve(this));
        p.fillRect(QRectF(width() - kSidebarEdgeWidth, 0, kSidebarEdgeWidth, height()),
            GantrixTheme::panelStroke().resolve(this));
    }
};

// The veil over the content while the overlay sidebar is up; a click on it closes the overlay.
class Dimmer : public QWidget
{
public:
    Dimmer(std::function<void()> tapped, QWidget *parent)
        : QWidget(parent)
        , m_tapped(std::move(tapped))
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), GantrixTheme::overlayDimmer().resolve(this));
    }
    // Acts on release, and only inside the veil, so a press can be called off by dragging out of
    // the widget.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_tapped();
    }
    // A plain QWidget ignores a press, which would then go on to the parent. Accepting it keeps
    // the click here, together with its release.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

private:
    std::function<void()> m_tapped;
};

// Fades a widget in with `preset`; nothing under Reduce Motion or while animations are settled.
// The effect is taken off once the fade is done, so the widget draws as usual afterwards.
void fadeIn(QWidget *widget, const MotionPreset &preset)
{
    const auto motion = GantrixMotion::choose(preset, GantrixMotion::Reduced::None);
    if (!widget || !motion)
        return;
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    // The widget owns the effect and deletes the one it had before, along with the animation that
    // is that effect's child. A second fade therefore replaces a running one.
    widget->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(motion->durationMs());
    fade->setEasingCurve(motion->easing());
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    QObject::connect(fade, &QPropertyAnimation::finished, widget, [widget, effect] {
        // Not from inside the animation's own signal: removing the effect deletes the animation.
        QMetaObject::invokeMethod(
            widget,
            [widget, effect = QPointer<QGraphicsEffect>(effect)] {
                // A newer fade may have set its own effect before this queued call runs. The guard
                // and the comparison leave that one in place.
                if (effect && widget->graphicsEffect() == effect)
                    widget->setGraphicsEffect(nullptr);
            },
            Qt::QueuedConnection);
    });
    fade->start();
}

// A picture of a view that has just gone, fading out over its old place while what replaced it
// fades in. A picture rather than the view itself: the view is deleted at once, and an opacity
// effect over a tree of widgets misplaces the children it draws.
class LeavingSnapshot : public QWidget
{
public:
    LeavingSnapshot(const QPixmap &picture, QWidget *parent)
        : QWidget(parent)
        , m_picture(picture)
    {
        setObjectName(QStringLiteral("leavingSnapshot"));
        // Clicks pass through the fading picture to the new content below it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setOpacity(m_opacity);
        p.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    double m_opacity = 1;
};

// Fades out a picture of `leaving` (taken now, before it goes) above `parent` at `geometry`,
// with `preset`; nothing under Reduce Motion or while animations are settled.
void fadeOut(QWidget *leaving, QWidget *parent, const QRect &geometry, const MotionPreset &preset)
{
    const auto motion = GantrixMotion::choose(preset, GantrixMotion::Reduced::None);
    // `geometry` is in the parent's coordinates. A hidden view has no old picture on screen to
    // fade, so it is skipped.
    if (!leaving || !parent || !motion || !leaving->isVisible() || geometry.isEmpty())
        return;
    auto *snapshot = new LeavingSnapshot(leaving->grab(), parent);
    snapshot->setGeometry(geometry);
    snapshot->show();
    snapshot->raise();
    auto *fade = new QVariantAnimation(snapshot);
    fade->setDuration(motion->durationMs());
    fade->setEasingCurve(motion->easing());
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    QObject::connect(fade, &QVariantAnimation::valueChanged, snapshot,
        [snapshot](const QVariant &value) { snapshot->setOpacity(value.toDouble()); });
    // The animation is a child of the snapshot, so deleting the snapshot at the end clears up both
    // and the caller has nothing to track.
    QObject::connect(fade, &QVariantAnimation::finished, snapshot, &QObject::deleteLater);
    fade->start();
}

} // namespace

CommandCenterView::CommandCenterView(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_makeTab(&CommandTabFactory::makeTab)
    , m_search(new ProjectSearch(this))
{
    setMinimumSize(int(CommandCenterMetrics::minWindowWidth), int(CommandCenterMetrics::minWindowHeight));

    m_shell = new QWidget(this);

    m_pane = new PaneBackground([this] { return m_state.history().current().tab; }, m_shell);
    m_scroll = new QScrollArea(m_pane);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ThemedScrollBar::install(m_scroll);
    // layoutContent() sets the column's size itself; a resizable scroll area would override it.
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_column = new QWidget;
    m_scroll->setWidget(m_column);
    m_column->setAutoFillBackground(false); // setWidget turns it on
    m_column->installEventFilter(this);
    m_scroll->viewport()->installEventFilter(this);
    m_toast = new ToastPill(m_pane);
    connect(m_toast, &QAbstractButton::clicked, this, [this] { m_state.dismissToast(); });

    // The click only changes the store. The veil is hidden later, in relayout(), from the store's
    // overlayPresented.
    m_dimmer = new Dimmer([this] { m_state.dismissSidebarOverlay(); }, m_shell);
    m_dimmer->hide();

    m_sidebarColumn = new SidebarColumn(m_shell);
    auto *columnLayout = new QVBoxLayout(m_sidebarColumn);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    m_sidebar = new CommandSidebar(
        m_state, &m_sidebarProjects, m_search, [this] { findProject(); },
        [this](const WorkspaceRoute &route) {
            // Closes the overlay first, so it isn't left open beneath the sheet.
            m_state.dismissSidebarOverlay();
            openWorkspace(route);
        },
        m_sidebarColumn);
    columnLayout->addWidget(m_sidebar);

    // The divider reports in two ways: temporaryChanged sets the optional width in m_resizedWidth,
    // which lives only in this view, while the callback hands a width to the store.
    m_divider = new SidebarDivider([this](double width) { m_state.resizeSidebar(width); }, m_shell);
    connect(
        m_divider, &SidebarDivider::temporaryChanged, this, [this](std::optional<double> w) { setResizedWidth(w); });

    // Read before the slide is made, so the slide starts at its resting value and the first layout
    // shows no movement.
    m_sidebarShown = m_state.sidebar().isShown();
    m_slide = new AnimatedValue(m_shell, m_sidebarShown ? 1 : 0);
    connect(m_slide, &AnimatedValue::valueChanged, this, [this] { relayout(); });

    connect(&m_state, &AppState::sidebarChanged, this, &CommandCenterView::onSidebarChanged);
    connect(&m_state, &AppState::sidebarWidthChanged, this, &CommandCenterView::relayout);
    connect(&m_state, &AppState::historyChanged, this, &CommandCenterView::onHistoryChanged);
    connect(&m_state, &AppState::toastTextChanged, this, &CommandCenterView::updateToast);
    connect(&m_state, &AppState::toastAccentChanged, this, &CommandCenterView::updateToast);
    connect(&m_state, &AppState::showOnboardingChanged, this, &CommandCenterView::updateOnboarding);
    connect(m_search, &ProjectSearch::queryChanged, this, &CommandCenterView::updateShortcutStates);

    // The store's signals report later changes, so the first state is applied by hand. This must
    // follow the construction above: relayout() uses the slide, the divider and the toast, and
    // replaceTab() fills the column.
    buildShortcuts();
    replaceTab();
    updateToast();
    updateOnboarding();
    relayout();
}

CommandCenterView::~CommandCenterView()
{
    // Deleted while the view's members still exist. Children left to the QWidget base class go
    // only after those members are destroyed. With no sheet open the pointer is null and nothing
    // happens.
    delete m_sheet.data();
}

void CommandCenterView::setTabMaker(TabMaker maker)
{
    // An empty maker brings back the factory's own, so m_makeTab can be called without a check.
    m_makeTab = maker ? std::move(maker) : TabMaker(&CommandTabFactory::makeTab);
    replaceTab();
}

// Worked out afresh on each call and never cached, so a caller in the middle of a change does not
// depend on relayout() having run.
CommandCenterGeometry CommandCenterView::geometryNow() const
{
    CommandCenterGeometryInput in;
    in.width = width();
    in.height = height();
    in.sidebar = m_state.sidebar();
    in.storedSidebarWidth = m_state.sidebarWidth();
    in.resizedWidth = m_resizedWidth;
    in.tab = m_state.history().current().tab;
    return commandCenterGeometry(in);
}

// ---- Keyboard ----

void CommandCenterView::addShortcut(const QString &title, const QKeySequence &key, std::function<void()> action)
{
    auto *item = new QAction(title, this);
    item->setShortcut(key);
    item->setShortcutContext(Qt::WindowShortcut);
    // Holding the keys down triggers the action once, so a held Toggle Sidebar does not flicker.
    item->setAutoRepeat(false);
    connect(item, &QAction::triggered, this, std::move(action));
    // An action's shortcut works only once the action is added to a widget. The list keeps the
    // same pointer for shortcut() and updateShortcutStates(); the view owns the action.
    addAction(item);
    m_shortcuts.append(item);
}

void CommandCenterView::buildShortcuts()
{
    // Command on the design's keyboard is Ctrl here; Control-Command is Ctrl+Meta.
    addShortcut(
        QStringLiteral("Toggle Sidebar"), QKeySequence(Qt::CTRL | Qt::META | Qt::Key_S), [this] { toggleSidebar(); });
    addShortcut(QStringLiteral("Find project"), QKeySequence(Qt::CTRL | Qt::Key_F), [this] { findProject(); });
    addShortcut(QStringLiteral("Dismiss Sidebar"), QKeySequence(Qt::Key_Escape), [this] {
        if (m_state.sidebar().overlayPresented && !m_search->query())
            m_state.dismissSidebarOverlay();
    });
    const QList<CommandTab> tabs = allCommandTabs();
    // Index 0 becomes Ctrl+1 and index 8 Ctrl+9. The key codes after Key_9 are no longer digits,
    // so this scheme holds for at most nine tabs.
    for (int i = 0; i < tabs.size(); ++i) {
        const CommandTab tab = tabs[i];
        addShortcut(
            rawValue(tab), QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), [this, tab] { selectTabInstant(tab); });
    }
    addShortcut(
        QStringLiteral("Settings Shortcut"), settingsShortcut(), [this] { selectTabInstant(CommandTab::Settings); });
    addShortcut(QStringLiteral("Back"), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), [this] { m_state.goBack(); });
    addShortcut(
        QStringLiteral("Forward"), QKeySequence(Qt::CTRL | Qt::Key_BracketRight), [this] { m_state.goForward(); });
    addShortcut(
        QStringLiteral("Refresh"), QKeySequence(Qt::CTRL | Qt::Key_R), [this] { m_state.refresh(false, false); });
    updateShortcutStates();
}

// Titles serve as lookup keys, so a renamed title has to change in updateShortcutStates() as well.
// An unknown title gives null.
QAction *CommandCenterView::shortcut(const QString &title) const
{
    for (QAction *item : m_shortcuts) {
        if (item->text() == title)
            return item;
    }
    return nullptr;
}

void CommandCenterView::updateShortcutStates()
{
    // The shortcuts act only while the shell is shown, not during onboarding.
    const bool shell = !m_state.showOnboarding();
    // Sets the common state first; the three lookups below then narrow it for their own actions.
    // In the other order this loop would undo them.
    for (QAction *item : m_shortcuts)
        item->setEnabled(shell);
    // Disabled, not merely ignored: an enabled Escape shortcut would take the key away from the
    // focused widget while a search is open.
    if (QAction *dismiss = shortcut(QStringLiteral("Dismiss Sidebar")))
        dismiss->setEnabled(shell && m_state.sidebar().overlayPresented && !m_search->query());
    if (QAction *back = shortcut(QStringLiteral("Back")))
        back->setEnabled(shell && m_state.history().canGoBack());
    if (QAction *forward = shortcut(QStringLiteral("Forward")))
        forward->setEnabled(shell && m_state.history().canGoForward());
}

void CommandCenterView::toggleSidebar()
{
    m_state.toggleSidebar();
}

// ---- Actions ----

void CommandCenterView::findProject()
{
    // The search belongs to a shown sidebar: onSidebarChanged() ends it when the sidebar goes
    // hidden.
    m_state.revealSidebar();
    m_search->begin();
}

// Only the store is told here. The tab itself is swapped in onHistoryChanged() once the history
// reports a new place.
void CommandCenterView::selectTabInstant(CommandTab tab)
{
    m_state.visit(tab);
}

void CommandCenterView::openWorkspace(const WorkspaceRoute &route)
{
    if (QDialog *old = m_sheet.data()) {
        // Cleared before reject(), because the old sheet's finished handler compares m_sheet with
        // itself. Finding no match, it leaves the route alone and only schedules its own deletion.
        m_sheet = nullptr;
        old->reject();
    }
    m_workspaceRoute = route;
    QDialog *sheet = CommandTabFactory::makeWorkspaceSheet(
        m_state, route, [this] { openFence(); }, this);
    m_sheet = sheet;
    sheet->setWindowModality(Qt::WindowModal);
    // Runs for a sheet the user closes and for one replaced by openWorkspace() or openFence().
    // Only the sheet that is still current may reset the route, or a late one would wipe its
    // successor's.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_sheet == sheet) {
            m_sheet = nullptr;
            m_workspaceRoute.reset();
        }
        sheet->deleteLater(); // the sheet may be finishing inside its own click handler
    });
    sheet->open();
}

void CommandCenterView::openFence()
{
    m_workspaceRoute.reset();
    if (QDialog *sheet = m_sheet.data()) {
        m_sheet = nullptr;
        sheet->reject();
    }
    // The tab has to be current before the fence is looked up, as revealFenceIfAsked() searches
    // m_tab.
    selectTabInstant(CommandTab::Firewall);
    m_revealFence = true;
    revealFenceIfAsked();
}

void CommandCenterView::revealFenceIfAsked()
{
    if (!m_revealFence)
        return;
    // Cleared before the lookup, so a tab without a fence drops the request instead of scrolling
    // at some later call.
    m_revealFence = false;
    if (!m_tab)
        return;
    // Guarded because the second scroll runs from the event loop, when the tab and its fence may
    // already be gone.
    QPointer<QWidget> target = m_tab->scrollTarget(fenceIdentifier);
    if (!target)
        return;
    const auto scroll = [this, target] {
        if (!target || !m_tab)
            return;
        // Pending layouts are applied and the column resized first. Otherwise the fence's position
        // would be stale, and the scroll bar would clamp the value to the old, shorter range.
        if (QLayout *layout = m_tab->layout())
            layout->activate();
        layoutContent();
        m_scroll->verticalScrollBar()->setValue(target->mapTo(m_column, QPoint(0, 0)).y());
    };
    scroll();
    // A new tab settles its own layout on the next turn of the event loop; scroll again then.
    QTimer::singleShot(0, this, scroll);
}

// ---- Store changes ----

void CommandCenterView::syncCompact()
{
    const bool compact = width() < CommandCenterMetrics::compactBelow;
    if (compact == m_state.sidebar().compact)
        return;
    // A width dragged in one layout does not carry over to the other. Resizes that stay on the
    // same side of the threshold return above and keep it.
    m_resizedWidth.reset();
    m_state.setSidebarCompact(compact);
}

void CommandCenterView::onSidebarChanged()
{
    const bool shown = m_state.sidebar().isShown();
    // The store also sends this signal for other sidebar changes, such as compact mode. The slide
    // starts only when the visibility really flips.
    if (shown != m_sidebarShown) {
        m_sidebarShown = shown;
        if (!shown) {
            m_search->end();
            m_resizedWidth.reset();
        } else {
            m_sidebarColumn->show();
        }
        const auto motion = GantrixMotion::choose(GantrixMotion::calm(), GantrixMotion::Reduced::None);
        m_slide->animateTo(shown ? 1 : 0, motion);
    }
    // relayout() is what shows or hides the dimmer, so its state is noted before and compared
    // after. The veil fades in only when it has just appeared.
    const bool dimmerWasShown = m_dimmer->isVisible();
    updateShortcutStates();
    relayout();
    if (!dimmerWasShown && m_dimmer->isVisible())
        fadeIn(m_dimmer, GantrixMotion::quick());
}

void CommandCenterView::onHistoryChanged()
{
    updateShortcutStates();
    // The history can change while the place stays the same. The shortcuts are refreshed above for
    // Back and Forward, but the tab is kept, since a rebuild would reset its scroll position.
    if (m_tabLocation && *m_tabLocation == m_state.history().current())
        return;
    m_state.dismissSidebarOverlay();
    replaceTab();
    // The background colour depends on the tab, and a swap of children does not by itself repaint
    // the whole pane.
    m_pane->update();
}

void CommandCenterView::replaceTab()
{
    CommandTabView *old = m_tab.data();
    if (old) {
        // The picture is taken while the old tab is still showing, so this must come before
        // hide().
        fadeOut(m_scroll->viewport(), m_scroll, m_scroll->viewport()->geometry(), tabChangeMotion());
        // The old tab may be the one whose click changed the place: it goes after this turn.
        old->hide();
        old->deleteLater();
    }
    const CommandHistory::Location location = m_state.history().current();
    // Remembered so that onHistoryChanged() can tell a real move from a signal for the same place.
    m_tabLocation = location;
    m_tab = m_makeTab(
        m_state, location, [this](const WorkspaceRoute &route) { openWorkspace(route); }, m_column);
    // The width is set before the tab is shown and measured, because its height can depend on it.
    m_tab->setContentWidth(geometryNow().contentWidth);
    m_tab->show();
    layoutContent();
    m_scroll->verticalScrollBar()->setValue(0);
    // The fade goes on what the scroll area shows, not on the tab: an effect draws its whole
    // widget into an image every frame, and a tab is as tall as all its rows.
    if (old)
        fadeIn(m_scroll->viewport(), tabChangeMotion());
}

void CommandCenterView::updateToast()
{
    m_toast->setToast(m_state.toastText(), toastAccentColor(m_state.toastAccent()));
}

void CommandCenterView::updateOnboarding()
{
    const bool onboarding = m_state.showOnboarding();
    // Both branches act only on a change between the two states. A repeated call with the same
    // state just sets the visibility and the shortcuts again.
    if (onboarding && !m_onboarding) {
        m_onboarding = CommandTabFactory::makeOnboarding(m_state, this);
        m_onboarding->setGeometry(rect());
        // The constructor calls this before the view is visible, and onboarding then appears
        // without a fade.
        if (isVisible()) {
            fadeOut(m_shell, this, m_shell->geometry(), GantrixMotion::quick());
            fadeIn(m_onboarding, GantrixMotion::quick());
        }
        m_onboarding->show();
        m_onboarding->raise();
    } else if (!onboarding && m_onboarding) {
        // The flow ends itself from one of its own buttons.
        fadeOut(m_onboarding, this, m_onboarding->geometry(), GantrixMotion::quick());
        m_onboarding->hide();
        m_onboarding->deleteLater();
        // deleteLater() leaves the object alive until the event loop runs, so the pointer is
        // cleared by hand. Otherwise a quick return to onboarding would find the old flow.
        m_onboarding = nullptr;
        // The effect starts at opacity 0 before the shell is made visible below, so the shell does
        // not flash at full strength first.
        fadeIn(m_shell, GantrixMotion::quick());
    }
    m_shell->setVisible(!onboarding);
    updateShortcutStates();
}

void CommandCenterView::setResizedWidth(std::optional<double> width)
{
    if (m_resizedWidth == width)
        return;
    m_resizedWidth = width;
    relayout();
}

// ---- Layout ----

void CommandCenterView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // May change the store's compact flag, which relayout() then reads through geometryNow().
    syncCompact();
    relayout();
}

void CommandCenterView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    syncCompact();
    relayout();
}

bool CommandCenterView::eventFilter(QObject *watched, QEvent *event)
{
    // The column gets a LayoutRequest when the tab's size hint changes, and the viewport a Resize
    // when, for instance, the scroll bar appears. Both alter the tab's place or height without a
    // resize of the window.
    if ((watched == m_column && event->type() == QEvent::LayoutRequest)
        || (watched == m_scroll->viewport() && event->type() == QEvent::Resize))
        layoutContent();
    return QWidget::eventFilter(watched, event);
}

void CommandCenterView::relayout()
{
    const CommandCenterGeometry g = geometryNow();
    const int w = width();
    const int h = height();
    m_shell->setGeometry(rect());
    if (m_onboarding)
        m_onboarding->setGeometry(rect());

    // relayout() also answers the slide's valueChanged, so progress may be anything from hidden to
    // shown, not just 0 or 1.
    const double progress = m_slide->value();
    const int sidebarWidth = int(std::lround(g.sidebarWidth));
    // The column keeps its full width and moves in from the left. With a width of 240 and progress
    // 0.25 it sits at -180, its right edge is at 60, and in the inline layout the pane starts at
    // 60 too.
    const int columnX = int(std::lround(-g.sidebarWidth * (1 - progress)));
    m_sidebarColumn->setGeometry(columnX, 0, sidebarWidth, h);
    // m_sidebarShown turns false as soon as hiding begins. The progress test keeps the column
    // visible until it has slid out.
    m_sidebarColumn->setVisible(m_sidebarShown || progress > 0);

    // In the compact layout the sidebar lies over the pane, so the pane keeps the full width.
    const int inlineWidth = g.compact ? 0 : int(std::lround(g.sidebarWidth * progress));
    m_pane->setGeometry(inlineWidth, 0, std::max(0, w - inlineWidth), h);
    m_scroll->setGeometry(m_pane->rect());

    m_dimmer->setGeometry(rect());
    m_dimmer->setVisible(m_state.sidebar().overlayPresented);

    const bool divider = !g.compact && m_sidebarShown;
    m_divider->setVisible(divider);
    if (divider) {
        m_divider->setWidths(g.sidebarWidth, g.sidebarMaximum);
        // Centres the grab strip on the column's trailing edge, half of it over the sidebar and
        // half over the pane.
        m_divider->setGeometry(
            columnX + sidebarWidth - SidebarDivider::stripWidth / 2, 0, SidebarDivider::stripWidth, h);
    }

    // Stacks the parts from back to front: pane, dimmer, sidebar, divider. The dimmer must cover
    // the pane but not the overlay sidebar.
    m_pane->lower();
    m_dimmer->raise();
    m_sidebarColumn->raise();
    m_divider->raise();

    // Comes after the scroll area has its new geometry, because it reads the viewport's size.
    layoutContent();
    m_toast->place(m_pane->rect(), g.toastMaxWidth);
}

void CommandCenterView::layoutContent()
{
    if (!m_tab)
        return;
    const CommandCenterGeometry g = geometryNow();
    m_tab->setContentWidth(g.contentWidth);
    setGantrixContentWidth(m_column, g.contentWidth);

    const int contentWidth = int(std::lround(g.contentWidth));
    const int pad = int(std::lround(g.horizontalPad));
    const int top = int(std::lround(g.verticalPad));
    // A tab whose text wraps gets its height from the given width; for others the size hint is
    // enough.
    const int tabHeight = m_tab->hasHeightForWidth() ? m_tab->heightForWidth(contentWidth) : m_tab->sizeHint().height();
    const int viewport = m_scroll->viewport()->width();
    const int block = contentWidth + 2 * pad;
    // Centres the padded block. A viewport of 1000, content of 700 and a pad of 30 give a block of
    // 760 and a left edge of 120 + 30 = 150. If the viewport is narrower than the block, the left
    // edge is just the pad.
    const int left = std::max(0, (viewport - block) / 2) + pad;
    // Never less than the viewport's height, so a short tab still leaves a column that fills the
    // pane.
    const int height = std::max(top + tabHeight + int(CommandCenterMetrics::bottomPad), m_scroll->viewport()->height());
    m_column->resize(std::max(viewport, block), height);
    m_tab->setGeometry(left, top, contentWidth, std::max(0, tabHeight));
}

} // namespace gantrix
