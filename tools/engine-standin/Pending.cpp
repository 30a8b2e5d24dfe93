/*
 * Defines placeholder commands through one macro: each ignores its invocation and faults and calls
 * fail with status 1 and a message that starts with the command's name.
 */
#include "Commands.h"

namespace standin {

// name must be a string literal, because it is joined to the message at compile time.
#define STANDIN_PENDING(fn, name)                                                                                      \
    void fn(Invocation &, const Faults &)                                                                              \
    {                                                                                                                  \
        fail(1, QStringLiteral(name ": not available in this stand-in yet"));                                          \
    }
STANDIN_PENDING(cmdDoctor, "doctor")
STANDIN_PENDING(cmdRedact, "redact")
STANDIN_PENDING(cmdTestApproval, "test-approval")

} // namespace standin
