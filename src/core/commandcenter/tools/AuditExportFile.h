#pragma once

#include "core/engine/AuditRecords.h"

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

// The export of the chosen events, as encodeAuditSelection gives it, written to `path` as
// writeFileAtomically writes. A long export is encoded in parts on the thread pool and each part
// goes to the file once it and those before it are done, so the whole text is never held in one
// buffer. Returns the reason on failure.
std::optional<QString> writeAuditSelectionAtomically(
    const QString &path, const QList<AuditEvent> &events, const QList<qsizetype> &selection);

// Writes all of `bytes` to the open descriptor `fd`; the reason on failure.
std::optional<QString> writeAllBytes(int fd, const QByteArray &bytes);

} // namespace gantrix
