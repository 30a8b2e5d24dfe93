/*
 * Builds a route's text id; the prefix keeps a project named "list" distinct.
 */
#include "core/commandcenter/sidebar/WorkspaceRoute.h"

namespace gantrix {

QString WorkspaceRoute::id() const
{
    return project ? QStringLiteral("project:") + project->project : QStringLiteral("list");
}

} // namespace gantrix
