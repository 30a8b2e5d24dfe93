/*
 * Derives what the agent and MCP server lists display from engine records, without changing those
 * records or keeping state. Agents are split into two lists and their flags mapped to row
 * features. Server subtitles and their help text both start from the same joined command line and
 * fall back to the configuration path when it is empty. The manual configuration is assembled as
 * text around JSON-quoted values.
 */
#include "core/commandcenter/agents/AgentsRules.h"

#include "core/engine/EngineCommands.h"
#include "core/engine/JsonWriter.h"
#include "core/platform/Paths.h"

namespace gantrix::agents {

AgentPartition partitionAgents(const QList<AgentDetail> &agents)
{
    AgentPartition out;
    for (const AgentDetail &agent : agents) {
        if (agent.detected || agent.configured)
            out.shown.append(agent);
        else
            out.undetected.append(agent);
    }
    return out;
}

AgentRowFeatures agentRowFeatures(const AgentDetail &agent)
{
    AgentRowFeatures f;
    f.logoActive = agent.configured;
    f.protectedBadge = agent.configured;
    f.hookBadge = agent.hooksInstalled;
    // The offer to add a hook needs a connected agent that supports hooks and has none yet, so it
    // and the hook badge exclude each other.
    f.addHook = agent.configured && agent.supportsHooks && !agent.hooksInstalled;
    f.switchOn = agent.configured;
    return f;
}

namespace {
// The tone and border change together at zero: 0 gives a neutral, bordered badge, while 3 gives a
// success badge without a border.
CountBadge countBadge(int count, const QString &word)
{
    return {QString::number(count) + QLatin1Char(' ') + word, count > 0 ? SoftTone::success : SoftTone::neutral,
        count <= 0};
}
} // namespace

CountBadge protectionBadge(int connected)
{
    return countBadge(connected, QStringLiteral("protected"));
}

CountBadge proxyBadge(int proxied)
{
    return countBadge(proxied, QStringLiteral("proxied"));
}

QString mcpCommandLine(const DiscoveredMcpServer &server)
{
    // Parts are joined without shell quoting, so this is text to display: the arguments "a b" and
    // "c" read as "a b c".
    QStringList parts;
    if (!server.command.isEmpty())
        parts.append(server.command);
    for (const QString &arg : server.args) {
        if (!arg.isEmpty())
            parts.append(arg);
    }
    return parts.join(QLatin1Char(' '));
}

QString mcpSubtitle(const DiscoveredMcpServer &server, const QString &home)
{
    const QString line = mcpCommandLine(server);
    return line.isEmpty() ? paths::abbreviateHome(server.configPath, home) : line;
}

QString mcpSubtitleHelp(const DiscoveredMcpServer &server)
{
    const QString line = mcpCommandLine(server);
    return line.isEmpty() ? server.configPath : line + QLatin1Char('\n') + server.configPath;
}

int proxiedCount(const QList<DiscoveredMcpServer> &servers)
{
    int n = 0;
    for (const DiscoveredMcpServer &s : servers)
        n += s.proxied ? 1 : 0;
    return n;
}

QString manualMcpConfig(const QString &enginePath)
{
    // Written by hand rather than by a pretty printer: the layout (the args array on one line)
    // is what users paste into their agents' files.
    const QString command = QString::fromUtf8(JsonWriter::quoted(enginePath));
    const QString arg = QString::fromUtf8(JsonWriter::quoted(QString::fromLatin1(kMcpServerArgument)));
    return QStringLiteral("{\n"
                          "  \"mcpServers\": {\n"
                          "    \"gantrix\": {\n"
                          "      \"command\": ")
        + command
        + QStringLiteral(",\n"
                         "      \"args\": [")
        + arg
        + QStringLiteral("]\n"
                         "    }\n"
                         "  }\n"
                         "}");
}

QString addHookHelp(const QString &agentName)
{
    return QStringLiteral("Install native shell firewall hook for ") + agentName;
}

} // namespace gantrix::agents
