/*
 * Turns checkpoint, diff and MCP traffic records into the labels, badges and states that the
 * rewind and MCP inspector tabs show. Times are worked out against the `nowMs` passed in, and no
 * state is kept between calls. For a diff, diffButtonPress gives the result of a press,
 * isDiffExpanded decides whether the box is open, and diffBoxContent fills it, using diffEntries
 * for the lines. An MCP action goes through mcpStatus, which hands words it does not know to
 * capitalizedWords.
 */
#include "core/commandcenter/tools/RewindMcpRules.h"

#include "core/foundation/GantrixFormat.h"

using namespace Qt::Literals::StringLiterals;

namespace gantrix {

namespace {

// Each checkpoint item brings its own leading dot, so leaving out the size item leaves no stray
// separator.
const QString kDot = u"\u00B7 "_s;

} // namespace

QString rawValue(RewindSubTab tab)
{
    return tab == RewindSubTab::rewind ? u"rewind"_s : u"mcpInspector"_s;
}

std::optional<RewindSubTab> rewindSubTabFromRawValue(const QString &raw)
{
    // These texts must stay the same as those in rawValue, or a tab's own text would no longer
    // lead back to it.
    if (raw == u"rewind")
        return RewindSubTab::rewind;
    if (raw == u"mcpInspector")
        return RewindSubTab::mcpInspector;
    return std::nullopt;
}

QList<ToolOption> rewindSubTabOptions(qsizetype checkpointCount, qsizetype mcpEventCount)
{
    // Negative counts are raised to 0 before the cast to unsigned; -1 would otherwise turn into
    // 18446744073709551615.
    return {
        {rawValue(RewindSubTab::rewind),
            u"Rewind ("_s + GantrixFormat::compactCount(quint64(std::max<qsizetype>(0, checkpointCount))) + u")"_s},
        {rawValue(RewindSubTab::mcpInspector),
            u"MCP Inspector ("_s + GantrixFormat::compactCount(quint64(std::max<qsizetype>(0, mcpEventCount)))
                + u")"_s},
    };
}

ToolBadge snapshotModeBadge(bool autoCheckpoint)
{
    if (autoCheckpoint)
        return {u"Auto-snapshot on"_s, SoftTone::success, true, false, {}};
    return {u"Manual only"_s, SoftTone::neutral, true, true, {}};
}

QString checkpointFilesItem(qint64 fileCount)
{
    return kDot + GantrixFormat::plural(fileCount, u"file"_s);
}

std::optional<QString> checkpointSizeItem(quint64 totalBytes)
{
    if (totalBytes == 0)
        return std::nullopt;
    return kDot + Formatters::compactBytes(totalBytes);
}

QString checkpointTimeItem(quint64 tsMs, quint64 nowMs)
{
    return kDot + GantrixFormat::safeRelativeTimeMs(tsMs, nowMs);
}

QString checkpointCommandHelp(const CheckpointRecord &checkpoint)
{
    return checkpoint.cmd + u"\n"_s + checkpoint.cwd;
}

QString restoredHelpText(const CheckpointRecord &checkpoint, quint64 nowMs)
{
    // A stored time of 0 counts as no time, so the help does not give an age measured from zero.
    if (!checkpoint.restoredTs || *checkpoint.restoredTs == 0)
        return u"Workspace restored to this snapshot"_s;
    return u"Rewound "_s + GantrixFormat::safeRelativeTimeMs(*checkpoint.restoredTs, nowMs);
}

RewindControlState rewindControlState(
    const CheckpointRecord &checkpoint, const std::optional<QString> &rewindingCheckpointId, quint64 nowMs)
{
    RewindControlState state;
    // Checked first, so a restored checkpoint shows its badge even while a rewind is running.
    if (checkpoint.restored) {
        state.kind = RewindControlState::Kind::rewoundBadge;
        state.enabled = false;
        state.label = u"Rewound"_s;
        state.help = restoredHelpText(checkpoint, nowMs);
        return state;
    }
    state.kind = RewindControlState::Kind::button;
    // Any running rewind disables the button of every checkpoint that is not restored, but only
    // the one being rewound reads "Working". With A running, A shows "Working" and B "Rewind",
    // both disabled.
    state.enabled = !rewindingCheckpointId.has_value();
    state.label = rewindingCheckpointId && *rewindingCheckpointId == checkpoint.id ? u"Working"_s : u"Rewind"_s;
    state.help = u"Restore "_s + checkpoint.project + u" to this snapshot"_s;
    return state;
}

QList<CheckpointDiffLine> diffEntries(const CheckpointDiff &diff)
{
    QList<CheckpointDiffLine> out;
    out.reserve(diff.added.size() + diff.modified.size() + diff.deleted.size());
    const auto add = [&out](const QList<QString> &paths, const QString &prefix, const QString &symbol, SoftTone tone) {
        // The index restarts in each list and the prefix tells the lists apart, so the second
        // modified path src/a.c gets "m:1:src/a.c". A path that appears twice still gets two
        // different ids.
        for (qsizetype i = 0; i < paths.size(); ++i)
            out.append({prefix + QString::number(i) + u":"_s + paths[i], symbol, tone, paths[i]});
    };
    add(diff.added, u"a:"_s, u"+"_s, SoftTone::success);
    add(diff.modified, u"m:"_s, u"~"_s, SoftTone::warning);
    add(diff.deleted, u"d:"_s, u"-"_s, SoftTone::danger);
    return out;
}

DiffBoxContent diffBoxContent(const std::optional<CheckpointDiff> &diff, bool loadFailed)
{
    DiffBoxContent box;
    // `loadFailed` matters only without a diff; a diff at hand is shown even if the flag is set.
    if (!diff) {
        box.state = loadFailed ? DiffBoxContent::State::failed : DiffBoxContent::State::comparing;
        return box;
    }
    const auto count = [](qsizetype n, SoftTone whenAny, const QString &sign, const QString &word) {
        // A zero count keeps its sign and word but loses its colour: "+0 added" in the neutral
        // tone.
        return ToolBadge{
            sign + QString::number(n) + u" "_s + word, n != 0 ? whenAny : SoftTone::neutral, false, false, {}};
    };
    box.summary = {count(diff->added.size(), SoftTone::success, u"+"_s, u"added"_s),
        count(diff->modified.size(), SoftTone::warning, u"~"_s, u"modified"_s),
        count(diff->deleted.size(), SoftTone::danger, u"-"_s, u"deleted"_s)};
    box.unchangedText = GantrixFormat::plural(diff->unchangedCount, u"unchanged"_s, u"unchanged"_s);
    const qsizetype total = diff->added.size() + diff->modified.size() + diff->deleted.size();
    // The summary and the unchanged text are set before this return, so a matching workspace
    // carries them too.
    if (total == 0) {
        box.state = DiffBoxContent::State::matching;
        return box;
    }
    box.state = DiffBoxContent::State::listing;
    // Only the first lines are ever built, however large the diff.
    CheckpointDiff head;
    // The three lists share this room in the order added, modified, deleted. If the cap were 5, a
    // diff of 3 added, 4 modified and 2 deleted would list 3, 2 and 0, and moreLine would count
    // the other 4. Each list is cut from its end, so the lines keep the ids they would have in the
    // full diff.
    qsizetype room = kDiffLineCap;
    const auto take = [&room](const QList<QString> &from) {
        const qsizetype n = std::min(room, from.size());
        room -= n;
        return from.mid(0, n);
    };
    head.added = take(diff->added);
    head.modified = take(diff->modified);
    head.deleted = take(diff->deleted);
    box.lines = diffEntries(head);
    if (total > kDiffLineCap)
        box.moreLine = u"+ "_s + GantrixFormat::plural(qint64(total - kDiffLineCap), u"more changed file"_s);
    return box;
}

bool isDiffExpanded(const QHash<QString, bool> &userToggled, const QString &id, bool staticPreview, bool hasDiff)
{
    // The user's own choice wins, including a stored false, which keeps the box closed in a static
    // preview.
    if (const auto it = userToggled.constFind(id); it != userToggled.constEnd())
        return *it;
    return staticPreview && hasDiff;
}

DiffPress diffButtonPress(bool expandedNow, bool hasDiff)
{
    // The second value is true only when the press opens a box that has no diff yet; closing, or
    // opening with a diff at hand, gives false.
    return {!expandedNow, !expandedNow && !hasDiff};
}

QString diffButtonHelp(bool expanded)
{
    return expanded ? u"Hide workspace diff"_s : u"Inspect files changed since this snapshot"_s;
}

QString capitalizedWords(const QString &text)
{
    QString out = text;
    // Done before the loop so that underscores count as word breaks: "TOOL_call" becomes "Tool
    // Call".
    out.replace(u'_', u' ');
    bool atWordStart = true;
    for (QChar &c : out) {
        if (c.isSpace()) {
            atWordStart = true;
            continue;
        }
        // ASCII-only case mapping: no locale rules, and other letters are left as they are.
        const char16_t u = c.unicode();
        if (atWordStart) {
            if (u >= u'a' && u <= u'z')
                c = QChar(char16_t(u - 32));
        } else if (u >= u'A' && u <= u'Z') {
            c = QChar(char16_t(u + 32));
        }
        // Any character other than a space ends the word's start, not just a letter: "2fa" stays
        // "2fa" and "re-run" becomes "Re-run".
        atWordStart = false;
    }
    return out;
}

StatusWord mcpStatus(const QString &action)
{
    // The lower-cased copy serves only the comparisons. An unknown action keeps its words:
    // "rate_limited" becomes "Rate Limited" in the info tone.
    const QString lower = action.toLower();
    if (lower == u"blocked" || lower == u"denied" || lower == u"read_only_blocked")
        return {u"Blocked"_s, SoftTone::danger};
    if (lower == u"redacted")
        return {u"Redacted"_s, SoftTone::warning};
    if (lower == u"allowed" || lower == u"approved")
        return {u"Allowed"_s, SoftTone::success};
    return {capitalizedWords(action), SoftTone::info};
}

QString mcpProxyButtonText(qsizetype proxiedCount)
{
    if (proxiedCount < 1)
        return u"Wrap MCP Servers"_s;
    return GantrixFormat::plural(qint64(proxiedCount), u"server"_s) + u" proxied"_s;
}

QString mcpLatencyText(quint64 latencyMs)
{
    return GantrixFormat::groupedInt(latencyMs) + u" ms"_s;
}

std::optional<ToolBadge> mcpTrimBadge(quint64 rawBytes, quint64 sentBytes)
{
    // This also protects the unsigned subtraction below, which would wrap round if more was sent
    // than came in. Equal sizes give no badge, as nothing was trimmed.
    if (sentBytes >= rawBytes)
        return std::nullopt;
    return ToolBadge{Formatters::compactBytes(rawBytes) + u" \u2192 "_s + Formatters::compactBytes(sentBytes),
        SoftTone::info, false, false,
        u"Trimmed "_s + Formatters::compactBytes(rawBytes - sentBytes) + u" from response"_s};
}

std::optional<ToolBadge> mcpScrubBadge(qint64 secretsScrubbed)
{
    // Zero and negative counts stop here, so the cast to unsigned below sees only positive
    // numbers.
    if (secretsScrubbed < 1)
        return std::nullopt;
    return ToolBadge{GantrixFormat::compactCount(quint64(secretsScrubbed)) + u" scrubbed"_s, SoftTone::warning, true,
        false, GantrixFormat::plural(secretsScrubbed, u"secret"_s) + u" scrubbed"_s};
}

QString mcpToolHelp(const McpTrafficEvent &event)
{
    return event.server + u"."_s + event.tool;
}

} // namespace gantrix
