/*
 * Supplies the workspace browser's texts, its search and its choice of the row shown in detail.
 * shownRow picks the row, or none for the list, and its result is what title and titleHelp take.
 * The functions keep no state, so each answer depends only on the arguments, and the caller must
 * ask again after a refresh.
 */
#include "core/commandcenter/sidebar/WorkspaceBrowserRules.h"

#include "core/foundation/GantrixFormat.h"

namespace gantrix::WorkspaceBrowserRules {

QString rowTitle(const ProjectRow &row, bool historical)
{
    return historical ? row.project : row.displayTitle();
}

QString rowSubtitle(const ProjectRow &row)
{
    // The events decide, not the commands: a row with events but zero commands still gets its
    // figures.
    if (row.events == 0)
        return QStringLiteral("No commands in this period");
    return GantrixFormat::compactCount(row.commands) + QStringLiteral(" cmds · ") + QString::number(row.avgMs)
        + QStringLiteral(" ms avg");
}

QString rowHelp(const ProjectRow &row)
{
    return QStringLiteral("View ") + row.project + QStringLiteral(" activity");
}

QList<DetailFigure> detailFigures(const ProjectRow &row)
{
    return {
        {QStringLiteral("Commands"), GantrixFormat::groupedInt(row.commands)},
        {QStringLiteral("Trimmed"), Formatters::compactBytes(row.bytesSaved)},
        {QStringLiteral("Sent"), Formatters::compactBytes(row.sentB)},
        {QStringLiteral("Average time"), QString::number(row.avgMs) + QStringLiteral(" ms")},
        {QStringLiteral("Failure rate"), formatFixed(row.failPct, 1) + QLatin1Char('%')},
    };
}

QList<ProjectRow> filtered(const QList<ProjectRow> &rows, const QString &query)
{
    const QString needle = query.trimmed();
    // A query of spaces alone trims to empty and so hides nothing.
    if (needle.isEmpty())
        return rows;
    QList<ProjectRow> out;
    for (const ProjectRow &row : rows) {
        if (row.project.contains(needle, Qt::CaseInsensitive)
            || row.displayTitle().contains(needle, Qt::CaseInsensitive))
            out.append(row);
    }
    return out;
}

QString emptyText(bool historical, const QString &workspaceMessage, bool baseListEmpty)
{
    // `baseListEmpty` describes the list before the search. If that list has rows, the search must
    // have hidden them, whichever list is open.
    if (!baseListEmpty)
        return QStringLiteral("No matching workspaces");
    return historical ? QStringLiteral("No activity for this period") : workspaceMessage;
}

std::optional<ProjectRow> shownRow(const std::optional<ProjectRow> &baseRow, const QList<ProjectRow> &baseList)
{
    if (!baseRow)
        return std::nullopt;
    for (const ProjectRow &row : baseList) {
        // Compared by project name alone, because the other fields may change between refreshes;
        // the first match wins.
        if (row.project == baseRow->project)
            return row;
    }
    return baseRow;
}

QString title(const std::optional<ProjectRow> &shown, bool historical)
{
    if (!shown)
        return QStringLiteral("Workspaces");
    return rowTitle(*shown, historical);
}

QString titleHelp(const std::optional<ProjectRow> &shown)
{
    // The raw name, even where the title above it shows the display title.
    return shown ? shown->project : QStringLiteral("Workspaces");
}

} // namespace gantrix::WorkspaceBrowserRules
