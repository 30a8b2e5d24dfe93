// The Overview tab as a real widget off screen: its sections by store state, its links and
// controls acting through the store, in-place updates that keep rows and hover, the two
// breakpoints, hostile figures, and the stand-in engine's status.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QEnterEvent>
#include <QFile>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <limits>

#include "OverviewFixture.h"
#include "ui/commandcenter/overview/AgentSavingsCard.h"
#include "ui/commandcenter/overview/ConnectedWorkspacesCard.h"
#include "ui/commandcenter/overview/ContextSplit.h"
#include "ui/commandcenter/overview/FitPairLayout.h"
#include "ui/commandcenter/overview/OverviewLinkButton.h"
#include "ui/commandcenter/overview/OverviewLoadingView.h"
#include "core/commandcenter/overview/OverviewRules.h"
#include "ui/commandcenter/overview/RecentFirewallCard.h"
#include "ui/commandcenter/overview/SavingsAmountLabel.h"
#include "ui/commandcenter/overview/SavingsOverview.h"
#include "ui/commandcenter/sidebar/WorkspaceRowButton.h"
#include "core/store/KeyValueStore.h"
#include "core/engine/EngineBridge.h"
#include "core/platform/AccessibilitySettings.h"
#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/ActivitySparkline.h"
#include "ui/foundation/Buttons.h"
#include "core/foundation/GantrixFormat.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/SegmentedControls.h"
#include "ui/foundation/SoftBadge.h"

using namespace gantrix;
using namespace gantrix::test;

namespace {

// Sends the enter event straight to the widget, without moving a real pointer. Delivery is
// synchronous, so the hover state can be asserted on the next line. The position is given in
// widget, window and global coordinates, as QEnterEvent requires.
void hoverEnter(QWidget *w)
{
    const QPointF local(w->width() / 2.0, w->height() / 2.0);
    QEnterEvent enter(local, w->mapTo(w->window(), local), w->mapToGlobal(local));
    QApplication::sendEvent(w, &enter);
}

// Asks whether the widget would show if root were shown, so a hidden ancestor between the two
// counts, but whether the window itself is on screen does not.
bool visibleIn(QWidget *w, QWidget *root)
{
    return w->isVisibleTo(root);
}

// The id is what ties an event to its row from one poll to the next. The command text is derived
// from it, "a" giving "cmd a", so a test can tell which event a row shows.
AuditEvent auditEvent(const QString &id, const QString &action, quint64 ts)
{
    AuditEvent e;
    e.id = id;
    e.action = action;
    e.ts = ts;
    e.client = QStringLiteral("claude-code");
    e.commandPreview = QStringLiteral("cmd ") + id;
    return e;
}

// Every visible label of the tab lies inside its parent's width: nothing runs past an edge.
void expectLabelsInside(QWidget *root)
{
    // A label's geometry is in its parent's coordinates, so each one is compared with its direct
    // parent only. Hidden labels are skipped, since a layout does not keep their geometry current,
    // and the failure text is cut to 40 characters because some names here run to 500.
    for (GantrixLabel *label : root->findChildren<GantrixLabel *>()) {
        if (!label->isVisibleTo(root) || !label->parentWidget())
            continue;
        const QRect g = label->geometry();
        EXPECT_GE(g.left(), 0) << label->text().left(40).toStdString();
        EXPECT_LE(g.right(), label->parentWidget()->width()) << label->text().left(40).toStdString();
    }
}

} // namespace

TEST(OverviewTab, SectionsFollowTheStore)
{
    struct Case
    {
        // The first three flags and the last one are inputs to the store; the four between them
        // are the sections expected to be visible, and offlineText is the expected wording when
        // the offline card shows.
        const char *name;
        bool status;
        bool unavailable;
        bool configured;
        bool banner, offline, loading, dashboard;
        const char *offlineText;
        bool unreadable = false;
    };
    // Without a status, the unavailable flag decides between loading and offline. With one, the
    // dashboard stays, and the offline card joins it when the engine is unavailable. The banner
    // needs a status in which no agent is configured, as in "first run".
    const Case cases[] = {
        {"loading", false, false, false, false, false, true, false, ""},
        {"unreachable", false, true, false, false, true, false, false, "Couldn’t reach the local engine."},
        {"stale", true, true, true, false, true, false, true, "Showing the last available activity."},
        {"unreadable", false, true, false, false, true, false, false, "The engine’s reply could not be read.", true},
        {"unreadable after a success", true, true, true, false, true, false, true,
            "The engine’s reply could not be read. Showing the last available activity.", true},
        {"first run", true, false, false, true, false, false, true, ""},
        {"connected", true, false, true, false, false, false, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OverviewHarness h;
        if (c.status) {
            preview::PreviewData data = demoData();
            // Every agent is cleared and then only the first takes the case's value, which shows
            // that a single configured agent is enough to remove the banner.
            for (AgentDetail &a : data.status.agentDetails)
                a.configured = false;
            ASSERT_FALSE(data.status.agentDetails.isEmpty());
            data.status.agentDetails[0].configured = c.configured;
            fillStore(h.store, data);
        }
        // The decoder's account goes to the card's tooltip, never into its text.
        const StatusFailure failure{c.unreadable, QStringLiteral("Engine message"),
            c.unreadable ? QStringLiteral("audit[0].secret_count: expected an unsigned 32-bit integer") : QString()};
        // Set in every case, also with false, so the sections react to the flag itself and not to
        // whether a failure was passed.
        h.store.seed().setStatusUnavailable(c.unavailable, failure);
        h.layout();
        EXPECT_TRUE(visibleIn(h.tab->header(), h.tab));
        EXPECT_EQ(visibleIn(h.tab->banner(), h.tab), c.banner);
        EXPECT_EQ(visibleIn(h.tab->offlineCard(), h.tab), c.offline);
        EXPECT_EQ(visibleIn(h.tab->loadingView(), h.tab), c.loading);
        EXPECT_EQ(visibleIn(h.tab->dashboard(), h.tab), c.dashboard);
        if (c.offline) {
            // The expected texts contain a curly apostrophe, so they have to be read as UTF-8.
            EXPECT_EQ(h.tab->offlineDetail()->text(), QString::fromUtf8(c.offlineText));
            EXPECT_EQ(h.tab->offlineDetail()->toolTip(), failure.toolTip());
        }
        if (c.loading) {
            EXPECT_GE(h.tab->loadingView()->height(), 260);
        }
    }
}

TEST(OverviewTab, BannerCountsDetectedAgentsAndRetryFollowsRefreshing)
{
    OverviewHarness h;
    preview::PreviewData data = demoData();
    // No agent may be configured at any step, or the banner would not apply; only the detected
    // count then varies.
    for (AgentDetail &a : data.status.agentDetails)
        a.configured = a.detected = false;
    const struct
    {
        int detected;
        const char *title;
    } cases[] = {{0, "No AI coding agents detected on this computer"},
        {1, "1 AI coding agent detected on this computer"}, {2, "2 AI coding agents detected on this computer"}};
    for (const auto &c : cases) {
        // Marks the first c.detected agents, so the demo data has to hold at least two for the
        // last case to reach its plural title.
        for (int i = 0; i < data.status.agentDetails.size(); ++i)
            data.status.agentDetails[i].detected = i < c.detected;
        fillStore(h.store, data);
        EXPECT_EQ(h.tab->bannerTitle()->text(), QString::fromUtf8(c.title));
    }

    // What the button's face shows, not only its text property.
    const auto shown = [&] {
        // Joins the text of every visible label inside the button, so an old and a new label
        // showing together would read "Retry|Refreshing…" and fail.
        QStringList texts;
        for (GantrixLabel *label : h.tab->retryButton()->findChildren<GantrixLabel *>())
            if (label->isVisibleTo(h.tab->retryButton()))
                texts << label->text();
        return texts.join(QLatin1Char('|'));
    };
    // The retry button belongs to the offline card, so the engine is marked unavailable before the
    // refreshing flag is switched.
    h.store.seed().setStatusUnavailable(true);
    h.store.seed().setIsRefreshing(true);
    EXPECT_EQ(shown(), "Refreshing…");
    EXPECT_FALSE(h.tab->retryButton()->isEnabled());
    h.store.seed().setIsRefreshing(false);
    EXPECT_EQ(shown(), "Retry");
    EXPECT_TRUE(h.tab->retryButton()->isEnabled());
}

TEST(OverviewTab, LinksAndControlsActThroughTheStore)
{
    OverviewHarness h(1000);
    preview::PreviewData data = demoData();
    // Keeps the banner up, and with it the connect button that is clicked first.
    for (AgentDetail &a : data.status.agentDetails)
        a.configured = false;
    fillStore(h.store, data);
    // Starts away from "all", so the click on that segment at the end is a real change.
    h.store.seed().setSelectedWindow(QStringLiteral("24h"));
    h.layout();

    const auto tab = [&] { return h.store.history().current().tab; };
    // Replaces the whole history with a new one. Three of the links below lead to the Vault tab,
    // so without this reset a dead link could pass on the previous link's result.
    const auto back = [&] { h.store.seed().setHistory(CommandHistory{}); };

    QTest::mouseClick(h.tab->connectAgentsButton(), Qt::LeftButton);
    EXPECT_EQ(tab(), CommandTab::Agents);
    back();
    QTest::mouseClick(h.tab->contextSplit()->auditLink(), Qt::LeftButton);
    EXPECT_EQ(tab(), CommandTab::Vault);
    // This link opens the audit for all workspaces, so the route must carry no project.
    EXPECT_FALSE(h.store.history().current().auditProject.has_value());
    back();
    QTest::mouseClick(h.tab->firewallCard()->viewAllButton(), Qt::LeftButton);
    EXPECT_EQ(tab(), CommandTab::Vault);
    back();
    ASSERT_FALSE(h.tab->firewallCard()->rows().isEmpty());
    QTest::mouseClick(h.tab->firewallCard()->rows()[0]->tactileRow(), Qt::LeftButton);
    EXPECT_EQ(tab(), CommandTab::Vault);

    // The workspace links open the browser through the tab's action.
    QTest::mouseClick(h.tab->workspacesCard()->viewAllLink(), Qt::LeftButton);
    ASSERT_FALSE(h.tab->workspacesCard()->items().isEmpty());
    WorkspaceRowButton *first = h.tab->workspacesCard()->items()[0]->button();
    QTest::mouseClick(first, Qt::LeftButton);
    // Exactly two routes arrive in click order: first the one for all workspaces, then the clicked
    // row's project.
    ASSERT_EQ(h.opened.size(), 2);
    EXPECT_TRUE(h.opened[0].isAll());
    ASSERT_FALSE(h.opened[1].isAll());
    EXPECT_EQ(h.opened[1].project->project, h.store.projects()[0].project);

    // Five live workspaces: the first three are listed, in the store's order.
    ConnectedWorkspaces five = *h.store.connectedWorkspaces();
    // Adds three names to the demo's own; the check below makes sure this yields at least five
    // projects, so that the limit of three rows is really exercised.
    for (const char *name : {"extra-one", "extra-two", "extra-three"})
        five.names.insert(QString::fromLatin1(name));
    h.store.seed().setConnectedWorkspaces(five);
    ASSERT_GE(h.store.projects().size(), 5);
    ASSERT_EQ(h.tab->workspacesCard()->items().size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(h.tab->workspacesCard()->items()[i]->button()->row().project, h.store.projects()[i].project);

    // "All" sends "all"; the window label follows into the chart's badge.
    TraySegmentedControl *segments = h.tab->windowControl();
    // The segments are drawn inside one widget, so the click has to be aimed at the centre of the
    // third segment's rectangle.
    QTest::mouseClick(segments, Qt::LeftButton, {}, segments->segmentRects()[2].center().toPoint());
    EXPECT_EQ(h.store.selectedWindow(), "all");
    EXPECT_EQ(segments->selection(), "all");
    EXPECT_EQ(h.tab->agentSavingsCard()->windowBadge()->displayLabel(), "All time");
}

TEST(OverviewTab, PollWithNewFiguresKeepsRowsTheirHoverAndTheCurve)
{
    OverviewHarness h(1000);
    preview::PreviewData data = demoData();
    // The input order and the times are both at odds with the expected row order. "b" is the
    // newest but approved, so it comes last, after the blocked "a" and the redacted "c": urgency
    // ranks before time.
    data.status.audit = {auditEvent("a", "blocked", kOverviewNow - 60'000), auditEvent("b", "approved", kOverviewNow),
        auditEvent("c", "redacted", kOverviewNow - 1000)};
    fillStore(h.store, data);
    h.layout();

    RecentFirewallCard *firewall = h.tab->firewallCard();
    ASSERT_EQ(firewall->rows().size(), 3);
    // These lists hold the row pointers, so comparing them after the poll checks that the same
    // widgets are still in use, not merely that equal text is shown.
    const QList<FirewallEventRow *> rowsBefore = firewall->rows();
    const QList<AgentSavingsRow *> agentsBefore = h.tab->agentSavingsCard()->rows();
    const QList<ConnectedWorkspaceItem *> workspacesBefore = h.tab->workspacesCard()->items();
    const QList<ContextSplitLegendRow *> legendBefore = h.tab->contextSplit()->legendRows();
    ASSERT_FALSE(agentsBefore.isEmpty());
    ASSERT_FALSE(workspacesBefore.isEmpty());
    ASSERT_EQ(legendBefore.size(), 4);

    ASSERT_EQ(rowsBefore[2]->commandText(), "cmd b");
    // Hover is set on a firewall row, a legend row and the curve before the poll; a widget that
    // was rebuilt would lose it.
    hoverEnter(rowsBefore[2]->tactileRow());
    ASSERT_TRUE(rowsBefore[2]->tactileRow()->isHovered());
    hoverEnter(legendBefore[2]);
    ASSERT_EQ(h.tab->contextSplit()->hovered(), QString("scrubbed"));
    ActivitySparklineView *curve = h.tab->savingsOverview()->sparkline();
    ASSERT_FALSE(curve->points().isEmpty());
    curve->hoverAt(curve->width() / 2.0);
    ASSERT_TRUE(h.tab->savingsOverview()->hovered().has_value());
    // Kept as text because the buckets do not change in the next poll, so the readout at the
    // hovered point must stay the same, letter for letter.
    const QString hoveredLabel = h.tab->savingsOverview()->readout();

    // The next poll: other figures, a new urgent event, the same ids otherwise.
    preview::PreviewData next = data;
    // Only totals, one client's bytes and the audit list change. The agents, workspaces and
    // buckets keep their identity, so their widgets have no reason to be replaced.
    next.status.snapshot.totals.estUsdSaved += 10;
    next.status.snapshot.totals.secretsRedacted += 3;
    next.status.snapshot.totals.bytesSaved += 4096;
    next.status.snapshot.byClient[0].bytesSaved += 1 << 20;
    // "denied" outranks the other actions here, so the rows become d, a, c, b: one new row at the
    // top and three existing ones moved down by one.
    next.status.audit.prepend(auditEvent("d", "denied", kOverviewNow - 5));
    fillStore(h.store, next);
    h.layout();

    const QList<FirewallEventRow *> rowsAfter = firewall->rows();
    ASSERT_EQ(rowsAfter.size(), 4);
    EXPECT_EQ(rowsAfter[0]->commandText(), "cmd d");
    EXPECT_EQ(rowsAfter[1], rowsBefore[0]); // "a", blocked
    EXPECT_EQ(rowsAfter[2], rowsBefore[1]); // "c", redacted
    EXPECT_EQ(rowsAfter[3], rowsBefore[2]); // "b", approved: moved down, same widget
    EXPECT_TRUE(rowsAfter[3]->tactileRow()->isHovered());
    EXPECT_EQ(firewall->countBadge()->displayLabel(), "4");

    EXPECT_EQ(h.tab->agentSavingsCard()->rows(), agentsBefore);
    // Read through the old pointer, so the row must have been updated in place: same widget, new
    // figure.
    EXPECT_EQ(agentsBefore[0]->bytesText(), Formatters::compactBytes(next.status.snapshot.byClient[0].bytesSaved));
    EXPECT_EQ(h.tab->workspacesCard()->items(), workspacesBefore);
    EXPECT_EQ(h.tab->contextSplit()->legendRows(), legendBefore);
    EXPECT_EQ(h.tab->contextSplit()->hovered(), QString("scrubbed"));
    EXPECT_EQ(h.tab->savingsOverview()->sparkline(), curve);
    EXPECT_TRUE(h.tab->savingsOverview()->hovered().has_value());
    EXPECT_EQ(h.tab->savingsOverview()->readout(), hoveredLabel);
    // amount() is compared with the new total directly, so it has to give the target value even if
    // the displayed digits are still rolling.
    EXPECT_EQ(h.tab->savingsOverview()->amountLabel()->amount(),
        OverviewRules::formattedUsd(next.status.snapshot.totals.estUsdSaved));

    // A new window clears the curve's hover: the readout is the command count again.
    h.store.seed().setSelectedWindow(QStringLiteral("7d"));
    // The hovered point belonged to the old window's curve, so keeping it would show a figure that
    // no longer matches the selection.
    EXPECT_FALSE(h.tab->savingsOverview()->hovered().has_value());
    EXPECT_EQ(
        h.tab->savingsOverview()->readout(), OverviewRules::commandsReadout(next.status.snapshot.totals.commands));

    // Events that leave take their rows with them, later.
    next.status.audit.clear();
    fillStore(h.store, next);
    // The list of rows has to be empty at once, even if the removed widgets themselves go later.
    EXPECT_TRUE(firewall->rows().isEmpty());
    EXPECT_TRUE(firewall->emptyState()->isVisibleTo(firewall));
    EXPECT_EQ(firewall->countBadge()->displayLabel(), "0");
}

TEST(OverviewTab, BreakpointsRearrangeTheSameCards)
{
    OverviewHarness h(1000);
    fillStore(h.store, demoData());
    ConnectedWorkspacesCard *workspaces = h.tab->workspacesCard();
    ContextSplit *split = h.tab->contextSplit();
    // Set before the first resize so that each rearrangement has a state to lose.
    split->setHovered(QStringLiteral("sent"));

    // The two limits are 590 for the side-by-side cards and 542 for the wider savings layout, and
    // both values belong to the wider side. The half points, 589.5 and 541.5, fall just below. The
    // final 1120 comes straight after 320 and checks the way back.
    const struct
    {
        double width;
        bool sideBySide;
        bool narrowSavings;
    } cases[] = {{1000, true, false}, {590, true, false}, {589.5, false, false}, {542, false, false},
        {541.5, false, true}, {320, false, true}, {1120, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        h.setWidth(c.width);
        EXPECT_EQ(h.tab->workspacesSideBySide(), c.sideBySide);
        EXPECT_EQ(h.tab->savingsOverview()->isNarrow(), c.narrowSavings);
        EXPECT_EQ(h.tab->workspacesCard(), workspaces);
        EXPECT_EQ(h.tab->contextSplit(), split);
        EXPECT_EQ(split->hovered(), QString("sent"));
        // Tops are compared in the coordinates of the parent: equal means one row, while a split
        // that starts below the workspaces' bottom means stacked.
        if (c.sideBySide)
            EXPECT_EQ(workspaces->geometry().top(), split->geometry().top());
        else
            EXPECT_GT(split->geometry().top(), workspaces->geometry().bottom());
    }

    // The tile group is capped at 61 % of the content width, and at 408 pt.
    h.setWidth(600);
    // 61 % of 600 is 366, which is under the fixed limit, so the percentage decides. At 1000 it
    // would be 610, so the limit of 408 decides.
    EXPECT_LE(h.tab->savingsOverview()->tileGroup()->width(), 366);
    h.setWidth(1000);
    EXPECT_LE(h.tab->savingsOverview()->tileGroup()->width(), 408);
}

TEST(OverviewTab, HeaderAndBannerFallBackToAColumn)
{
    OverviewHarness h(1120);
    preview::PreviewData data = demoData();
    // With an agent configured the banner would be hidden and its row or column arrangement would
    // not be exercised.
    for (AgentDetail &a : data.status.agentDetails)
        a.configured = false;
    fillStore(h.store, data);
    h.layout();
    EXPECT_TRUE(h.tab->headerLayout()->isRow());
    EXPECT_TRUE(h.tab->bannerLayout()->isRow());

    h.setWidth(320);
    EXPECT_FALSE(h.tab->headerLayout()->isRow());
    EXPECT_FALSE(h.tab->bannerLayout()->isRow());
    // Below the title, never over it; the title is whole.
    auto *title = h.tab->header()->findChild<GantrixLabel *>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Overview");
    // At least the hinted width means the title was not squeezed when the header turned into a
    // column.
    EXPECT_GE(title->width(), title->sizeHint().width());
    // The control may sit deeper in the header than the title, so its position is mapped to the
    // header before the two are compared.
    EXPECT_GT(h.tab->windowControl()->mapTo(h.tab->header(), QPoint(0, 0)).y(), title->geometry().bottom());
    EXPECT_GT(h.tab->connectAgentsButton()->mapTo(h.tab->banner(), QPoint(0, 0)).y(),
        h.tab->bannerTitle()->mapTo(h.tab->banner(), QPoint(0, 0)).y());
}

TEST(OverviewTab, AmountRollsUpUnlessMotionIsReduced)
{
    // A process-wide setting that other tests depend on, so the old value is kept and put back at
    // the end. It has to be off here, or no amount would roll.
    const bool settled = GantrixMotion::animationsSettled();
    GantrixMotion::setAnimationsSettled(false);
    for (bool reduce : {false, true}) {
        AccessibilitySettings::setReduceMotion(reduce);
        SavingsAmountLabel label;
        label.setAmount(QStringLiteral("$1.00"));
        // There is no earlier figure to roll from, so the first amount must not animate under
        // either setting.
        EXPECT_FALSE(label.isRolling()) << "the first amount just appears";
        label.setAmount(QStringLiteral("$2.00"));
        EXPECT_EQ(label.isRolling(), !reduce);
        // The label reports its target straight away, rolling or not.
        EXPECT_EQ(label.amount(), "$2.00");
    }
    AccessibilitySettings::setReduceMotion(false);
    GantrixMotion::setAnimationsSettled(settled);
}

TEST(OverviewTab, HostileFiguresShowDefaultsAndStayInside)
{
    const QString longName = QString(500, QChar(u'w'));
    // Mixes Hebrew with a right-to-left override, a bell, an embedded NUL and a tab.
    // QStringLiteral takes its length from the literal, so the NUL does not end the string.
    const QString rtl = QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u202e\u0007evil\u0000\u200f tab\tend");
    const auto hostile = [&](bool oneClientHoldsAll) {
        preview::PreviewData data = preview::makeStressData(QStringLiteral("/home/dev"), kOverviewNow);
        MeasuredTotals &t = data.status.snapshot.totals;
        // Neither value is finite, so both must fall back to their defaults: "$0.000" for the
        // savings and "1.0×" for the ratio.
        t.estUsdSaved = std::numeric_limits<double>::quiet_NaN();
        t.compressionRatio = -std::numeric_limits<double>::infinity();
        // Sent and saved bytes are both at the 64-bit maximum, so a plain unsigned sum of the two
        // would wrap round to a small number.
        t.sentB = std::numeric_limits<quint64>::max();
        t.bytesSaved = std::numeric_limits<quint64>::max();
        t.commands = 0;
        t.secretsRedacted = std::numeric_limits<quint64>::max();
        for (int i = 0; i < data.status.snapshot.byClient.size(); ++i) {
            ClientRow &c = data.status.snapshot.byClient[i];
            c.name = i % 2 ? longName : rtl;
            // With the flag set only client 0 has an event and the card must show a single row;
            // otherwise every client has one and there must be several rows.
            c.events = oneClientHoldsAll && i > 0 ? 0 : 1;
            // A negative amount and infinite ones, so whichever client comes first, its row has to
            // read "$0.00".
            c.estUsdSaved = i == 0 ? -5.0 : std::numeric_limits<double>::infinity();
        }
        QList<AuditEvent> audit;
        // Far more events than the card shows: four rows are kept and the badge stops at "99+".
        // Every seventh event, starting with the first, has an action the rules do not know.
        for (int i = 0; i < 10000; ++i) {
            AuditEvent e = auditEvent(QString::number(i), i % 7 ? "blocked" : "weird_new_action", quint64(i));
            e.commandPreview = i % 2 ? longName : rtl;
            e.client = i % 3 ? rtl : longName;
            audit.append(e);
        }
        data.status.audit = audit;
        return data;
    };
    for (bool oneClient : {false, true}) {
        for (double width : {320.0, 560.0, 1120.0}) {
            SCOPED_TRACE(testing::Message() << width << oneClient);
            OverviewHarness h(width);
            fillStore(h.store, hostile(oneClient));
            h.layout();
            EXPECT_EQ(h.tab->savingsOverview()->amountLabel()->amount(), "$0.000");
            EXPECT_EQ(h.tab->savingsOverview()->metricTiles()[0]->value(), "1.0×");
            EXPECT_EQ(h.tab->firewallCard()->rows().size(), 4);
            EXPECT_EQ(h.tab->firewallCard()->countBadge()->displayLabel(), "99+");
            const auto rows = h.tab->agentSavingsCard()->rows();
            ASSERT_FALSE(rows.isEmpty());
            EXPECT_EQ(rows.size() == 1, oneClient);
            EXPECT_EQ(rows[0]->usdText(), "$0.00");
            // Nothing holds the tab wider than the column it is given.
            EXPECT_LE(h.tab->minimumSizeHint().width(), int(width));
            expectLabelsInside(h.tab);
        }
    }

    // Empty lists and zeros everywhere: empty states, not a crash.
    OverviewHarness h(760);
    fillStore(h.store, preview::makeEmptyData(kOverviewNow));
    h.layout();
    EXPECT_TRUE(h.tab->firewallCard()->emptyState()->isVisibleTo(h.tab));
    EXPECT_FALSE(h.tab->agentSavingsCard()->isVisibleTo(h.tab));
    EXPECT_TRUE(h.tab->workspacesCard()->messageLabel()->isVisibleTo(h.tab));
    // With all figures at zero the bar has no slice under any point, so a hover finds nothing,
    // while the legend still keeps its four rows.
    EXPECT_TRUE(h.tab->contextSplit()->bar()->sliceAt(10) == std::nullopt);
    EXPECT_EQ(h.tab->contextSplit()->legendRows().size(), 4);
}

TEST(OverviewTab, ShowsTheStandinEnginesFiguresAndRetries)
{
    qputenv("GANTRIX_STANDIN_STATE", QFile::encodeName(makeTempDir("overview") + "/standin-state.json"));
    EngineBridge bridge(standinPath());
    auto settings = std::make_shared<MemoryKeyValueStore>();
    settings->setValue(QLatin1String(AppPreferences::Keys::hasCompletedOnboarding), true);
    AppStateEnvironment env;
    env.engine = &bridge;
    env.settings = settings;
    env.startPricingEventMonitor = false;
    // A fixed, empty answer keeps the workspaces of the machine running the test out of the
    // result.
    env.workspaceDiscovery = [] { return std::optional<ConnectedWorkspaces>(ConnectedWorkspaces{}); };
    // Stretches each second of polling to a million milliseconds, a thousand times its real
    // length, so no poll falls within the test.
    env.timings.pollMillisecondsPerSecond = 1'000'000; // polling out of the way
    // The environment is moved into the store, but the bridge is only pointed to. It is declared
    // earlier and so outlives the store, and the tab declared after goes first.
    AppState store(true, std::move(env));
    OverviewTabView tab(store, {});
    tab.resize(760, 1400);
    tab.show();
    // The engine answers through the event loop, so the loop has to be pumped; the 30 seconds are
    // an upper limit, not a delay.
    ASSERT_TRUE(pumpUntil([&] { return store.status().has_value(); }, std::chrono::seconds(30)));
    // Read only before the retry, because the refresh may replace the status these totals belong
    // to.
    const MeasuredTotals &totals = store.status()->snapshot.totals;
    EXPECT_TRUE(tab.dashboard()->isVisibleTo(&tab));
    EXPECT_EQ(tab.savingsOverview()->amountLabel()->amount(), OverviewRules::formattedUsd(totals.estUsdSaved));
    EXPECT_EQ(
        tab.firewallCard()->countBadge()->displayLabel(), softBadgeLabel(QString(), int(store.status()->audit.size())));

    // Retry runs a forced, non-silent refresh: "Refreshing…" while it runs.
    // (Start-up work may refresh too; what counts is that the engine answered and the card went.)
    store.seed().setStatusUnavailable(true);
    QTest::mouseClick(tab.retryButton(), Qt::LeftButton);
    // Checked without pumping the event loop, so the click itself must switch the store to
    // refreshing and update the button.
    EXPECT_EQ(tab.retryButton()->text(), "Refreshing…");
    EXPECT_FALSE(tab.retryButton()->isEnabled());
    // Waits for both flags: the first shows that the engine answered, the second that the refresh
    // has ended and the button may return to "Retry".
    ASSERT_TRUE(
        pumpUntil([&] { return !store.statusUnavailable() && !store.isRefreshing(); }, std::chrono::seconds(30)));
    EXPECT_EQ(tab.retryButton()->text(), "Retry");
    EXPECT_FALSE(tab.offlineCard()->isVisibleTo(&tab));
    qunsetenv("GANTRIX_STANDIN_STATE");
}

// A poll that changes only figures copies the cards' backgrounds and the curve instead of
// drawing them again; a new window's points redraw the curve.
TEST(OverviewTab, PollWithNewFiguresRedrawsNoCardBackground)
{
    OverviewHarness h(760);
    const preview::PreviewData data = demoData();
    fillStore(h.store, data);
    h.layout();
    // Only these paints, at one scale: the window's own backing store would draw at another.
    h.window->hide();
    // Draws at twice the size with a matching pixel ratio, the same each time, so a cached picture
    // made at this scale can be used again. DrawChildren alone leaves out the tab's own window
    // background.
    const auto paint = [&h] {
        QImage image(h.tab->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter p(&image);
        h.tab->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    };
    // The first paint fills the caches. The counts are taken after it, so any later increase comes
    // from the poll.
    paint();
    AgentSavingsCard *agents = h.tab->agentSavingsCard();
    RecentFirewallCard *firewall = h.tab->firewallCard();
    ActivitySparklineView *curve = h.tab->savingsOverview()->sparkline();
    const int agentRenders = agents->backgroundRenders();
    const int firewallRenders = firewall->backgroundRenders();
    const int curveRenders = curve->curveRenders();

    preview::PreviewData next = data;
    // The buckets are left alone, so the curve's points stay the same although the figures around
    // it change.
    next.status.snapshot.totals.estUsdSaved += 10;
    next.status.snapshot.totals.commands += 7;
    next.status.snapshot.byClient[0].bytesSaved += 1 << 20;
    fillStore(h.store, next);
    h.layout();
    // The counters can only move while painting, so without this second paint the equal counts
    // below would prove nothing.
    paint();
    EXPECT_EQ(agents->backgroundRenders(), agentRenders);
    EXPECT_EQ(firewall->backgroundRenders(), firewallRenders);
    EXPECT_EQ(curve->curveRenders(), curveRenders);

    ASSERT_FALSE(next.status.snapshot.buckets.isEmpty());
    // Adds 50 MiB, that is 50 × 1,048,576 bytes, to the last bucket, which changes the curve's
    // points. This shows that the cached curve is dropped when its data changes.
    next.status.snapshot.buckets.last().bytesSaved += 50 << 20;
    fillStore(h.store, next);
    h.layout();
    paint();
    // Only an increase is required, as the exact number of redraws does not matter.
    EXPECT_GT(curve->curveRenders(), curveRenders);
}
