#pragma once

#include "ui/commandcenter/CommandTabView.h"
#include "core/engine/AuditRecords.h"
#include "core/engine/PolicyRecords.h"

#include <QList>

class QAbstractButton;
class QBoxLayout;
class QVBoxLayout;

namespace gantrix {

class AppState;
class GantrixLabel;
class KeyedRowList;
class PopoverSwitch;
class SoftBadge;
class TrayCard;

// One agent: its logo, name, badges and configuration file; "Add Hook" when a connected agent
// lacks its shell hook; the switch that connects or disconnects it.
class AgentRowView : public QWidget
{
    Q_OBJECT
public:
    explicit AgentRowView(QWidget *parent = nullptr);
    void setAgent(const AgentDetail &agent, const QString &home);
    const AgentDetail &agent() const { return m_agent; }

    PopoverSwitch *toggle() const { return m_switch; }
    QAbstractButton *addHookButton() const { return m_addHook; }
    SoftBadge *protectedBadge() const { return m_protected; }
    SoftBadge *hookBadge() const { return m_hook; }
    GantrixLabel *pathLabel() const { return m_path; }

signals:
    void flipRequested(const AgentDetail &agent, bool enable);
    void addHookRequested(const AgentDetail &agent);

private:
    AgentDetail m_agent;
    bool m_hasAgent = false;
    QBoxLayout *m_row;
    QWidget *m_logo = nullptr;
    GantrixLabel *m_name;
    SoftBadge *m_protected;
    SoftBadge *m_hook;
    GantrixLabel *m_path;
    QAbstractButton *m_addHook;
    PopoverSwitch *m_switch;
};

// One MCP server of an agent's configuration and the switch that routes it through the engine.
class McpServerRowView : public QWidget
{
    Q_OBJECT
public:
    explicit McpServerRowView(QWidget *parent = nullptr);
    void setServer(const DiscoveredMcpServer &server, bool busy, const QString &home);
    const DiscoveredMcpServer &server() const { return m_server; }

    PopoverSwitch *toggle() const { return m_switch; }
    GantrixLabel *subtitleLabel() const { return m_subtitle; }
    SoftBadge *proxiedBadge() const { return m_proxiedBadge; }

signals:
    void flipRequested(const DiscoveredMcpServer &server, bool wrap);

private:
    DiscoveredMcpServer m_server;
    bool m_hasServer = false;
    QBoxLayout *m_row;
    QWidget *m_logo = nullptr;
    GantrixLabel *m_name;
    SoftBadge *m_agentBadge;
    SoftBadge *m_proxiedBadge;
    GantrixLabel *m_subtitle;
    PopoverSwitch *m_switch;
};

// The Agents tab: connect agents, the defaults every connection uses, the MCP servers found in
// the agents' configurations and the manual MCP configuration. Every control shows the store's
// value; a flip only asks the store.
class AgentsTabView : public CommandTabView
{
    Q_OBJECT
public:
    explicit AgentsTabView(AppState &state, QWidget *parent = nullptr);

    QAbstractButton *copyMcpJsonButton() const { return m_copyButton; }
    QList<AgentRowView *> agentRows() const;
    QList<AgentRowView *> undetectedRows() const;
    QList<McpServerRowView *> mcpRows() const;
    PopoverSwitch *rulesSwitch() const { return m_rulesSwitch; }
    PopoverSwitch *hooksSwitch() const { return m_hooksSwitch; }
    QAbstractButton *disclosureButton() const { return m_disclosure; }
    QWidget *disclosureGroup() const { return m_disclosureGroup; }
    QWidget *undetectedCard() const;
    bool isHeaderWide() const { return m_headerWide; }

protected:
    void contentWidthDidChange(qreal width) override;

private:
    void buildHeader(QVBoxLayout *column);
    void buildAgentsCard(QVBoxLayout *column);
    void buildDefaultsCard(QVBoxLayout *column);
    void buildMcpCard(QVBoxLayout *column);
    void buildDisclosure(QVBoxLayout *column);
    void syncAgents();
    void syncDefaults();
    // The two lists' empty notes, which say so while the engine has never answered.
    void syncEmptyNotes();
    void syncMcp();
    void setShowUndetected(bool show);
    void copyManualConfig();
    void syncAgentList(KeyedRowList *list, const QList<AgentDetail> &agents);

    AppState &m_state;
    bool m_showUndetected = false;
    bool m_headerWide = true;

    QBoxLayout *m_header = nullptr;
    QWidget *m_titleBlock = nullptr;
    QAbstractButton *m_copyButton = nullptr;

    SoftBadge *m_agentCount = nullptr;
    SoftBadge *m_protection = nullptr;
    KeyedRowList *m_agentList = nullptr;
    GantrixLabel *m_agentsEmpty = nullptr;

    PopoverSwitch *m_rulesSwitch = nullptr;
    PopoverSwitch *m_hooksSwitch = nullptr;

    SoftBadge *m_mcpCount = nullptr;
    SoftBadge *m_proxied = nullptr;
    KeyedRowList *m_mcpList = nullptr;
    GantrixLabel *m_mcpEmpty = nullptr;

    QWidget *m_disclosureGroup = nullptr;
    QAbstractButton *m_disclosure = nullptr;
    SoftBadge *m_undetectedCount = nullptr;
    TrayCard *m_undetectedCard = nullptr;
    KeyedRowList *m_undetectedList = nullptr;
};

} // namespace gantrix
