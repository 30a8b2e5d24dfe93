#include "core/commandcenter/tools/AuditSearch.h"

namespace gantrix {

namespace {

// Enough for the searches of one word typed and taken back again.
constexpr qsizetype kKeptAnswers = 32;

} // namespace

const QList<qsizetype> &AuditSearch::update(const QList<AuditEvent> &events, const AuditFilter &filter)
{
    const bool searching = !trimmedExceptLineBreaks(filter.search).isEmpty();
    if (searching && !m_index.isFor(m_generation))
        m_index = AuditSearchIndex(events, m_generation);
    const bool sameList = m_lastGeneration == m_generation;
    if (!m_lastFilter || !sameList || m_lastFilter->project != filter.project || m_lastFilter->action != filter.action)
        m_answers.clear();
    const auto kept = m_answers.constFind(filter.search);
    if (kept != m_answers.constEnd()) {
        m_matches = *kept;
    } else if (searching && m_lastFilter && sameList && m_lastFilter->project == filter.project
        && m_lastFilter->action == filter.action && !trimmedExceptLineBreaks(m_lastFilter->search).isEmpty()
        && filter.search.toCaseFolded().contains(m_lastFilter->search.toCaseFolded())) {
        // Whatever holds the longer text holds the shorter one: only the last matches can match.
        m_matches = m_index.filterWithin(events, filter, m_matches);
    } else {
        m_matches = m_index.filter(events, filter);
    }
    if (m_answers.size() >= kKeptAnswers)
        m_answers.clear();
    m_answers.insert(filter.search, m_matches);
    m_lastFilter = filter;
    m_lastGeneration = m_generation;
    return m_matches;
}

} // namespace gantrix
