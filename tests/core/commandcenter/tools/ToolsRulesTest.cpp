/*
 * Checks the text, badge, filter and width rules behind the rewind, MCP, vault and audit displays
 * by feeding in literal values and comparing exact results. Many tests walk a table of cases
 * through one function, so a new rule can often be covered by adding a row. Ages are worked out
 * from a fixed now that the test passes in, which keeps them independent of the real clock. The
 * audit tests build events with one helper and turn the positions a filter returns back into ids
 * with another. Row order matters in the AuditSearch test, where one search object lives through
 * all the steps.
 */
#include "core/commandcenter/tools/AuditSearch.h"
#include "core/commandcenter/tools/RewindMcpRules.h"
#include "core/commandcenter/tools/VaultSystemRules.h"
#include "core/commandcenter/tools/WidthLayoutRules.h"

#include <gtest/gtest.h>

#include <cmath>

#include <numeric>

using namespace gantrix;
using namespace Qt::Literals::StringLiterals;

namespace {

// The default client is itself searchable text, so a search string that occurs in "claude-code"
// would match nearly every event built here.
AuditEvent audit(const QString &id, const QString &action, const QString &project, const QString &preview,
    const QString &client = u"claude-code"_s)
{
    AuditEvent e;
    e.id = id;
    e.action = action;
    e.project = project;
    e.commandPreview = preview;
    e.client = client;
    return e;
}

// Keeps the order of the picked positions, so comparing its result checks the order of the matches
// as well as which ones were found. Each position must be valid for the same list that was
// filtered.
QList<QString> ids(const QList<AuditEvent> &events, const QList<qsizetype> &picked)
{
    QList<QString> out;
    for (const qsizetype i : picked)
        out.append(events[i].id);
    return out;
}

} // namespace

TEST(ToolsRules, SubTabsAndTheirLabels)
{
    EXPECT_EQ(rewindSubTabOptions(0, 0),
        (QList<ToolOption>{{u"rewind"_s, u"Rewind (0)"_s}, {u"mcpInspector"_s, u"MCP Inspector (0)"_s}}));
    // Counts below a thousand are written out, larger ones are shortened: 150 stays "150", while
    // 1500 becomes "1.5K".
    EXPECT_EQ(rewindSubTabOptions(150, 1500)[0].label, u"Rewind (150)"_s);
    EXPECT_EQ(rewindSubTabOptions(1500, 1500)[1].label, u"MCP Inspector (1.5K)"_s);
    EXPECT_EQ(rewindSubTabFromRawValue(u"mcpInspector"_s), RewindSubTab::mcpInspector);
    // Raw values are matched case-sensitively, and a miss gives an empty optional instead of a
    // default tab.
    EXPECT_FALSE(rewindSubTabFromRawValue(u"MCPInspector"_s));

    // The raw value of the system tab is "Diagnostics", not the enumerator's name, so "system"
    // fails to parse two lines below.
    EXPECT_EQ(vaultSubTabFromRawValue(u"Diagnostics"_s), VaultSubTab::system);
    EXPECT_FALSE(vaultSubTabFromRawValue(u"diagnostics"_s));
    EXPECT_FALSE(vaultSubTabFromRawValue(u"system"_s));
    QStringList labels;
    for (const ToolOption &o : vaultSubTabOptions())
        labels.append(o.label);
    EXPECT_EQ(labels, (QStringList{u"Audit Log"_s, u"Scrubber"_s, u"Ghost Vault"_s, u"Diagnostics"_s}));
}

TEST(ToolsRules, CheckpointDetailItemsAndRestoredHelp)
{
    // Only a count of one takes the singular; zero is plural.
    EXPECT_EQ(checkpointFilesItem(1), u"\u00B7 1 file"_s);
    EXPECT_EQ(checkpointFilesItem(0), u"\u00B7 0 files"_s);
    EXPECT_EQ(checkpointFilesItem(12000), u"\u00B7 12,000 files"_s);
    // A size of zero gives no item, whereas zero files above still gives one.
    EXPECT_FALSE(checkpointSizeItem(0));
    // 1023 is the last value shown in plain bytes, because the unit is 1024; 1536 / 1024 gives the
    // 1.5 KB on the next line.
    EXPECT_EQ(checkpointSizeItem(1023), u"\u00B7 1023 B"_s);
    EXPECT_EQ(checkpointSizeItem(1536), u"\u00B7 1.5 KB"_s);
    // A zero timestamp means no time is known and shows a dash, not an age counted from 1970.
    EXPECT_EQ(checkpointTimeItem(0, 1'700'000'000'000ULL), u"\u00B7 -"_s);

    const quint64 now = 1'700'000'000'000ULL;
    CheckpointRecord c;
    c.restored = true;
    EXPECT_EQ(restoredHelpText(c, now), u"Workspace restored to this snapshot"_s);
    // An explicit zero must read the same as a time that was not set: the help falls back to the
    // sentence without an age.
    c.restoredTs = 0;
    EXPECT_EQ(restoredHelpText(c, now), u"Workspace restored to this snapshot"_s);
    // 5 * 60 * 1000 is 300,000 ms, which is the five minutes in the expected text.
    c.restoredTs = now - 5 * 60 * 1000;
    EXPECT_EQ(restoredHelpText(c, now), u"Rewound 5m ago"_s);
}

TEST(ToolsRules, RewindControlFollowsTheStoreAlone)
{
    CheckpointRecord c;
    c.id = u"cp1"_s;
    c.project = u"web"_s;
    using K = RewindControlState::Kind;
    struct Case
    {
        bool restored;
        // Id of the checkpoint being rewound, or nullopt when no rewind is running.
        std::optional<QString> rewinding;
        K kind;
        bool enabled;
        QString label;
    };
    // A running rewind disables the button of every unrestored checkpoint, but only the one whose
    // id matches changes its label to "Working". A restored checkpoint shows the badge even while
    // its own id is being rewound, so the restored flag is decided first.
    const Case cases[] = {
        {false, std::nullopt, K::button, true, u"Rewind"_s},
        {false, u"other"_s, K::button, false, u"Rewind"_s},
        {false, u"cp1"_s, K::button, false, u"Working"_s},
        {true, std::nullopt, K::rewoundBadge, false, u"Rewound"_s},
        {true, u"cp1"_s, K::rewoundBadge, false, u"Rewound"_s},
    };
    for (const Case &k : cases) {
        c.restored = k.restored;
        const RewindControlState s = rewindControlState(c, k.rewinding, 0);
        EXPECT_EQ(s.kind, k.kind);
        EXPECT_EQ(s.enabled, k.enabled);
        EXPECT_EQ(s.label, k.label);
        // The restore help belongs to the button and names the checkpoint's project. The badge
        // rows are left out because their help follows the restored time instead.
        if (!k.restored) {
            EXPECT_EQ(s.help, u"Restore web to this snapshot"_s);
        }
    }
}

TEST(ToolsRules, DiffBoxCapsAtTwelveLinesAcrossKinds)
{
    // Makes n distinct paths such as a0, a1, a2, so the last line's id tells which kind and which
    // position the cap fell on.
    const auto paths = [](const QString &p, int n) {
        QList<QString> out;
        for (int i = 0; i < n; ++i)
            out.append(p + QString::number(i));
        return out;
    };
    struct Case
    {
        int added, modified, deleted;
        qsizetype lines;
        std::optional<QString> more;
        // Built as kind letter, index within that kind, then path. The index restarts for each
        // kind: "m:1:m1" is the second modified file.
        QString lastLineId;
    };
    // The cap covers the three kinds together, filled in the order added, modified, deleted. With
    // 10 added and 5 modified, 10 + 2 lines fit, the last is m1, and 15 - 12 = 3 files are left
    // for the extra line. Exactly 12 files give no extra line, and one left over takes the
    // singular.
    const Case cases[] = {
        {12, 0, 0, 12, std::nullopt, u"a:11:a11"_s},
        {13, 0, 0, 12, u"+ 1 more changed file"_s, u"a:11:a11"_s},
        {10, 5, 0, 12, u"+ 3 more changed files"_s, u"m:1:m1"_s},
        {0, 0, 10000, 12, u"+ 9,988 more changed files"_s, u"d:11:d11"_s},
        {1, 1, 1, 3, std::nullopt, u"d:0:d0"_s},
    };
    for (const Case &k : cases) {
        CheckpointDiff d;
        d.added = paths(u"a"_s, k.added);
        d.modified = paths(u"m"_s, k.modified);
        d.deleted = paths(u"d"_s, k.deleted);
        const DiffBoxContent box = diffBoxContent(d, false);
        EXPECT_EQ(box.state, DiffBoxContent::State::listing);
        // A fatal assertion, because last() below must not be called on an empty list.
        ASSERT_EQ(box.lines.size(), k.lines);
        EXPECT_EQ(box.moreLine, k.more);
        EXPECT_EQ(box.lines.last().id, k.lastLineId);
    }

    CheckpointDiff empty;
    empty.unchangedCount = 1;
    const DiffBoxContent matching = diffBoxContent(empty, false);
    // A diff with no changed files is a state of its own, distinct from a listing with no lines.
    EXPECT_EQ(matching.state, DiffBoxContent::State::matching);
    EXPECT_EQ(matching.unchangedText, u"1 unchanged"_s);
    // A zero count keeps its badge but in the neutral tone; the success tone needs at least one
    // added file, as the second half shows.
    EXPECT_EQ(matching.summary[0], (ToolBadge{u"+0 added"_s, SoftTone::neutral}));
    // The same object is reused with one added path, so from here on the diff is no longer empty
    // despite its name.
    empty.added = {u"x"_s};
    empty.unchangedCount = 0;
    const DiffBoxContent one = diffBoxContent(empty, false);
    EXPECT_EQ(one.summary[0], (ToolBadge{u"+1 added"_s, SoftTone::success}));
    EXPECT_EQ(one.unchangedText, u"0 unchanged"_s);
    EXPECT_EQ(one.lines[0].symbol, u"+"_s);

    // No diff held: waiting, or failed (which the box says instead of waiting forever).
    EXPECT_EQ(diffBoxContent(std::nullopt, false).state, DiffBoxContent::State::comparing);
    // The failed flag matters here because no diff is held; with the flag clear, the same missing
    // diff reads as still comparing.
    EXPECT_EQ(diffBoxContent(std::nullopt, true).state, DiffBoxContent::State::failed);
}

TEST(ToolsRules, DiffOpeningAndLoading)
{
    QHash<QString, bool> toggled;
    // With no entry in the map, the last two arguments decide together: the diff is open only when
    // both are true.
    EXPECT_FALSE(isDiffExpanded(toggled, u"a"_s, false, true));
    EXPECT_TRUE(isDiffExpanded(toggled, u"a"_s, true, true));
    EXPECT_FALSE(isDiffExpanded(toggled, u"a"_s, true, false));
    // A stored choice wins over those defaults, so a diff the user closed stays closed even where
    // it would open by itself.
    toggled.insert(u"a"_s, false);
    EXPECT_FALSE(isDiffExpanded(toggled, u"a"_s, true, true));

    struct Case
    {
        bool expanded, hasDiff, open, load;
    };
    // A press flips the open state. It asks for a load only when it opens a diff that is not held
    // yet, so closing, or reopening a loaded one, starts no second load.
    for (const Case &k : {Case{false, false, true, true}, Case{false, true, true, false},
             Case{true, false, false, false}, Case{true, true, false, false}}) {
        const DiffPress p = diffButtonPress(k.expanded, k.hasDiff);
        EXPECT_EQ(p.open, k.open);
        EXPECT_EQ(p.load, k.load);
    }
}

TEST(ToolsRules, McpStatusWordsAndTrafficBadges)
{
    struct Case
    {
        QString action, label;
        SoftTone tone;
    };
    // Known words are matched without regard to case, and several share one label: both the
    // read-only block and "denied" read "Blocked". An unknown word is split at its underscores,
    // capitalised and given the info tone. An empty action stays an empty label.
    const Case cases[] = {
        {u"READ_ONLY_BLOCKED"_s, u"Blocked"_s, SoftTone::danger},
        {u"denied"_s, u"Blocked"_s, SoftTone::danger},
        {u"Approved"_s, u"Allowed"_s, SoftTone::success},
        {u"allowed"_s, u"Allowed"_s, SoftTone::success},
        {u"redacted"_s, u"Redacted"_s, SoftTone::warning},
        {u"rate_limited"_s, u"Rate Limited"_s, SoftTone::info},
        {u"TOOL_ERROR"_s, u"Tool Error"_s, SoftTone::info},
        {u""_s, u""_s, SoftTone::info},
    };
    for (const Case &k : cases)
        EXPECT_EQ(mcpStatus(k.action), (StatusWord{k.label, k.tone})) << k.action.toStdString();

    // The help gives the difference, not the new size: 2048 - 512 = 1536 bytes, which is 1.5 KB.
    const auto trim = mcpTrimBadge(2048, 512);
    ASSERT_TRUE(trim);
    EXPECT_EQ(trim->text, u"2.0 KB \u2192 512 B"_s);
    EXPECT_EQ(trim->help, u"Trimmed 1.5 KB from response"_s);
    // Nothing was trimmed when the sizes are equal or the response grew, so no badge appears and
    // no negative saving can be shown.
    EXPECT_FALSE(mcpTrimBadge(512, 512));
    EXPECT_FALSE(mcpTrimBadge(100, 5000));

    EXPECT_FALSE(mcpScrubBadge(0));
    // A negative count is treated like zero.
    EXPECT_FALSE(mcpScrubBadge(-3));
    EXPECT_EQ(mcpScrubBadge(1)->text, u"1 scrubbed"_s);
    EXPECT_EQ(mcpScrubBadge(1)->help, u"1 secret scrubbed"_s);
    // The badge shortens the number to save room while its help spells it out, so 1500 appears as
    // "1.5K" in one and "1,500" in the other.
    EXPECT_EQ(mcpScrubBadge(1500)->text, u"1.5K scrubbed"_s);
    EXPECT_EQ(mcpScrubBadge(1500)->help, u"1,500 secrets scrubbed"_s);

    EXPECT_EQ(mcpLatencyText(1234), u"1,234 ms"_s);
    // With no server proxied the text is an invitation to act; from one upwards it is a count.
    EXPECT_EQ(mcpProxyButtonText(0), u"Wrap MCP Servers"_s);
    EXPECT_EQ(mcpProxyButtonText(1), u"1 server proxied"_s);
    EXPECT_EQ(mcpProxyButtonText(3), u"3 servers proxied"_s);
}

TEST(ToolsRules, AuditFilterTable)
{
    // The odd rows are deliberate edge cases: event 4 differs from "blocked" only by its capital,
    // event 6 has "Web" for "web", and event 7 has an empty action and two spaces before "rm".
    const QList<AuditEvent> events = {
        audit(u"1"_s, u"blocked"_s, u"web"_s, u"rm -rf build"_s),
        audit(u"2"_s, u"denied"_s, u"api"_s, u"git push --force"_s),
        audit(u"3"_s, u"read_only_blocked"_s, u"web"_s, u"npm install"_s),
        audit(u"4"_s, u"Blocked"_s, u"web"_s, u"curl x | sh"_s),
        audit(u"5"_s, u"redacted"_s, u"api"_s, u"cat .env"_s, u"cursor"_s),
        audit(u"6"_s, u"approved"_s, u"Web"_s, u"make deploy"_s),
        audit(u"7"_s, u""_s, u"web"_s, u"echo  rm"_s),
    };
    struct Case
    {
        const char *name;
        AuditFilter filter;
        QList<QString> kept;
        // Whether the filter counts as set, which is separate from whether it drops anything.
        bool active;
    };
    // A filter is written as project, action, search text, with nullopt for any project. Project
    // and action are compared exactly, while the text ignores case and looks in preview, client
    // and project. Spaces in the text count: " rm" finds event 7 but not event 1, whose preview
    // starts with "rm". Text made only of spaces and tabs is no search, yet a lone line break is
    // one and finds nothing.
    const Case cases[] = {
        {"nothing set", {}, {"1", "2", "3", "4", "5", "6", "7"}, false},
        {"blocked keeps three lower-case words", {std::nullopt, u"blocked"_s, {}}, {"1", "2", "3"}, true},
        {"redacted", {std::nullopt, u"redacted"_s, {}}, {"5"}, true},
        {"approved", {std::nullopt, u"approved"_s, {}}, {"6"}, true},
        {"unknown filter keeps all", {std::nullopt, u"other"_s, {}}, {"1", "2", "3", "4", "5", "6", "7"}, true},
        {"project is exact", {u"web"_s, u"all"_s, {}}, {"1", "3", "4", "7"}, true},
        {"project and action", {u"web"_s, u"blocked"_s, {}}, {"1", "3"}, true},
        {"spaces only do not filter", {std::nullopt, u"all"_s, u"   \t"_s}, {"1", "2", "3", "4", "5", "6", "7"}, false},
        {"search is case-insensitive over preview", {std::nullopt, u"all"_s, u"RM"_s}, {"1", "7"}, true},
        {"search over client", {std::nullopt, u"all"_s, u"curs"_s}, {"5"}, true},
        {"search over project", {std::nullopt, u"all"_s, u"api"_s}, {"2", "5"}, true},
        {"a match that starts at the eighth character", {std::nullopt, u"all"_s, u"h --F"_s}, {"2"}, true},
        {"a match of a whole field", {std::nullopt, u"all"_s, u"RM -RF BUILD"_s}, {"1"}, true},
        {"a leading space is matched as typed", {std::nullopt, u"all"_s, u" rm"_s}, {"7"}, true},
        {"three spaces find nothing", {std::nullopt, u"all"_s, u"   rm"_s}, {}, true},
        {"two spaces before the word", {std::nullopt, u"all"_s, u"  rm"_s}, {"7"}, true},
        {"a line break is not trimmed", {std::nullopt, u"all"_s, u"\n"_s}, {}, true},
    };
    // Built once and shared by all the cases. The events are passed again with each call and must
    // be the same list, because the results are positions in it.
    const AuditSearchIndex index(events, 1);
    for (const Case &k : cases) {
        EXPECT_EQ(ids(events, filterAuditEvents(events, k.filter)), k.kept) << k.name;
        // The folded index the view searches with gives the same events.
        EXPECT_EQ(ids(events, index.filter(events, k.filter)), k.kept) << k.name;
        // Holds every position, 0 to 6, so searching within it must equal the unrestricted search.
        QList<qsizetype> everything(events.size());
        std::iota(everything.begin(), everything.end(), 0);
        EXPECT_EQ(ids(events, index.filterWithin(events, k.filter, everything)), k.kept) << k.name;
        // Within some events only: the others are passed over, matching or not.
        const QList<qsizetype> everyOther = {1, 3, 4, 6};
        // The expected answer is the overlap of the row's result and the allowed positions. For
        // "blocked", ids 1, 2 and 3 meet positions 1, 3, 4 and 6, that is ids 2, 4, 5 and 7, which
        // leaves only id 2.
        QList<QString> keptOfThose;
        for (const qsizetype i : everyOther) {
            if (k.kept.contains(events[i].id))
                keptOfThose.append(events[i].id);
        }
        EXPECT_EQ(ids(events, index.filterWithin(events, k.filter, everyOther)), keptOfThose) << k.name;
        // An unknown action word keeps all seven events and still counts as active, so this cannot
        // be worked out by comparing list sizes.
        EXPECT_EQ(auditFiltersActive(k.filter), k.active) << k.name;
    }
    // A match never spans two fields or two events.
    EXPECT_TRUE(index.filter(events, {std::nullopt, u"all"_s, u"buildclaude"_s}).isEmpty());
    // This text would turn up if the client "claude-code" ran straight into the project "web".
    EXPECT_TRUE(index.filter(events, {std::nullopt, u"all"_s, u"codeweb"_s}).isEmpty());
    // The no-break space and the em space go as well as the tab, while the space between the
    // letters stays.
    EXPECT_EQ(trimmedExceptLineBreaks(u"\u00A0 a b\t\u2003"_s), u"a b"_s);
    // A line break at either end stops the trimming, so the spaces behind it stay too.
    EXPECT_EQ(trimmedExceptLineBreaks(u"\n a \n"_s), u"\n a \n"_s);
}

TEST(ToolsRules, AuditSearchKeepsNoAnswerPastItsListOrFilter)
{
    // Event 4 has an "r" only in its action, "approved". The one-letter step leaves it out, which
    // shows that the action is not part of the searched text.
    const QList<AuditEvent> first = {
        audit(u"1"_s, u"blocked"_s, u"web"_s, u"rm -rf build"_s),
        audit(u"2"_s, u"denied"_s, u"api"_s, u"git rm -r cache"_s),
        audit(u"3"_s, u"approved"_s, u"web"_s, u"RM -R tmp"_s),
        audit(u"4"_s, u"approved"_s, u"api"_s, u"ls"_s),
        audit(u"5"_s, u"blocked"_s, u"web"_s, u"rm file"_s),
    };
    // As long as the first, so only the change of list says it is another.
    const QList<AuditEvent> second = {
        audit(u"1"_s, u"blocked"_s, u"web"_s, u"ls"_s),
        audit(u"2"_s, u"approved"_s, u"web"_s, u"rm -r x"_s),
        audit(u"3"_s, u"approved"_s, u"api"_s, u"cat"_s),
        audit(u"4"_s, u"denied"_s, u"api"_s, u"rm -f y"_s),
        audit(u"5"_s, u"blocked"_s, u"web"_s, u"echo"_s),
    };
    struct Step
    {
        const char *name;
        bool secondList;
        AuditFilter filter;
        QList<QString> kept;
    };
    // Each step starts from the state the last one left. Longer text can only narrow a result, but
    // a backspace, another action or another project can bring events back. The hardest step goes
    // from "rm" under approved, which kept only event 3, to "rm -" under all: the text grew, yet
    // events 1 and 2 must return, so narrowing the old answer would lose them.
    const Step steps[] = {
        {"nothing set", false, {}, {"1", "2", "3", "4", "5"}},
        {"one letter", false, {std::nullopt, u"all"_s, u"r"_s}, {"1", "2", "3", "5"}},
        {"typed on, any case", false, {std::nullopt, u"all"_s, u"rm -r"_s}, {"1", "2", "3"}},
        {"narrower", false, {std::nullopt, u"all"_s, u"rm -rf"_s}, {"1"}},
        {"backspace", false, {std::nullopt, u"all"_s, u"rm -r"_s}, {"1", "2", "3"}},
        {"another action", false, {std::nullopt, u"approved"_s, u"rm"_s}, {"3"}},
        {"longer text, action back to all", false, {std::nullopt, u"all"_s, u"rm -"_s}, {"1", "2", "3"}},
        {"the same text over a new list", true, {std::nullopt, u"all"_s, u"rm -"_s}, {"2", "4"}},
        {"a project", true, {u"web"_s, u"all"_s, u"rm"_s}, {"2"}},
        {"spaces only", true, {std::nullopt, u"all"_s, u"   "_s}, {"1", "2", "3", "4", "5"}},
    };
    // Declared outside the loop on purpose; a fresh object for each step would have no earlier
    // answer to get wrong.
    AuditSearch search;
    bool onSecond = false;
    for (const Step &k : steps) {
        if (k.secondList != onSecond) {
            // Must come before the first update over the new list. That step repeats the filter
            // "rm -", so an answer kept from the old list would give positions 0, 1 and 2 instead
            // of 1 and 3.
            search.listChanged();
            onSecond = k.secondList;
        }
        const QList<AuditEvent> &events = onSecond ? second : first;
        EXPECT_EQ(ids(events, search.update(events, k.filter)), k.kept) << k.name;
        // The stored matches must agree with what update just returned, so a caller may read
        // either.
        EXPECT_EQ(ids(events, search.matches()), k.kept) << k.name;
    }
}

TEST(ToolsRules, AuditTextsAndBadges)
{
    EXPECT_EQ(auditEmptyText(true), u"No audit events match this filter."_s);
    EXPECT_EQ(auditEmptyText(false), u"No audit events recorded yet."_s);
    // The list shows at most 40 events, so the footer first appears at 41, when something is left
    // out.
    EXPECT_FALSE(auditFooterText(40));
    EXPECT_EQ(auditFooterText(41), u"Showing latest 40 of 41 matching events"_s);
    EXPECT_EQ(auditFooterText(100000), u"Showing latest 40 of 100,000 matching events"_s);
    EXPECT_EQ(auditExportToast(0), u"Exported 0 events"_s);
    EXPECT_EQ(auditExportToast(1), u"Exported 1 event"_s);
    EXPECT_EQ(auditExportToast(1057), u"Exported 1,057 events"_s);

    struct Case
    {
        QString action, label, help;
        SoftTone tone;
    };
    // Unlike the MCP status words, "denied" keeps its own label here. Help repeats the label
    // except for the read-only block, whose short label needs the longer sentence. Unknown actions
    // are again turned into capitalised words with the info tone.
    const Case cases[] = {
        {u"read_only_blocked"_s, u"Read-only"_s, u"Blocked by Read-Only mode"_s, SoftTone::danger},
        {u"Blocked"_s, u"Blocked"_s, u"Blocked"_s, SoftTone::danger},
        {u"denied"_s, u"Denied"_s, u"Denied"_s, SoftTone::danger},
        {u"redacted"_s, u"Redacted"_s, u"Redacted"_s, SoftTone::warning},
        {u"approved"_s, u"Approved"_s, u"Approved"_s, SoftTone::success},
        {u"sandbox_escape_try"_s, u"Sandbox Escape Try"_s, u"Sandbox Escape Try"_s, SoftTone::info},
        {u""_s, u""_s, u""_s, SoftTone::info},
    };
    for (const Case &k : cases) {
        const ToolBadge b = auditActionBadge(k.action);
        EXPECT_EQ(b.text, k.label);
        EXPECT_EQ(b.help, k.help);
        EXPECT_EQ(b.tone, k.tone);
    }
    AuditEvent e;
    // An event without reasons gives no item, so the caller has no empty separator to draw.
    EXPECT_FALSE(auditReasonItem(e));
    e.reasons = {u"destructive"_s, u"outside fence"_s};
    // The line has room for the first reason only; the help carries them all, one on each line.
    EXPECT_EQ(auditReasonItem(e), u"\u00B7 destructive"_s);
    EXPECT_EQ(auditReasonsHelp(e), u"destructive\noutside fence"_s);
}

TEST(ToolsRules, ScrubberVaultAndDiagnostics)
{
    EXPECT_EQ(scrubberCategoryText(u"api_key"_s), u"Api Key"_s);
    // Each word is lowered before its first letter is raised, so acronyms lose their capitals:
    // "AWS" becomes "Aws".
    EXPECT_EQ(scrubberCategoryText(u"AWS_ACCESS_KEY"_s), u"Aws Access Key"_s);
    // Zero redactions still give a badge, with the neutral tone and the last flag set; from one
    // upwards the tone turns to success and that flag is clear.
    EXPECT_EQ(scrubberResultBadge(0), (ToolBadge{u"0 secrets redacted"_s, SoftTone::neutral, true, true}));
    EXPECT_EQ(scrubberResultBadge(1), (ToolBadge{u"1 secret redacted"_s, SoftTone::success, true, false}));
    EXPECT_EQ(scrubberResultBadge(7).text, u"7 secrets redacted"_s);

    struct Save
    {
        QString name, env, value;
        bool enabled;
    };
    // Name and env must hold something besides white space, but the value only has to be
    // non-empty: three spaces are a valid secret, since blanks may be part of it.
    for (const Save &k : {Save{u"stripe"_s, u"KEY"_s, u"   "_s, true}, Save{u"  "_s, u"KEY"_s, u"v"_s, false},
             Save{u"stripe"_s, u"\n"_s, u"v"_s, false}, Save{u"stripe"_s, u"KEY"_s, u""_s, false},
             Save{u" a "_s, u" B "_s, u" v "_s, true}})
        EXPECT_EQ(vaultSaveEnabled(k.name, k.env, k.value), k.enabled) << k.name.toStdString();

    VaultSecretEntry v;
    v.useCount = 1;
    EXPECT_EQ(vaultUsesText(v), u"1 use"_s);
    v.useCount = 0;
    EXPECT_EQ(vaultUsesText(v), u"0 uses"_s);
    const quint64 now = 1'700'000'000'000ULL;
    // Two days of 86,400,000 ms each. With no last use recorded, the text falls back to the time
    // the entry was added.
    v.createdMs = now - 2 * 86'400'000ULL;
    EXPECT_EQ(vaultWhenText(v, now), u"\u00B7 added 2d ago"_s);
    // Zero stands for not used yet and must not be read as a date.
    v.lastUsedMs = 0;
    EXPECT_EQ(vaultWhenText(v, now), u"\u00B7 added 2d ago"_s);
    // Once there is a real last use it replaces the added time: 3 * 60,000 ms is three minutes.
    v.lastUsedMs = now - 3 * 60'000ULL;
    EXPECT_EQ(vaultWhenText(v, now), u"\u00B7 last used 3m ago"_s);

    DoctorReport r;
    r.builtinMedianMs = 0.1234;
    r.parallelBurstMs = 12345;
    r.shellBaselineLabel = u""_s;
    r.totalMs = 12345;
    // Decimals shrink as the value grows: 0.1234 shows two, 3.46 below shows one, and 12345 shows
    // none and no thousands separator. A measurement that was not taken reads "n/a" but keeps its
    // tile, so the positions used below stay fixed.
    EXPECT_EQ(benchTiles(r),
        (QList<BenchTile>{{u"Built-in"_s, u"0.12 ms"_s, true}, {u"12x Parallel"_s, u"12345 ms"_s}, {u""_s, u"n/a"_s},
            {u"Filesystem"_s, u"APFS"_s}}));
    r.shellBaselineMs = 3.46;
    r.shellBaselineLabel = u"zsh -c true"_s;
    // Given in lower case to show that the tile raises the file system's name to capitals.
    r.storageFs = u"apfs"_s;
    EXPECT_EQ(benchTiles(r)[2], (BenchTile{u"zsh -c true"_s, u"3.5 ms"_s}));
    EXPECT_EQ(benchTiles(r)[3].value, u"APFS"_s);
    EXPECT_EQ(benchCompletedText(r), u"Completed in 12345 ms"_s);
}

TEST(WidthLayouts, CappedAndHideIfNarrowCases)
{
    // The offer passed on is the smaller of cap and offer; with no offer the cap itself is used.
    EXPECT_EQ(cappedWidthOffer(145, 300), 145);
    EXPECT_EQ(cappedWidthOffer(145, 100), 100);
    EXPECT_EQ(cappedWidthOffer(145, std::nullopt), 145);
    // The content's own width counts too, so a narrow item does not stretch to the cap.
    EXPECT_EQ(cappedWidth(145, 60, 300), 60);
    EXPECT_EQ(cappedWidth(145, 60, 60), 60);
    EXPECT_EQ(cappedWidth(145, 400, std::nullopt), 145);

    struct Case
    {
        double ideal;
        std::optional<double> offer;
        double width;
    };
    // The limit for hiding is the smaller of 64 and the ideal width. An item 120 wide vanishes at
    // 63, but one only 40 wide still shows at 40, since it is complete there. Above the limit the
    // width is the offer, held to the ideal; without an offer it is the ideal.
    const Case cases[] = {
        {120, 63, 0},
        {120, 64, 64},
        {120, 100, 100},
        {120, 500, 120},
        {40, 39, 0},
        {40, 40, 40},
        {40, std::nullopt, 40},
        {120, std::nullopt, 120},
    };
    // The -1 only marks a missing offer in the failure message.
    for (const Case &k : cases)
        EXPECT_EQ(hideIfNarrowWidth(64, k.ideal, k.offer), k.width) << k.ideal << " in " << k.offer.value_or(-1);
    // Half a point or so of rounding is forgiven: 39.6 still counts as room for 40, while 39.4
    // does not.
    EXPECT_TRUE(hideIfNarrowShows(64, 40, 39.6));
    EXPECT_FALSE(hideIfNarrowShows(64, 40, 39.4));
}

TEST(WidthLayouts, RowAllocationServesPriorityFirst)
{
    // The checkpoint detail line: project (capped 145, priority 2), files (fixed), size
    // (hide-if-narrow 54), time (fixed).
    const auto row = [](double project, double size) {
        // Items that give only an ideal width are fixed, and the flexible ones share what those
        // leave.
        return QList<MetaLineItem>{
            {.idealWidth = project, .fixed = false, .maxWidth = 145, .priority = 2},
            {.idealWidth = 50},
            {.idealWidth = size, .fixed = false, .hideBelow = 54, .priority = 0},
            {.idealWidth = 40},
        };
    };
    struct Case
    {
        double project, size, available;
        QList<double> widths;
    };
    // Four items have three gaps of 6, hence the 18. At 307 wide, 307 - 18 - 90 fixed - 145
    // project leaves exactly 54 for the size. At 200 the size is hidden and takes its gap with it,
    // so only 12 is subtracted and the project gets 200 - 90 - 12 = 98.
    const Case cases[] = {
        // Room for everything: each at its ideal, the project capped.
        {300, 60, 600, {145, 50, 60, 40}},
        {80, 60, 600, {80, 50, 60, 40}},
        // The size item gets what is left after the project, and shows while that is >= 54.
        {300, 60, 145 + 50 + 54 + 40 + 18, {145, 50, 54, 40}},
        // Less than 54 left: the size vanishes and the project keeps its 145.
        {300, 60, 145 + 50 + 53 + 40 + 18, {145, 50, 0, 40}},
        // Very narrow: the project truncates, the size is gone.
        {300, 60, 200, {200 - 90 - 12, 50, 0, 40}},
    };
    for (const Case &k : cases)
        EXPECT_EQ(allocateMetaLine(row(k.project, k.size), k.available, 6), k.widths) << k.available;
    EXPECT_TRUE(allocateMetaLine({}, 100, 6).isEmpty());
}

TEST(WidthLayouts, RowAllocationSharesATieAndClosesUpTruncatedLabels)
{
    // The MCP title line: server and tool (flexible, no priority of their own) round a fixed "·".
    // A truncated label draws in steps of 7 pt here, as a monospaced text would.
    const auto steps = [](double w) { return std::floor(w / 7) * 7; };
    const auto title = [&](double server, double tool, bool drawn) {
        QList<MetaLineItem> items{
            {.idealWidth = server, .fixed = false},
            {.idealWidth = 5},
            {.idealWidth = tool, .fixed = false},
        };
        // Without these functions a label is taken to fill whatever width it is given.
        if (drawn) {
            items[0].drawnWidth = steps;
            items[2].drawnWidth = steps;
        }
        return items;
    };
    struct Case
    {
        const char *what;
        double server, tool, available;
        bool drawn;
        QList<double> widths;
    };
    // Two gaps of 6 and the 5 point dot leave 217 - 17 = 200 to share, or 100 each. A tool of 80
    // needs less, so the server gets 120. With stepped drawing the tool uses 98, the server is
    // offered 102, and it also draws 98, because the next step would be 105.
    const Case cases[] = {
        {"room for both", 100, 80, 300, false, {100, 5, 80}},
        // A long server name leaves the short tool its whole name.
        {"short tool kept whole", 400, 80, 217, false, {120, 5, 80}},
        // Both long: an equal share each, whichever comes first in the row.
        {"both long share", 400, 300, 217, false, {100, 5, 100}},
        {"both long share, tool first", 300, 400, 217, false, {100, 5, 100}},
        // The tool draws 98 of its 100: the server is offered the 2 points left undrawn.
        {"drawn width hands back the rest", 400, 300, 217, true, {98, 5, 98}},
    };
    for (const Case &k : cases)
        EXPECT_EQ(allocateMetaLine(title(k.server, k.tool, k.drawn), k.available, 6), k.widths) << k.what;

    // Fixed items that cannot all fit: the trailing ones go whole rather than stick out.
    const QList<MetaLineItem> detail{
        {.idealWidth = 120, .fixed = false, .maxWidth = 145, .priority = 2},
        {.idealWidth = 50},
        {.idealWidth = 48},
        {.idealWidth = 40},
    };
    // All four need 138 fixed plus 18 of gaps, too much for 103. Dropping the last still needs 98
    // + 12 = 110, so the third goes too. That leaves 103 - 50 - 6 = 47 for the project.
    EXPECT_EQ(allocateMetaLine(detail, 103, 6), (QList<double>{47, 50, 0, 0}));
    // All fixed items fit: the project takes what is left, however little.
    EXPECT_EQ(allocateMetaLine(detail, 160, 6), (QList<double>{4, 50, 48, 40}));
}
