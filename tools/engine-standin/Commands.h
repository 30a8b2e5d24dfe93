#pragma once

#include "Common.h"

namespace standin {

struct Faults;

// One engine command: its leading words ("policy set"), whether it reads standard input
// (decided from the whole argument vector), and what it does.
struct Command
{
    QStringList words;
    bool (*readsStdin)(const QStringList &argv);
    void (*run)(Invocation &inv, const Faults &faults);
};

// The command whose leading words start `argv`, or none.
const Command *findCommand(const QStringList &argv);

void cmdStatus(Invocation &inv, const Faults &faults);
void cmdPolicySet(Invocation &inv, const Faults &faults);
void cmdPolicyInitRepo(Invocation &inv, const Faults &faults);
void cmdAgentEnable(Invocation &inv, const Faults &faults);
void cmdAgentDisable(Invocation &inv, const Faults &faults);
void cmdMcpWrap(Invocation &inv, const Faults &faults);
void cmdMcpUnwrap(Invocation &inv, const Faults &faults);
void cmdLicenses(Invocation &inv, const Faults &faults);
void cmdMcpServe(Invocation &inv, const Faults &faults);
void cmdCheckpointCreate(Invocation &inv, const Faults &faults);
void cmdCheckpointDiff(Invocation &inv, const Faults &faults);
void cmdCheckpointRewind(Invocation &inv, const Faults &faults);
void cmdVaultSet(Invocation &inv, const Faults &faults);
void cmdVaultDelete(Invocation &inv, const Faults &faults);
void cmdPricingSync(Invocation &inv, const Faults &faults);
void cmdPricingSetAuto(Invocation &inv, const Faults &faults);
void cmdUsageScan(Invocation &inv, const Faults &faults);
void cmdDoctor(Invocation &inv, const Faults &faults);
void cmdRedact(Invocation &inv, const Faults &faults);
void cmdTestApproval(Invocation &inv, const Faults &faults);

// Strict "true"/"false", as the engine's flags take them.
bool parseBool(const QString &command, const QString &flag, const QString &value);

} // namespace standin
