/*
 * Turns project rows into the content of a sidebar list: a pinned group, and the remaining rows
 * filtered by a query and sorted. build() fills pinned, visible and ambiguousTitles together;
 * contains() and title() then read those sets, so their answers hold for the rows, pins and query
 * that build() was given. compareProjectNames supplies the name order and also settles ties in the
 * two numeric orders.
 */
#include "commandcenter/sidebar/ProjectListRules.h"

#include <QHash>

#include <algorithm>

namespace gantrix {

QString rawValue(ProjectOrder order)
{
    switch (order) {
    case ProjectOrder::activity:
        return QStringLiteral("Most commands");
    case ProjectOrder::name:
        return QStringLiteral("Name");
    case ProjectOrder::savings:
        return QStringLiteral("Most saved");
    }
    return {};
}

// Inverse of rawValue by exact, case-sensitive match: "Name" gives ProjectOrder::name, "name"
// gives nullopt. If a text in rawValue is reworded, the old wording is no longer found here.
std::optional<ProjectOrder> projectOrderFromRaw(const QString &raw)
{
    for (ProjectOrder order : allProjectOrders()) {
        if (rawValue(order) == raw)
            return order;
    }
    return std::nullopt;
}

QList<ProjectOrder> allProjectOrders()
{
    return {ProjectOrder::activity, ProjectOrder::name, ProjectOrder::savings};
}

namespace {

bool isDigit(QChar c)
{
    // Only ASCII digits count, because compareDigitRuns strips u'0' and compares code units; other
    // Unicode digits stay in text runs.
    return c >= u'0' && c <= u'9';
}

// One run of digits by value: without leading zeros, the longer run is the larger number.
int compareDigitRuns(QStringView a, QStringView b)
{
    // Stopping at one character keeps a run such as "000" as "0" instead of emptying it.
    while (a.size() > 1 && a.front() == u'0')
        a = a.mid(1);
    while (b.size() > 1 && b.front() == u'0')
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

} // namespace

// Walks both names run by run, a run being all digits or all non-digits. For "api2" and "api10",
// "api" ties, then 2 has fewer digits than 10, so the result is -1. Zero does not mean identical
// text: "API07" and "api7" tie.
int compareProjectNames(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = isDigit(a[i]);
        const bool digitB = isDigit(b[j]);
        qsizetype endA = i, endB = j;
        while (endA < a.size() && isDigit(a[endA]) == digitA)
            ++endA;
        while (endB < b.size() && isDigit(b[endB]) == digitB)
            ++endB;
        const QStringView runA = QStringView(a).mid(i, endA - i);
        const QStringView runB = QStringView(b).mid(j, endB - j);
        int c;
        if (digitA && digitB)
            c = compareDigitRuns(runA, runB);
        else if (digitA != digitB)
            c = digitA ? -1 : 1; // digits sort before letters, as in a file browser
        else
            c = QString::localeAwareCompare(runA.toString().toCaseFolded(), runB.toString().toCaseFolded());
        // The comparisons above promise no more than a sign, so it is reduced to -1 or 1 here.
        if (c != 0)
            return c < 0 ? -1 : 1;
        i = endA;
        j = endB;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

bool containsIgnoringCase(const QString &text, const QString &needle)
{
    return text.contains(needle, Qt::CaseInsensitive);
}

ProjectList ProjectList::build(const QList<ProjectRow> &rows, const QStringList &pins, const SidebarProjects &state,
    const std::optional<QString> &query)
{
    ProjectList list;

    QHash<QString, int> titleCounts;
    // Counted in lower case, so "Api" and "API" clash; title() must lower its key in the same way.
    for (const ProjectRow &row : rows)
        ++titleCounts[row.displayTitle().toLower()];
    for (auto it = titleCounts.cbegin(); it != titleCounts.cend(); ++it) {
        if (it.value() > 1)
            list.ambiguousTitles.insert(it.key());
    }

    QSet<QString> pinnedNames;
    // With a query there is no pinned group: pinnedNames stays empty, so pinned projects are
    // matched and sorted among the rest. A query of blanks does this too, and its empty needle
    // lets every row through.
    if (!query) {
        for (const QString &pin : pins) {
            const auto it
                = std::find_if(rows.cbegin(), rows.cend(), [&](const ProjectRow &row) { return row.project == pin; });
            // Pinned rows follow the order of the pins; a pin without a row is skipped and a
            // repeated one is added once.
            if (it != rows.cend() && !pinnedNames.contains(pin)) {
                list.pinned.append(*it);
                pinnedNames.insert(pin);
            }
        }
    }

    const QString needle = query ? query->trimmed() : QString();
    for (const ProjectRow &row : rows) {
        if (pinnedNames.contains(row.project))
            continue;
        if (!needle.isEmpty() && !containsIgnoringCase(row.project, needle)
            && !containsIgnoringCase(row.displayTitle(), needle))
            continue;
        list.visible.append(row);
    }

    const ProjectOrder order = state.order;
    std::stable_sort(list.visible.begin(), list.visible.end(), [order](const ProjectRow &a, const ProjectRow &b) {
        if (order == ProjectOrder::activity && a.commands != b.commands)
            return a.commands > b.commands;
        if (order == ProjectOrder::savings && a.bytesSaved != b.bytesSaved)
            return a.bytesSaved > b.bytesSaved;
        // Equal counts end up here as well; rows whose names also tie keep their input order,
        // since the sort is stable.
        return compareProjectNames(a.project, b.project) < 0;
    });
    return list;
}

bool ProjectList::contains(const QString &name) const
{
    const auto named = [&](const ProjectRow &row) { return row.project == name; };
    return std::any_of(pinned.cbegin(), pinned.cend(), named) || std::any_of(visible.cbegin(), visible.cend(), named);
}

QString ProjectList::title(const ProjectRow &row) const
{
    const QString display = row.displayTitle();
    return ambiguousTitles.contains(display.toLower()) ? row.project : display;
}

} // namespace gantrix
