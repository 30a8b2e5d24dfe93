#pragma once

#include "core/engine/StatusRecords.h"

#include <QString>

#include <optional>

namespace gantrix {

// What the workspace browser opens on: one workspace's detail, or the whole list.
struct WorkspaceRoute
{
    // Absent: the list.
    std::optional<ProjectRow> project;

    static WorkspaceRoute all() { return {}; }
    static WorkspaceRoute forProject(const ProjectRow &row) { return {row}; }

    bool isAll() const { return !project.has_value(); }
    // "project:" + the row's project, or "list".
    QString id() const;

    bool operator==(const WorkspaceRoute &) const = default;
};

} // namespace gantrix
