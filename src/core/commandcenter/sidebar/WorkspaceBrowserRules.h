#pragma once

#include "core/engine/StatusRecords.h"

#include <QList>
#include <QString>

#include <optional>

namespace gantrix::WorkspaceBrowserRules {

// The row's title: the raw folder name for recorded history, the display title otherwise.
QString rowTitle(const ProjectRow &row, bool historical);
// "1.5K cmds · 42 ms avg", or "No commands in this period" for a row without events.
QString rowSubtitle(const ProjectRow &row);
// "View <project> activity".
QString rowHelp(const ProjectRow &row);

struct DetailFigure
{
    QString label;
    QString value;
    bool operator==(const DetailFigure &) const = default;
};

// Commands, Trimmed, Sent, Average time, Failure rate, in that order.
QList<DetailFigure> detailFigures(const ProjectRow &row);

// The rows, in order, whose name or display title contains the trimmed query
// (case-insensitive); every row for a blank query.
QList<ProjectRow> filtered(const QList<ProjectRow> &rows, const QString &query);

// What the list says when the filtered list is empty. `workspaceMessage` is the store's text
// for the connected list.
QString emptyText(bool historical, const QString &workspaceMessage, bool baseListEmpty);

// The row the detail shows: the base list's row of the same project, so the figures follow
// each refresh, else the base row as it was when it was opened. None: the list is shown.
std::optional<ProjectRow> shownRow(const std::optional<ProjectRow> &baseRow, const QList<ProjectRow> &baseList);

// The sheet's title and its help text.
QString title(const std::optional<ProjectRow> &shown, bool historical);
QString titleHelp(const std::optional<ProjectRow> &shown);

} // namespace gantrix::WorkspaceBrowserRules
