#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace gantrix {

struct ProjectRow;

// The workspaces that have a live agent session now.
struct ConnectedWorkspaces
{
    QSet<QString> names;

    bool operator==(const ConnectedWorkspaces &) const = default;

    // Runs off the main thread and never throws. None when the agents' session databases
    // cannot be read. Until workspace discovery is built this finds nothing and yields none.
    static std::optional<ConnectedWorkspaces> load();

    // One row per live name: the first usage row of that project, or a row of zeros; most
    // commands first, ties by name in the locale's order.
    QList<ProjectRow> rows(const QList<ProjectRow> &history) const;
};

} // namespace gantrix
