// The Agents tab against the stand-in engine as a real child: every control runs its command,
// and shows the state the following refresh publishes, never a guess of its own.
#include "support/StoreFixture.h"

#include "core/commandcenter/agents/AgentsRules.h"
#include "ui/commandcenter/agents/AgentsTabView.h"
#include "core/engine/EngineBridge.h"
#include "ui/foundation/PopoverSwitch.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/SoftBadge.h"

#include <QAbstractButton>

using namespace gantrix;
using namespace gantrix::test;

namespace {

// Holds one tab over a store that talks to the test engine. Tests call open() first, click
// controls, pump events until the refreshed state arrives, and then read the engine's log. Rows
// are looked up by id through the view, so a lookup after a refresh sees the current lists.
class AgentsTab : public StoreFixture
{
protected:
    // The order matters: the store gets its home directory and hooks, start-up finishes, and then
    // the view is built. The log is cleared last, so what it holds afterwards comes from the
    // test's own actions and not from start-up.
    AgentsTabView &open()
    {
        AppState &s = makeStore([this](AppStateEnvironment &env) { env.homeDirectory = testHome(); });
        DesktopHooks hooks;
        // Copied text lands in a list, so tests can count the copies and need no real clipboard.
        hooks.copyText = [this](const QString &text) { copied.append(text); };
        s.setDesktopHooks(hooks);
        waitForStartup();
        view = std::make_unique<AgentsTabView>(s);
        clearLog();
        return *view;
    }

    // Searches the undetected rows as well, because a change of status can move an agent from one
    // list to the other. Returns null for an unknown id.
    AgentRowView *agentRow(const QString &id) const
    {
        for (AgentRowView *row : view->agentRows() + view->undetectedRows()) {
            if (row->agent().id == id)
                return row;
        }
        return nullptr;
    }

    // Returns null until a status naming the server has been published, which lets a test wait for
    // a row to appear. The view stands outside a scroll area, so no row is left unmade.
    McpServerRowView *mcpRow(const QString &id) const
    {
        for (McpServerRowView *row : view->mcpRows()) {
            if (row->server().id == id)
                return row;
        }
        return nullptr;
    }

    bool toastIs(const QString &text) const { return store->toastText() && *store->toastText() == text; }

    void TearDown() override
    {
        // The view was built on the store, so it goes before the base class takes down what it
        // owns.
        view.reset();
        StoreFixture::TearDown();
    }

    std::unique_ptr<AgentsTabView> view;
    QStringList copied;
};

TEST_F(AgentsTab, FlippingAnAgentRunsEnableOrDisableAndShowsTheRefreshedState)
{
    open();
    // value(0) gives an empty string for an empty list, which the next check turns into a clear
    // failure.
    const QString root = store->policy().allowedRoots.value(0);
    ASSERT_FALSE(root.isEmpty());
    struct Case
    {
        const char *id;
        bool enable;
        // The stored hooks default decides the arguments when enabling: off adds --no-hooks, on
        // adds nothing. Disabling carries neither rules, hooks nor root.
        bool hooksDefault;
        QStringList argv;
        const char *toast;
        ToastAccent accent;
    };
    const Case cases[] = {
        {"codex", true, true, {"agent", "enable", "codex", "--with-rules", "--root", root},
            "Connected Codex to corvantix (backup saved)", ToastAccent::emerald},
        {"windsurf", true, false, {"agent", "enable", "windsurf", "--with-rules", "--no-hooks", "--root", root},
            "Connected Windsurf to corvantix (backup saved)", ToastAccent::emerald},
        {"cursor", false, true, {"agent", "disable", "cursor"}, "Disconnected Cursor", ToastAccent::slate},
    };
    for (const Case &c : cases) {
        store->setInstallHooks(c.hooksDefault);
        clearLog();
        AgentRowView *row = agentRow(c.id);
        ASSERT_TRUE(row) << c.id;
        // The switch must start opposite to the wanted state, or the click would run the reverse
        // command.
        ASSERT_EQ(row->toggle()->isOn(), !c.enable);
        row->toggle()->click();
        // Until the engine answers, the switch shows the last status.
        EXPECT_EQ(row->toggle()->isOn(), !c.enable);
        // Waits for the toast and the switch together, since either could arrive first. The toast
        // reports the command, and the switch follows the status published after it.
        ASSERT_TRUE(pumpUntil([&] { return toastIs(c.toast) && agentRow(c.id)->toggle()->isOn() == c.enable; }))
            << c.id;
        EXPECT_EQ(store->toastAccent(), c.accent);
        EXPECT_EQ(runOf(engineCommandName(c.argv)), c.argv);
        // Compares widget pointers: the refresh must update the existing row, not replace it.
        EXPECT_EQ(agentRow(c.id), row) << "the row survives the refresh";
    }
}

TEST_F(AgentsTab, AddHookEnablesWithHooksForThisSessionOnly)
{
    open();
    // With the default off, hooks can come only from the button, so the two effects can be told
    // apart.
    store->setInstallHooks(false);
    AgentRowView *cursor = agentRow("cursor");
    ASSERT_TRUE(cursor);
    ASSERT_TRUE(cursor->addHookButton()->isVisibleTo(view.get()));
    EXPECT_FALSE(agentRow("claude-code")->addHookButton()->isVisibleTo(view.get())) << "its hook is in place";
    EXPECT_FALSE(agentRow("claude-desktop")->addHookButton()->isVisibleTo(view.get())) << "no hook support";

    cursor->addHookButton()->click();
    // The switch turns on at the click, without waiting for the engine, while the stored
    // preference checked at the end stays false. The session's value and the saved one are
    // therefore separate.
    EXPECT_TRUE(view->hooksSwitch()->isOn());
    ASSERT_TRUE(pumpUntil([&] { return agentRow("cursor")->hookBadge()->isVisibleTo(view.get()); }));
    // The absence of --no-hooks shows that the session's value was used and not the stored
    // default.
    EXPECT_EQ(runOf("agent enable"),
        (QStringList{"agent", "enable", "cursor", "--with-rules", "--root", store->policy().allowedRoots.value(0)}));
    EXPECT_FALSE(agentRow("cursor")->addHookButton()->isVisibleTo(view.get()));
    EXPECT_FALSE(settings->value(QLatin1String(AppPreferences::Keys::installHooks))->toBool())
        << "the stored default stays off";
}

TEST_F(AgentsTab, DefaultSwitchesStoreThePreference)
{
    open();
    ASSERT_TRUE(view->rulesSwitch()->isOn());
    // No events are pumped between a click and its checks, so the switch and the stored preference
    // must both change at once.
    view->rulesSwitch()->click();
    EXPECT_FALSE(view->rulesSwitch()->isOn());
    EXPECT_FALSE(settings->value(QLatin1String(AppPreferences::Keys::installWithRules))->toBool());
    view->hooksSwitch()->click();
    EXPECT_FALSE(view->hooksSwitch()->isOn());
    EXPECT_FALSE(settings->value(QLatin1String(AppPreferences::Keys::installHooks))->toBool());
    EXPECT_TRUE(runs().isEmpty()) << "the defaults run no engine command";
}

TEST_F(AgentsTab, OneProxyChangeAtATimeAndTheOtherSwitchesSnapBack)
{
    open();
    McpServerRowView *first = mcpRow("claude-code:filesystem");
    McpServerRowView *second = mcpRow("cursor:postgres");
    ASSERT_TRUE(first && second);
    ASSERT_FALSE(first->toggle()->isOn());
    ASSERT_TRUE(second->toggle()->isOn());

    // The test pumps no events between the two clicks, so the second one lands while the first
    // change is still busy.
    first->toggle()->click();
    EXPECT_FALSE(first->toggle()->isEnabled()) << "the busy row is disabled";
    EXPECT_FALSE(first->toggle()->isOn());
    EXPECT_TRUE(second->toggle()->isEnabled()) << "the others stay enabled";
    second->toggle()->click();
    EXPECT_TRUE(second->toggle()->isOn()) << "an ignored flip leaves the switch where it was";

    // The checks after this wait do not wait again, so the busy mark may clear only once the toast
    // and the new status are in place.
    ASSERT_TRUE(pumpUntil([&] { return !store->busyMcpServerId(); }));
    EXPECT_TRUE(toastIs("Proxying filesystem in Claude Code"));
    EXPECT_EQ(store->toastAccent(), ToastAccent::emerald);
    EXPECT_TRUE(first->toggle()->isEnabled());
    EXPECT_TRUE(first->toggle()->isOn());
    EXPECT_TRUE(first->proxiedBadge()->isVisibleTo(view.get()));
    // Counts both commands because the second row starts proxied: had its flip been queued, it
    // would have shown up as an unwrap and made the sum 2.
    EXPECT_EQ(countRuns("mcp-servers wrap") + countRuns("mcp-servers unwrap"), 1)
        << "the second flip was refused, not queued";
    EXPECT_EQ(runOf("mcp-servers wrap"),
        (QStringList{"mcp-servers", "wrap", "--agent", "claude-code", "--server", "filesystem"}));

    clearLog();
    // The flip that was ignored while busy works when repeated, so the refusal leaves nothing
    // behind.
    second->toggle()->click();
    ASSERT_TRUE(pumpUntil([&] { return !store->busyMcpServerId() && toastIs("Unwrapped postgres in Cursor"); }));
    EXPECT_EQ(store->toastAccent(), ToastAccent::slate);
    EXPECT_FALSE(second->toggle()->isOn());
    EXPECT_EQ(runOf("mcp-servers unwrap"),
        (QStringList{"mcp-servers", "unwrap", "--agent", "cursor", "--server", "postgres"}));
}

TEST_F(AgentsTab, AHostileServerNameTravelsAsOneArgument)
{
    open();
    // An agent's own configuration file names this server; the engine reports it as found.
    const QString name = QStringLiteral("$(touch pwned); \"x\" 'y' --agent other");
    // The test engine keeps its state in this file, so a server added here is reported by the next
    // status.
    const QString statePath = dir() + QStringLiteral("/standin-state.json");
    QFile file(statePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    // Closed before the same QFile object is opened again for writing.
    file.close();
    QJsonArray servers = root.value("mcp_servers").toArray();
    servers.append(QJsonObject{{"id", "cursor:hostile"}, {"agent_id", "cursor"}, {"agent_name", "Cursor"},
        {"server_name", name}, {"config_path", testHome() + "/.cursor/mcp.json"}, {"proxied", false}, {"command", "sh"},
        {"args", QJsonArray{"-c", "rm -rf ~"}}});
    // The array taken out above is a copy, so it has to be put back for the added server to be
    // saved.
    root.insert("mcp_servers", servers);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(root).toJson());
    file.close();
    store->refresh(true, true);
    ASSERT_TRUE(pumpUntil([&] { return mcpRow("cursor:hostile") != nullptr; }));
    // The subtitle joins command and arguments with spaces for display. Nothing is run from this
    // text.
    EXPECT_EQ(mcpRow("cursor:hostile")->subtitleLabel()->text(), "sh -c rm -rf ~");

    clearLog();
    mcpRow("cursor:hostile")->toggle()->click();
    ASSERT_TRUE(pumpUntil([&] { return toastIs("Proxying " + name + " in Cursor"); }));
    // The name contains spaces, quotes and its own --agent, yet stays one list element. Had it
    // been split, the list would have more than six entries.
    EXPECT_EQ(runOf("mcp-servers wrap"), (QStringList{"mcp-servers", "wrap", "--agent", "cursor", "--server", name}));
    // A separate wait, because the toast may appear before the refreshed status turns the switch
    // on.
    ASSERT_TRUE(pumpUntil([&] { return mcpRow("cursor:hostile")->toggle()->isOn(); }));
    EXPECT_FALSE(QFile::exists(testHome() + "/pwned"));
}

TEST_F(AgentsTab, FailedFlipsToastInCrimsonAndLeaveTheSwitches)
{
    open();
    StandinKnobs knobs;
    // The fault is limited to commands that change something. Status is not among them, so the
    // count at the end of the test tells whether a failure set off a refresh.
    knobs.set("GANTRIX_STANDIN_FAULT_ONLY", "agent enable,agent disable,mcp-servers")
        .set("GANTRIX_STANDIN_EXIT", "1")
        .set("GANTRIX_STANDIN_STDERR", "config file is read-only");

    agentRow("codex")->toggle()->click();
    ASSERT_TRUE(pumpUntil([&] { return store->toastText() && store->toastText()->startsWith("Failed: "); }));
    EXPECT_TRUE(store->toastText()->contains("config file is read-only"));
    EXPECT_EQ(store->toastAccent(), ToastAccent::crimson);
    EXPECT_FALSE(agentRow("codex")->toggle()->isOn());

    // Clears the first failure's toast, so the text read below must come from the proxy change.
    store->seed().setToastText(std::nullopt);
    mcpRow("claude-code:github")->toggle()->click();
    ASSERT_TRUE(pumpUntil([&] { return !store->busyMcpServerId(); }));
    ASSERT_TRUE(store->toastText());
    EXPECT_TRUE(store->toastText()->startsWith("MCP proxy failed: "));
    EXPECT_EQ(store->toastAccent(), ToastAccent::crimson);
    // This server was already proxied, so the failed command was an unwrap and the switch stays
    // on. The row must also be enabled again, or the user could not retry.
    EXPECT_TRUE(mcpRow("claude-code:github")->toggle()->isOn());
    EXPECT_TRUE(mcpRow("claude-code:github")->toggle()->isEnabled());
    EXPECT_EQ(countRuns("status"), 0) << "a failure refreshes nothing";
}

// Past its time limit a hung proxy change is reported, but it is never stopped: the row stays
// busy until that engine has really ended, so no second change starts beside it.
TEST_F(AgentsTab, AHungProxyChangeStaysBusyUntilItsEngineEnds)
{
    // Set before open(), which makes the store. The short limit lets the hung command be reported
    // within the test's own 30-second wait.
    timeLimit = std::chrono::milliseconds(1500);
    open();
    StandinKnobs knobs;
    knobs.set("GANTRIX_STANDIN_FAULT_ONLY", "mcp-servers").set("GANTRIX_STANDIN_HANG", "1");
    McpServerRowView *row = mcpRow("cursor:browser");
    row->toggle()->click();
    EXPECT_FALSE(row->toggle()->isEnabled());
    ASSERT_TRUE(pumpUntil(
        [&] { return store->toastText().value_or("").startsWith("MCP proxy failed: "); }, std::chrono::seconds(30)));
    // The report and the busy mark are independent: the toast is already up while the row is still
    // locked.
    EXPECT_TRUE(store->busyMcpServerId().has_value());
    EXPECT_FALSE(mcpRow("cursor:browser")->toggle()->isEnabled());
    // Ending the hung engine is what releases the row. The switch then still shows off, since no
    // new status said otherwise.
    ASSERT_TRUE(endChildren());
    ASSERT_TRUE(pumpUntil([&] { return !store->busyMcpServerId(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(mcpRow("cursor:browser")->toggle()->isEnabled());
    EXPECT_FALSE(mcpRow("cursor:browser")->toggle()->isOn());
}

TEST_F(AgentsTab, CopyMcpJsonPutsTheConfigurationOnTheClipboard)
{
    open();
    // Pressing twice shows that the button keeps working: each press adds one copy and gives the
    // same toast.
    for (int press = 0; press < 2; ++press) {
        view->copyMcpJsonButton()->click();
        ASSERT_EQ(copied.size(), press + 1);
        EXPECT_EQ(copied.last(), agents::manualMcpConfig(EngineBridge::shared().binaryPath()));
        EXPECT_TRUE(toastIs("Copied manual MCP config"));
        EXPECT_EQ(store->toastAccent(), ToastAccent::accent);
    }
    EXPECT_TRUE(runs().isEmpty());
}

// ---- Without an engine: what the view makes of the status it is given ----

AgentDetail agent(const QString &id, const QString &name, bool detected, bool configured)
{
    AgentDetail a;
    a.id = id;
    a.name = name;
    a.detected = detected;
    a.configured = configured;
    // The path is built from the id under the test home, so id a gives .a/config.json there.
    // Fields not set here keep their defaults.
    a.configPath = testHome() + QStringLiteral("/.") + id + QStringLiteral("/config.json");
    return a;
}

TEST(AgentsTabLists, ListsFollowTheStatusAndRowsKeepTheirWidgets)
{
    AppState state(false);
    AgentsTabView view(state);
    EXPECT_TRUE(view.agentRows().isEmpty());
    EXPECT_FALSE(view.disclosureGroup()->isVisibleTo(&view)) << "no status: no disclosure";
    EXPECT_EQ(view.findChild<SoftBadge *>() != nullptr, true);

    GantrixStatusPayload status;
    // One agent for each kind: found, connected but not found, and neither. The first two belong
    // in the main list, and the third goes behind the disclosure.
    status.agentDetails = {
        agent("a", "Alpha", true, false), agent("gone", "Gone", false, true), agent("u1", "Undetected", false, false)};
    state.seed().setStatus(status);
    // Rows are read straight after setStatus without pumping events, so the view must rebuild its
    // lists during the call.
    ASSERT_EQ(view.agentRows().size(), 2);
    EXPECT_EQ(view.agentRows()[1]->agent().id, "gone") << "connected but not found stays listed";
    ASSERT_EQ(view.undetectedRows().size(), 1);
    EXPECT_TRUE(view.disclosureGroup()->isVisibleTo(&view));
    EXPECT_FALSE(view.undetectedCard()->isVisibleTo(&view));
    view.disclosureButton()->click();
    EXPECT_TRUE(view.undetectedCard()->isVisibleTo(&view));

    AgentRowView *alpha = view.agentRows()[0];
    status.agentDetails[0].configured = true;
    // Alpha is changed while still at index 0 and then swapped to index 1, so one status carries
    // both a new value and a new position for the same id.
    std::swap(status.agentDetails[0], status.agentDetails[1]);
    state.seed().setStatus(status);
    ASSERT_EQ(view.agentRows().size(), 2);
    EXPECT_EQ(view.agentRows()[1], alpha) << "matched by id, moved, not rebuilt";
    EXPECT_TRUE(alpha->toggle()->isOn());

    // Removes the one undetected agent, which is still last after the swap.
    status.agentDetails.removeLast();
    state.seed().setStatus(status);
    EXPECT_FALSE(view.disclosureGroup()->isVisibleTo(&view)) << "an empty undetected list hides the group";

    // A new tab starts collapsed.
    status.agentDetails.append(agent("u1", "Undetected", false, false));
    state.seed().setStatus(status);
    // The first view was unfolded by a click, yet a second one on the same state starts folded:
    // that choice belongs to the view and is not shared through the state.
    AgentsTabView again(state);
    EXPECT_FALSE(again.undetectedCard()->isVisibleTo(&again));
}

TEST(AgentsTabLists, HostileNamesArePlainTextAndHomePathsShortened)
{
    AppStateEnvironment env;
    // One path lies under this home and another under /home/alice, which merely begins with the
    // same letters. Shortening must match whole path components, or the second would turn into
    // ~ice/.cfg.json.
    env.homeDirectory = QStringLiteral("/home/al");
    AppState state(false, env);
    GantrixStatusPayload status;
    AgentDetail a = agent("<img src=x>", "<b>bold</b> & \"quoted\"", true, true);
    a.configPath = QStringLiteral("/home/al/.cfg/<i>x</i>.json");
    AgentDetail sibling = agent("b", QString(), true, false);
    sibling.configPath = QStringLiteral("/home/alice/.cfg.json");
    AgentDetail huge = agent("c", QString(5000, QLatin1Char('W')), true, false);
    // Rows are matched by id, so a repeated id could collapse two rows into one. All four entries
    // must still get a row.
    status.agentDetails = {a, sibling, huge, a}; // the same id twice
    for (int i = 0; i < 200; ++i) {
        DiscoveredMcpServer s;
        s.id = QStringLiteral("srv%1").arg(i);
        s.serverName = i == 0 ? QStringLiteral("<script>alert(1)</script>") : QStringLiteral("server-%1").arg(i);
        s.agentId = QStringLiteral("cursor");
        s.agentName = QStringLiteral("Cursor");
        s.command = QStringLiteral("npx");
        // The empty argument adds nothing to the subtitle: the expected text ends after the first
        // argument with no trailing space.
        s.args = {QStringLiteral("$(rm -rf ~)"), QString()};
        s.proxied = i % 2 == 0;
        status.mcpServers.append(s);
    }
    state.seed().setStatus(status);
    AgentsTabView view(state);
    view.resize(760, 400);

    ASSERT_EQ(view.agentRows().size(), 4);
    const auto *name = view.agentRows()[0]->findChild<GantrixLabel *>();
    ASSERT_TRUE(name);
    // Qt labels guess the format by default and would render the tags as markup. Plain text shows
    // the name exactly as given.
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->text(), a.name);
    EXPECT_EQ(view.agentRows()[0]->pathLabel()->text(), "~/.cfg/<i>x</i>.json");
    // The tooltip keeps the full path that the label shortens. It goes through plainToolTip
    // because Qt tooltips also detect rich text.
    EXPECT_EQ(view.agentRows()[0]->pathLabel()->toolTip(), plainToolTip(a.configPath));
    EXPECT_EQ(view.agentRows()[1]->pathLabel()->text(), "/home/alice/.cfg.json");
    // The 5000-letter name must be cut or wrapped inside its row, or it would push the tab's
    // preferred width far past 760.
    EXPECT_LE(view.sizeHint().width(), 760) << "a huge name does not widen the tab";

    ASSERT_EQ(view.mcpRows().size(), 200);
    EXPECT_EQ(view.mcpRows()[0]->subtitleLabel()->text(), "npx $(rm -rf ~)");
}

} // namespace
