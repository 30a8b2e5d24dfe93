#pragma once

#include "core/workspaces/ConnectedWorkspaces.h"
#include "core/engine/ApprovalMessages.h"
#include "core/engine/DiagnosticRecords.h"
#include "core/engine/StatusRecords.h"
#include "core/engine/UsageRecords.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace gantrix::preview {

// What the preview run puts onto a store without services: one consistent picture of the
// engine's state. Every path lies under the given home and every time is a fixed age before
// the given clock, so the images read the same on every machine and day.
struct PreviewData
{
    GantrixStatusPayload status;
    QString redactInput;
    std::optional<RedactionReport> redactReport;
    std::optional<DoctorReport> doctorReport;
    QMap<QString, CheckpointDiff> checkpointDiffs;
    ConnectedWorkspaces connectedWorkspaces;
};

// The demo clock: now in whole milliseconds since 1970.
quint64 demoClockNow();

// `now` minus `offset`, never below 0 (a clock before the demo offsets gives the epoch).
quint64 ageBefore(quint64 now, quint64 offset);
// The stress data's clamped age: now minus `offset` when now is past it, else one day after
// the epoch.
quint64 clampedAge(quint64 now, quint64 offset);

// "gantrix_ghost_" + name + "_" + eight hexadecimal digits that depend only on the name.
QString vaultHandle(const QString &name);

// One working day with six agents, four projects and their events.
PreviewData makeDemoData(const QString &home, quint64 now);
PricingCatalogSummary makePreviewPricingCatalog(quint64 now);
UsageScanReport makePreviewUsageScan();
ApprovalRequest makePreviewApprovalRequest(const QString &home, quint64 now);

// Identifiers, paths and commands far longer than a column, counts in the hundreds of
// thousands, 120 audit events, times at the epoch and in the future.
PreviewData makeStressData(const QString &home, quint64 now);
ApprovalRequest makeStressApprovalRequest(const QString &home, quint64 now);
// Requests "stress_hud_queued_1" to "stress_hud_queued_<count>", each a second older.
QList<ApprovalRequest> makeStressQueuedRequests(const QString &home, quint64 now, int count);
// The long toast of the stress popover image.
QString stressToastText();

// A status that holds nothing: every list empty, every total 0 but the compression ratio.
PreviewData makeEmptyData(quint64 now);

} // namespace gantrix::preview
