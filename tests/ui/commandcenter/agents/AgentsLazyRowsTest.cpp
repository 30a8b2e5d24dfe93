// Hundreds of MCP servers: inside the window's scroll area only the rows near what it shows are
// made (a tab switch builds a screenful, not the whole list), scrolling makes the rest, and every
// made row shows the latest status. Outside a scroll area (previews, renders) all rows are made.
#include "ui/commandcenter/agents/AgentsTabView.h"
#include "core/store/AppState.h"
#include "support/DemoStatus.h"
#include "support/TestSupport.h"
#include "ui/foundation/GantrixLabel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace gantrix;
using namespace gantrix::test;

namespace {

constexpr int kServers = 300;

GantrixStatusPayload manyServers(const QString &suffix = QString())
{
    GantrixStatusPayload s = demoStatus();
    s.mcpServers.clear();
    for (int i = 0; i < kServers; ++i) {
        DiscoveredMcpServer server;
        server.id = QStringLiteral("cursor:server-%1").arg(i);
        server.agentId = QStringLiteral("cursor");
        server.agentName = QStringLiteral("Cursor");
        server.serverName = QStringLiteral("server-%1").arg(i) + suffix;
        server.configPath = QStringLiteral("/opt/cursor/mcp.json");
        server.command = QStringLiteral("npx");
        server.proxied = i % 2 == 0;
        s.mcpServers.append(server);
    }
    return s;
}

QStringList shownNames(const AgentsTabView &tab)
{
    QStringList names;
    for (McpServerRowView *row : tab.mcpRows())
        names.append(row->server().serverName);
    return names;
}

// The tab as the shell makes it: inside the scrolling column, shown.
struct InTheWindow
{
    explicit InTheWindow(AppState &store)
    {
        area.setWidgetResizable(true);
        area.resize(900, 700);
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        area.setWidget(column);
        tab = new AgentsTabView(store, column);
        tab->setContentWidth(860);
        layout->addWidget(tab);
        area.show();
    }

    QScrollArea area;
    AgentsTabView *tab = nullptr;
};

TEST(AgentsLazyRows, ATabInTheWindowMakesOnlyTheRowsItShows)
{
    AppState store(false);
    store.seed().setStatus(manyServers());
    InTheWindow window(store);
    QScrollArea &area = window.area;
    AgentsTabView *tab = window.tab;
    ASSERT_TRUE(pumpUntil([&] { return tab->mcpRows().size() > 1; }));
    QApplication::processEvents();

    const qsizetype made = tab->mcpRows().size();
    EXPECT_LT(made, kServers / 4);
    // The placeholders keep the list's full height: the scroll range is that of every row.
    const int rowHeight = tab->mcpRows().first()->height();
    EXPECT_GT(area.verticalScrollBar()->maximum(), (kServers - 20) * rowHeight);

    // Scrolled to the end, the last rows are made (and shown where they belong).
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    ASSERT_TRUE(pumpUntil([&] { return tab->mcpRows().last()->server().id == manyServers().mcpServers.last().id; }));
    QApplication::processEvents();
    McpServerRowView *last = tab->mcpRows().last();
    const QRect inViewport(last->mapTo(area.viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(area.viewport()->rect().intersects(inViewport));
    EXPECT_LT(tab->mcpRows().size(), kServers / 2);

    // A new status reaches the made rows at once, and the rows made later alike.
    store.seed().setStatus(manyServers(QStringLiteral(" (renamed)")));
    for (const QString &name : shownNames(*tab))
        EXPECT_TRUE(name.endsWith(QStringLiteral(" (renamed)"))) << name.toStdString();
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum() / 2);
    ASSERT_TRUE(pumpUntil([&] { return shownNames(*tab).contains(QStringLiteral("server-150 (renamed)")); }));
    for (const QString &name : shownNames(*tab))
        EXPECT_TRUE(name.endsWith(QStringLiteral(" (renamed)"))) << name.toStdString();
}

TEST(AgentsLazyRows, AnEmptyListInTheWindowMakesNothing)
{
    AppState store(false);
    GantrixStatusPayload status = manyServers();
    status.mcpServers.clear();
    store.seed().setStatus(status);
    InTheWindow window(store);
    AgentsTabView *tab = window.tab;
    QApplication::processEvents();
    EXPECT_TRUE(tab->mcpRows().isEmpty());
    store.seed().setStatus(manyServers());
    EXPECT_FALSE(tab->mcpRows().isEmpty());
}

TEST(AgentsLazyRows, OutsideAScrollAreaEveryRowIsMade)
{
    AppState store(false);
    store.seed().setStatus(manyServers());
    AgentsTabView tab(store);
    EXPECT_EQ(tab.mcpRows().size(), kServers);
    EXPECT_EQ(shownNames(tab).last(), QStringLiteral("server-%1").arg(kServers - 1));
}

} // namespace
