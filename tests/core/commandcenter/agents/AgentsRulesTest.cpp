/*
 * Checks the rules that turn agent records, discovered MCP servers and a program path into row
 * features, lists, badges, subtitles and a JSON snippet. The builders agent() and server() fill in
 * plain records, which the tests hand to free functions whose return values they compare. Most
 * expectations sit in case tables, so a new rule usually means a new row. The tests share no state
 * and can run in any order.
 */
#include <gtest/gtest.h>

#include "core/commandcenter/agents/AgentsRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace gantrix;
using namespace gantrix::agents;

namespace {

// Hooks and hook support default to false, so tests about detection alone can leave them out. The
// name is the id in upper case: "gone" becomes "GONE".
AgentDetail agent(const char *id, bool detected, bool configured, bool hooks = false, bool supports = false)
{
    AgentDetail a;
    a.id = QString::fromLatin1(id);
    a.name = a.id.toUpper();
    a.detected = detected;
    a.configured = configured;
    a.hooksInstalled = hooks;
    a.supportsHooks = supports;
    return a;
}

// Logo, Protected and the switch follow configured, and Hook follows the installed hooks even on
// an agent that is not configured. Add Hook needs all three conditions: configured, hooks
// supported and none installed yet. Every agent here is detected.
TEST(AgentRows, FeaturesFollowTheFlags)
{
    struct Case
    {
        bool configured, hooks, supports;
        AgentRowFeatures expected; // logo, Protected, Hook, Add Hook, switch
    };
    const Case cases[] = {
        {false, false, false, {false, false, false, false, false}},
        {false, false, true, {false, false, false, false, false}},
        {false, true, true, {false, false, true, false, false}},
        {true, true, true, {true, true, true, false, true}},
        {true, true, false, {true, true, true, false, true}},
        {true, false, true, {true, true, false, true, true}},
        {true, false, false, {true, true, false, false, true}},
    };
    for (const Case &c : cases) {
        const AgentRowFeatures f = agentRowFeatures(agent("a", true, c.configured, c.hooks, c.supports));
        EXPECT_EQ(f, c.expected) << "configured " << c.configured << " hooks " << c.hooks << " supports " << c.supports;
    }
}

// An agent is shown if it is detected or configured, and goes to undetected only when it is
// neither. Both lists keep the input order, so "connected" comes before "found".
TEST(AgentRows, ConfiguredAgentsStayListedWhenNoLongerDetected)
{
    const AgentPartition p = partitionAgents({agent("gone", false, false), agent("connected", false, true),
        agent("found", true, false), agent("also-gone", false, false)});
    ASSERT_EQ(p.shown.size(), 2);
    EXPECT_EQ(p.shown[0].id, "connected");
    EXPECT_EQ(p.shown[1].id, "found");
    ASSERT_EQ(p.undetected.size(), 2);
    EXPECT_EQ(p.undetected[0].id, "gone");
    EXPECT_EQ(p.undetected[1].id, "also-gone");
    EXPECT_TRUE(partitionAgents({}).shown.isEmpty());
}

// Zero gives a neutral, outlined badge and any tested count above it a filled success badge. The
// wording is the same for one and for many.
TEST(AgentRows, CountBadgesAreNeutralAndOutlinedOnlyAtZero)
{
    EXPECT_EQ(protectionBadge(0), (CountBadge{"0 protected", SoftTone::neutral, true}));
    EXPECT_EQ(protectionBadge(1), (CountBadge{"1 protected", SoftTone::success, false}));
    EXPECT_EQ(proxyBadge(0), (CountBadge{"0 proxied", SoftTone::neutral, true}));
    EXPECT_EQ(proxyBadge(12), (CountBadge{"12 proxied", SoftTone::success, false}));
}

DiscoveredMcpServer server(const QString &command, const QStringList &args, const QString &path)
{
    DiscoveredMcpServer s;
    s.id = QStringLiteral("s1");
    s.serverName = QStringLiteral("github");
    s.command = command;
    s.args = args;
    s.configPath = path;
    return s;
}

// The command line joins the non-empty parts with single spaces, so npx, -y, "", @mcp/github, ""
// becomes "npx -y @mcp/github". If nothing is left, the subtitle falls back to the config path.
// The help text adds the path in full, without shortening the home folder, and has no blank first
// line when the command line is empty.
TEST(McpRows, SubtitleIsTheCommandLineOrTheFilesHomeForm)
{
    // Has no trailing slash, so a bare prefix comparison would turn /home/alice/mcp.json into
    // ~ice/mcp.json. The match has to end at a slash or at the end of the path.
    const QString home = QStringLiteral("/home/al");
    struct Case
    {
        QString command;
        QStringList args;
        QString path;
        QString line, subtitle, help;
    };
    const Case cases[] = {
        {"npx", {"-y", "", "@mcp/github", ""}, "/home/al/.cursor/mcp.json", "npx -y @mcp/github", "npx -y @mcp/github",
            "npx -y @mcp/github\n/home/al/.cursor/mcp.json"},
        {"", {"", ""}, "/home/al/.cursor/mcp.json", "", "~/.cursor/mcp.json", "/home/al/.cursor/mcp.json"},
        {"", {"serve"}, "/etc/mcp.json", "serve", "serve", "serve\n/etc/mcp.json"},
        // A sibling of the home folder is not inside it.
        {"", {}, "/home/alice/mcp.json", "", "/home/alice/mcp.json", "/home/alice/mcp.json"},
        {"", {}, "/home/al", "", "~", "/home/al"},
    };
    for (const Case &c : cases) {
        const DiscoveredMcpServer s = server(c.command, c.args, c.path);
        EXPECT_EQ(mcpCommandLine(s), c.line);
        EXPECT_EQ(mcpSubtitle(s, home), c.subtitle);
        EXPECT_EQ(mcpSubtitleHelp(s), c.help);
    }
}

TEST(McpRows, ProxiedCountCountsWrappedServers)
{
    QList<DiscoveredMcpServer> servers(200);
    for (int i = 0; i < servers.size(); ++i)
        servers[i].proxied = i % 3 == 0;
    // Indexes 0, 3, 6 up to 198 are proxied, which is 198 / 3 + 1 = 67.
    EXPECT_EQ(proxiedCount(servers), 67);
    EXPECT_EQ(proxiedCount({}), 0);
}

TEST(ManualMcpConfig, IsTheEightLinesWithThePathAsAJsonString)
{
    const QString path = QStringLiteral("/usr/share/gantrix/bin/gantrix");
    const QString text = manualMcpConfig(path);
    EXPECT_EQ(text.toUtf8(),
        QByteArray("{\n"
                   "  \"mcpServers\": {\n"
                   "    \"gantrix\": {\n"
                   "      \"command\": \"/usr/share/gantrix/bin/gantrix\",\n"
                   "      \"args\": [\"mcp\"]\n"
                   "    }\n"
                   "  }\n"
                   "}"));
    // The fixed text is 91 characters, including both quotes around the path and the seven line
    // breaks; there is no final newline. This path needs no escaping, so it adds exactly its own
    // length.
    EXPECT_EQ(text.size(), 91 + path.size());
}

TEST(ManualMcpConfig, EscapesQuotesBackslashesAndControlCharacters)
{
    struct Case
    {
        QString path;
        QByteArray written; // line 4's value as it must appear
    };
    const Case cases[] = {
        {"/opt/my \"best\" app/gantrix", "\"/opt/my \\\"best\\\" app/gantrix\""},
        {"C:\\tools\\gantrix", "\"C:\\\\tools\\\\gantrix\""},
        {"/tmp/a\nb\tc", "\"/tmp/a\\nb\\tc\""},
        {QStringLiteral("/tmp/x") + QChar(0x01) + QChar(0x1f), "\"/tmp/x\\u0001\\u001f\""},
        {QStringLiteral("/home/j\u00FCrgen/bin/gantrix"), "\"/home/j\xC3\xBCrgen/bin/gantrix\""},
    };
    for (const Case &c : cases) {
        const QByteArray text = manualMcpConfig(c.path).toUtf8();
        // Matching from the indentation to the comma checks the whole value, so extra characters
        // on either side of it would fail.
        EXPECT_TRUE(text.contains("      \"command\": " + c.written + ",\n")) << text.toStdString();
        EXPECT_FALSE(text.contains('\r'));
        EXPECT_FALSE(text.contains('\t'));
        QJsonParseError error{};
        // Parsing the text again proves that the escaping can be undone: the command must come
        // back as the original path.
        const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
        const QJsonObject entry = doc.object().value("mcpServers").toObject().value("gantrix").toObject();
        EXPECT_EQ(entry.value("command").toString(), c.path);
        EXPECT_EQ(entry.value("args").toArray(), QJsonArray{"mcp"});
    }
}

} // namespace
