#pragma once

// Every engine record in one include.
#include "engine/ApprovalMessages.h"
#include "engine/AuditRecords.h"
#include "engine/DiagnosticRecords.h"
#include "engine/PolicyRecords.h"
#include "engine/PricingRecords.h"
#include "engine/StatusRecords.h"
#include "engine/UsageRecords.h"
