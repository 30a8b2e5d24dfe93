#pragma once

#include "core/engine/PolicyRecords.h"
#include "core/foundation/AutonomyRules.h"

#include <QList>
#include <QString>

namespace gantrix::firewall {

// One pin of the autonomy dial as the engine hears it: the flag, and the name its toast uses.
struct GuardEntry
{
    AutonomyGuard guard;
    PolicyFlag flag;
    QString label;
};
GuardEntry guardEntry(AutonomyGuard guard);

// The hardware and kernel guards and the secret scrubber: each switch row bound to one policy
// flag.
enum class PolicySwitch { kernelSandbox, touchIdCritical, autoCheckpoint, secretRedaction };

struct SwitchEntry
{
    PolicySwitch which;
    QString symbol; // empty: the row has no icon
    QString title;
    QString detail;
    PolicyFlag flag;
    QString label; // the toast's name for it
};
// In the order the rows stand.
const QList<SwitchEntry> &switchEntries();
const SwitchEntry &switchEntry(PolicySwitch which);
bool switchValue(const PolicyConfig &policy, PolicySwitch which);

// The kernel sandbox is in force: a status says the engine can apply it, and the policy asks for
// it. Decides both the "Kernel active" badge and the row icon's colour.
bool kernelActive(bool hasStatus, bool sandboxAvailable, const PolicyConfig &policy);

// "~/src/app/gantrix.toml · 2 protected branches · 1 blocked rule".
QString repoPolicySummaryLine(const RepoPolicySummary &summary, const QString &home);

struct ThreatPreset
{
    QString label;
    QString command;
    QString client;
};
const QList<ThreatPreset> &threatPresets();

QString defaultSimulationCommand();
// What a typed simulation sends: the field's text without surrounding white space; empty means
// there is nothing to send.
QString trimmedSimulationCommand(const QString &fieldText);
// A typed command always runs as this client; presets carry their own.
inline constexpr char kTypedSimulationClient[] = "claude-code";

// Whether the engine's test-approval reply means the command was allowed. A JSON reply with a
// "verdict" is read by that field alone; any other reply counts as allowed when it holds the
// word allowed in double quotation marks outside every echo of the command, so a command that
// contains that word can never make a blocked simulation read as allowed.
bool simulationAllowed(const QString &reply, const QString &command);

} // namespace gantrix::firewall
