#pragma once

#include "core/engine/StatusRecords.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace gantrix {

// How the sidebar sorts its projects; the raw value is also the menu's text.
enum class ProjectOrder : quint8 { activity, name, savings };

// "Most commands", "Name", "Most saved".
QString rawValue(ProjectOrder order);
// Exactly one of the three texts; anything else gives none.
std::optional<ProjectOrder> projectOrderFromRaw(const QString &raw);
// In the menu's order.
QList<ProjectOrder> allProjectOrders();

// The project list's state for one Command Center: its order and the open groups. Names stay in
// `expanded` after their project leaves the list, so the group is open again when it returns.
struct SidebarProjects
{
    ProjectOrder order = ProjectOrder::activity;
    QSet<QString> expanded;

    bool operator==(const SidebarProjects &) const = default;
};

// Case-insensitive containment of `needle` (already trimmed, not empty) in `text`.
bool containsIgnoringCase(const QString &text, const QString &needle);

// The sidebar's project section as a value: built afresh from the store on every change.
struct ProjectList
{
    QList<ProjectRow> pinned; // in pin order
    QList<ProjectRow> visible; // every other listed row, filtered and sorted
    QSet<QString> ambiguousTitles; // lower-cased display titles that more than one row shares

    // `rows` in the store's order; `pins` the pinned names; `query` absent while no search is
    // open (an open search, even empty, lists pinned projects among the others).
    static ProjectList build(const QList<ProjectRow> &rows, const QStringList &pins, const SidebarProjects &state,
        const std::optional<QString> &query);

    // Whether a listed row (pinned or visible) has exactly this name.
    bool contains(const QString &name) const;
    // The raw name where the display title is shared with another row, else the display title.
    QString title(const ProjectRow &row) const;

    bool operator==(const ProjectList &) const = default;
};

} // namespace gantrix
