// The Command Center shell in a real shown window: its shortcuts, the sidebar's placement and
// flags, the tab per place, the content width, the fence reveal, the toast and the divider.
#include <gtest/gtest.h>

#include "ui/commandcenter/CommandCenterView.h"
#include "ui/commandcenter/CommandTabView.h"
#include "ui/commandcenter/ToastPill.h"
#include "ui/platform/Appearance.h"
#include "ui/commandcenter/sidebar/CommandSidebar.h"
#include "ui/commandcenter/sidebar/ProjectSearch.h"
#include "ui/commandcenter/sidebar/SidebarDivider.h"
#include "ui/commandcenter/sidebar/SidebarFixture.h"
#include "core/platform/AccessibilitySettings.h"
#include "core/foundation/GantrixMotion.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace gantrix;
using namespace gantrix::test;

namespace {

// A tab of a given height; the Firewall's carries a fence card far down, and a link that
// leaves for the Agents tab from inside its own click.
class TallTab : public CommandTabView
{
public:
    // The state is held by reference in the link's handler, so it has to outlive the tab.
    // ShellFixture sees to that by declaring its state first.
    TallTab(AppState &state, CommandTab tab, QWidget *parent)
        : CommandTabView(parent)
    {
        auto *layout = new QVBoxLayout(this);
        link = new QPushButton(QStringLiteral("Go to Agents"), this);
        connect(link, &QPushButton::clicked, this, [&state] { state.visit(CommandTab::Agents); });
        layout->addWidget(link);
        // Pushes the fence far below a 700-high window, so revealing it needs a real scroll. The
        // fence sheet test relies on its top lying beyond 1000.
        layout->addSpacing(1500);
        if (tab == CommandTab::Firewall) {
            // Created for the Firewall alone; on other tabs the pointer stays null, and
            // scrollTarget() then answers null even for the fence's own identifier.
            fence = new QWidget(this);
            fence->setFixedHeight(200);
            layout->addWidget(fence);
        }
        // Leaves room under the fence: 200 of fence plus 1200 of spacing is taller than the
        // 700-high window, so the scroll range can bring the fence's top up to the viewport's top.
        layout->addSpacing(1200);
    }
    QWidget *scrollTarget(const QString &identifier) const override
    {
        return identifier == QLatin1String("workspace-fence") ? fence : nullptr;
    }

    QPushButton *link = nullptr;
    QWidget *fence = nullptr;
};

// Members are built in the order declared, state, view, host, and destroyed in reverse, so the
// state the view refers to is still alive while the host window goes.
struct ShellFixture
{
    AppState state{false};
    CommandCenterView *view = new CommandCenterView(state);
    HostWindow host;

    // The comma expression runs `before` while the host is being initialised: the view already
    // exists by then, but the window has not yet been made at its size. Tests use it to seed a
    // stored sidebar width ahead of the first layout.
    explicit ShellFixture(QSize size = {1000, 700}, std::function<void(AppState &)> before = {})
        : host(((before ? before(state) : void()), view), size)
    { }

    // The maker looks at the tab alone and ignores the location's project and the route callback.
    // Tests cast currentTab() to TallTab straight after this call, so they depend on the tab
    // already shown being replaced too.
    void useTallTabs()
    {
        view->setTabMaker(
            [](AppState &state, const CommandHistory::Location &location, std::function<void(const WorkspaceRoute &)>,
                QWidget *parent) -> CommandTabView * { return new TallTab(state, location.tab, parent); });
    }
    // The key goes to the top-level window and not to the focused child, so it exercises the
    // window's shortcuts. A test that wants a field to get the key must send it to that field
    // itself.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QTest::keyClick(host.window.get(), Qt::Key(key), modifiers);
    }
    void resize(QSize size) { host.resize(size); }
    QScrollBar *scrollBar() const { return view->scrollArea()->verticalScrollBar(); }
};

// Deleted later: runs the deferred deletions until the object is gone.
bool goneLater(const QPointer<QObject> &object)
{
    // Spinning events from inside a test does not by itself run deletions posted at the same loop
    // level, hence the explicit DeferredDelete pass on each try. The QPointer turns null once the
    // object is destroyed.
    return pumpUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return object.isNull();
    });
}

// Hands the event straight to the widget without hit testing, so a drag can go on far outside a
// narrow strip. `buttons` is the state after the event: left while held, none on release.
void sendMouse(QWidget *widget, QEvent::Type type, QPointF local, Qt::MouseButtons buttons)
{
    // Qt reports no causing button for a move; the held button shows in `buttons` only.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

TEST(CommandCenterShortcuts, TabKeysSelectTheirTabs)
{
    ShellFixture f;
    struct Case
    {
        int key;
        CommandTab tab;
    };
    // The order makes each key cause a real change: Overview is where the shell starts, so its key
    // comes after others, and it also separates the two keys that both lead to Settings.
    const Case cases[] = {{Qt::Key_2, CommandTab::Agents}, {Qt::Key_3, CommandTab::Firewall},
        {Qt::Key_4, CommandTab::Rewind}, {Qt::Key_5, CommandTab::Vault}, {Qt::Key_6, CommandTab::Settings},
        {Qt::Key_1, CommandTab::Overview}, {Qt::Key_Comma, CommandTab::Settings}};
    for (const Case &c : cases) {
        f.press(c.key);
        EXPECT_EQ(f.state.history().current().tab, c.tab) << rawValue(c.tab).toStdString();
    }
    // The current tab again changes nothing.
    const qsizetype entries = f.state.history().entries.size();
    f.press(Qt::Key_6);
    EXPECT_EQ(f.state.history().entries.size(), entries);
}

TEST(CommandCenterShortcuts, BackAndForwardAreEnabledOnlyWhereTheyLead)
{
    ShellFixture f;
    QAction *back = f.view->shortcut("Back");
    QAction *forward = f.view->shortcut("Forward");
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    f.press(Qt::Key_3);
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    // Overview is the first entry, so one step back reaches the start: Back turns off and Forward
    // turns on.
    f.press(Qt::Key_BracketLeft);
    EXPECT_EQ(f.state.history().current().tab, CommandTab::Overview);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(forward->isEnabled());
    f.press(Qt::Key_BracketRight);
    EXPECT_EQ(f.state.history().current().tab, CommandTab::Firewall);
}

TEST(CommandCenterShortcuts, ToggleSidebarFlipsTheFlagOfTheLayout)
{
    ShellFixture f;
    const Qt::KeyboardModifiers ctrlMeta = Qt::ControlModifier | Qt::MetaModifier;
    // At 1000 wide the layout is not compact, so the keys flip `collapsed`, which hides the column
    // itself.
    f.press(Qt::Key_S, ctrlMeta);
    EXPECT_TRUE(f.state.sidebar().collapsed);
    EXPECT_FALSE(f.view->sidebarColumn()->isVisible());
    f.press(Qt::Key_S, ctrlMeta);
    EXPECT_FALSE(f.state.sidebar().collapsed);

    f.resize({700, 600});
    ASSERT_TRUE(f.state.sidebar().compact);
    // In the compact layout the same keys flip `overlayPresented` instead. `collapsed` must stay
    // as it was, since it holds the choice for the wide layout.
    f.press(Qt::Key_S, ctrlMeta);
    EXPECT_TRUE(f.state.sidebar().overlayPresented);
    EXPECT_FALSE(f.state.sidebar().collapsed);
    EXPECT_TRUE(f.view->dimmer()->isVisible());
    f.press(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(f.state.sidebar().overlayPresented);
}

TEST(CommandCenterShortcuts, EscapeReachesAnOpenFindFieldFirst)
{
    ShellFixture f({700, 600});
    f.press(Qt::Key_F);
    ASSERT_TRUE(f.state.sidebar().overlayPresented) << "find shows the hidden overlay";
    // The query is optional: it has a value while the find field is open, even before anything is
    // typed, and none once it is closed.
    ASSERT_TRUE(f.view->projectSearch()->query());
    // An enabled window shortcut on Escape would take the key before the field saw it, so the
    // action stays off while a search is open.
    EXPECT_FALSE(f.view->shortcut("Dismiss Sidebar")->isEnabled());
    EXPECT_EQ(f.host.window->focusWidget(), f.view->projectSearch()->field());

    // The first Escape goes to the field and ends the search; the second goes to the window, where
    // the action is enabled again and closes the overlay.
    QTest::keyClick(f.view->projectSearch()->field(), Qt::Key_Escape);
    EXPECT_FALSE(f.view->projectSearch()->query());
    EXPECT_TRUE(f.state.sidebar().overlayPresented) << "the field took the Escape";
    f.press(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(f.state.sidebar().overlayPresented);
}

TEST(CommandCenterShortcuts, NoneActDuringOnboarding)
{
    ShellFixture f;
    f.state.seed().setShowOnboarding(true);
    EXPECT_FALSE(f.view->shell()->isVisible());
    ASSERT_TRUE(f.view->onboarding());
    EXPECT_TRUE(f.view->onboarding()->isVisible());
    // The key must be dropped, not saved up: the place is still Overview here, and the same key
    // works once the shell is back.
    f.press(Qt::Key_2);
    EXPECT_EQ(f.state.history().current().tab, CommandTab::Overview);
    f.state.seed().setShowOnboarding(false);
    EXPECT_TRUE(f.view->shell()->isVisible());
    f.press(Qt::Key_2);
    EXPECT_EQ(f.state.history().current().tab, CommandTab::Agents);
}

TEST(CommandCenterLayout, CrossingTheBreakpointKeepsTheCollapsedChoice)
{
    ShellFixture f;
    f.press(Qt::Key_S, Qt::ControlModifier | Qt::MetaModifier);
    ASSERT_TRUE(f.state.sidebar().collapsed);
    f.resize({760, 600});
    // Comparing the whole struct also checks the flag left out, so narrowing a window with a
    // collapsed sidebar must not present the overlay.
    EXPECT_EQ(f.state.sidebar(), (SidebarVisibility{.collapsed = true, .compact = true}));
    EXPECT_FALSE(f.view->sidebarColumn()->isVisible());
    f.resize({1000, 600});
    EXPECT_EQ(f.state.sidebar(), (SidebarVisibility{.collapsed = true}));
}

TEST(CommandCenterLayout, HidingTheSidebarEndsTheSearch)
{
    ShellFixture f;
    f.press(Qt::Key_F);
    ASSERT_TRUE(f.view->projectSearch()->query());
    QTest::keyClicks(f.view->projectSearch()->field(), "api");
    f.press(Qt::Key_S, Qt::ControlModifier | Qt::MetaModifier);
    EXPECT_FALSE(f.view->projectSearch()->query());
    // Find again shows the sidebar first.
    f.press(Qt::Key_F);
    EXPECT_FALSE(f.state.sidebar().collapsed);
    // An empty value, not a missing one: the field is open again, and the "api" typed before the
    // sidebar was hidden is gone.
    EXPECT_EQ(f.view->projectSearch()->query(), QString());
}

TEST(CommandCenterLayout, DimmerAndAnyPlaceChangeCloseTheOverlay)
{
    ShellFixture f({700, 600}, [](AppState &s) { s.seed().setSidebarWidth(300); });
    f.state.seed().setSidebar({.compact = true, .overlayPresented = true});
    // The overlay gets its full stored 300. Beside the content it would be capped by the window's
    // width, as the divider tests show.
    EXPECT_EQ(f.view->sidebarColumn()->geometry(), QRect(0, 0, 300, 600));
    EXPECT_DOUBLE_EQ(f.view->currentTab()->contentWidth(), 672);
    EXPECT_EQ(f.view->contentPane()->geometry().left(), 0) << "the overlay takes no width from the content";
    // 600 is well to the right of the 300-wide column, so the click is meant for the dimmer and
    // not for the sidebar.
    QTest::mouseClick(f.view->dimmer(), Qt::LeftButton, {}, QPoint(600, 300));
    EXPECT_FALSE(f.state.sidebar().overlayPresented);

    // The click has just closed the overlay, so it is presented again to test the change of place
    // on its own.
    f.state.seed().setSidebar({.compact = true, .overlayPresented = true});
    f.state.visit(CommandTab::Agents);
    EXPECT_FALSE(f.state.sidebar().overlayPresented);
}

TEST(CommandCenterLayout, TabsGetTheContentWidth)
{
    struct Case
    {
        QSize size;
        CommandTab tab;
        double width;
    };
    // With the default 208 sidebar a 1000 window leaves 792, and the tab gets 752 of it. At 1400
    // the pane is 1192, but Overview stops at 1120 and Agents at 760. At 700 the compact sidebar
    // takes nothing, so 672 comes from the full 700.
    const Case cases[] = {{{1400, 800}, CommandTab::Overview, 1120}, {{1400, 800}, CommandTab::Agents, 760},
        {{1000, 700}, CommandTab::Overview, 752}, {{700, 600}, CommandTab::Firewall, 672}};
    for (const Case &c : cases) {
        ShellFixture f(c.size);
        f.state.visit(c.tab);
        EXPECT_DOUBLE_EQ(f.view->currentTab()->contentWidth(), c.width) << rawValue(c.tab).toStdString();
        // The width a tab is told and the width its widget really has must agree.
        EXPECT_EQ(f.view->currentTab()->width(), int(c.width));
    }
}

TEST(CommandCenterTabs, EachPlaceGetsAFreshTabScrolledToTheTop)
{
    ShellFixture f;
    f.useTallTabs();
    QPointer<CommandTabView> first = f.view->currentTab();
    // The scroll range stays empty until the tall tab is laid out, and a value set before then
    // would be clamped to 0, making the later check for 0 meaningless.
    ASSERT_TRUE(pumpUntil([&] { return f.scrollBar()->maximum() > 0; }));
    f.scrollBar()->setValue(600);

    // A refresh keeps the tab and its scroll.
    connectProjects(f.state, {projectRow("api", 3)});
    EXPECT_EQ(f.view->currentTab(), first.data());

    f.state.visit(CommandTab::Vault, QStringLiteral("api"));
    QPointer<CommandTabView> vault = f.view->currentTab();
    EXPECT_NE(vault.data(), first.data());
    EXPECT_EQ(f.scrollBar()->value(), 0);
    EXPECT_TRUE(goneLater(first.data())) << "the old tab is deleted";

    // Another project on the same tab is another place.
    f.state.visit(CommandTab::Vault, QStringLiteral("web"));
    EXPECT_NE(f.view->currentTab(), vault.data());
}

TEST(CommandCenterTabs, ALinkInsideATabReplacesItSafely)
{
    ShellFixture f;
    f.useTallTabs();
    QPointer<TallTab> tab = static_cast<TallTab *>(f.view->currentTab());
    // The visit happens inside the button's own clicked signal. Destroying the old tab at once
    // would free the button while its click is still being handled, so the deletion has to be
    // deferred.
    QTest::mouseClick(tab->link, Qt::LeftButton);
    EXPECT_EQ(f.state.history().current().tab, CommandTab::Agents);
    EXPECT_TRUE(goneLater(tab.data()));
}

TEST(CommandCenterSheet, FenceLinkClosesTheSheetAndRevealsTheFence)
{
    ShellFixture f;
    f.useTallTabs();
    // The first round starts on the Overview and leaves the shell on the Firewall, which is where
    // the second round starts. Both a change of tab and a scroll within the same tab are covered.
    for (bool alreadyOnFirewall : {false, true}) {
        // Without this the second round would begin at the fence, where the first left it, and
        // pass without scrolling.
        f.scrollBar()->setValue(0);
        f.view->openWorkspace(WorkspaceRoute::all());
        QPointer<QDialog> sheet = f.view->workspaceSheet();
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(f.view->workspaceRoute());
        QAbstractButton *fence = nullptr;
        for (QAbstractButton *b : sheet->findChildren<QAbstractButton *>()) {
            if (b->text() == "Manage Workspace Fence")
                fence = b;
        }
        ASSERT_TRUE(fence);
        QTest::mouseClick(fence, Qt::LeftButton);
        EXPECT_FALSE(f.view->workspaceRoute());
        EXPECT_EQ(f.state.history().current().tab, CommandTab::Firewall);
        EXPECT_TRUE(goneLater(sheet.data())) << "the sheet goes";
        auto *tab = static_cast<TallTab *>(f.view->currentTab());
        // Mapped into the scrolled content's coordinates, so it can be compared directly with the
        // scroll bar's value.
        const int fenceTop = tab->fence->mapTo(f.view->scrollArea()->widget(), QPoint()).y();
        // Guards against a tab not yet laid out, whose fence would sit near 0 and match an
        // unscrolled bar.
        EXPECT_GT(fenceTop, 1000);
        EXPECT_EQ(f.scrollBar()->value(), std::min(fenceTop, f.scrollBar()->maximum()))
            << (alreadyOnFirewall ? "already on the Firewall" : "from the Overview");
    }
}

TEST(CommandCenterSheet, DoneClearsTheRoute)
{
    ShellFixture f;
    f.view->openWorkspace(WorkspaceRoute::forProject(projectRow("api")));
    EXPECT_EQ(f.view->workspaceRoute()->id(), "project:api");
    // Accepting the dialog directly, with no event loop turn after it, shows that the route is
    // cleared as the dialog finishes.
    f.view->workspaceSheet()->accept();
    EXPECT_FALSE(f.view->workspaceRoute());
}

TEST(CommandCenterToast, ShowsTwoLinesAndGoesOnClick)
{
    ShellFixture f;
    // A space after every nine letters gives the wrapping places to break, and 400 letters are far
    // more than two lines hold, so the last line must be elided.
    f.state.seed().setToastText(QStringLiteral("Engine error: ")
        + QString(400, QLatin1Char('x')).replace(QRegularExpression("(x{9})"), "\\1 "));
    ToastPill *toast = f.view->toast();
    ASSERT_TRUE(toast->isShowing());
    const QStringList lines = toast->shownLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
    EXPECT_LE(toast->pillRect().width(), 420.5);
    const QRect pane = f.view->contentPane()->geometry();
    // The pill is placed within the toast, and the toast within the pane; adding both origins puts
    // it in the pane's parent's coordinates.
    const QRectF pill = toast->pillRect().translated(toast->geometry().topLeft() + pane.topLeft());
    // QRect::right() is one less than the true edge, so the 1 is added back before taking off the
    // margin of 18. QRectF needs no such correction.
    EXPECT_NEAR(pill.right(), pane.right() + 1 - 18, 1.0);
    EXPECT_NEAR(pill.bottom(), pane.bottom() + 1 - 18, 1.0);

    QTest::mouseClick(toast, Qt::LeftButton, {}, toast->pillRect().center().toPoint());
    EXPECT_FALSE(f.state.toastText());
}

// Held down, the pill is drawn as a pressed button's label: all of it, text included, at 0.7.
TEST(CommandCenterToast, HeldDownTheWholePillDimsTextIncluded)
{
    ShellFixture f;
    // The pixel count below looks for dark ink, so the appearance is fixed to the one with dark
    // text on a light pill.
    Appearance::setWidgetAppearance(f.view, false);
    f.state.seed().setToastText(QStringLiteral("Mode switched to Read-Only"));
    ToastPill *toast = f.view->toast();
    ASSERT_TRUE(toast->isShowing());
    // Starts from a transparent image and leaves out the window background, so each pixel's alpha
    // is the toast's own opacity.
    const auto render = [&] {
        QImage img(toast->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        toast->render(&img, {}, {}, QWidget::DrawChildren);
        return img;
    };
    // Both pictures are taken before the release, because releasing completes a click, and a click
    // dismisses the toast.
    const QImage released = render();
    const QPoint centre = toast->pillRect().center().toPoint();
    QTest::mousePress(toast, Qt::LeftButton, {}, centre);
    const QImage pressed = render();
    QTest::mouseRelease(toast, Qt::LeftButton, {}, centre);

    // The inset keeps the pill's blended edges out of the count.
    const QRect pill = toast->pillRect().toRect().adjusted(4, 4, -4, -4);
    int textPixels = 0, textDimmed = 0;
    for (int y = pill.top(); y <= pill.bottom(); ++y)
        for (int x = pill.left(); x <= pill.right(); ++x) {
            const QColor r = released.pixelColor(x, y), p = pressed.pixelColor(x, y);
            if (r.alpha() == 255 && r.lightness() < 60) { // the ink of the text
                ++textPixels;
                // Ink at 0.7 has an alpha of about 179, well under 240; text painted at full
                // strength over a dimmed pill would stay near 255.
                textDimmed += p.alpha() < 240;
            }
        }
    // With no ink found, the equality below would hold as 0 == 0 and prove nothing.
    ASSERT_GT(textPixels, 20);
    EXPECT_EQ(textDimmed, textPixels) << "the text dims with the pill";
    // Just inside the left edge at mid-height, where there is fill and no text.
    const QPoint fill(int(toast->pillRect().left()) + 5, centre.y());
    EXPECT_NEAR(released.pixelColor(fill).alphaF(), 1.0, 0.01);
    // 0.7, and a little more where its shadow lies under it.
    EXPECT_NEAR(pressed.pixelColor(fill).alphaF(), 0.75, 0.06) << "the pill itself at 0.7";
}

TEST(CommandCenterToast, AShortToastStaysOnOneLine)
{
    ShellFixture f;
    for (const QString text : {"Theme set to Dark", "Theme set to Light", "Theme set to System",
             "Approval HUD moved to Top Right", "Refresh cadence set to Balanced", "Mode switched to Read-Only"}) {
        SCOPED_TRACE(text.toStdString());
        f.state.seed().setToastText(text);
        ToastPill *toast = f.view->toast();
        ASSERT_TRUE(toast->isShowing());
        // One line holding the exact text means it was neither wrapped nor elided.
        EXPECT_EQ(toast->shownLines(), QStringList{text});
    }
}

TEST(CommandCenterDivider, DragShowsLiveAndStoresOnRelease)
{
    ShellFixture f({900, 700});
    SidebarDivider *divider = f.view->divider();
    ASSERT_TRUE(divider->isVisible());
    // The maximum leaves 584 for the content: 900 - 584 = 316 here, and 780 - 584 = 196 in the
    // next test.
    EXPECT_EQ(divider->maximum(), 316);
    const QPointF at(3, 300);
    sendMouse(divider, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(divider, QEvent::MouseMove, at + QPointF(1, 0), Qt::LeftButton);
    EXPECT_FALSE(f.view->resizedWidth()) << "under 2 points is no drag";
    // Far past the limit, so the live width stops at the maximum instead of following the pointer.
    sendMouse(divider, QEvent::MouseMove, at + QPointF(1000, 0), Qt::LeftButton);
    EXPECT_EQ(f.view->resizedWidth(), 316.0);
    EXPECT_EQ(f.view->sidebarColumn()->width(), 316);
    EXPECT_EQ(f.state.sidebarWidth(), 208) << "nothing is stored while dragging";
    sendMouse(divider, QEvent::MouseButtonRelease, at + QPointF(1000, 0), Qt::NoButton);
    EXPECT_EQ(f.state.sidebarWidth(), 316);
    // The live width is a temporary override. Once the release has stored the result it must be
    // empty, so that the stored width counts again.
    EXPECT_FALSE(f.view->resizedWidth());

    // A click without moving stores nothing.
    sendMouse(divider, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(divider, QEvent::MouseButtonRelease, at, Qt::NoButton);
    EXPECT_EQ(f.state.sidebarWidth(), 316);
}

TEST(CommandCenterDivider, DoubleClickResetsAndTheWindowCapsIt)
{
    ShellFixture f({780, 600}, [](AppState &s) { s.seed().setSidebarWidth(300); });
    EXPECT_EQ(f.view->sidebarColumn()->width(), 196);
    QTest::mouseDClick(f.view->divider(), Qt::LeftButton, {}, QPoint(3, 100));
    EXPECT_EQ(f.state.sidebarWidth(), 208);
    // The reset stores 208, but this window allows 196, so the column does not move. Stored and
    // shown width may differ.
    EXPECT_EQ(f.view->sidebarColumn()->width(), 196);

    // The strip is one adjustable element for assistive technology.
    QAccessibleInterface *strip = QAccessible::queryAccessibleInterface(f.view->divider());
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->text(QAccessible::Name), "Sidebar width");
    EXPECT_EQ(strip->text(QAccessible::Value), "196 points");
    ASSERT_TRUE(strip->actionInterface());
    // The step of 12 starts from the shown 196 and gives 184. Starting from the stored 208 would
    // give 196 and look as if nothing had happened.
    strip->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(f.state.sidebarWidth(), 184);
    strip->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(f.state.sidebarWidth(), 196) << "184 + 12 within the maximum";
}

namespace {
// The picture of a view that has just left, still fading out above `parent`.
QWidget *leavingSnapshot(QWidget *parent)
{
    // Direct children only, so a picture inside the scroll area is not mistaken for one belonging
    // to the whole view.
    return parent->findChild<QWidget *>(QStringLiteral("leavingSnapshot"), Qt::FindDirectChildrenOnly);
}

bool hasInk(QWidget *widget)
{
    // Samples every second pixel each way and stops at the first that is not fully transparent,
    // enough to tell a real picture from an empty one.
    const QImage img = widget->grab().toImage();
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            if (qAlpha(img.pixel(x, y)) > 0)
                return true;
    return false;
}
} // namespace

TEST(CommandCenterTabs, TheShellAndTheOnboardingFlowCrossFade)
{
    ShellFixture f;
    // The setting is static and shared with other tests, so it is put back at the end, as is
    // Reduce Motion.
    GantrixMotion::setAnimationsSettled(false);
    f.state.seed().setShowOnboarding(true);
    ASSERT_TRUE(f.view->onboarding());
    EXPECT_TRUE(f.view->onboarding()->graphicsEffect()) << "the flow fades in";
    QWidget *leaving = leavingSnapshot(f.view);
    ASSERT_TRUE(leaving) << "the shell fades out";
    EXPECT_EQ(leaving->geometry(), f.view->shell()->geometry());
    EXPECT_TRUE(hasInk(leaving));
    EXPECT_TRUE(pumpUntil([&] { return !leavingSnapshot(f.view); }));

    f.state.seed().setShowOnboarding(false);
    ASSERT_TRUE(leavingSnapshot(f.view)) << "the flow fades out";
    EXPECT_TRUE(f.view->shell()->graphicsEffect()) << "the shell fades in";
    // Waits for both fades to end, so that nothing left over from them can be taken for a fade in
    // the Reduce Motion part.
    EXPECT_TRUE(pumpUntil([&] { return !leavingSnapshot(f.view) && !f.view->shell()->graphicsEffect(); }));

    AccessibilitySettings::setReduceMotion(true);
    f.state.seed().setShowOnboarding(true);
    // Checked with no event processing in between: the picture must not be created at all, not
    // merely vanish quickly.
    EXPECT_FALSE(leavingSnapshot(f.view)) << "no fade under Reduce Motion";
    EXPECT_FALSE(f.view->onboarding()->graphicsEffect());
    AccessibilitySettings::setReduceMotion(false);
    GantrixMotion::setAnimationsSettled(true);
}

TEST(CommandCenterTabs, TheOldTabFadesOutWhileTheNewOneFadesIn)
{
    ShellFixture f;
    GantrixMotion::setAnimationsSettled(false);
    f.state.visit(CommandTab::Agents);
    // The fade is on what the scroll area shows: an effect on the tab would draw all its rows
    // into an image every frame.
    QWidget *visible = f.view->scrollArea()->viewport();
    EXPECT_TRUE(visible->graphicsEffect()) << "fading in";
    EXPECT_FALSE(f.view->currentTab()->graphicsEffect());
    // The Overview that left stays on screen as a picture over the same place, above the new tab,
    // and takes no clicks from it.
    QWidget *leaving = leavingSnapshot(f.view->scrollArea());
    ASSERT_TRUE(leaving) << "the old tab fades out";
    EXPECT_EQ(leaving->geometry(), visible->geometry());
    EXPECT_TRUE(leaving->isVisible());
    EXPECT_TRUE(leaving->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(hasInk(leaving)) << "the picture shows the old tab";
    EXPECT_TRUE(pumpUntil([&] { return !visible->graphicsEffect() && !leavingSnapshot(f.view->scrollArea()); }))
        << "both fades end and leave the new tab drawing plainly";

    AccessibilitySettings::setReduceMotion(true);
    // A different tab again, so a replacement really takes place and the missing fade is due to
    // Reduce Motion.
    f.state.visit(CommandTab::Firewall);
    EXPECT_FALSE(visible->graphicsEffect()) << "no fade under Reduce Motion";
    EXPECT_FALSE(leavingSnapshot(f.view->scrollArea()));
    AccessibilitySettings::setReduceMotion(false);
    GantrixMotion::setAnimationsSettled(true);
}
