// Engine text (names, paths, commands, reasons) as the views really draw it: bidirectional
// controls and invisible characters are drawn as visible escapes wherever the text is shown, so
// "\u202Eexe.txt" can never read as "txt.exe". Each view is the real widget on a real store,
// rendered onto a device that keeps what is drawn as text.
#include "ui/commandcenter/agents/AgentsTabView.h"
#include "ui/commandcenter/sidebar/CommandSidebar.h"
#include "ui/commandcenter/sidebar/ProjectSearch.h"
#include "ui/commandcenter/tools/RewindMcpTabView.h"
#include "ui/commandcenter/tools/VaultSystemTabView.h"
#include "core/store/AppState.h"
#include "core/workspaces/ConnectedWorkspaces.h"
#include "ui/menubar/MenuBarPopoverView.h"
#include "support/DemoStatus.h"
#include "ui/DrawnText.h"
#include "ui/foundation/GantrixLabel.h"
#include "ui/foundation/GantrixToolTip.h"
#include "ui/foundation/SoftBadge.h"
#include "core/foundation/VisibleText.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLayout>
#include <QToolTip>

#include <functional>
#include <memory>

using namespace gantrix;
using namespace gantrix::test;

namespace {

// Reads as "txt.exe" when drawn raw.
const QString kHostile = QString::fromUtf8("\u202Eexe.txt\u202C");
// What the escapes must look like: each control becomes a literal backslash, u and its hex code in
// braces, while the letters between them stay in stored order.
const QString kShown = QStringLiteral("\\u{202E}exe.txt\\u{202C}");

// Looks for the three characters that the test data plants: U+202E and U+202C around the name, and
// U+200B in the audit event's command.
bool holdsRawControls(const QString &text)
{
    return text.contains(QChar(0x202E)) || text.contains(QChar(0x202C)) || text.contains(QChar(0x200B));
}

// Sizes the widget in two passes, since its height can depend on its width. The first sets the
// width and activates the layout; the second grows the height to what the content asks for, so
// that lower rows are drawn too. At 1000 x 600, content 1500 tall gives 1000 x 1500, and content
// 400 tall keeps 600.
QString drawnBy(QWidget &widget, QSize size)
{
    widget.resize(size);
    if (widget.layout())
        widget.layout()->activate();
    const int height = widget.hasHeightForWidth() ? widget.heightForWidth(size.width()) : widget.sizeHint().height();
    widget.resize(size.width(), std::max(size.height(), height));
    if (widget.layout())
        widget.layout()->activate();
    QApplication::processEvents();
    // Joined by line breaks, so a match for the escaped name, which holds none, must lie within a
    // single drawn text.
    return drawnTexts(widget).join(QLatin1Char('\n'));
}

// Starts from the demo data and plants the hostile name in each kind of record the views under
// test draw. New records are prepended, which puts them at the head of their lists.
GantrixStatusPayload hostileStatus()
{
    GantrixStatusPayload s = demoStatus();
    // Only the agent is changed in place, so it needs an existing entry; the other records are
    // added whatever the demo holds.
    if (!s.agentDetails.isEmpty()) {
        s.agentDetails[0].name = kHostile + QStringLiteral(" agent");
        s.agentDetails[0].configPath = QStringLiteral("/opt/") + kHostile + QStringLiteral("/config.json");
        s.agentDetails[0].detected = true;
    }
    DiscoveredMcpServer server;
    server.id = QStringLiteral("hostile:server");
    server.agentId = QStringLiteral("cursor");
    server.agentName = kHostile + QStringLiteral(" host");
    server.serverName = kHostile + QStringLiteral(" server");
    server.configPath = QStringLiteral("/opt/mcp.json");
    server.command = QStringLiteral("npx");
    s.mcpServers.prepend(server);

    AuditEvent event;
    event.id = QStringLiteral("hostile-event");
    // Dated at the snapshot's own time, so the event counts as current against the demo data,
    // whatever the real clock says.
    event.ts = s.snapshot.nowMs;
    event.action = QStringLiteral("blocked");
    event.client = QStringLiteral("codex");
    event.project = kHostile + QStringLiteral(" project");
    event.riskLevel = QStringLiteral("high");
    // The zero-width space stands before a visible #, outside the hostile name, so it tests a
    // second kind of invisible character.
    event.commandPreview = QStringLiteral("cat ") + kHostile + QString::fromUtf8(" \u200B#");
    event.reasons = {kHostile + QStringLiteral(" reason")};
    s.audit.prepend(event);

    CheckpointRecord checkpoint;
    checkpoint.id = QStringLiteral("hostile-checkpoint");
    checkpoint.ts = s.snapshot.nowMs;
    checkpoint.client = QStringLiteral("codex");
    checkpoint.project = kHostile + QStringLiteral(" project");
    checkpoint.cwd = QStringLiteral("/tmp/work");
    checkpoint.cmd = QStringLiteral("rm ") + kHostile;
    s.checkpoints.prepend(checkpoint);

    ProjectRow project;
    project.project = kHostile + QStringLiteral(" project");
    project.commands = 40;
    project.events = 40;
    s.snapshot.byProject.prepend(project);
    return s;
}

// Gives each test its own store, already filled with the hostile data before any view is built on
// it.
class EngineText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = std::make_unique<AppState>(false);
        store->seed().setStatus(hostileStatus());
        ConnectedWorkspaces live;
        // Must be the same string as the project row's name, so that the connected workspace and
        // the project refer to one another.
        live.names.insert(kHostile + QStringLiteral(" project"));
        store->seed().setConnectedWorkspaces(live);
    }

    // Both checks are needed: the first alone would pass for a view that drew nothing or left the
    // name out, the second alone for one that drew the name both raw and escaped.
    void expectShownVisibly(const QString &view, const QString &drawn)
    {
        EXPECT_FALSE(holdsRawControls(drawn)) << view.toStdString();
        // The drawn text can be long, so the failure message keeps its first 600 characters.
        EXPECT_TRUE(drawn.contains(kShown)) << view.toStdString() << ": " << drawn.left(600).toStdString();
    }

    std::unique_ptr<AppState> store;
};

TEST_F(EngineText, EveryViewDrawsBidiControlsAsEscapes)
{
    const struct
    {
        const char *name;
        // A factory, so that each view is built only when its turn comes and is destroyed before
        // the next one.
        std::function<QWidget *()> make;
    } views[] = {
        {"agents and MCP servers", [&] { return new AgentsTabView(*store); }},
        {"audit list", [&] { return new VaultSystemTabView(*store); }},
        {"checkpoints", [&] { return new RewindMcpTabView(*store); }},
        {"popover activity", [&] { return new MenuBarPopoverView(store.get()); }},
    };
    for (const auto &v : views) {
        std::unique_ptr<QWidget> widget(v.make());
        // Tabs get their content width from outside. The popover is no CommandTabView, so the cast
        // gives null and the step is skipped.
        if (auto *tab = qobject_cast<CommandTabView *>(widget.get()))
            tab->setContentWidth(1000);
        expectShownVisibly(QString::fromLatin1(v.name), drawnBy(*widget, QSize(1000, 600)));
    }
}

TEST_F(EngineText, SidebarProjectNamesAreDrawnVisibly)
{
    // Declared before the sidebar, which is given their addresses, so that they are destroyed
    // after it.
    SidebarProjects projects;
    ProjectSearch search;
    CommandSidebar sidebar(
        *store, &projects, &search, [] {}, [](const WorkspaceRoute &) {});
    expectShownVisibly(QStringLiteral("sidebar"), drawnBy(sidebar, QSize(260, 700)));
}

TEST_F(EngineText, LabelsAndBadgesTakeEngineTextAsItCame)
{
    GantrixLabel label(GantrixType::body);
    label.setText(kHostile + QStringLiteral("\nsecond line\tend"));
    // Line breaks stay for a label that shows lines; everything else invisible is escaped.
    EXPECT_EQ(label.text(), kShown + QStringLiteral("\nsecond line\\tend"));
    // The constructor is a separate way in for text, so it has to escape just as setText does; the
    // badge below is checked both ways as well.
    GantrixLabel built(kHostile, GantrixType::body);
    EXPECT_EQ(built.text(), kShown);
    SoftBadge badge(kHostile, SoftTone::info, {});
    EXPECT_EQ(badge.displayLabel(), kShown);
    badge.setText(QStringLiteral("ok ") + kHostile);
    EXPECT_EQ(badge.displayLabel(), QStringLiteral("ok ") + kShown);
}

TEST_F(EngineText, TooltipsShowEngineTextVisibly)
{
    EXPECT_EQ(plainToolTip(kHostile), kShown);
    // Text that looks like markup would be taken for rich text, so its angle brackets are escaped
    // and the whole is wrapped in qt tags. The name alone, one line above, needs no wrapping.
    EXPECT_EQ(plainToolTip(QStringLiteral("<b>") + kHostile), QStringLiteral("<qt>&lt;b&gt;") + kShown + "</qt>");

    // A tip set without plainToolTip() is still shown through it.
    installThemedToolTips();
    QWidget widget;
    widget.resize(200, 40);
    widget.show();
    widget.setToolTip(kHostile);
    // Sending the help event directly shows the tip without a real hover or its delay.
    QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), widget.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&widget, &help);
    EXPECT_EQ(QToolTip::text(), kShown);
    // The tooltip is shared by the whole application, so it must not stay up for the next test.
    QToolTip::hideText();
}

TEST(VisibleText, PlainTextIsSharedNotCopied)
{
    const QString plain = QStringLiteral("git push --force origin main");
    EXPECT_FALSE(hasInvisibleCharacters(plain));
    // Equal data pointers prove that the same buffer came back: text with nothing to escape costs
    // no copy.
    EXPECT_EQ(visibleText(plain).constData(), plain.constData());
    // A lone surrogate is shown for what it is, and a pair stays one character.
    EXPECT_EQ(visibleText(QString(QChar(0xD800)) + "x"), QStringLiteral("\\u{D800}x"));
    // This character is two UTF-16 units, so code that looked at each unit alone would escape both
    // halves.
    EXPECT_EQ(visibleText(QString::fromUtf8("\U0001F525 runner")), QString::fromUtf8("\U0001F525 runner"));
}

} // namespace
