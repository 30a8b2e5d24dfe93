/*
 * Drives the Vault & System tab through its public methods and widgets and checks what it shows
 * and what reaches the store. Each test builds its own AppState, feeds it through state.seed(),
 * and constructs the tab over it, either before or after the data arrives, so both the first fill
 * and later updates are exercised. The state is declared before the tab and so outlives it. Most
 * expectations are read straight after a change without running the event loop, which means the
 * tab has to react synchronously; where pumpUntil appears, the result may come later.
 */
#include "ui/commandcenter/KeyedRowList.h"
#include "core/commandcenter/tools/AuditExportFile.h"
#include "ui/commandcenter/tools/ToolWidgets.h"
#include "ui/commandcenter/tools/ToolsTestData.h"
#include "ui/commandcenter/tools/VaultSystemTabView.h"
#include "core/store/AppState.h"
#include "ui/settings/LicensesSheet.h"
#include "support/TestSupport.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/GroupDivider.h"
#include "ui/foundation/SoftBadge.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace gantrix;
using namespace gantrix::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds n events whose action and project follow from the index, so expected counts can be worked
// out by hand. Indexes divisible by 4 are approved and the rest blocked; odd indexes belong to
// "web" and even ones to "api". With n = 8, events 0 and 4 are approved and the other six blocked.
// Changing either modulus changes the counts expected in the filter and project tests.
GantrixStatusPayload manyAudit(int n)
{
    GantrixStatusPayload s = toolsStatus();
    s.audit.clear();
    for (int i = 0; i < n; ++i)
        s.audit.append(auditEvent(i, i % 4 ? u"blocked"_s : u"approved"_s, i % 2 ? u"web"_s : u"api"_s));
    return s;
}

} // namespace

TEST(VaultSystemTab, StartsOnTheAuditLogWithNoFilters)
{
    AppState state(false);
    VaultSystemTabView tab(state);
    EXPECT_EQ(tab.subTab(), VaultSubTab::audit);
    EXPECT_EQ(tab.filterAction(), u"all"_s);
    EXPECT_TRUE(tab.searchText().isEmpty());
    EXPECT_EQ(tab.auditEmptyLabel()->text(), u"No audit events recorded yet."_s);
    // Visibility is asked relative to the tab because the tab itself is never shown here;
    // isVisible() would be false for every child whatever the tab had decided.
    EXPECT_FALSE(tab.clearFiltersButton()->isVisibleTo(&tab));
    // Walks every sub-tab and checks all four panes each time, so a pane left showing after a
    // switch fails as surely as one that never appears.
    for (const VaultSubTab sub : kAllVaultSubTabs) {
        tab.setSubTab(sub);
        EXPECT_EQ(tab.auditCard()->isVisibleTo(&tab), sub == VaultSubTab::audit);
        EXPECT_EQ(tab.scrubberCard()->isVisibleTo(&tab), sub == VaultSubTab::scrubber);
        EXPECT_EQ(tab.vaultCard()->isVisibleTo(&tab), sub == VaultSubTab::ghostVault);
        EXPECT_EQ(tab.diagnosticsView()->isVisibleTo(&tab), sub == VaultSubTab::system);
    }
}

TEST(VaultSystemTab, LedgerShowsFortyRowsAndCountsEveryMatch)
{
    struct Case
    {
        int events;
        qsizetype rows;
        bool footer;
        QString badge;
    };
    // The cases sit on the limits: 40 events fill the list exactly and need no footer, 41 is the
    // first count that does, 200 takes the badge past two digits to "99+", and 100000 also needs a
    // thousands separator in the footer.
    for (const Case &k : {Case{40, 40, false, u"40"_s}, Case{41, 40, true, u"41"_s}, Case{200, 40, true, u"99+"_s},
             Case{100000, 40, true, u"99+"_s}}) {
        AppState state(false);
        state.seed().setStatus(manyAudit(k.events));
        VaultSystemTabView tab(state);
        EXPECT_EQ(tab.auditList()->ids().size(), k.rows) << k.events;
        // Counts rows ever built, not rows now listed, so building a widget per event and then
        // discarding the surplus would fail at 100000 events.
        EXPECT_LE(tab.auditList()->rowsCreated(), 40);
        // The footer label's parent is checked, as that is the widget whose visibility has to
        // follow the count.
        EXPECT_EQ(tab.auditFooter()->parentWidget()->isVisibleTo(&tab), k.footer) << k.events;
        EXPECT_EQ(tab.auditCountBadge()->displayLabel(), k.badge);
        if (k.footer) {
            EXPECT_EQ(tab.auditFooter()->text(),
                u"Showing latest 40 of "_s + (k.events == 100000 ? u"100,000"_s : QString::number(k.events))
                    + u" matching events"_s);
        }
    }
}

// A search that matches nothing and is then erased, in a shown window, refills the rows it had
// (none is built again, each event back on its own row), laid out in order at once, one divider
// between each two.
TEST(VaultSystemTab, SearchBackFromNoMatchRefillsTheSameRows)
{
    AppState state(false);
    state.seed().setStatus(manyAudit(200));
    VaultSystemTabView tab(state);
    tab.resize(760, 1400);
    // A real window is needed here: the checks below use isVisible() and row geometry, which
    // depend on the tab being shown and laid out.
    tab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
    const qsizetype made = tab.auditList()->rowsCreated();
    const QStringList first = tab.auditList()->ids();
    const QList<QWidget *> firstRows = tab.auditList()->rows();
    ASSERT_EQ(first.size(), 40);
    tab.setSearchText(u"matches no event at all"_s);
    EXPECT_TRUE(tab.auditList()->ids().isEmpty());
    tab.setSearchText(QString());
    EXPECT_EQ(tab.auditList()->ids(), first);
    EXPECT_EQ(tab.auditList()->rowsCreated(), made);
    const QList<QWidget *> rows = tab.auditList()->rows();
    // Compares widget pointers in order, so the same rows in a different order, or new rows with
    // equal content, would both fail.
    EXPECT_EQ(rows, firstRows);
    ASSERT_EQ(rows.size(), 40);
    for (qsizetype i = 1; i < rows.size(); ++i) {
        EXPECT_TRUE(rows[i]->isVisible()) << i;
        // QRect::bottom() is top + height - 1, so rows that touch without a gap still pass, while
        // a one-pixel overlap fails.
        EXPECT_GT(rows[i]->geometry().top(), rows[i - 1]->geometry().bottom()) << i;
    }
    int dividers = 0;
    // Hidden dividers are children too and findChildren returns them, hence the visibility test.
    // Forty rows leave 39 gaps.
    for (const GroupDivider *d : tab.auditList()->findChildren<GroupDivider *>())
        dividers += d->isVisible() ? 1 : 0;
    EXPECT_EQ(dividers, 39);
}

TEST(VaultSystemTab, FiltersAreSharedByListFooterAndEmptyState)
{
    AppState state(false);
    state.seed().setStatus(manyAudit(100));
    VaultSystemTabView tab(state);
    tab.setFilterAction(u"approved"_s);
    // Of indexes 0 to 99, those divisible by 4 are 0, 4, ... 96, which makes 25. That is below the
    // 40-row limit, so the footer stays hidden although the unfiltered list has 100 events.
    EXPECT_EQ(tab.filteredEvents().size(), 25);
    EXPECT_EQ(tab.auditCountBadge()->displayLabel(), u"25"_s);
    EXPECT_FALSE(tab.auditFooter()->parentWidget()->isVisibleTo(&tab));

    // Typing goes through the field; a search of spaces shows the clear button but filters nothing.
    tab.searchField()->setText(u"   "_s);
    // The search text is kept exactly as typed; blanks are disregarded when matching, not removed
    // from the field.
    EXPECT_EQ(tab.searchText(), u"   "_s);
    EXPECT_TRUE(tab.searchClearButton()->isVisibleTo(&tab));
    EXPECT_EQ(tab.filteredEvents().size(), 25);
    tab.searchField()->setText(u"cache-99 nothing"_s);
    EXPECT_TRUE(tab.filteredEvents().isEmpty());
    EXPECT_EQ(tab.auditEmptyLabel()->text(), u"No audit events match this filter."_s);
    EXPECT_TRUE(tab.clearFiltersButton()->isVisibleTo(&tab));

    // One click has to reset both the action filter and the search, otherwise the full 100 events
    // would not return.
    tab.clearFiltersButton()->click();
    EXPECT_EQ(tab.filterAction(), u"all"_s);
    EXPECT_TRUE(tab.searchField()->text().isEmpty());
    EXPECT_EQ(tab.filteredEvents().size(), 100);

    // A refresh re-filters at once and keeps the filter.
    tab.setFilterAction(u"blocked"_s);
    state.seed().setStatus(manyAudit(8));
    EXPECT_EQ(tab.filterAction(), u"blocked"_s);
    // Indexes 1, 2, 3, 5, 6 and 7 are the blocked ones among eight.
    EXPECT_EQ(tab.filteredEvents().size(), 6);
}

TEST(VaultSystemTab, AListReplacedAtTheSameAddressAndLengthIsSearchedAfresh)
{
    // List A, then B, then C in A's very memory with A's length: the test keeps a second
    // reference to A's data, so once the store lets go of it the test owns it alone and can
    // rewrite it in place, without a copy, before handing it back.
    AppState state(false);
    QList<AuditEvent> held;
    {
        GantrixStatusPayload a = manyAudit(30);
        // QList is implicitly shared, so this copy points at the same memory as a.audit and keeps
        // that memory alive after the store drops its list.
        held = a.audit;
        state.seed().setStatus(std::move(a));
    }
    const AuditEvent *address = held.constData();
    VaultSystemTabView tab(state);
    // Searching list A first gives the tab a result it could wrongly reuse: a cache keyed on
    // address, length and query would find all three unchanged after the swap.
    tab.searchField()->setText(u"cache-1"_s);
    ASSERT_EQ(tab.filteredEvents().size(), 11); // cache-1 and cache-10 to cache-19
    tab.searchField()->setText(QString());
    // Setting list B makes the store release A. Without this step the writable loop below would
    // detach, moving held to new memory, and the address check would fail.
    state.seed().setStatus(manyAudit(5));

    for (AuditEvent &e : held)
        e.commandPreview = u"git status"_s;
    held[7].commandPreview = u"rm -rf ./build/cache-1"_s;
    ASSERT_EQ(held.constData(), address);
    GantrixStatusPayload c = toolsStatus();
    // Moved rather than copied, so the buffer itself goes back to the store and its address stays
    // the same.
    c.audit = std::move(held);
    state.seed().setStatus(std::move(c));
    ASSERT_EQ(state.status()->audit.constData(), address);
    ASSERT_EQ(state.status()->audit.size(), 30);

    tab.searchField()->setText(u"cache-1"_s);
    // List A had 11 matches for this query. Now every preview is "git status" except number 7, so
    // any other index is left over from A.
    ASSERT_EQ(tab.filteredEvents(), (QList<qsizetype>{7}));
    EXPECT_EQ(tab.auditList()->ids(), QStringList{u"evt-7"_s});
    // The export writes what the search matches in the list shown now.
    EXPECT_EQ(encodeAuditSelection(state.status()->audit, tab.filteredEvents()).count("\"id\" : "), 1);
    // A longer search narrows within this list's matches too.
    tab.searchField()->setText(u"cache-19"_s);
    // "cache-19" matched index 19 in list A, but row 7 now holds "cache-1", which does not contain
    // the longer text.
    EXPECT_TRUE(tab.filteredEvents().isEmpty());
}

TEST(VaultSystemTab, ProjectFilterComesFromTheLocation)
{
    AppState state(false);
    state.seed().setStatus(manyAudit(10));
    // The project is part of the visited location, not a setter on the tab, so the visit comes
    // before the tab is built. Odd indexes below 10 give the five "web" events.
    state.visit(CommandTab::Vault, u"web"_s);
    VaultSystemTabView tab(state);
    EXPECT_EQ(tab.filteredEvents().size(), 5);
    // Nothing matches in the project: "Clear filters" leaves it for all projects.
    tab.searchField()->setText(u"no such command"_s);
    tab.clearFiltersButton()->click();
    // Clearing changes the current location itself: the project goes while the Vault tab stays.
    EXPECT_FALSE(state.history().current().auditProject.has_value());
    EXPECT_EQ(state.history().current().tab, CommandTab::Vault);
}

TEST(VaultSystemTab, SaveRuleSubmitAndClearedForm)
{
    AppState state(false);
    VaultSystemTabView tab(state);
    tab.setSubTab(VaultSubTab::ghostVault);
    struct Case
    {
        QString name, env, value;
        bool enabled;
    };
    // The name must hold more than whitespace, but the value just has to be non-empty: three
    // spaces are accepted, since blanks can be a legitimate part of a secret.
    for (const Case &k : {Case{u"stripe"_s, u"KEY"_s, u"   "_s, true}, Case{u" \n"_s, u"KEY"_s, u"v"_s, false},
             Case{u"stripe"_s, u"KEY"_s, u""_s, false}}) {
        tab.setVaultFields(k.name, k.env, k.value);
        EXPECT_EQ(tab.saveButton()->isEnabled(), k.enabled) << k.name.toStdString();
    }
    // The value field masks what it holds.
    QLineEdit *value = nullptr;
    // The masked field is found by its echo mode, so the assertion below fails if the value is
    // ever shown in clear text.
    for (QLineEdit *e : tab.vaultCard()->findChildren<QLineEdit *>())
        if (e->echoMode() == QLineEdit::Password)
            value = e;
    ASSERT_TRUE(value);
    tab.setVaultFields(u" stripe "_s, u" KEY "_s, u" v "_s);
    tab.submitVaultSecret();
    EXPECT_TRUE(tab.vaultName().isEmpty());
    EXPECT_TRUE(tab.vaultEnvVar().isEmpty());
    EXPECT_TRUE(tab.vaultValueEmpty());
    EXPECT_FALSE(tab.saveButton()->isEnabled());
}

TEST(VaultSystemTab, CopiedLookMovesBetweenRowsAndEndsWithTheCard)
{
    AppState state(false);
    QStringList copied;
    DesktopHooks hooks;
    hooks.copyText = [&](const QString &t) { copied.append(t); };
    state.setDesktopHooks(hooks);
    state.seed().setStatus(toolsStatus());
    VaultSystemTabView tab(state);
    tab.resize(760, 900);
    tab.show();
    tab.setSubTab(VaultSubTab::ghostVault);
    const QList<VaultSecretEntry> entries = state.status()->vaultSecrets;
    tab.copyHandle(entries[0]);
    EXPECT_EQ(copied, QStringList{entries[0].handle});
    // The mark is identified by the entry's name, while the text copied is its handle.
    EXPECT_EQ(tab.copiedHandleId(), entries[0].name);
    EXPECT_EQ(state.toastText(), u"Copied ghost handle "_s + entries[0].handle);
    tab.copyHandle(entries[1]);
    EXPECT_EQ(tab.copiedHandleId(), entries[1].name);
    // The mark ends on its own.
    EXPECT_TRUE(pumpUntil([&] { return !tab.copiedHandleId().has_value(); }));

    tab.copyHandle(entries[0]);
    tab.setSubTab(VaultSubTab::audit);
    // Checked without pumping events: leaving the sub-tab must end the mark at once instead of
    // waiting for it to expire.
    EXPECT_FALSE(tab.copiedHandleId().has_value());
}

TEST(VaultSystemTab, NoticesAreShownAsPlainText)
{
    AppState state(false);
    VaultSystemTabView tab(state);
    tab.setSubTab(VaultSubTab::system);
    tab.setShowLicenses(true);
    ASSERT_TRUE(tab.licensesDialog());
    EXPECT_EQ(tab.licensesDialog()->shownText(), u"Loading..."_s);
    QString big;
    big.reserve(5 << 20);
    // Fills past 5 << 20, or 5,242,880 characters; the last line may overshoot, so the comparison
    // below uses the size actually reached.
    while (big.size() < (5 << 20))
        big += u"<b>MIT</b> <a href=\"x\">Permission is hereby granted</a> &amp; <script>x</script>\n"_s;
    state.seed().setLicenseText(big);
    // An equal length shows that nothing was cut and no tag or entity was interpreted, as either
    // would shorten the text.
    EXPECT_EQ(tab.licensesDialog()->shownText().size(), big.size());
    EXPECT_TRUE(tab.licensesDialog()->shownText().startsWith(u"<b>MIT</b>"_s));
    tab.setShowLicenses(false);
    EXPECT_FALSE(tab.licensesDialog()->isVisible());
}

TEST(VaultSystemTab, BenchmarkTilesAndButtonState)
{
    AppState state(false);
    VaultSystemTabView tab(state);
    EXPECT_FALSE(tab.benchTileRow()->isVisibleTo(&tab));
    state.seed().setIsRunningDoctor(true);
    EXPECT_FALSE(tab.benchmarkButton()->isEnabled());
    EXPECT_EQ(tab.benchmarkButton()->text(), u"Running..."_s);
    DoctorReport r;
    r.totalMs = 812;
    r.builtinMedianMs = 0.1234;
    r.parallelBurstMs = 12345;
    r.shellBaselineLabel = u"bash -c true"_s;
    state.seed().setDoctorReport(r);
    state.seed().setIsRunningDoctor(false);
    // The tile row lives on the system pane, so it counts as visible to the tab once that sub-tab
    // is chosen as well as a report being present.
    tab.setSubTab(VaultSubTab::system);
    EXPECT_TRUE(tab.benchTileRow()->isVisibleTo(&tab));
    EXPECT_TRUE(tab.benchmarkButton()->isEnabled());
    QStringList texts;
    for (GantrixLabel *l : tab.benchTileRow()->findChildren<GantrixLabel *>())
        texts.append(l->text());
    // Labels are expected as value then caption for each tile. 0.1234 is rounded to two decimals,
    // 12345 gets no digit grouping, and the shell baseline, never set on the report, reads "n/a"
    // while its caption still appears. The 812 total has no tile.
    EXPECT_EQ(texts,
        (QStringList{u"0.12 ms"_s, u"Built-in"_s, u"12345 ms"_s, u"12x Parallel"_s, u"n/a"_s, u"bash -c true"_s,
            u"APFS"_s, u"Filesystem"_s}));
    // The benchmark's description names this platform's file watching, not a macOS service.
    QStringList descriptions;
    for (GantrixLabel *l : tab.findChildren<GantrixLabel *>())
        if (l->text().startsWith(u"Measures built-in execution"_s))
            descriptions.append(l->text());
    EXPECT_EQ(descriptions,
        QStringList{
            u"Measures built-in execution, 12x parallel burst, inotify file-watch cache, and shell spawn baseline."_s});
    state.seed().setCliInstalledOnPath(false);
    EXPECT_FALSE(tab.installedBadge()->isVisibleTo(&tab));
    state.seed().setCliInstalledOnPath(true);
    EXPECT_TRUE(tab.installedBadge()->isVisibleTo(&tab));
}

TEST(VaultSystemTab, TypedScrubberTextOutlivesTheTabAndTheStoresTextReplacesIt)
{
    AppState state(false);
    {
        VaultSystemTabView tab(state);
        tab.setSubTab(VaultSubTab::scrubber);
        tab.scrubberInput()->setPlainText(u"typed"_s);
        // setPlainText leaves the cursor at the start, so without this move the keystrokes would
        // land in front of "typed".
        tab.scrubberInput()->moveCursor(QTextCursor::End);
        QTest::keyClicks(tab.scrubberInput(), u" more"_s);
    }
    // Read after the first tab is destroyed, so the typed text must have reached the store by
    // then.
    EXPECT_EQ(state.redactInput(), u"typed more"_s);
    VaultSystemTabView tab(state);
    EXPECT_EQ(tab.scrubberInput()->toPlainText(), u"typed more"_s);
    // The sample (or any text the store is given) replaces what was typed, without asking.
    tab.scrubberInput()->setPlainText(u"half typed"_s);
    state.seed().setRedactInput(AppState::sampleSecretLeak());
    EXPECT_EQ(tab.scrubberInput()->toPlainText(), AppState::sampleSecretLeak());
}

TEST(VaultSystemTab, ScrubberStates)
{
    AppState state(false);
    VaultSystemTabView tab(state);
    tab.setSubTab(VaultSubTab::scrubber);
    EXPECT_FALSE(tab.scrubberBadge()->isVisibleTo(&tab));
    // The placeholder is the pane's real document text, not Qt's own placeholder property, so
    // toPlainText returns it.
    EXPECT_EQ(tab.scrubberOutput()->toPlainText(), scrubberPlaceholder());
    EXPECT_FALSE(tab.scrubberCategories()->isVisibleTo(&tab));
    state.seed().setRedactReport(RedactionReport{u"[REDACTED]"_s, 0, {}});
    EXPECT_EQ(tab.scrubberBadge()->displayLabel(), u"0 secrets redacted"_s);
    // A report that found nothing still gets a badge, but no category row.
    EXPECT_FALSE(tab.scrubberCategories()->isVisibleTo(&tab));
    state.seed().setRedactReport(RedactionReport{u"[REDACTED]"_s, 2, {u"api_key"_s, u"AWS_ACCESS_KEY"_s}});
    EXPECT_EQ(tab.scrubberBadge()->displayLabel(), u"2 secrets redacted"_s);
    EXPECT_TRUE(tab.scrubberCategories()->isVisibleTo(&tab));
    QStringList categories;
    for (SoftBadge *b : tab.scrubberCategories()->findChildren<SoftBadge *>())
        categories.append(b->displayLabel());
    EXPECT_TRUE(pumpUntil([&] {
        // Cleared on every attempt, otherwise labels from earlier polls would pile up and the
        // count could pass or skip 2. Badges that are hidden but not yet deleted are left out.
        categories.clear();
        for (SoftBadge *b : tab.scrubberCategories()->findChildren<SoftBadge *>())
            if (b->isVisibleTo(&tab))
                categories.append(b->displayLabel());
        return categories.size() == 2;
    }));
    // Underscores become spaces and each word is capitalised with the rest in lower case, so
    // "AWS_ACCESS_KEY" reads "Aws Access Key". The report's order is kept.
    EXPECT_EQ(categories, (QStringList{u"Api Key"_s, u"Aws Access Key"_s}));
    EXPECT_EQ(tab.scrubberOutput()->toPlainText(), u"[REDACTED]"_s);
}
