#include "Commands.h"

namespace standin {

#define STANDIN_PENDING(fn, name)                                                                                      \
    void fn(Invocation &, const Faults &)                                                                              \
    {                                                                                                                  \
        fail(1, QStringLiteral(name ": not available in this stand-in yet"));                                          \
    }
STANDIN_PENDING(cmdCheckpointCreate, "checkpoint create")
STANDIN_PENDING(cmdCheckpointDiff, "checkpoint diff")
STANDIN_PENDING(cmdCheckpointRewind, "checkpoint rewind")
STANDIN_PENDING(cmdVaultSet, "vault set")
STANDIN_PENDING(cmdVaultDelete, "vault delete")
STANDIN_PENDING(cmdPricingSync, "pricing sync")
STANDIN_PENDING(cmdPricingSetAuto, "pricing set-auto")
STANDIN_PENDING(cmdUsageScan, "usage-scan")
STANDIN_PENDING(cmdDoctor, "doctor")
STANDIN_PENDING(cmdRedact, "redact")
STANDIN_PENDING(cmdTestApproval, "test-approval")

} // namespace standin
