#pragma once

#include "core/engine/StatusRecords.h"

namespace gantrix::test {

// The stand-in engine's demo status, fetched once per test process through the real engine
// interface (on a state file of its own, so no test's engine state leaks into it).
const GantrixStatusPayload &demoStatus();

} // namespace gantrix::test
