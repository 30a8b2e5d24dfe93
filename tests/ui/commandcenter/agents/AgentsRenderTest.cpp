// The Agents tab drawn off screen in dark and light, regular and narrow, with the stand-in's demo
// agents, with many and with none, into PNGs people look at (test::artefactDir("agents-tab")).
#include <gtest/gtest.h>

#include "ui/commandcenter/agents/AgentsTabView.h"
#include "support/DemoStatus.h"
#include "ui/commandcenter/agents/TabRenderSupport.h"
#include "core/store/AppState.h"
#include "core/engine/EngineBridge.h"
#include "ui/foundation/GantrixLabel.h"

#include <QAbstractButton>
#include <QFontMetricsF>

#include <cmath>

using namespace gantrix;
using test::demoStatus;

namespace {

// Adds 18 agents and 12 servers to the demo status. The remainders of the index mix the flags, so
// the rows cover many combinations without a hand-written list.
GantrixStatusPayload manyStatus()
{
    GantrixStatusPayload status = demoStatus();
    const char *ids[] = {"claude-code", "cursor", "codex", "antigravity", "windsurf", "gemini"};
    for (int i = 0; i < 18; ++i) {
        AgentDetail a;
        a.id = QString::fromLatin1(ids[i % 6]) + QStringLiteral("-%1").arg(i);
        a.name = i == 3 ? QStringLiteral("An agent whose name goes on and on well past any reasonable row width")
                        : QStringLiteral("Agent %1").arg(i);
        // Detected and configured follow different cycles, so all four pairs occur: agent 0 is
        // configured but not detected, 1 is detected but not configured, 3 is both and 4 is
        // neither.
        a.detected = i % 4 != 0;
        a.configured = i % 3 == 0;
        a.hooksInstalled = i % 5 == 0;
        a.supportsHooks = true;
        a.configPath = test::testHome() + QStringLiteral("/.agents/agent-%1/a/deeply/nested/config.json").arg(i);
        status.agentDetails.append(a);
    }
    for (int i = 0; i < 12; ++i) {
        DiscoveredMcpServer s;
        s.id = QStringLiteral("many:%1").arg(i);
        s.agentId = QString::fromLatin1(ids[i % 6]);
        s.agentName = QStringLiteral("Agent %1").arg(i % 6);
        s.serverName = QStringLiteral("server-%1").arg(i);
        s.configPath = test::testHome() + QStringLiteral("/.config/mcp.json");
        // Servers 0, 4 and 8 have neither command nor arguments, which draws the row with nothing
        // to run.
        s.command = i % 4 == 0 ? QString() : QStringLiteral("npx");
        s.args = i % 4 == 0 ? QStringList{} : QStringList{"-y", QStringLiteral("@scope/a-long-package-name-%1").arg(i)};
        s.proxied = i % 2 == 1;
        status.mcpServers.append(s);
    }
    return status;
}

struct Case
{
    const char *name;
    int width;
    // Fills the store before the tab is built, so the tab starts from the finished state.
    std::function<void(AppState &)> fill;
    // Asks for the undetected agents to be unfolded before drawing. It has no effect when the
    // status leaves the disclosure hidden.
    bool expand;
};

TEST(AgentsRender, DrawsEveryStateInBothAppearances)
{
    const Case cases[] = {
        {"demo-760", 760, [](AppState &s) { s.seed().setStatus(demoStatus()); }, false},
        {"demo-360", 360, [](AppState &s) { s.seed().setStatus(demoStatus()); }, true},
        {"demo-532", 532, [](AppState &s) { s.seed().setStatus(demoStatus()); }, true},
        {"demo-544", 544, [](AppState &s) { s.seed().setStatus(demoStatus()); }, false},
        {"many-532", 532, [](AppState &s) { s.seed().setStatus(manyStatus()); }, true},
        {"many-544", 544, [](AppState &s) { s.seed().setStatus(manyStatus()); }, false},
        {"many-760", 760, [](AppState &s) { s.seed().setStatus(manyStatus()); }, true},
        {"many-360", 360,
            [](AppState &s) {
                s.seed().setStatus(manyStatus());
                // The id matches the second server that manyStatus adds, so one row is drawn in
                // its busy state.
                s.seed().setBusyMcpServerId(QStringLiteral("many:1"));
            },
            false},
        {"none-760", 760, [](AppState &s) { s.seed().setStatus(std::nullopt); }, false},
        {"none-360", 360, [](AppState &s) { s.seed().setStatus(std::nullopt); }, false},
    };
    for (const Case &c : cases) {
        AppStateEnvironment env;
        env.homeDirectory = test::testHome();
        AppState store(false, env);
        c.fill(store);
        const QList<QImage> images = test::renderTab(
            QStringLiteral("agents-tab"), QString::fromLatin1(c.name), c.width, [&]() -> CommandTabView * {
                auto *tab = new AgentsTabView(store);
                // The tab has not been shown yet, so isVisible would be false here. isVisibleTo
                // asks whether the group would appear once its tab does.
                if (c.expand && tab->disclosureGroup()->isVisibleTo(tab))
                    tab->disclosureButton()->click();
                return tab;
            });
        // One image for each appearance; the comparison at the end of the loop relies on both
        // being present.
        ASSERT_EQ(images.size(), 2);
        for (const QImage &image : images) {
            ASSERT_FALSE(image.isNull()) << c.name;
            // Images are drawn at two pixels per point, with the backdrop's padding on both sides
            // of the tab.
            EXPECT_EQ(image.width(), 2 * (c.width + 2 * test::WindowBackdrop::kPad)) << c.name;
            // An opaque pixel near the bottom left corner shows that the backdrop reaches the full
            // height of the image.
            EXPECT_EQ(image.pixelColor(4, image.height() - 4).alpha(), 255) << c.name;
        }
        // The same spot must differ between the two images, or both were drawn in one appearance.
        EXPECT_NE(images[0].pixelColor(8, 8), images[1].pixelColor(8, 8)) << c.name;
    }
}

// At every width a user meets nothing is cut or laid over another control, and the header goes
// wide only with the whole 32-pt gap (12 + an 8-pt spacer + 12) beside its one-line subtitle.
TEST(AgentsRender, RealWidthsCutNothingAndTheHeaderGoesWideOnlyWithItsGap)
{
    for (const auto &fill : {demoStatus(), manyStatus()}) {
        AppStateEnvironment env;
        env.homeDirectory = test::testHome();
        AppState store(false, env);
        store.seed().setStatus(fill);
        for (int width : test::kRealWidths) {
            auto *tab = new AgentsTabView(store);
            // Unfolded before layout, so the undetected rows are measured for faults as well.
            if (tab->disclosureGroup()->isVisibleTo(tab))
                tab->disclosureButton()->click();
            test::LaidOutTab laid(tab, width);
            const QStringList faults = test::geometryFaults(laid.host.get());
            EXPECT_TRUE(faults.isEmpty()) << width << ": " << faults.join(QStringLiteral("\n")).toStdString();
        }
    }
    AppState store(false);
    store.seed().setStatus(demoStatus());
    // Both must become true by the end. Otherwise a header stuck in one form would pass while half
    // of the checks never ran.
    bool sawWide = false, sawNarrow = false;
    for (int width = 420; width <= 800; width += 2) {
        auto *tab = new AgentsTabView(store);
        test::LaidOutTab laid(tab, width);
        auto *subtitle = tab->findChild<GantrixLabel *>(QStringLiteral("subtitle"));
        QAbstractButton *copy = tab->copyMcpJsonButton();
        ASSERT_TRUE(subtitle && copy);
        // The label and the button may have different parents, so both rectangles are mapped to
        // the tab's coordinates before they are compared.
        const QRect s(subtitle->mapTo(tab, QPoint()), subtitle->size());
        const QRect c(copy->mapTo(tab, QPoint()), copy->size());
        if (tab->isHeaderWide()) {
            sawWide = true;
            // Measures where the text ends, not where the label ends, since a label can be wider
            // than its text. Rounding up keeps the gap from being overstated: text 300.2 wide
            // starting at 16 ends at 317, so the button must start at 349 or later.
            const int textRight
                = s.left() + int(std::ceil(QFontMetricsF(subtitle->font()).horizontalAdvance(subtitle->text())));
            EXPECT_EQ(subtitle->shownLines(subtitle->width()).size(), 1) << width;
            EXPECT_GE(c.left() - textRight, 32) << "gap at " << width;
        } else {
            sawNarrow = true;
            // QRect's bottom is top + height - 1, so a button directly beneath the subtitle
            // passes.
            EXPECT_GE(c.top(), s.bottom()) << "the button goes under the title block at " << width;
        }
    }
    EXPECT_TRUE(sawWide && sawNarrow);
}

} // namespace
