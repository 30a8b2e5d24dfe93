#pragma once

// Every engine record in one include.
#include "core/engine/ApprovalMessages.h"
#include "core/engine/AuditRecords.h"
#include "core/engine/DiagnosticRecords.h"
#include "core/engine/PolicyRecords.h"
#include "core/engine/PricingRecords.h"
#include "core/engine/StatusRecords.h"
#include "core/engine/UsageRecords.h"
