/*
 * Checks the rules that turn a ProjectRow into the workspace browser's texts, and those that
 * filter the rows and choose the one to show, with plain values and no widget or store. The row
 * helper builds inputs and names reduces a result list to its project names, so order and
 * membership are compared in one step. Filtering, subtitle and title rules each take their whole
 * input as arguments, so the tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "core/commandcenter/sidebar/WorkspaceBrowserRules.h"

using namespace gantrix;
using namespace gantrix::WorkspaceBrowserRules;

namespace {

// Sets only the name and the two counts; a test that needs averages, bytes or a failure rate
// assigns them afterwards.
ProjectRow row(const QString &project, quint64 events = 0, quint64 commands = 0)
{
    ProjectRow r;
    r.project = project;
    r.events = events;
    r.commands = commands;
    return r;
}

QStringList names(const QList<ProjectRow> &rows)
{
    QStringList out;
    for (const ProjectRow &r : rows)
        out << r.project;
    return out;
}

} // namespace

TEST(WorkspaceBrowserRules, SubtitleFollowsEventsNotOtherFigures)
{
    ProjectRow busy = row("api", 3, 1500);
    busy.avgMs = 42;
    EXPECT_EQ(rowSubtitle(busy), QStringLiteral("1.5K cmds · 42 ms avg"));

    // Every other figure is non-zero here, so a rule that looked at commands, time or bytes
    // instead of events would give a figures line and fail.
    ProjectRow idle = row("api", 0, 99);
    idle.avgMs = 12;
    idle.bytesSaved = 4096;
    EXPECT_EQ(rowSubtitle(idle), QStringLiteral("No commands in this period"));
}

TEST(WorkspaceBrowserRules, TitleAndHelp)
{
    const ProjectRow r = row("my-api-server");
    EXPECT_EQ(rowTitle(r, false), QStringLiteral("My Api Server"));
    EXPECT_EQ(rowTitle(r, true), QStringLiteral("my-api-server"));
    EXPECT_EQ(rowHelp(r), QStringLiteral("View my-api-server activity"));
    EXPECT_EQ(title(std::nullopt, false), QStringLiteral("Workspaces"));
    EXPECT_EQ(title(r, false), QStringLiteral("My Api Server"));
    EXPECT_EQ(title(r, true), QStringLiteral("my-api-server"));
    EXPECT_EQ(titleHelp(r), QStringLiteral("my-api-server"));
    EXPECT_EQ(titleHelp(std::nullopt), QStringLiteral("Workspaces"));
}

TEST(WorkspaceBrowserRules, DetailFigures)
{
    ProjectRow r = row("api", 1, 12000);
    r.bytesSaved = 2048;
    r.sentB = 512;
    r.avgMs = 37;
    r.failPct = 7.06;
    // The order is part of the check. 2048 / 1024 gives 2.0 KB, 512 stays below 1024 and so in
    // bytes, and 7.06 rounds to one decimal as 7.1.
    const QList<DetailFigure> expected = {
        {"Commands", "12,000"},
        {"Trimmed", "2.0 KB"},
        {"Sent", "512 B"},
        {"Average time", "37 ms"},
        {"Failure rate", "7.1%"},
    };
    EXPECT_EQ(detailFigures(r), expected);
}

TEST(WorkspaceBrowserRules, FilterTable)
{
    // The mixed case in API_tools shows that matching ignores case, and hits keep the order of
    // this list.
    const QList<ProjectRow> rows = {row("my-api-server"), row("web"), row("API_tools"), row("docs")};
    struct Case
    {
        const char *query;
        QStringList expected;
    } cases[] = {
        {"", {"my-api-server", "web", "API_tools", "docs"}},
        {"   \n", {"my-api-server", "web", "API_tools", "docs"}},
        {"api", {"my-api-server", "API_tools"}},
        // Only the display title "My Api Server" holds the space.
        {"My Api", {"my-api-server"}},
        {"  WEB ", {"web"}},
        {"nothing", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(names(filtered(rows, QString::fromUtf8(c.query))), c.expected) << c.query;
}

TEST(WorkspaceBrowserRules, EmptyText)
{
    // The first two cases have no rows at all, so the mode picks the text; once rows exist but
    // none match, both modes give the same text.
    struct Case
    {
        bool historical;
        bool baseEmpty;
        const char *expected;
    } cases[] = {
        {false, true, "Sessions unavailable"},
        {true, true, "No activity for this period"},
        {false, false, "No matching workspaces"},
        {true, false, "No matching workspaces"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(emptyText(c.historical, QStringLiteral("Sessions unavailable"), c.baseEmpty),
            QString::fromUtf8(c.expected));
}

TEST(WorkspaceBrowserRules, ShownRowFollowsTheListElseKeepsItsFigures)
{
    const ProjectRow opened = row("api", 1, 5);
    EXPECT_FALSE(shownRow(std::nullopt, {opened}).has_value());
    const ProjectRow refreshed = row("api", 9, 50);
    // The row is found by project name, since its figures differ from the opened one's, and the
    // first of the two "api" rows wins.
    EXPECT_EQ(shownRow(opened, {row("web"), refreshed, row("api", 2, 2)}), refreshed);
    EXPECT_EQ(shownRow(opened, {row("web")}), opened);
}
