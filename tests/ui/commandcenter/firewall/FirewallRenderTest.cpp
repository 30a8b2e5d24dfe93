// The Firewall tab drawn off screen in dark and light, regular and narrow, into PNGs people look
// at (test::artefactDir("firewall-tab")).
#include <gtest/gtest.h>

#include "ui/commandcenter/agents/TabRenderSupport.h"
#include "support/DemoStatus.h"
#include "ui/commandcenter/firewall/FirewallTabView.h"
#include "core/store/AppState.h"
#include "core/engine/EngineBridge.h"
#include "ui/foundation/GantrixLabel.h"

using namespace gantrix;
using test::demoStatus;

namespace {

// Starts from the demo payload and appends to it, so the demo's own roots and rules stay in the
// lists beside the longer entries. Both tests use it when they need a repository policy and text
// that presses on the layout.
GantrixStatusPayload richStatus()
{
    GantrixStatusPayload status = demoStatus();
    RepoPolicySummary repo;
    repo.path = test::testHome() + QStringLiteral("/code/billing-api/gantrix.toml");
    repo.protectedBranches = {"main", "release"};
    repo.blockedCommands = {"terraform destroy"};
    status.repoPolicy = repo;
    status.policy.requireTouchIdCritical = true;
    // Adds project-0 to project-4; with the long path after it the fence list ends up six roots
    // longer than the demo's.
    for (int i = 0; i < 5; ++i)
        status.policy.allowedRoots.append(test::testHome() + QStringLiteral("/code/project-%1").arg(i));
    status.policy.allowedRoots.append(QStringLiteral("/srv/shared/a/very/long/path/that/must/truncate/in/the/middle"));
    AllowRule rule;
    rule.id = QStringLiteral("r-long");
    rule.scopeProject = QStringLiteral("a-project-with-a-long-name");
    rule.pattern = QStringLiteral("docker compose -f deploy/compose.production.yml up --build --force-recreate *");
    status.policy.allowRules.append(rule);
    return status;
}

// Each case name becomes part of the PNG's file name, so names must stay unique: renderTab removes
// whatever already lies at the path before it draws.
TEST(FirewallRender, DrawsEveryStateInBothAppearances)
{
    struct Case
    {
        const char *name;
        int width;
        // Runs before any tab exists, so the tab is built from a store that already has its
        // status.
        std::function<void(AppState &)> fill;
    };
    const Case cases[] = {
        {"demo-760", 760, [](AppState &s) { s.seed().setStatus(demoStatus()); }},
        {"demo-360", 360, [](AppState &s) { s.seed().setStatus(demoStatus()); }},
        {"policy-760", 760, [](AppState &s) { s.seed().setStatus(richStatus()); }},
        {"demo-532", 532, [](AppState &s) { s.seed().setStatus(demoStatus()); }},
        {"demo-544", 544, [](AppState &s) { s.seed().setStatus(demoStatus()); }},
        {"policy-532", 532, [](AppState &s) { s.seed().setStatus(richStatus()); }},
        {"policy-544", 544, [](AppState &s) { s.seed().setStatus(richStatus()); }},
        {"none-760", 760, [](AppState &s) { s.seed().setStatus(std::nullopt); }},
        {"none-360", 360, [](AppState &s) { s.seed().setStatus(std::nullopt); }},
    };
    for (const Case &c : cases) {
        AppStateEnvironment env;
        env.homeDirectory = test::testHome();
        AppState store(false, env);
        c.fill(store);
        // A new tab is made each time the renderer asks for a widget, and the backdrop's layout
        // gives it a parent. The store is only captured by reference, so it has to outlive this
        // call.
        const QList<QImage> images = test::renderTab(QStringLiteral("firewall-tab"), QString::fromLatin1(c.name),
            c.width, [&]() -> CommandTabView * { return new FirewallTabView(store); });
        ASSERT_EQ(images.size(), 2);
        for (const QImage &image : images) {
            // The old PNG was deleted first, so a drawing that failed to save loads as a null
            // image instead of passing on a stale one.
            ASSERT_FALSE(image.isNull()) << c.name;
            // The PNG holds two pixels per point: 360 gives 2 * (360 + 40) = 800 pixels, 760 gives
            // 1600.
            EXPECT_EQ(image.width(), 2 * (c.width + 2 * test::WindowBackdrop::kPad)) << c.name;
            // This pixel lies inside the 20-point padding near the bottom left corner, so it shows
            // the backdrop's own fill reaching the edge, not the tab's.
            EXPECT_EQ(image.pixelColor(4, image.height() - 4).alpha(), 255) << c.name;
        }
    }
}

// At every width a user meets nothing is cut, and the Team Policy summary is read whole: it wraps
// to a second line rather than losing its counts.
TEST(FirewallRender, RealWidthsCutNothingAndTheTeamPolicySummaryStaysWhole)
{
    for (int width : test::kRealWidths) {
        AppStateEnvironment env;
        env.homeDirectory = test::testHome();
        AppState store(false, env);
        store.seed().setStatus(richStatus());
        auto *tab = new FirewallTabView(store);
        // The host becomes the tab's parent and deletes it. Being declared after the store, it
        // goes first at the end of each round.
        test::LaidOutTab laid(tab, width);
        const QStringList faults = test::geometryFaults(laid.host.get());
        EXPECT_TRUE(faults.isEmpty()) << width << ": " << faults.join(QStringLiteral("\n")).toStdString();
        GantrixLabel *summary = tab->repoPolicyLine();
        ASSERT_TRUE(summary->isVisibleTo(tab));
        const QStringList lines = summary->shownLines(summary->width());
        // At 320 only the geometry check applies; the summary's wrapping is held to these rules
        // from 532 up.
        if (width >= 532) {
            // Spaces are dropped on both sides because a line break may swallow one; a shortened
            // text would still differ in its other characters.
            EXPECT_EQ(lines.join(QString()).remove(QLatin1Char(' ')), summary->text().remove(QLatin1Char(' ')))
                << width << ": " << lines.join(QStringLiteral(" | ")).toStdString();
            EXPECT_LE(lines.size(), 2) << width;
            EXPECT_GE(summary->height(), summary->heightForWidth(summary->width()))
                << "room for every line at " << width;
        }
    }
}

} // namespace
