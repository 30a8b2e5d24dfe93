#pragma once

#include "core/commandcenter/tools/RewindMcpRules.h"
#include "core/engine/DiagnosticRecords.h"

#include <QList>
#include <QString>

#include <optional>

namespace gantrix {

// ---- Vault & System tab ----

enum class VaultSubTab { audit, scrubber, ghostVault, system };
inline constexpr VaultSubTab kAllVaultSubTabs[]
    = {VaultSubTab::audit, VaultSubTab::scrubber, VaultSubTab::ghostVault, VaultSubTab::system};
// The raw value is also the title: "Audit Log", "Scrubber", "Ghost Vault", "Diagnostics".
QString rawValue(VaultSubTab tab);
// Exactly those four titles, case-sensitive.
std::optional<VaultSubTab> vaultSubTabFromRawValue(const QString &raw);
QList<ToolOption> vaultSubTabOptions();

// ---- Audit log ----

// ("all", "All"), ("blocked", "Blocked"), ("redacted", "Redacted"), ("approved", "Approved").
QList<ToolOption> auditFilterOptions();

inline constexpr qsizetype kAuditRowCap = 40;

struct AuditFilter
{
    std::optional<QString> project;
    QString action = QStringLiteral("all");
    QString search;

    bool operator==(const AuditFilter &) const = default;
};

// `text` without leading and trailing white space other than line breaks.
QString trimmedExceptLineBreaks(const QString &text);
// The indexes of the events that pass all three tests, in source order.
QList<qsizetype> filterAuditEvents(const QList<AuditEvent> &events, const AuditFilter &filter);
bool auditFiltersActive(const AuditFilter &filter);

// The search fields of an audit list, case-folded once, so that a search over a long list is a
// single pass of a string matcher over one buffer. filter() gives exactly what
// filterAuditEvents gives for the list the index was built from.
//
// The caller names that list by `key`, a number it changes whenever the list may have changed
// (a count of the statuses it was given): a list's address and length say nothing, since the
// next list can be allocated where the freed one was.
class AuditSearchIndex
{
public:
    AuditSearchIndex() = default;
    AuditSearchIndex(const QList<AuditEvent> &events, quint64 key);
    QList<qsizetype> filter(const QList<AuditEvent> &events, const AuditFilter &filter) const;
    // The same, looking only at `candidates` (indexes in list order): what a narrower search
    // needs when the previous one's matches are known.
    QList<qsizetype> filterWithin(
        const QList<AuditEvent> &events, const AuditFilter &filter, const QList<qsizetype> &candidates) const;
    // Whether it was built from the list named `key`.
    bool isFor(quint64 key) const { return m_built && m_key == key; }

private:
    QString m_text; // per event: preview, client, project, each ended by U+0000
    QList<qsizetype> m_starts;
    struct Needle;
    // Per event, which ASCII characters its folded fields hold: a search skips at once every
    // event that lacks one of its characters, and a one-character search needs nothing more.
    struct CharMask
    {
        quint64 bits[2] = {0, 0};
    };
    QList<CharMask> m_masks;
    bool matches(const QList<AuditEvent> &events, const AuditFilter &filter, const Needle &needle, qsizetype i) const;
    // The events among `candidates` (all when null) that the filter keeps, in one pass over the text.
    QList<qsizetype> scan(const QList<AuditEvent> &events, const AuditFilter &filter, const Needle &needle,
        const QList<qsizetype> *candidates) const;
    quint64 m_key = 0;
    qsizetype m_count = 0;
    bool m_built = false;
};
QString auditEmptyText(bool filtersActive);
// "Showing latest 40 of 1,234 matching events" past 40 matches; none otherwise.
std::optional<QString> auditFooterText(qsizetype matchingCount);
// "Exported 57 events".
QString auditExportToast(qsizetype exportedCount);

// The row's badge: "Read-only", "Blocked", "Denied", "Redacted", "Approved", else the action's
// words capitalised; its tone by the action, and its tooltip.
ToolBadge auditActionBadge(const QString &action);
// "· first reason" with all reasons as tooltip; none without reasons.
std::optional<QString> auditReasonItem(const AuditEvent &event);
QString auditReasonsHelp(const AuditEvent &event);

// ---- Secret scrubber ----

// "api_key" -> "Api Key", "AWS_ACCESS_KEY" -> "Aws Access Key".
QString scrubberCategoryText(const QString &category);
// "N secrets redacted": success when any, else neutral and bordered.
ToolBadge scrubberResultBadge(quint32 count);
QString scrubberPlaceholder();

// ---- Ghost vault ----

// Name and environment variable not blank once trimmed, and a value (as typed) not empty.
bool vaultSaveEnabled(const QString &name, const QString &envVar, const QString &value);
// "3 uses", then "· last used 5m ago" or "· added 2d ago".
QString vaultUsesText(const VaultSecretEntry &entry);
QString vaultWhenText(const VaultSecretEntry &entry, quint64 nowMs);

// ---- Diagnostics ----

struct BenchTile
{
    QString title;
    QString value;
    bool highlight = false;

    bool operator==(const BenchTile &) const = default;
};
// Built-in, 12x Parallel, the shell baseline and the filesystem, left to right.
QList<BenchTile> benchTiles(const DoctorReport &report);
// "Completed in 812 ms".
QString benchCompletedText(const DoctorReport &report);

} // namespace gantrix
