#pragma once

#include "ui/commandcenter/CommandTabView.h"
#include "core/commandcenter/firewall/FirewallRules.h"

#include <QList>
#include <QMap>

class QAbstractButton;
class QLineEdit;
class QVBoxLayout;

namespace gantrix {

class AppState;
class AutonomyDialCard;
class GantrixLabel;
class KeyedRowList;
class PopoverSwitch;
class SoftBadge;
class SymbolLabel;
class TrayCard;

// The Firewall tab: protection mode and pinned guards, the hardware and kernel guards with the
// repository policy, the approval simulation with the secret scrubber, and the workspace fence
// beside the allowlist. Controls show the policy of the last status; every change is one store
// action.
class FirewallTabView : public CommandTabView
{
    Q_OBJECT
public:
    explicit FirewallTabView(AppState &state, QWidget *parent = nullptr);

    // "workspace-fence": the workspace fence card.
    QWidget *scrollTarget(const QString &identifier) const override;

    AutonomyDialCard *dial() const { return m_dial; }
    PopoverSwitch *policySwitch(firewall::PolicySwitch which) const { return m_switches.value(which); }
    SymbolLabel *switchIcon(firewall::PolicySwitch which) const { return m_icons.value(which); }
    SoftBadge *kernelActiveBadge() const { return m_kernelBadge; }
    SoftBadge *repoPolicyBadge() const { return m_repoBadge; }
    GantrixLabel *repoPolicyLine() const { return m_repoLine; }
    GantrixLabel *repoPolicyHint() const { return m_repoHint; }
    QAbstractButton *createPolicyButton() const { return m_createPolicy; }
    QLineEdit *simulationField() const { return m_field; }
    QAbstractButton *simulateButton() const { return m_simulate; }
    QList<QAbstractButton *> presetButtons() const { return m_presets; }
    QAbstractButton *addFolderButton() const { return m_addFolder; }
    SoftBadge *fenceCountBadge() const { return m_fenceCount; }
    SoftBadge *ruleCountBadge() const { return m_ruleCount; }
    // The remove buttons of the fence and allowlist rows, in list order.
    QList<QAbstractButton *> fenceRemoveButtons() const;
    QList<QAbstractButton *> ruleRemoveButtons() const;
    QList<GantrixLabel *> fencePathLabels() const;
    QList<SoftBadge *> ruleScopeBadges() const;

private:
    void buildTitle(QVBoxLayout *column);
    void buildDial(QVBoxLayout *column);
    void buildGuardsCard(QVBoxLayout *column);
    QWidget *buildTeamPolicyFooter();
    void buildSimulationCard(QVBoxLayout *column);
    void buildFenceRow(QVBoxLayout *column);
    QWidget *switchRow(firewall::PolicySwitch which, QWidget **titleLine = nullptr);

    void sync();
    void syncFence();
    void syncRules();
    // The fence's and the allowlist's empty notes, which say so while the engine has never answered.
    void syncEmptyNotes();
    void runSimulation();
    void pickFolderForRepoPolicy();
    void pickFolderForRoot();

    AppState &m_state;

    AutonomyDialCard *m_dial = nullptr;
    QMap<firewall::PolicySwitch, PopoverSwitch *> m_switches;
    QMap<firewall::PolicySwitch, SymbolLabel *> m_icons;
    SoftBadge *m_kernelBadge = nullptr;
    SoftBadge *m_repoBadge = nullptr;
    GantrixLabel *m_repoLine = nullptr;
    GantrixLabel *m_repoHint = nullptr;
    QAbstractButton *m_createPolicy = nullptr;
    QLineEdit *m_field = nullptr;
    QAbstractButton *m_simulate = nullptr;
    QList<QAbstractButton *> m_presets;

    QWidget *m_fenceRow = nullptr;
    TrayCard *m_fenceCard = nullptr;
    QAbstractButton *m_addFolder = nullptr;
    SoftBadge *m_fenceCount = nullptr;
    KeyedRowList *m_fenceList = nullptr;
    GantrixLabel *m_fenceEmpty = nullptr;
    SoftBadge *m_ruleCount = nullptr;
    KeyedRowList *m_ruleList = nullptr;
    GantrixLabel *m_ruleEmpty = nullptr;
};

} // namespace gantrix
