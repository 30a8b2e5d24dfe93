/*
 * Exercises the back and forward history of the command window, a list of places with an index
 * marking the current one. A place is a tab plus an optional project. Visiting a new place cuts
 * off everything after the index and appends, while going back or forward only moves the index.
 * The list is capped, and the oldest entry gives way when it is full.
 */
#include <gtest/gtest.h>

#include "core/store/CommandHistory.h"

using namespace gantrix;
using Location = CommandHistory::Location;

namespace {

// A new history already holds Overview, so the given tabs start at index 1: Agents and Firewall
// make three entries with the index at 2.
CommandHistory historyOf(std::initializer_list<CommandTab> tabs)
{
    CommandHistory h;
    for (CommandTab t : tabs)
        h.visit(t);
    return h;
}

QList<CommandTab> tabsOf(const CommandHistory &h)
{
    QList<CommandTab> out;
    for (const Location &l : h.entries)
        out.append(l.tab);
    return out;
}

} // namespace

TEST(CommandHistory, StartsAtOverview)
{
    const CommandHistory h;
    ASSERT_EQ(h.entries.size(), 1);
    EXPECT_EQ(h.current(), (Location{CommandTab::Overview, std::nullopt}));
    EXPECT_FALSE(h.canGoBack());
    EXPECT_FALSE(h.canGoForward());
}

TEST(CommandHistory, VisitingTheCurrentPlaceKeepsTheForwardEntries)
{
    CommandHistory h = historyOf({CommandTab::Agents, CommandTab::Firewall});
    h.goBack();
    const CommandHistory before = h;
    h.visit(CommandTab::Agents);
    EXPECT_EQ(h, before);
    EXPECT_TRUE(h.canGoForward());
    h.goForward();
    EXPECT_EQ(h.current().tab, CommandTab::Firewall);
}

TEST(CommandHistory, ProjectFilterMakesADistinctPlace)
{
    // Overview, Vault, Vault with alpha, Vault with beta and plain Vault make five; the repeated
    // alpha adds nothing.
    CommandHistory h = historyOf({CommandTab::Vault});
    h.visit(CommandTab::Vault, QStringLiteral("alpha"));
    h.visit(CommandTab::Vault, QStringLiteral("alpha"));
    h.visit(CommandTab::Vault, QStringLiteral("beta"));
    h.visit(CommandTab::Vault);
    EXPECT_EQ(h.entries.size(), 5);
    EXPECT_EQ(h.entries[2].auditProject, QStringLiteral("alpha"));
    EXPECT_EQ(h.entries[4].auditProject, std::nullopt);
    EXPECT_EQ(h.index, 4);
}

TEST(CommandHistory, VisitAfterGoingBackDropsTheForwardPart)
{
    CommandHistory h = historyOf({CommandTab::Agents, CommandTab::Firewall});
    ASSERT_EQ(h.index, 2);
    h.goBack();
    h.goBack();
    h.visit(CommandTab::Settings);
    EXPECT_EQ(tabsOf(h), (QList<CommandTab>{CommandTab::Overview, CommandTab::Settings}));
    EXPECT_EQ(h.index, 1);
}

TEST(CommandHistory, KeepsAtMostSixtyFourEntries)
{
    CommandHistory h;
    const QList<CommandTab> cycle = {CommandTab::Agents, CommandTab::Firewall};
    // With the initial Overview these visits would make 65 entries, so one is dropped from the
    // front.
    for (int i = 0; i < 64; ++i)
        h.visit(cycle[i % 2]);
    EXPECT_EQ(h.entries.size(), 64);
    EXPECT_EQ(h.index, 63);
    EXPECT_EQ(h.entries.front().tab, CommandTab::Agents); // the initial Overview is gone
    // One entry is added and one dropped, so the index stays at 63.
    h.visit(CommandTab::Rewind);
    EXPECT_EQ(h.entries.size(), 64);
    EXPECT_EQ(h.index, 63);
}

TEST(CommandHistory, BackAndForwardStopAtTheEnds)
{
    CommandHistory h = historyOf({CommandTab::Agents});
    EXPECT_FALSE(h.goForward());
    EXPECT_EQ(h.index, 1);
    EXPECT_TRUE(h.goBack());
    EXPECT_FALSE(h.goBack());
    EXPECT_EQ(h.index, 0);
    EXPECT_EQ(h.entries.size(), 2);
}

TEST(CommandTab, SettingsIsTheOnlyTabOutsideTheStrip)
{
    QList<CommandTab> strip = primaryCommandTabs();
    strip.append(CommandTab::Settings);
    EXPECT_EQ(strip, allCommandTabs());
    QStringList titles;
    for (CommandTab tab : allCommandTabs())
        titles.append(rawValue(tab));
    // removeDuplicates returns how many strings it removed, so zero means that all were distinct.
    EXPECT_EQ(titles.removeDuplicates(), 0) << "each tab has a title of its own";
}
