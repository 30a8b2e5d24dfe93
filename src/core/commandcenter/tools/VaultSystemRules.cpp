/*
 * Turns audit, scrubber, vault and diagnostics records into the labels, badges and row lists that
 * a view draws. Most functions are pure text or badge rules; the larger part filters audit events,
 * either by comparing each event's fields directly or through an index holding a case-folded copy
 * of them. The index keeps no events, so each search is handed the list again and checks its
 * length first. It falls back to the direct filter when it cannot serve a search. Longer searches
 * scan the joined text and map each hit back to its event, while one-character ASCII searches are
 * answered from per-event character masks.
 */
#include "core/commandcenter/tools/VaultSystemRules.h"

#include "core/foundation/GantrixFormat.h"
#include "core/foundation/GantrixThemeRules.h"

#include <algorithm>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace gantrix {

QString rawValue(VaultSubTab tab)
{
    switch (tab) {
    case VaultSubTab::audit:
        return u"Audit Log"_s;
    case VaultSubTab::scrubber:
        return u"Scrubber"_s;
    case VaultSubTab::ghostVault:
        return u"Ghost Vault"_s;
    case VaultSubTab::system:
        return u"Diagnostics"_s;
    }
    // Reached only for a value outside the enumerators; with no default case, the compiler can
    // warn when a new enumerator is left out of the switch.
    return {};
}

// Goes through rawValue() so that parsing and naming cannot drift apart. A tab missing from
// kAllVaultSubTabs would have a title yet never be found here or offered as an option.
std::optional<VaultSubTab> vaultSubTabFromRawValue(const QString &raw)
{
    for (const VaultSubTab tab : kAllVaultSubTabs) {
        if (rawValue(tab) == raw)
            return tab;
    }
    return std::nullopt;
}

QList<ToolOption> vaultSubTabOptions()
{
    QList<ToolOption> out;
    // The title serves as both identity and label, so rewording it also changes the value that
    // vaultSubTabFromRawValue() accepts.
    for (const VaultSubTab tab : kAllVaultSubTabs)
        out.append({rawValue(tab), rawValue(tab)});
    return out;
}

QList<ToolOption> auditFilterOptions()
{
    return {{u"all"_s, u"All"_s}, {u"blocked"_s, u"Blocked"_s}, {u"redacted"_s, u"Redacted"_s},
        {u"approved"_s, u"Approved"_s}};
}

namespace {

bool isSpaceNotLineBreak(QChar c)
{
    switch (c.unicode()) {
    // QChar::isSpace() accepts these too, so they have to be ruled out before the default case
    // asks it.
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x85:
    case 0x2028:
    case 0x2029:
        return false;
    default:
        return c.isSpace();
    }
}

// The action filter, read once per pass rather than compared again for every event.
enum class ActionFilter { any, blocked, redacted, approved };

// The match is exact. "all", an empty string and an unknown word all end as `any`, which lets
// every action through.
ActionFilter actionFilterOf(const QString &filter)
{
    if (filter == u"blocked")
        return ActionFilter::blocked;
    if (filter == u"redacted")
        return ActionFilter::redacted;
    if (filter == u"approved")
        return ActionFilter::approved;
    return ActionFilter::any;
}

bool actionPasses(ActionFilter filter, const QString &action)
{
    switch (filter) {
    case ActionFilter::blocked:
        // The blocked filter covers three stored actions, so a "denied" event is listed under it
        // although its badge reads "Denied".
        return action == u"blocked" || action == u"denied" || action == u"read_only_blocked";
    case ActionFilter::redacted:
        return action == u"redacted";
    case ActionFilter::approved:
        return action == u"approved";
    case ActionFilter::any:
        break;
    }
    return true;
}

// Where `needle` next occurs in `hay` from `from` on, or -1: the places where its first two
// characters stand, eight at a time where the processor allows, then the rest compared.
qsizetype findExactly(QStringView hay, QStringView needle, qsizetype from)
{
    const qsizetype n = needle.size();
    // An empty needle is found right where the search starts, as long as that is within the text;
    // this also keeps want[0] from being read below.
    if (n == 0)
        return from <= hay.size() ? from : -1;
    // The last place where the needle still fits. It is negative when the needle is longer than
    // the text, and then neither loop runs.
    const qsizetype last = hay.size() - n;
    const char16_t *text = hay.utf16();
    const char16_t *want = needle.utf16();
    const auto matchesAt = [&](qsizetype at) {
        for (qsizetype k = 0; k < n; ++k) {
            if (text[at + k] != want[k])
                return false;
        }
        return true;
    };
    qsizetype at = from;
#if defined(__SSE2__)
    if (n >= 2) {
        const __m128i first = _mm_set1_epi16(short(want[0]));
        const __m128i second = _mm_set1_epi16(short(want[1]));
        // Each round tests places at to at + 7 and reads one unit further for the second
        // character. The bound keeps at + 7 <= last, and with n >= 2 that further unit is still
        // inside the text. For 20 units and a needle of 2, last is 18: rounds run at 0 and 8, then
        // places 16 to 18 go to the plain loop.
        for (; at + 8 <= last + 1; at += 8) {
            const __m128i pairs
                = _mm_and_si128(_mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at)), first),
                    _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at + 1)), second));
            // Two bits for each place where the pair stands.
            unsigned found = unsigned(_mm_movemask_epi8(pairs));
            while (found) {
                // The mask is per byte and a character has two, so the bit number is halved: a
                // pair at the third place sets bits 4 and 5, and 4 / 2 gives 2. Taking the lowest
                // bit first keeps the result the earliest match.
                const qsizetype place = at + __builtin_ctz(found) / 2;
                if (matchesAt(place))
                    return place;
                // Cleared twice because both bits of the place just tried must go; otherwise the
                // same place would be tried again.
                found &= found - 1;
                found &= found - 1;
            }
        }
    }
#endif
    // Takes the places left over from the vector loop, or all of them for a one-character needle
    // or a build without SSE2.
    for (; at <= last; ++at) {
        if (text[at] == want[0] && matchesAt(at))
            return at;
    }
    return -1;
}

} // namespace

// Text made only of such white space comes back empty, since the first loop runs up to `end`. A
// lone line break is kept, so a search for it does not count as blank.
QString trimmedExceptLineBreaks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceNotLineBreak(text[begin]))
        ++begin;
    while (end > begin && isSpaceNotLineBreak(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QList<qsizetype> filterAuditEvents(const QList<AuditEvent> &events, const AuditFilter &filter)
{
    QList<qsizetype> out;
    // The search matches the text as typed; only whether it is blank looks at the trimmed text.
    const bool searching = !trimmedExceptLineBreaks(filter.search).isEmpty();
    const ActionFilter action = actionFilterOf(filter.action);
    for (qsizetype i = 0; i < events.size(); ++i) {
        const AuditEvent &e = events[i];
        // The project and action tests come first because they are cheaper than three
        // case-insensitive searches. An unset project accepts every event, whereas a set but empty
        // one accepts only events whose project is empty.
        if (filter.project && e.project != *filter.project)
            continue;
        if (!actionPasses(action, e.action))
            continue;
        if (searching && !e.commandPreview.contains(filter.search, Qt::CaseInsensitive)
            && !e.client.contains(filter.search, Qt::CaseInsensitive)
            && !e.project.contains(filter.search, Qt::CaseInsensitive))
            continue;
        out.append(i);
    }
    return out;
}

AuditSearchIndex::AuditSearchIndex(const QList<AuditEvent> &events, quint64 key)
    : m_key(key)
    , m_count(events.size())
    , m_built(true)
{
    qsizetype size = 0;
    // The 3 is for one separator after each field. With "ls", "a" and "b" an event takes 2 + 1 + 1
    // + 3 = 7 units, so the next one starts at 7. The sum must be exact, as the loop below writes
    // through a raw pointer without checking; folding one unit to one unit keeps it so.
    for (const AuditEvent &e : events)
        size += e.commandPreview.size() + e.client.size() + e.project.size() + 3;
    // One pass: fold each character (ASCII directly, the rest through Qt's simple case folding,
    // as a case-insensitive comparison does) and note which ASCII characters each event holds.
    m_text.resize(size);
    char16_t *out = reinterpret_cast<char16_t *>(m_text.data());
    // One more start than there are events: the extra one marks the end of the text, so event i
    // always spans m_starts[i] to m_starts[i + 1].
    m_starts.resize(events.size() + 1);
    m_masks.resize(events.size());
    qsizetype at = 0;
    for (qsizetype i = 0; i < events.size(); ++i) {
        const AuditEvent &e = events[i];
        m_starts[i] = at;
        CharMask &mask = m_masks[i];
        for (const QString *field : {&e.commandPreview, &e.client, &e.project}) {
            for (const QChar qc : *field) {
                char16_t c = qc.unicode();
                if (c < 128) {
                    if (c >= u'A' && c <= u'Z')
                        c = char16_t(c + 32);
                    // Two 64-bit words cover the 128 ASCII codes. For 'a', code 97, the word is 97
                    // >> 6 = 1 and the bit is 97 & 63 = 33.
                    mask.bits[c >> 6] |= quint64(1) << (c & 63);
                } else {
                    c = QChar::toCaseFolded(c);
                }
                out[at++] = c;
            }
            // The separator stops a search from matching across the end of one field and the start
            // of the next. It is not noted in the mask.
            out[at++] = u'\0';
        }
    }
    m_starts[events.size()] = at;
}

// The folded search and the ASCII characters an event must hold to match it.
struct AuditSearchIndex::Needle
{
    // The mask is taken from the folded text, so that its letters are compared in the same lower
    // case as the event masks.
    Needle(const QString &search, const QString &actionFilter)
        : text(search.toCaseFolded())
        , action(actionFilterOf(actionFilter))
    {
        bool onlyAscii = true;
        for (const QChar c : text) {
            if (c.unicode() < 128)
                need.bits[c.unicode() >> 6] |= quint64(1) << (c.unicode() & 63);
            else
                onlyAscii = false;
        }
        // A single character outside ASCII does not qualify, because the masks have no bit for it.
        singleChar = text.size() == 1 && onlyAscii;
    }
    QString text;
    ActionFilter action;
    CharMask need;
    bool singleChar = false;
};

bool AuditSearchIndex::matches(
    const QList<AuditEvent> &events, const AuditFilter &filter, const Needle &needle, qsizetype i) const
{
    const CharMask &have = m_masks[i];
    // Every needed bit must be present in the event's mask; one missing character rules the event
    // out before its fields are read.
    if ((have.bits[0] & needle.need.bits[0]) != needle.need.bits[0]
        || (have.bits[1] & needle.need.bits[1]) != needle.need.bits[1])
        return false;
    const AuditEvent &e = events[i];
    if (filter.project && e.project != *filter.project)
        return false;
    if (!actionPasses(needle.action, e.action))
        return false;
    // One character present anywhere in the three fields is a match; the separators are never
    // searched for.
    return needle.singleChar
        || findExactly(QStringView(m_text).mid(m_starts[i], m_starts[i + 1] - m_starts[i]), needle.text, 0) >= 0;
}

QList<qsizetype> AuditSearchIndex::filter(const QList<AuditEvent> &events, const AuditFilter &filter) const
{
    const bool searching = !trimmedExceptLineBreaks(filter.search).isEmpty();
    // A search holding U+0000 could match the separators themselves, so it goes to the plain
    // filter. So does a blank search, an index that was never built, or a list whose length
    // differs from the indexed one, for which the stored starts would not fit.
    if (!searching || !m_built || m_count != events.size() || filter.search.contains(QChar(u'\0')))
        return filterAuditEvents(events, filter);
    const Needle needle(filter.search, filter.action);
    if (!needle.singleChar)
        return scan(events, filter, needle, nullptr);
    QList<qsizetype> out;
    for (qsizetype i = 0; i < events.size(); ++i) {
        if (matches(events, filter, needle, i))
            out.append(i);
    }
    return out;
}

QList<qsizetype> AuditSearchIndex::filterWithin(
    const QList<AuditEvent> &events, const AuditFilter &filter, const QList<qsizetype> &candidates) const
{
    const bool searching = !trimmedExceptLineBreaks(filter.search).isEmpty();
    if (!searching || !m_built || m_count != events.size() || filter.search.contains(QChar(u'\0'))) {
        // The plain filter, kept to the candidates (both in list order).
        const QList<qsizetype> all = filterAuditEvents(events, filter);
        QList<qsizetype> out;
        // set_intersection needs both lists ascending; the first is by construction, and the
        // caller must keep `candidates` so.
        std::set_intersection(
            all.cbegin(), all.cend(), candidates.cbegin(), candidates.cend(), std::back_inserter(out));
        return out;
    }
    // One ASCII character needs only the characters each event holds; a longer search scans the text.
    const Needle needle(filter.search, filter.action);
    if (!needle.singleChar)
        return scan(events, filter, needle, &candidates);
    QList<qsizetype> out;
    for (const qsizetype i : candidates) {
        if (matches(events, filter, needle, i))
            out.append(i);
    }
    return out;
}

QList<qsizetype> AuditSearchIndex::scan(const QList<AuditEvent> &events, const AuditFilter &filter,
    const Needle &needle, const QList<qsizetype> *candidates) const
{
    // One pass over the whole folded text finds the search where it stands; each place found
    // names its event, and the scan goes on at the next event worth looking at. A match never
    // runs from one event into the next: the search holds no separator.
    QList<qsizetype> out;
    const QStringView text(m_text);
    qsizetype event = 0;
    qsizetype next = 0; // the first candidate not yet passed
    qsizetype at = 0;
    if (candidates) {
        if (candidates->isEmpty())
            return out;
        // Starting at the first candidate skips the text of all events before it.
        event = candidates->first();
        at = m_starts[event];
    }
    // Each round ends by moving `at` to the start of a later event, so an event holding the search
    // several times is listed once and the result stays ascending.
    while ((at = findExactly(text, needle.text, at)) >= 0) {
        // Moves on to the event whose span holds the hit. With starts 0, 7 and 20, a hit at 9
        // passes event 0, since 7 <= 9, and stops at event 1, since 20 > 9. The closing entry of
        // m_starts ends this loop for the last event.
        while (m_starts[event + 1] <= at)
            ++event;
        if (candidates) {
            // Both the hits and the candidates ascend, so `next` only moves forward and the
            // candidates are walked once in the whole scan.
            while (next < candidates->size() && candidates->at(next) < event)
                ++next;
            if (next == candidates->size())
                break;
            if (candidates->at(next) != event) {
                // Not a candidate: go on at the next one.
                event = candidates->at(next);
                at = m_starts[event];
                continue;
            }
        }
        const AuditEvent &e = events[event];
        // Project and action are tested only after a text hit, so events without the search text
        // are never touched here.
        if ((!filter.project || e.project == *filter.project) && actionPasses(needle.action, e.action))
            out.append(event);
        if (candidates) {
            if (++next == candidates->size())
                break;
            event = candidates->at(next);
        } else if (++event == m_count) {
            break;
        }
        at = m_starts[event];
    }
    return out;
}

bool auditFiltersActive(const AuditFilter &filter)
{
    return filter.project.has_value() || filter.action != u"all" || !trimmedExceptLineBreaks(filter.search).isEmpty();
}

QString auditEmptyText(bool filtersActive)
{
    return filtersActive ? u"No audit events match this filter."_s : u"No audit events recorded yet."_s;
}

std::optional<QString> auditFooterText(qsizetype matchingCount)
{
    // Exactly 40 matches give no footer and 41 do. The sentence below spells out 40, so it must
    // change together with kAuditRowCap.
    if (matchingCount <= kAuditRowCap)
        return std::nullopt;
    return u"Showing latest 40 of "_s + GantrixFormat::groupedInt(quint64(matchingCount)) + u" matching events"_s;
}

QString auditExportToast(qsizetype exportedCount)
{
    return u"Exported "_s + GantrixFormat::plural(qint64(exportedCount), u"event"_s);
}

ToolBadge auditActionBadge(const QString &action)
{
    // The lower-case copy is only for choosing the label and help; the tone rule and the fallback
    // label receive the action as it was given.
    const QString lower = action.toLower();
    QString label;
    if (lower == u"read_only_blocked")
        label = u"Read-only"_s;
    else if (lower == u"blocked")
        label = u"Blocked"_s;
    else if (lower == u"denied")
        label = u"Denied"_s;
    else if (lower == u"redacted")
        label = u"Redacted"_s;
    else if (lower == u"approved")
        label = u"Approved"_s;
    else
        label = capitalizedWords(action);
    const QString help = lower == u"read_only_blocked" ? u"Blocked by Read-Only mode"_s : label;
    return {label, GantrixTheme::toneForAction(action), true, false, help};
}

std::optional<QString> auditReasonItem(const AuditEvent &event)
{
    // The check has to come first, since first() must not be called on an empty list.
    if (event.reasons.isEmpty())
        return std::nullopt;
    return u"\u00B7 "_s + event.reasons.first();
}

QString auditReasonsHelp(const AuditEvent &event)
{
    return event.reasons.join(u'\n');
}

QString scrubberCategoryText(const QString &category)
{
    QString words = category;
    words.replace(u'_', u' ');
    return capitalizedWords(words.toLower());
}

ToolBadge scrubberResultBadge(quint32 count)
{
    // The values are given by position: text, tone, leading dot, border, help. Reordering
    // ToolBadge's fields would swap the two flags without an error.
    return {GantrixFormat::plural(quint64(count), u"secret"_s) + u" redacted"_s,
        count > 0 ? SoftTone::success : SoftTone::neutral, true, count == 0, {}};
}

QString scrubberPlaceholder()
{
    return u"Click \"Load Sample .env Leak\" to test live secret redaction."_s;
}

bool vaultSaveEnabled(const QString &name, const QString &envVar, const QString &value)
{
    return !name.trimmed().isEmpty() && !envVar.trimmed().isEmpty() && !value.isEmpty();
}

QString vaultUsesText(const VaultSecretEntry &entry)
{
    return GantrixFormat::plural(entry.useCount, u"use"_s);
}

QString vaultWhenText(const VaultSecretEntry &entry, quint64 nowMs)
{
    // A stored time of 0 counts as never used, just like a missing one, and the text then falls
    // back to the creation time.
    if (entry.lastUsedMs && *entry.lastUsedMs != 0)
        return u"\u00B7 last used "_s + GantrixFormat::safeRelativeTimeMs(*entry.lastUsedMs, nowMs);
    return u"\u00B7 added "_s + GantrixFormat::safeRelativeTimeMs(entry.createdMs, nowMs);
}

QList<BenchTile> benchTiles(const DoctorReport &report)
{
    return {
        {u"Built-in"_s, formatFixed(report.builtinMedianMs, 2) + u" ms"_s, true},
        {u"12x Parallel"_s, QString::number(report.parallelBurstMs) + u" ms"_s, false},
        {report.shellBaselineLabel,
            report.shellBaselineMs ? formatFixed(*report.shellBaselineMs, 1) + u" ms"_s : u"n/a"_s, false},
        {u"Filesystem"_s, report.storageFs.value_or(u"APFS"_s).toUpper(), false},
    };
}

QString benchCompletedText(const DoctorReport &report)
{
    return u"Completed in "_s + QString::number(report.totalMs) + u" ms"_s;
}

} // namespace gantrix
