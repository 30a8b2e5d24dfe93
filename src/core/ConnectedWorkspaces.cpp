/*
 * Joins the set of live names to usage history by exact project name, so history for a project
 * outside the set is left out.
 */
#include "core/ConnectedWorkspaces.h"

#include "engine/StatusRecords.h"

#include <algorithm>

namespace gantrix {

std::optional<ConnectedWorkspaces> ConnectedWorkspaces::load()
{
    return std::nullopt;
}

QList<ProjectRow> ConnectedWorkspaces::rows(const QList<ProjectRow> &history) const
{
    QList<ProjectRow> out;
    out.reserve(names.size());
    for (const QString &name : names) {
        const auto it = std::find_if(
            history.cbegin(), history.cend(), [&](const ProjectRow &row) { return row.project == name; });
        if (it != history.cend()) {
            out.append(*it);
        } else {
            ProjectRow zero;
            zero.project = name;
            out.append(zero);
        }
    }
    // The set has no fixed iteration order. Names the locale ranks equal fall back to plain string
    // comparison, so rows with equal commands still come out in the same order on each call.
    std::sort(out.begin(), out.end(), [](const ProjectRow &a, const ProjectRow &b) {
        if (a.commands != b.commands)
            return a.commands > b.commands;
        const int byLocale = QString::localeAwareCompare(a.project, b.project);
        return byLocale != 0 ? byLocale < 0 : a.project < b.project;
    });
    return out;
}

} // namespace gantrix
