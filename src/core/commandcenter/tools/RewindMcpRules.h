#pragma once

#include "core/engine/AuditRecords.h"
#include "core/foundation/SoftTone.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace gantrix {

// One option of a sub-tab control: its value (identity) and label. Widget-free twin of the
// segmented control's option.
struct ToolOption
{
    QString value;
    QString label;

    bool operator==(const ToolOption &) const = default;
};

// A pill the views draw: its text, tone and the look options the rows vary.
struct ToolBadge
{
    QString text;
    SoftTone tone = SoftTone::neutral;
    bool leadingDot = false;
    bool bordered = false;
    QString help = {};

    bool operator==(const ToolBadge &) const = default;
};

// ---- Rewind & MCP tab ----

enum class RewindSubTab { rewind, mcpInspector };
QString rawValue(RewindSubTab tab);
std::optional<RewindSubTab> rewindSubTabFromRawValue(const QString &raw);
// "APFS Rewind (N)", "MCP Inspector (N)" with compact counts.
QList<ToolOption> rewindSubTabOptions(qsizetype checkpointCount, qsizetype mcpEventCount);

// "Auto-snapshot on" (success, dot) or "Manual only" (neutral, dot, bordered).
ToolBadge snapshotModeBadge(bool autoCheckpoint);

// The detail line's items of a checkpoint row; the size item is absent for 0 bytes.
QString checkpointFilesItem(qint64 fileCount);
std::optional<QString> checkpointSizeItem(quint64 totalBytes);
QString checkpointTimeItem(quint64 tsMs, quint64 nowMs);
QString checkpointCommandHelp(const CheckpointRecord &checkpoint);

// The hover help of a restored checkpoint's badge.
QString restoredHelpText(const CheckpointRecord &checkpoint, quint64 nowMs);

// The second item of a row's actions, from the store alone.
struct RewindControlState
{
    enum class Kind { rewoundBadge, button };
    Kind kind = Kind::button;
    bool enabled = true;
    // "Rewind" or "Working" on the button.
    QString label;
    QString help;

    bool operator==(const RewindControlState &) const = default;
};
RewindControlState rewindControlState(
    const CheckpointRecord &checkpoint, const std::optional<QString> &rewindingCheckpointId, quint64 nowMs);

// ---- Checkpoint diff ----

// One listed line of a diff box.
struct CheckpointDiffLine
{
    QString id; // "a:0:src/app.ts"
    QString symbol; // "+", "~", "-"
    SoftTone tone = SoftTone::success;
    QString path;

    bool operator==(const CheckpointDiffLine &) const = default;
};

inline constexpr qsizetype kDiffLineCap = 12;

// Added, then modified, then deleted, each list counted from 0.
QList<CheckpointDiffLine> diffEntries(const CheckpointDiff &diff);

// What an open diff box shows.
struct DiffBoxContent
{
    enum class State { comparing, failed, matching, listing };
    State state = State::comparing;
    QList<ToolBadge> summary; // "+N added", "~N modified", "-N deleted"
    QString unchangedText; // "42 unchanged"
    QList<CheckpointDiffLine> lines; // at most 12
    std::optional<QString> moreLine; // "+ 3 more changed files"
};
// `loadFailed`: the last load of this id failed and nothing arrived since.
DiffBoxContent diffBoxContent(const std::optional<CheckpointDiff> &diff, bool loadFailed);

// Whether a row shows its box: the user's last choice, else closed in the app and, when rendering
// previews, open exactly when its diff is already held.
bool isDiffExpanded(const QHash<QString, bool> &userToggled, const QString &id, bool staticPreview, bool hasDiff);

// What pressing the Diff button does, from the row's state at the press.
struct DiffPress
{
    bool open = false; // the new toggled value
    bool load = false; // ask the engine for the diff
};
// A box that opens with no diff held loads it, and so does one whose last load failed.
DiffPress diffButtonPress(bool expandedNow, bool hasDiff);

QString diffButtonHelp(bool expanded);

// ---- MCP traffic inspector ----

struct StatusWord
{
    QString label;
    SoftTone tone = SoftTone::info;

    bool operator==(const StatusWord &) const = default;
};

// "rate_limited" -> "Rate Limited": each "_" a space, each word capitalised, the rest lower case
// (no locale rules).
QString capitalizedWords(const QString &text);

// The verdict of a proxied call as a status word and tone.
StatusWord mcpStatus(const QString &action);

// "Wrap MCP Servers" with nothing proxied, else "N server(s) proxied".
QString mcpProxyButtonText(qsizetype proxiedCount);
// "1,234 ms".
QString mcpLatencyText(quint64 latencyMs);
// "2.0 KB → 512 B" with the help "Trimmed 1.5 KB from response"; none unless sent < raw.
std::optional<ToolBadge> mcpTrimBadge(quint64 rawBytes, quint64 sentBytes);
// "1.5K scrubbed" with the help "1,500 secrets scrubbed"; none below 1.
std::optional<ToolBadge> mcpScrubBadge(qint64 secretsScrubbed);
// "files.read_file".
QString mcpToolHelp(const McpTrafficEvent &event);

} // namespace gantrix
