/*
 * Turns the store's project rows, the pinned names, the sort order and an optional search into the
 * lists the sidebar shows. build counts shared titles, takes out the pinned rows, filters what
 * remains and sorts it; contains and title then read the finished value. The order's texts work
 * both ways, because projectOrderFromRaw compares its input with rawValue for each entry of
 * allProjectOrders. An order left out of that list could therefore not be read back from its text.
 */
#include "core/commandcenter/sidebar/ProjectListRules.h"

#include "core/workspaces/WorkspaceNameRules.h"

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

bool containsIgnoringCase(const QString &text, const QString &needle)
{
    return text.contains(needle, Qt::CaseInsensitive);
}

ProjectList ProjectList::build(const QList<ProjectRow> &rows, const QStringList &pins, const SidebarProjects &state,
    const std::optional<QString> &query)
{
    ProjectList list;

    // Counted over all rows, before pins and search, so a title stays ambiguous while the search
    // hides its twin. "Api" and "api" both count under "api", which gives 2, and title then falls
    // back to the raw names.
    QHash<QString, int> titleCounts;
    for (const ProjectRow &row : rows)
        ++titleCounts[row.displayTitle().toLower()];
    for (auto it = titleCounts.cbegin(); it != titleCounts.cend(); ++it) {
        if (it.value() > 1)
            list.ambiguousTitles.insert(it.key());
    }

    QSet<QString> pinnedNames;
    // While a search is open pinnedNames stays empty, so the loop below does not skip the pinned
    // rows.
    if (!query) {
        for (const QString &pin : pins) {
            const auto it
                = std::find_if(rows.cbegin(), rows.cend(), [&](const ProjectRow &row) { return row.project == pin; });
            // A pin without a row is passed over, and a pin listed twice is added once.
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
    // Ties on the chosen figure fall through to the name: commands of 5, 9 and 5 put the 9 first,
    // then the two 5s by name. Rows whose names compare equal keep the store's order.
    std::stable_sort(list.visible.begin(), list.visible.end(), [order](const ProjectRow &a, const ProjectRow &b) {
        if (order == ProjectOrder::activity && a.commands != b.commands)
            return a.commands > b.commands;
        if (order == ProjectOrder::savings && a.bytesSaved != b.bytesSaved)
            return a.bytesSaved > b.bytesSaved;
        return WorkspaceNameRules::compareNames(a.project, b.project) < 0;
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
