// The sidebar's project list as a value: pins, filter, order and shared titles.
#include <gtest/gtest.h>

#include "core/commandcenter/sidebar/ProjectListRules.h"
#include "core/workspaces/WorkspaceNameRules.h"

using namespace gantrix;

namespace {

// The event count simply copies the command count; the tests of this group vary just name,
// commands and bytes saved.
ProjectRow row(const char *name, quint64 commands = 0, quint64 bytesSaved = 0)
{
    ProjectRow r;
    r.project = QString::fromUtf8(name);
    r.commands = commands;
    r.bytesSaved = bytesSaved;
    r.events = commands;
    return r;
}

QStringList names(const QList<ProjectRow> &rows)
{
    QStringList out;
    for (const ProjectRow &r : rows)
        out << r.project;
    return out;
}

// Wraps the real build with a fresh state in which only the order is set. The query has two kinds
// of nothing: no value means the search is closed, while an empty string means it is open with
// nothing typed.
ProjectList build(const QList<ProjectRow> &rows, const QStringList &pins = {},
    ProjectOrder order = ProjectOrder::activity, std::optional<QString> query = std::nullopt)
{
    SidebarProjects state;
    state.order = order;
    return ProjectList::build(rows, pins, state, query);
}

} // namespace

TEST(ProjectOrder, RawValuesAreTheMenuTexts)
{
    EXPECT_EQ(rawValue(ProjectOrder::activity), "Most commands");
    EXPECT_EQ(rawValue(ProjectOrder::name), "Name");
    EXPECT_EQ(rawValue(ProjectOrder::savings), "Most saved");
    // Each order must survive the trip to text and back.
    for (ProjectOrder order : allProjectOrders())
        EXPECT_EQ(projectOrderFromRaw(rawValue(order)), order);
    // Reading back is exact: another case or a trailing space gives no value instead of a near
    // match.
    EXPECT_EQ(projectOrderFromRaw("name"), std::nullopt);
    EXPECT_EQ(projectOrderFromRaw("Name "), std::nullopt);
}

TEST(ProjectNames, CompareLikeAFileBrowser)
{
    struct Case
    {
        const char *a, *b;
        int sign;
    };
    // Runs of digits compare as numbers, so proj2 comes before proj10 and v2.10 after v2.9. Case
    // and leading zeros do not count, which makes "x01" equal to "x1". In file9z and file10a the
    // numbers decide before the letters behind them are looked at.
    const Case cases[] = {
        {"proj2", "proj10", -1},
        {"proj10", "proj2", 1},
        {"apple", "Banana", -1},
        {"Banana", "apple", 1},
        {"App", "app", 0},
        {"x01", "x1", 0},
        {"file9z", "file10a", -1},
        {"abc", "abcd", -1},
        {"v2.10", "v2.9", 1},
        {"", "a", -1},
    };
    for (const Case &c : cases) {
        const int got = WorkspaceNameRules::compareNames(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        // Reduces the result to -1, 0 or 1, because its sign is what matters, not its size.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(ProjectList, PinsComeFirstInPinOrderAndOnlyWhenListed)
{
    const QList<ProjectRow> rows{row("a", 5), row("b", 1), row("c", 9)};
    // The pinned section follows the pin list, not the activity: b comes before a although a has
    // more commands. "gone" has no row and is dropped without leaving a gap.
    const ProjectList list = build(rows, {"b", "gone", "a"});
    EXPECT_EQ(names(list.pinned), QStringList({"b", "a"}));
    EXPECT_EQ(names(list.visible), QStringList({"c"}));
    // A lookup covers the pinned section as well as the visible one, and it is case-sensitive,
    // unlike the name order.
    EXPECT_TRUE(list.contains("a"));
    EXPECT_TRUE(list.contains("c"));
    EXPECT_FALSE(list.contains("gone"));
    EXPECT_FALSE(list.contains("A"));
}

TEST(ProjectList, AnOpenSearchListsPinsAmongTheOthers)
{
    const QList<ProjectRow> rows{row("a", 5), row("b", 1), row("c", 9)};
    struct Case
    {
        std::optional<QString> query;
        QStringList pinned;
        QStringList visible;
    };
    // While the search is closed, b sits in its own section. Once open, the pinned section is
    // empty and b is sorted by its single command, behind c with 9 and a with 5. The query is
    // trimmed before matching, so " b " finds b.
    const Case cases[] = {
        {std::nullopt, {"b"}, {"c", "a"}},
        {QString(), {}, {"c", "a", "b"}}, // opened, nothing typed yet
        {QStringLiteral("   \n"), {}, {"c", "a", "b"}}, // blank filters nothing
        {QStringLiteral(" b "), {}, {"b"}},
    };
    for (const Case &c : cases) {
        const ProjectList list = build(rows, {"b"}, ProjectOrder::activity, c.query);
        EXPECT_EQ(names(list.pinned), c.pinned) << c.query.value_or("(closed)").toStdString();
        EXPECT_EQ(names(list.visible), c.visible) << c.query.value_or("(closed)").toStdString();
    }
}

TEST(ProjectList, FilterMatchesNameOrDisplayTitleIgnoringCase)
{
    const QList<ProjectRow> rows{row("my-app", 3), row("my-api-server", 2), row("Other", 1)};
    struct Case
    {
        const char *query;
        QStringList visible;
    };
    // A query may match the raw name or the title made from it. "my a" contains a space, which
    // neither hyphenated name has, so both hits come from the titles "My App" and "My Api Server".
    const Case cases[] = {
        {"App", {"my-app"}},
        {"api", {"my-api-server"}},
        {"My Api", {"my-api-server"}}, // only the display title "My Api Server" holds it
        {"my a", {"my-app", "my-api-server"}},
        {"zzz", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(names(build(rows, {}, ProjectOrder::activity, QString::fromUtf8(c.query)).visible), c.visible)
            << c.query;
}

TEST(ProjectList, SharedDisplayTitlesShowRawNamesEverywhere)
{
    const QList<ProjectRow> rows{row("my-app", 3), row("My App", 2), row("tools", 1)};
    // One of the pair pinned, the other filtered out: both still count as sharing the title.
    const ProjectList list = build(rows, {"my-app"}, ProjectOrder::activity);
    // "my-app" is displayed as "My App", which is also the raw name of the second row. The shared
    // title is stored in lower case, and rows whose title is in the set fall back to their raw
    // names so that the user can tell them apart.
    EXPECT_EQ(list.ambiguousTitles, QSet<QString>({"my app"}));
    EXPECT_EQ(list.title(rows[0]), "my-app");
    EXPECT_EQ(list.title(rows[1]), "My App");
    EXPECT_EQ(list.title(rows[2]), "Tools");

    const ProjectList filtered = build(rows, {}, ProjectOrder::activity, QStringLiteral("tools"));
    EXPECT_EQ(names(filtered.visible), QStringList({"tools"}));
    // The set is built from all rows before the filter is applied. Otherwise a title would change
    // while the user types.
    EXPECT_EQ(filtered.title(rows[0]), "my-app");
}

TEST(ProjectList, OrdersSortWithTheNameRuleAndKeepTies)
{
    const QList<ProjectRow> rows{
        row("proj10", 4, 100), row("proj2", 4, 50), row("big", 9, 10), row("Alpha", 1, 100), row("alpha", 1, 100)};
    struct Case
    {
        ProjectOrder order;
        QStringList visible;
    };
    // By savings, the three rows with 100 come first in name order, then proj2 with 50 and big
    // with 10.
    const Case cases[] = {
        // Equal counts go to the name rule: proj2 before proj10.
        {ProjectOrder::activity, {"big", "proj2", "proj10", "Alpha", "alpha"}},
        {ProjectOrder::name, {"Alpha", "alpha", "big", "proj2", "proj10"}},
        {ProjectOrder::savings, {"Alpha", "alpha", "proj10", "proj2", "big"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(names(build(rows, {}, c.order).visible), c.visible) << rawValue(c.order).toStdString();

    // "Alpha" and "alpha" are equal under every rule: they keep the store's order either way.
    const QList<ProjectRow> swapped{row("alpha", 1, 100), row("Alpha", 1, 100)};
    // The input is now reversed and the result reverses with it, so the order of the two comes
    // from the input and not from a hidden rule such as capitals first.
    for (ProjectOrder order : allProjectOrders())
        EXPECT_EQ(names(build(swapped, {}, order).visible), QStringList({"alpha", "Alpha"}));
}

TEST(ProjectList, NoRowsGiveEmptySections)
{
    // A pin alone creates no entry; without rows there is nothing to pin.
    const ProjectList list = build({}, {"a"});
    EXPECT_TRUE(list.pinned.isEmpty());
    EXPECT_TRUE(list.visible.isEmpty());
    EXPECT_TRUE(list.ambiguousTitles.isEmpty());
}
