#pragma once

#include "ui/menubar/PopoverRow.h"
#include "core/foundation/SoftTone.h"

#include <QStringList>

namespace gantrix {

class AgentLogoBadge;
class AgentLogoStack;
class GantrixLabel;
class PopoverSwitch;
class ToneDot;

// A guard switch row: symbol, title, and a switch that shows the policy's flag.
class PopoverSwitchRow : public PopoverRow
{
    Q_OBJECT
public:
    PopoverSwitchRow(const QString &symbol, const QString &title, bool singleLine, QWidget *parent = nullptr);

    PopoverSwitch *switchControl() const { return m_switch; }

private:
    PopoverSwitch *m_switch;
};

// "AI Agents": the logos of the configured agents and "x of y protected".
class PopoverAgentsRow : public PopoverRow
{
    Q_OBJECT
public:
    explicit PopoverAgentsRow(QWidget *parent = nullptr);

    void setAgents(const QStringList &configuredIds, qint64 connected, qint64 detected, bool unanswered = false);
    QString protectionText() const;

private:
    AgentLogoStack *m_logos;
    GantrixLabel *m_protection;
    QStringList m_ids;
};

// "Rewind": the latest checkpoint's project and age.
class PopoverRewindRow : public PopoverRow
{
    Q_OBJECT
public:
    explicit PopoverRewindRow(QWidget *parent = nullptr);

    void setCheckpoint(const QString &project, const QString &cmd, const QString &time);
    GantrixLabel *projectLabel() const { return m_project; }
    GantrixLabel *timeLabel() const { return m_time; }

private:
    GantrixLabel *m_project;
    GantrixLabel *m_time;
};

// The latest event that needs attention: the agent's tile with a tone dot, the command and what
// happened to it.
class PopoverAttentionRow : public PopoverRow
{
    Q_OBJECT
public:
    explicit PopoverAttentionRow(QWidget *parent = nullptr);

    void setEvent(const QString &client, const QString &commandPreview, const QString &subtitle, SoftTone tone);
    QString title() const;
    QString subtitle() const;
    SoftTone tone() const { return m_tone; }

private:
    QWidget *m_tile;
    AgentLogoBadge *m_logo = nullptr;
    QString m_client;
    ToneDot *m_dot;
    GantrixLabel *m_title;
    GantrixLabel *m_subtitle;
    SoftTone m_tone = SoftTone::danger;
};

} // namespace gantrix
