// The workspace browser sheet as a real dialog on a store whose fields the tests fill.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "ui/commandcenter/overview/OverviewLinkButton.h"
#include "ui/commandcenter/sidebar/WorkspaceBrowser.h"
#include "ui/commandcenter/sidebar/WorkspaceRowButton.h"
#include "core/store/AppState.h"
#include "core/platform/AccessibilitySettings.h"
#include "ui/platform/Appearance.h"
#include "core/foundation/GantrixMotion.h"
#include "ui/preview/PreviewRenderer.h"
#include "support/TestSupport.h"

using namespace gantrix;

namespace {

// The figures derive from the command count, so rows can be told apart. For 40 commands the
// average is 40 + 40 % 7 = 45 ms; changing commands later leaves that average as it was.
ProjectRow usage(const char *name, quint64 commands, quint64 events = 1)
{
    ProjectRow r;
    r.project = QString::fromUtf8(name);
    r.commands = commands;
    r.events = events;
    r.bytesSaved = commands * 1024;
    r.sentB = commands * 300;
    r.avgMs = 40 + commands % 7;
    r.failPct = 2.5;
    return r;
}

// A store with three live workspaces and the engine's rows (one folder not live).
void fill(AppState &state)
{
    // The two sources overlap only in part: docs and scratch have figures but are not connected,
    // while notes is connected without figures. That lets a test tell which source a list came
    // from.
    GantrixStatusPayload status;
    status.snapshot.byProject
        = {usage("docs", 3), usage("my-api-server", 120), usage("web_app", 40), usage("scratch", 0, 0)};
    state.seed().setStatus(status);
    state.seed().setConnectedWorkspaces(
        ConnectedWorkspaces{{QStringLiteral("my-api-server"), QStringLiteral("web_app"), QStringLiteral("notes")}});
}

// Reads the buttons in list order, so comparing the result checks sorting as well as content.
QStringList titles(const WorkspaceBrowser &browser)
{
    QStringList out;
    for (WorkspaceRowButton *row : browser.rowButtons())
        out << row->titleText();
    return out;
}

} // namespace

TEST(WorkspaceBrowser, ListToDetailAndBackKeepsTheFilter)
{
    AppState state(false);
    fill(state);
    WorkspaceBrowser browser(state, WorkspaceRoute::all(), {});
    EXPECT_FALSE(browser.isHistorical());
    EXPECT_EQ(browser.titleText(), QStringLiteral("Workspaces"));
    EXPECT_FALSE(browser.isBackShown());
    // Connected rows go by commands, 120 before 40, and notes is still listed although the status
    // has no figures for it.
    EXPECT_EQ(titles(browser), (QStringList{"My Api Server", "Web App", "Notes"}));

    // The letter occurs in my-api-server and web_app but not in notes, so exactly one row drops
    // out.
    browser.setQuery(QStringLiteral("a"));
    ASSERT_EQ(titles(browser), (QStringList{"My Api Server", "Web App"}));
    // The position counts within the filtered list, so index 1 is web_app.
    browser.rowButtons().at(1)->click();
    EXPECT_EQ(browser.titleText(), QStringLiteral("Web App"));
    EXPECT_TRUE(browser.isBackShown());
    EXPECT_TRUE(browser.isPinShown());
    // The detail may either drop the row buttons or just hide them; the empty check comes first
    // because first() needs an element.
    EXPECT_TRUE(browser.rowButtons().isEmpty() || !browser.rowButtons().first()->isVisibleTo(&browser));

    browser.back();
    EXPECT_EQ(browser.titleText(), QStringLiteral("Workspaces"));
    EXPECT_EQ(browser.query(), QStringLiteral("a"));
    EXPECT_EQ(titles(browser), (QStringList{"My Api Server", "Web App"}));
}

TEST(WorkspaceBrowser, ProjectRouteShowsOnlyThatWorkspaceAndFollowsTheStore)
{
    AppState state(false);
    fill(state);
    // The route's copy has 1 command and the store's row 120, so the count shows which of the two
    // is displayed.
    WorkspaceBrowser browser(state, WorkspaceRoute::forProject(usage("my-api-server", 1)), {});
    EXPECT_EQ(browser.titleText(), QStringLiteral("My Api Server"));
    EXPECT_FALSE(browser.isBackShown());
    EXPECT_EQ(browser.shownRow()->commands, 120u) << "the store's row, not the route's copy";
    // A browser opened straight on a project has no list behind it, so going back must change
    // nothing.
    browser.back();
    EXPECT_EQ(browser.titleText(), QStringLiteral("My Api Server"));

    // A refresh changes the figures; a workspace that leaves keeps the last it had.
    GantrixStatusPayload status = *state.status();
    // Index 1 is my-api-server in the order fill gives the rows.
    status.snapshot.byProject[1].commands = 500;
    state.seed().setStatus(status);
    EXPECT_EQ(browser.shownRow()->commands, 500u);
    // With no connected workspace left, the lookup finds no row and the figures are those the
    // route was opened with: 1 command, not the 500 shown just before.
    state.seed().setConnectedWorkspaces(ConnectedWorkspaces{});
    EXPECT_EQ(browser.shownRow()->commands, 1u);
    EXPECT_EQ(browser.titleText(), QStringLiteral("My Api Server"));
}

TEST(WorkspaceBrowser, FilterAndEmptyTexts)
{
    AppState state(false);
    fill(state);
    WorkspaceBrowser browser(state, WorkspaceRoute::all(), {});
    // A blank query filters nothing. "WEB_" can match only the raw name web_app, as the title Web
    // App has no underscore, while "My Api" can match only a title.
    struct Case
    {
        const char *query;
        QStringList titles;
    } cases[] = {
        {"   ", {"My Api Server", "Web App", "Notes"}},
        {"api", {"My Api Server"}},
        {"My Api", {"My Api Server"}},
        {"WEB_", {"Web App"}},
    };
    for (const Case &c : cases) {
        browser.setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(titles(browser), c.titles) << c.query;
        EXPECT_FALSE(browser.isEmptyTextShown()) << c.query;
    }
    browser.setQuery(QStringLiteral("zzz"));
    EXPECT_TRUE(titles(browser).isEmpty());
    EXPECT_TRUE(browser.isEmptyTextShown());
    EXPECT_EQ(browser.emptyText(), QStringLiteral("No matching workspaces"));

    state.seed().setConnectedWorkspaces(ConnectedWorkspaces{});
    // The query has to go too, so that the empty list is due to the store and not to the filter;
    // the text then comes from the store's own message.
    browser.setQuery(QString());
    EXPECT_EQ(browser.emptyText(), state.workspaceMessage());
    EXPECT_EQ(browser.emptyText(), QStringLiteral("No connected projects"));
}

TEST(WorkspaceBrowser, HistoryListsTheEngineRowsByRawNameWithoutPin)
{
    AppState state(false);
    fill(state);
    WorkspaceBrowser browser(state, WorkspaceRoute::all(), {});
    const QLineEdit *filter = browser.findChild<QLineEdit *>();
    EXPECT_EQ(filter->placeholderText(), QStringLiteral("Filter connected workspaces"));
    // This query is left in place on purpose: switching to history has to clear it, or only
    // web_app would be listed.
    browser.setQuery(QStringLiteral("web"));
    browser.setHistorical(true);
    EXPECT_TRUE(browser.query().isEmpty());
    EXPECT_EQ(filter->placeholderText(), QStringLiteral("Filter recorded folders"));
    // History keeps the order of the status rows instead of sorting by commands, includes the
    // folders that are not connected, and leaves out notes, which has no recorded row.
    EXPECT_EQ(titles(browser), (QStringList{"docs", "my-api-server", "web_app", "scratch"}));
    // Row 3 is scratch, the one built with zero events.
    EXPECT_EQ(browser.rowButtons().at(3)->subtitleText(), QStringLiteral("No commands in this period"));

    browser.rowButtons().at(0)->click();
    EXPECT_EQ(browser.titleText(), QStringLiteral("docs"));
    EXPECT_FALSE(browser.isPinShown());
    browser.setHistorical(false); // no switch in the detail
    EXPECT_TRUE(browser.isHistorical());
    browser.back();

    // Without a status there are no recorded rows, so the list is empty without any filter.
    state.seed().setStatus(std::nullopt);
    EXPECT_EQ(browser.emptyText(), QStringLiteral("No activity for this period"));
}

TEST(WorkspaceBrowser, PinFollowsTheStore)
{
    AppState state(false);
    fill(state);
    WorkspaceBrowser browser(state, WorkspaceRoute::forProject(usage("web_app", 40)), {});
    EXPECT_EQ(browser.pinSymbol(), QStringLiteral("pin"));
    // The pin is stored in the AppState, and the symbol is checked after each toggle to show that
    // the browser reads it back from there.
    browser.togglePin();
    EXPECT_EQ(state.pinnedProjects(), QStringList{"web_app"});
    EXPECT_EQ(browser.pinSymbol(), QStringLiteral("pin.fill"));
    browser.togglePin();
    EXPECT_TRUE(state.pinnedProjects().isEmpty());
    EXPECT_EQ(browser.pinSymbol(), QStringLiteral("pin"));
}

TEST(WorkspaceBrowser, RowsSurviveARefreshInPlace)
{
    AppState state(false);
    fill(state);
    WorkspaceBrowser browser(state, WorkspaceRoute::all(), {});
    // The pointers are kept to prove later that the same widgets are still in use, not new ones
    // with equal texts.
    const QList<WorkspaceRowButton *> before = browser.rowButtons();
    GantrixStatusPayload status = *state.status();
    status.snapshot.byProject[2].commands = 999; // web_app overtakes my-api-server
    state.seed().setStatus(status);
    const QList<WorkspaceRowButton *> after = browser.rowButtons();
    // Stops here on a wrong count, since the at() calls below need valid indexes.
    ASSERT_EQ(after.size(), 3);
    // 999 commands now beat 120, so the two buttons trade places. Comparing pointers shows they
    // were moved and not rebuilt, which would lose state such as hover.
    EXPECT_EQ(after.at(0), before.at(1));
    EXPECT_EQ(after.at(1), before.at(0));
    // Only the commands changed; the average is still the 45 ms that usage worked out from 40.
    EXPECT_EQ(after.at(0)->subtitleText(), QStringLiteral("999 cmds · 45 ms avg"));
}

TEST(WorkspaceBrowser, ReturnPressesDoneEscapeClosesAndTheFenceLinkCalls)
{
    AppState state(false);
    fill(state);
    // Each key closes its dialog, so each needs a browser of its own.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        WorkspaceBrowser browser(state, WorkspaceRoute::all(), {});
        browser.show();
        ASSERT_TRUE(test::pumpUntil([&] { return browser.isVisible(); }));
        QSignalSpy finished(&browser, &QDialog::finished);
        // The key goes to the filter field, where the user types, so this also shows that the
        // field does not keep Return or Escape to itself.
        QTest::keyClick(browser.findChild<QLineEdit *>(), key);
        // The count must be exactly one before the result code is read from the first recorded
        // signal.
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).toInt(), key == Qt::Key_Return ? QDialog::Accepted : QDialog::Rejected);
    }
    int fence = 0;
    // The callback captures the counter by reference, and the dialog need not be shown for the
    // link to call it.
    WorkspaceBrowser browser(state, WorkspaceRoute::all(), [&] { ++fence; });
    browser.openFence();
    EXPECT_EQ(fence, 1);
}

TEST(WorkspaceBrowser, RendersInDarkAndLight)
{
    struct Shot
    {
        const char *name;
        std::function<WorkspaceBrowser *(AppState &)> make;
    };
    // The factories receive the filled store and may change it before building the sheet, as the
    // pinned and the empty shot do.
    const QList<Shot> shots = {
        {"browser-connected", [](AppState &s) { return new WorkspaceBrowser(s, WorkspaceRoute::all(), {}); }},
        {"browser-detail",
            [](AppState &s) {
                s.togglePin(QStringLiteral("my-api-server"));
                return new WorkspaceBrowser(s, WorkspaceRoute::forProject(usage("my-api-server", 1)), {});
            }},
        {"browser-history",
            [](AppState &s) {
                auto *b = new WorkspaceBrowser(s, WorkspaceRoute::all(), {});
                b->setHistorical(true);
                return b;
            }},
        {"browser-empty",
            [](AppState &s) {
                s.seed().setConnectedWorkspaces(ConnectedWorkspaces{});
                return new WorkspaceBrowser(s, WorkspaceRoute::all(), {});
            }},
    };
    const QString dir = test::artefactDir(QStringLiteral("sidebar"));
    for (const Shot &shot : shots) {
        for (const auto &variant : PreviewRenderer::variants()) {
            const QString path = dir + QLatin1Char('/') + variant.prefix + QLatin1Char('-')
                + QString::fromUtf8(shot.name) + QStringLiteral(".png");
            // A new store for each image keeps one shot's pin or cleared workspaces out of the
            // next.
            AppState state(false);
            fill(state);
            PreviewRenderer::renderFitted([&] { return shot.make(state); }, QSizeF(416, 200), variant, [] {}, path);
            const QImage image(path);
            ASSERT_FALSE(image.isNull()) << path.toStdString();
            // The PNG has two pixels per point, so 416 points come out as 832 pixels.
            EXPECT_EQ(image.width(), 416 * 2) << "the sheet is 416 wide";
        }
    }
}

TEST(WorkspaceBrowser, OpeningADetailFadesUnlessMotionIsReduced)
{
    AppState state(false);
    fill(state);
    // This switch is static and thus shared with other tests in the process, so its value is kept
    // and put back at the end. It is turned off so that a running fade can be seen.
    const bool settled = GantrixMotion::animationsSettled();
    GantrixMotion::setAnimationsSettled(false);
    for (const bool reduced : {false, true}) {
        AccessibilitySettings::setReduceMotion(reduced);
        WorkspaceBrowser browser(state, WorkspaceRoute::all(), {});
        // Climbs from a row to the ancestor directly under the browser, since the fade is applied
        // to that whole body and not to the row.
        QWidget *body = browser.rowButtons().first()->parentWidget();
        while (body && body->parentWidget() != &browser)
            body = body->parentWidget();
        ASSERT_NE(body, nullptr);
        browser.rowButtons().first()->click();
        // Read straight after the click with no event processing between, so a fade that has begun
        // still has its effect on the widget.
        EXPECT_EQ(body->graphicsEffect() != nullptr, !reduced) << "reduce motion " << reduced;
    }
    AccessibilitySettings::setReduceMotion(false);
    GantrixMotion::setAnimationsSettled(settled);
}

namespace {
// The most saturated colour a widget draws: the link's ink.
QColor inkOf(QWidget *widget, bool dark)
{
    // The appearance is set before measuring and drawing, so that the colours are those of the
    // requested mode.
    Appearance::setWidgetAppearance(widget, dark);
    widget->resize(widget->sizeHint());
    QImage img(widget->size() * 2, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(2);
    // Pixels the widget leaves alone keep alpha 0 and are skipped below.
    img.fill(Qt::transparent);
    // Passing DrawChildren alone leaves out the window background, which could otherwise win as
    // the most saturated colour.
    widget->render(&img, {}, {}, QWidget::DrawChildren);
    QColor best;
    // Starting below zero lets an opaque grey pixel, whose saturation is 0, count as a result.
    int bestScore = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = QColor::fromRgba(img.pixel(x, y));
            // Half-covered edge pixels of glyphs are skipped, because premultiplied storage rounds
            // their colour and they would not give the exact ink.
            if (c.alpha() < 250)
                continue;
            if (const int score = c.hsvSaturation(); score > bestScore) {
                bestScore = score;
                best = c;
            }
        }
    return best;
}
} // namespace

// The sheet's "Manage Workspace Fence" and the Overview's card links are one link style.
TEST(WorkspaceBrowser, TheFenceLinkDrawsInTheOverviewsLinkColour)
{
    AppState state(false);
    WorkspaceBrowser browser(state, WorkspaceRoute::all(), [] {});
    // Found by object name, because the sheet holds other buttons too.
    auto *fence = browser.findChild<QAbstractButton *>(QStringLiteral("fenceLink"));
    ASSERT_TRUE(fence);
    OverviewLinkButton viewAll(QStringLiteral("View all"), QStringLiteral("arrow.up.right"));
    for (bool dark : {false, true}) {
        const QColor a = inkOf(fence, dark), b = inkOf(&viewAll, dark);
        // rgb() ignores alpha, so two inks picked at slightly different opacity, anywhere from 250
        // to 255, still compare equal.
        EXPECT_EQ(a.rgb(), b.rgb()) << (dark ? "dark " : "light ") << a.name().toStdString() << " vs "
                                    << b.name().toStdString();
    }
}
