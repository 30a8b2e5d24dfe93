// The sidebar as a user meets it: the find field, the tab rows and their badge, the project list's
// sections and groups, hosted in a real shown window.
#include <gtest/gtest.h>

#include "ui/commandcenter/sidebar/CommandSidebar.h"
#include "ui/commandcenter/sidebar/ProjectListView.h"
#include "ui/commandcenter/sidebar/ProjectSearch.h"
#include "ui/commandcenter/sidebar/SidebarMetrics.h"
#include "ui/commandcenter/sidebar/SidebarFixture.h"
#include "ui/foundation/GantrixLabel.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/SymbolLabel.h"

#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace gantrix;
using namespace gantrix::test;

namespace {

// Drives a live sidebar in a shown window through clicks and keys, then reads back widgets, store
// and recorded routes. The find callback opens the shared search, and the open callback appends to
// a list instead of showing a browser. Member order matters: the sidebar is built from the state,
// projects and search declared above it, and the host window, declared last, is destroyed first
// and takes the sidebar with it while those still exist. The callbacks capture this, so a fixture
// must stay where it was built.
struct SidebarFixture
{
    AppState state{false};
    SidebarProjects projects;
    ProjectSearch search;
    QList<WorkspaceRoute> opened;
    CommandSidebar *sidebar = new CommandSidebar(
        state, &projects, &search, [this] { search.begin(); }, [this](const WorkspaceRoute &r) { opened << r; });
    HostWindow host{sidebar, {220, 640}};

    ProjectListView *list() const { return sidebar->projectListView(); }
    // Replaces the query rather than adding to it: begin opens the search, or keeps it open, and
    // selecting the old text lets the first key overwrite it. After "zzz", typing "a" gives "a",
    // not "zzza".
    void typeQuery(const QString &text)
    {
        search.begin();
        search.field()->selectAll();
        QTest::keyClicks(search.field(), text);
    }
};

} // namespace

// The query is an optional, and unset means the search is closed. Three begin calls, each with one
// more condition met, must all leave it unset.
TEST(ProjectSearch, BeginNeedsAHostInAShownWindow)
{
    ProjectSearch search;
    search.begin();
    EXPECT_FALSE(search.query()) << "no host at all";

    auto *orphan = new ProjectSearchField(&search, {});
    search.begin();
    EXPECT_FALSE(search.query()) << "a host in no window";
    // Having no parent, this field is the test's to delete, and it goes before the next host is
    // made for the same search.
    delete orphan;

    QWidget window;
    new ProjectSearchField(&search, {}, &window);
    search.begin();
    EXPECT_FALSE(search.query()) << "a window not shown";
}

TEST(ProjectSearch, OpensFocusesTypesAndCloses)
{
    SidebarFixture f;
    QLineEdit *field = f.search.field();
    f.search.begin();
    // An unset optional does not equal an empty string, so this passes only when the search is
    // open with nothing typed.
    ASSERT_EQ(f.search.query(), QString());
    // Opening moves the one field into the sidebar's host. Closing takes it out again, which is
    // why its parent is null further down.
    EXPECT_EQ(field->parentWidget(), f.sidebar->searchHost());
    EXPECT_EQ(f.host.window->focusWidget(), field);
    EXPECT_EQ(field->placeholderText(), "Find project");

    QTest::keyClicks(field, "api");
    EXPECT_EQ(f.search.query(), "api");
    // Find again while open: the text stays and is selected.
    f.search.begin();
    EXPECT_EQ(field->selectedText(), "api");

    // Deleting every character leaves the search open with an empty query.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(field, Qt::Key_Backspace);
    // The first backspace removes the selected "api" in one go and the other two act on an empty
    // field. None of them may turn the empty query into an unset one.
    EXPECT_EQ(f.search.query(), QString());

    QTest::keyClicks(field, "x");
    // One Escape is enough even with text in the field: it clears the text, closes the search and
    // gives up the focus.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(f.search.query());
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(field->parentWidget(), nullptr);
    EXPECT_NE(f.host.window->focusWidget(), field);
    f.search.end(); // a second close does nothing
    EXPECT_FALSE(f.search.query());
}

TEST(ProjectSearch, ReturnRunsTheNewestSubmit)
{
    SidebarFixture f;
    connectProjects(f.state, {projectRow("alpha", 3), projectRow("beta", 9)});
    // No project contains "zzz", so Return has no first row to open.
    f.typeQuery("zzz");
    QTest::keyClick(f.search.field(), Qt::Key_Return);
    EXPECT_TRUE(f.opened.isEmpty()) << "no listed rows: nothing opens";

    f.typeQuery("a"); // both match; beta has more commands
    QTest::keyClick(f.search.field(), Qt::Key_Return);
    ASSERT_EQ(f.opened.size(), 1);
    EXPECT_EQ(f.opened[0].id(), "project:beta");
    EXPECT_EQ(f.search.query(), "a") << "the search stays open";

    int newest = 0;
    // Setting a submit action replaces the sidebar's own, and the next Return must run the new one
    // exactly once.
    f.sidebar->searchHost()->setSubmit([&] { ++newest; });
    QTest::keyClick(f.search.field(), Qt::Key_Return);
    EXPECT_EQ(newest, 1);
}

TEST(CommandSidebar, FindRowTakesRoomOnlyWhileSearching)
{
    SidebarFixture f;
    EXPECT_EQ(f.sidebar->findRow()->height(), 0);
    // While closed, the row lets mouse events through, so it cannot take clicks meant for what
    // lies around it.
    EXPECT_TRUE(f.sidebar->findRow()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(f.sidebar->findButton()->isSelected());

    QTest::mouseClick(f.sidebar->findButton(), Qt::LeftButton);
    ASSERT_TRUE(f.search.query());
    // The new height may need a layout pass, so events are pumped until it arrives.
    EXPECT_TRUE(pumpUntil([&] { return f.sidebar->findRow()->height() == 31; }));
    EXPECT_TRUE(f.sidebar->closeSearchButton()->isVisible());
    EXPECT_TRUE(f.sidebar->findButton()->isSelected());

    QTest::mouseClick(f.sidebar->closeSearchButton(), Qt::LeftButton);
    EXPECT_FALSE(f.search.query());
    // No events are pumped here, so the check is on the height limit, which must be 0 as soon as
    // the click returns.
    EXPECT_EQ(f.sidebar->findRow()->maximumHeight(), 0);
}

TEST(CommandSidebar, TabRowsVisitAndTheFirewallRowCountsPendingApprovals)
{
    SidebarFixture f;
    EXPECT_TRUE(f.sidebar->tabRow(CommandTab::Overview)->isSelected());
    EXPECT_FALSE(f.sidebar->firewallBadge()->isVisible()) << "no approvals, no badge";

    QTest::mouseClick(f.sidebar->tabRow(CommandTab::Rewind), Qt::LeftButton);
    EXPECT_EQ(f.state.history().current().tab, CommandTab::Rewind);
    EXPECT_TRUE(f.sidebar->tabRow(CommandTab::Rewind)->isSelected());
    EXPECT_FALSE(f.sidebar->tabRow(CommandTab::Overview)->isSelected());

    f.state.seed().setActiveApproval(approval("one"));
    // The badge counts the active approval as well as the queue: 1 + 2 = 3.
    f.state.seed().setApprovalQueue({approval("two"), approval("three")});
    EXPECT_TRUE(f.sidebar->firewallBadge()->isVisible());
    EXPECT_EQ(f.sidebar->firewallBadge()->displayLabel(), "3");
    EXPECT_EQ(f.sidebar->firewallBadge()->tone(), SoftTone::warning);
    // The search covers all descendants, so a badge anywhere else in the sidebar would raise the
    // count.
    EXPECT_EQ(f.sidebar->findChildren<SoftBadge *>().size(), 1) << "no other row has a badge";
    EXPECT_EQ(f.sidebar->statusLabel()->text(), "Connecting…") << "no status yet, approval or not";
}

TEST(CommandSidebar, ATabRowClosesTheOverlay)
{
    SidebarFixture f;
    // Compact describes the layout and overlayPresented whether the sidebar is open over it.
    // Choosing a tab must reset the second and leave the first.
    f.state.seed().setSidebar({.compact = true, .overlayPresented = true});
    QTest::mouseClick(f.sidebar->tabRow(CommandTab::Agents), Qt::LeftButton);
    EXPECT_FALSE(f.state.sidebar().overlayPresented);
    EXPECT_TRUE(f.state.sidebar().compact);
}

TEST(CommandSidebar, SectionsForEachCombinationOfPinnedAndListed)
{
    struct Case
    {
        const char *what;
        QList<ProjectRow> rows;
        QStringList pins;
        // Unset leaves the search closed, which differs from searching with an empty text.
        std::optional<QString> query;
        // View all is expected just where projects are pinned and none remain for the lower
        // section, whose heading is then hidden.
        bool pinnedHeading, viewAll, projectsHeading;
        // The message expected in place of rows, or unset when the label must be hidden.
        std::optional<QString> empty;
        // Names in display order, pinned ones first: "both" gives b before a although a has more
        // commands.
        QStringList shown;
    };
    const Case cases[] = {
        {"nothing", {}, {}, std::nullopt, false, false, true, QStringLiteral("Loading sessions…"), {}},
        {"rows only", {projectRow("a", 2), projectRow("b", 1)}, {}, std::nullopt, false, false, true, std::nullopt,
            {"a", "b"}},
        {"pins only", {projectRow("a", 2)}, {"a"}, std::nullopt, true, true, false, std::nullopt, {"a"}},
        {"both", {projectRow("a", 2), projectRow("b", 1)}, {"b"}, std::nullopt, true, false, true, std::nullopt,
            {"b", "a"}},
        {"no match", {projectRow("a", 2)}, {}, QStringLiteral("zzz"), false, false, true, QStringLiteral("No matches"),
            {}},
    };
    for (const Case &c : cases) {
        SidebarFixture f;
        // With no rows, no status is published at all. That is what yields "Loading sessions…"
        // rather than a message about an empty list.
        if (!c.rows.isEmpty())
            connectProjects(f.state, c.rows);
        f.state.seed().setPinnedProjects(c.pins);
        if (c.query)
            f.typeQuery(*c.query);
        ProjectListView *list = f.list();
        // isHidden reports the widget's own flag, whereas isVisible would also depend on its
        // ancestors being shown.
        EXPECT_EQ(!list->pinnedHeading()->isHidden(), c.pinnedHeading) << c.what;
        EXPECT_EQ(!list->viewAllButton()->isHidden(), c.viewAll) << c.what;
        // The heading shares a row with other content, so the parent is what gets hidden.
        EXPECT_EQ(!list->projectsHeading()->parentWidget()->isHidden(), c.projectsHeading) << c.what;
        EXPECT_EQ(!list->emptyLabel()->isHidden(), c.empty.has_value()) << c.what;
        if (c.empty) {
            EXPECT_EQ(list->emptyLabel()->text(), *c.empty) << c.what;
        }
        EXPECT_EQ(list->shownProjects(), c.shown) << c.what;
    }
}

TEST(CommandSidebar, HeadingsAndTitlesOpenTheBrowser)
{
    SidebarFixture f;
    connectProjects(f.state, {projectRow("my-app", 2)});
    QTest::mouseClick(f.list()->projectsHeading(), Qt::LeftButton);
    QTest::mouseClick(f.list()->group("my-app")->titleButton(), Qt::LeftButton);
    ASSERT_EQ(f.opened.size(), 2);
    EXPECT_TRUE(f.opened[0].isAll());
    EXPECT_EQ(f.opened[1].id(), "project:my-app");
    // The title is a readable form of the name, while the tooltip and the route keep the exact
    // one.
    EXPECT_EQ(f.list()->group("my-app")->titleLabel()->text(), "My App");
    EXPECT_EQ(f.list()->group("my-app")->titleButton()->toolTip(), "my-app");
}

TEST(CommandSidebar, GroupsSurviveARefreshAndOpenToTheirLinks)
{
    SidebarFixture f;
    connectProjects(f.state, {projectRow("api", 5), projectRow("web", 1)});
    // Kept to compare by address after the refresh: the same pointer shows that the group was
    // reused, not rebuilt.
    ProjectGroupView *api = f.list()->group("api");
    ASSERT_TRUE(api);
    EXPECT_FALSE(api->isOpen());
    EXPECT_EQ(api->disclosure()->symbol(), "folder");
    // A closed group may have no links yet or have them hidden; both are accepted.
    EXPECT_TRUE(!api->usageLink() || api->usageLink()->isHidden());

    QTest::mouseClick(api->disclosure(), Qt::LeftButton);
    // The open state lives in the shared SidebarProjects, not in the group widget, which lets it
    // outlast the group.
    EXPECT_TRUE(f.projects.expanded.contains("api"));
    EXPECT_TRUE(api->isOpen());
    EXPECT_EQ(api->disclosure()->symbol(), "folder.fill");
    ASSERT_TRUE(api->usageLink());
    EXPECT_FALSE(api->usageLink()->isHidden());
    EXPECT_FALSE(api->auditLink()->isSelected());
    EXPECT_EQ(api->titleLines(), 2);

    // A refresh with new figures, in a new order, keeps the same group widget.
    connectProjects(f.state, {projectRow("web", 9), projectRow("api", 5)});
    EXPECT_EQ(f.list()->group("api"), api);
    EXPECT_EQ(f.list()->shownProjects(), QStringList({"web", "api"}));
    EXPECT_TRUE(api->isOpen());

    // A project that leaves the list takes its group with it; its open state is kept.
    connectProjects(f.state, {projectRow("web", 9)});
    // From here the old pointer must not be used, since its group has left the list.
    EXPECT_EQ(f.list()->group("api"), nullptr);
    EXPECT_TRUE(f.projects.expanded.contains("api"));
}

TEST(CommandSidebar, ShowAuditLogSelectsTheProjectInsteadOfATab)
{
    SidebarFixture f;
    connectProjects(f.state, {projectRow("api", 5), projectRow("web", 1)});
    f.state.seed().setSidebar({.compact = true, .overlayPresented = true});
    ProjectGroupView *api = f.list()->group("api");
    EXPECT_EQ(api->menuItems(), QStringList({"Pin project", "Expand project", "Show audit log"}));
    // One menu action has four effects: it visits Vault for the project, closes the overlay, opens
    // the group and moves the selection to the audit link.
    api->triggerMenuItem("Show audit log");

    EXPECT_EQ(f.state.history().current().tab, CommandTab::Vault);
    EXPECT_EQ(f.state.history().current().auditProject, "api");
    EXPECT_FALSE(f.state.sidebar().overlayPresented);
    EXPECT_TRUE(api->isOpen());
    EXPECT_TRUE(api->auditLink()->isSelected());
    for (CommandTab tab : allCommandTabs())
        EXPECT_FALSE(f.sidebar->tabRow(tab)->isSelected()) << rawValue(tab).toStdString();

    // Filtered out of the list, the project no longer stands for the place: the tab does.
    f.typeQuery("web");
    EXPECT_TRUE(f.sidebar->tabRow(CommandTab::Vault)->isSelected());
}

TEST(CommandSidebar, AnAuditPlaceOpensItsProjectGroup)
{
    SidebarFixture f;
    connectProjects(f.state, {projectRow("api", 5)});
    // Goes straight to the store without the menu, so the sidebar has to open the group in
    // response to the place itself.
    f.state.visit(CommandTab::Vault, QStringLiteral("api"));
    EXPECT_TRUE(f.projects.expanded.contains("api"));
    EXPECT_TRUE(f.list()->group("api")->auditLink()->isSelected());
}

TEST(CommandSidebar, ContextMenuPinsAndOrderMenuSorts)
{
    SidebarFixture f;
    connectProjects(f.state, {projectRow("proj10", 4, 10), projectRow("proj2", 4, 90), projectRow("big", 9, 1)});
    f.list()->group("big")->triggerMenuItem("Pin project");
    EXPECT_EQ(f.state.pinnedProjects(), QStringList({"big"}));
    EXPECT_EQ(f.list()->group("big")->disclosure()->symbol(), "pin");
    // The pinned project leads. The other two tie at 4 commands, and proj2 must precede proj10,
    // which a plain character comparison would reverse.
    EXPECT_EQ(f.list()->shownProjects(), QStringList({"big", "proj2", "proj10"}));

    QMenu *menu = f.sidebar->orderMenu();
    QStringList texts;
    for (QAction *a : menu->actions()) {
        // The sort choices are the checkable entries; anything else in the menu is left out.
        if (a->isCheckable())
            texts << a->text();
    }
    EXPECT_EQ(texts, QStringList({"Most commands", "Name", "Most saved"}));
    for (QAction *a : menu->actions()) {
        if (a->text() == "Most saved")
            a->trigger();
    }
    EXPECT_EQ(f.projects.order, ProjectOrder::savings);
    // Big has saved least, 1 byte, yet stays first because pins come before the sort order.
    EXPECT_EQ(f.list()->shownProjects(), QStringList({"big", "proj2", "proj10"}));
    f.list()->group("big")->triggerMenuItem("Unpin project");
    // Once unpinned, big takes its place by bytes saved: 90, 10, 1.
    EXPECT_EQ(f.list()->shownProjects(), QStringList({"proj2", "proj10", "big"}));
}

TEST(CommandSidebar, ANewQueryScrollsTheListToTheTop)
{
    SidebarFixture f;
    QList<ProjectRow> rows;
    static QList<QByteArray> names;
    for (int i = 0; i < 60; ++i)
        names << QByteArray("project-") + QByteArray::number(i);
    // Commands fall from 100 to 41, so the rows keep their numeric order. projectRow copies the
    // text, so the pointer need only last for the call.
    for (int i = 0; i < 60; ++i)
        rows << projectRow(names[i].constData(), quint64(100 - i));
    connectProjects(f.state, rows);
    QScrollBar *bar = f.sidebar->projectScroll()->verticalScrollBar();
    // Until the layout gives the bar a range, its maximum is 0; setting it would leave the list at
    // the top and the final check would prove nothing.
    ASSERT_TRUE(pumpUntil([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    // Every name matches, so the list does not get shorter and the return to 0 has to come from
    // the new query.
    f.typeQuery("project");
    EXPECT_EQ(bar->value(), 0);
}

TEST(CommandSidebar, StatusLineFollowsTheStore)
{
    SidebarFixture f;
    connectProjects(f.state, {}, /*hudConnected=*/false);
    EXPECT_EQ(f.sidebar->statusLabel()->text(), "Offline");
    EXPECT_EQ(f.sidebar->statusIcon()->color(), toneColors(SoftTone::danger).ink);
    // Starts from the status already stored and changes the connection flag, so the label must
    // update in place.
    connectProjects(f.state, {}, true);
    EXPECT_EQ(f.sidebar->statusLabel()->text(), "Active");
    EXPECT_EQ(f.sidebar->statusLine()->toolTip(), "corvantix 1.4.2 · Active");
    f.state.seed().setActiveApproval(approval("one"));
    // A pending approval outranks Active, but not the missing status that shows "Connecting…".
    EXPECT_EQ(f.sidebar->statusLabel()->text(), "Approval pending");
    EXPECT_EQ(f.sidebar->statusIcon()->name(), "shield.lefthalf.filled");
}
