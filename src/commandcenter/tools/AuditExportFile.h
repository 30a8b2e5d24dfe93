#pragma once

#include "engine/AuditRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace gantrix {

// The save panel's proposal and filter for the audit export.
inline constexpr const char *kAuditExportFileName = "gantrix-audit.json";
inline constexpr const char *kAuditExportFilter = "JSON (*.json)";

// The export text of the chosen events (indexes into `events`, in that order).
QByteArray encodeAuditSelection(const QList<AuditEvent> &events, const QList<qsizetype> &selection);

// Writes `bytes` to `path` through a temporary file in the same folder that is renamed over the
// target only once every byte is on disk, so a failure (no permission, a full disk) leaves any
// old file whole. A symbolic link at `path` is itself replaced: its target is never written.
// A file replaced keeps its permissions; a new one gets the usual ones (0666 less the umask).
// Returns the reason on failure, in the system's words ("No space left on device").
std::optional<QString> writeFileAtomically(const QString &path, const QByteArray &bytes);

// Writes all of `bytes` to the open descriptor `fd`; the reason on failure.
std::optional<QString> writeAllBytes(int fd, const QByteArray &bytes);

} // namespace gantrix
