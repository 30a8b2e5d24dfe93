#pragma once

#include "core/engine/AuditRecords.h"
#include "core/engine/PolicyRecords.h"
#include "core/foundation/SoftTone.h"

#include <QList>
#include <QString>

namespace gantrix::agents {

// The agents the card lists (found here, or connected even when no longer found) and the ones
// behind the "Other supported agents" disclosure; both keep the engine's order.
struct AgentPartition
{
    QList<AgentDetail> shown;
    QList<AgentDetail> undetected;
};
AgentPartition partitionAgents(const QList<AgentDetail> &agents);

// What one agent row shows, from the agent's flags.
struct AgentRowFeatures
{
    bool logoActive = false;
    bool protectedBadge = false;
    bool hookBadge = false;
    bool addHook = false;
    bool switchOn = false;

    bool operator==(const AgentRowFeatures &) const = default;
};
AgentRowFeatures agentRowFeatures(const AgentDetail &agent);

// A header badge that counts something: "3 protected", "0 proxied".
struct CountBadge
{
    QString text;
    SoftTone tone = SoftTone::neutral;
    bool bordered = true;

    bool operator==(const CountBadge &) const = default;
};
CountBadge protectionBadge(int connected);
CountBadge proxyBadge(int proxied);

// The server's command and arguments joined by single spaces, empty parts left out.
QString mcpCommandLine(const DiscoveredMcpServer &server);
// The command line, or the configuration file's home form when there is no command line.
QString mcpSubtitle(const DiscoveredMcpServer &server, const QString &home);
// The command line and the full configuration path on two lines, or the path alone.
QString mcpSubtitleHelp(const DiscoveredMcpServer &server);
int proxiedCount(const QList<DiscoveredMcpServer> &servers);

// The eight-line MCP configuration that registers the engine at `enginePath` as the server
// "gantrix" with the one argument "mcp"; the path is written as a JSON string.
QString manualMcpConfig(const QString &enginePath);

QString addHookHelp(const QString &agentName);

} // namespace gantrix::agents
