#pragma once

#include "core/commandcenter/tools/VaultSystemRules.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace gantrix {

// The matching events of the audit list a view shows, worked out once per change of the list,
// the project, the action filter or the search, and kept until the next change: the count,
// the rows, the footer and the export all read the one answer.
//
// A keystroke costs little on a long list: the folded search index is built once per list, the
// first time a search needs it; a longer search narrows the last matches; a shorter one
// (backspace) finds its earlier answer again.
class AuditSearch
{
public:
    // The next list handed to update() may differ from the last, even at the same address and
    // length: what is kept for the old one is not used for it.
    void listChanged() { ++m_generation; }
    // The indexes into `events` of the events `filter` keeps, in list order.
    const QList<qsizetype> &update(const QList<AuditEvent> &events, const AuditFilter &filter);
    const QList<qsizetype> &matches() const { return m_matches; }

private:
    QList<qsizetype> m_matches;
    // Counts the lists seen: the one the index, the kept answers and the matches belong to.
    quint64 m_generation = 0;
    quint64 m_lastGeneration = 0;
    AuditSearchIndex m_index;
    std::optional<AuditFilter> m_lastFilter;
    // Answers kept for this list, project and action filter only, by search text.
    QHash<QString, QList<qsizetype>> m_answers;
};

} // namespace gantrix
