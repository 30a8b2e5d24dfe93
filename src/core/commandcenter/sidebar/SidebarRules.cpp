/*
 * Works out the sidebar's resize widths, status line, pending count and tab symbols, and whether a
 * location belongs to a listed project. For the status, sidebarStatusInput first copies the needed
 * facts out of AppState, and sidebarStatusLine then decides from that copy alone. The drag and
 * step functions end in clamp, so they share its rounding and limits.
 */
#include "core/commandcenter/sidebar/SidebarRules.h"

#include "core/commandcenter/sidebar/ProjectListRules.h"
#include "core/store/AppState.h"
#include "core/foundation/ModePresentation.h"

#include <algorithm>
#include <cmath>

namespace gantrix {

namespace SidebarWidth {

double clamp(double width, double maximum)
{
    // The nesting has a defined result even when `maximum` is below `minimum`, which std::clamp
    // does not allow: 200 with a maximum of 150 gives 150. `maximum` itself is not rounded, so a
    // fractional limit can be returned.
    return std::min(maximum, std::max(minimum, std::round(width)));
}

double dragged(double origin, double translation, double maximum)
{
    // `translation` counts from the start of the drag; passing the last dragged width as `origin`
    // would add the same movement twice.
    return clamp(origin + translation, maximum);
}

double incremented(double width, double maximum)
{
    return clamp(width + adjustStep, maximum);
}

double decremented(double width, double maximum)
{
    // A step past the limit stops on it: 175 - 12 = 163 becomes 168.
    return clamp(width - adjustStep, maximum);
}

QString accessibilityValue(double width)
{
    return QString::number(qint64(std::trunc(width))) + QStringLiteral(" points");
}

} // namespace SidebarWidth

SidebarStatusLine sidebarStatusLine(const SidebarStatusInput &in)
{
    SidebarStatusLine line;
    // Having no status yet is not offline by itself; that case is "Connecting…" below.
    const bool offline = in.statusUnavailable || (in.hasStatus && !in.hudConnected);
    line.symbol = in.approvalActive ? QStringLiteral("shield.lefthalf.filled") : QStringLiteral("checkmark.shield");

    SoftTone tone;
    // An approval outranks offline, and offline outranks the mode. The text below is chosen in the
    // same order, so tone and words agree.
    if (in.approvalActive) {
        tone = SoftTone::warning;
    } else if (offline) {
        tone = SoftTone::danger;
    } else {
        tone = modeTone(in.mode);
    }

    if (!in.hasStatus && !in.statusUnavailable) {
        line.text = QStringLiteral("Connecting…");
    } else {
        line.iconTone = tone;
        if (in.approvalActive)
            line.text = QStringLiteral("Approval pending");
        else if (offline)
            line.text = QStringLiteral("Offline");
        else
            line.text = modeLabel(in.mode);
    }
    line.toolTip = QStringLiteral("corvantix ") + in.version + QStringLiteral(" · ") + line.text;
    return line;
}

SidebarStatusInput sidebarStatusInput(const AppState &state)
{
    SidebarStatusInput in;
    in.hasStatus = state.status().has_value();
    in.statusUnavailable = state.statusUnavailable();
    in.hudConnected = state.status() ? state.status()->hudConnected : true;
    in.approvalActive = state.activeApproval().has_value();
    in.mode = state.policy().mode;
    in.version = state.status() ? state.status()->version : QString();
    return in;
}

int pendingApprovalCount(const AppState &state)
{
    // With two requests queued and one active this gives 3.
    return int(state.approvalQueue().size()) + (state.activeApproval() ? 1 : 0);
}

QString tabSymbol(CommandTab tab)
{
    switch (tab) {
    case CommandTab::Overview:
        return QStringLiteral("chart.bar");
    case CommandTab::Agents:
        return QStringLiteral("square.grid.2x2");
    case CommandTab::Firewall:
        return QStringLiteral("shield");
    case CommandTab::Rewind:
        return QStringLiteral("arrow.counterclockwise");
    case CommandTab::Vault:
        return QStringLiteral("lock.doc");
    case CommandTab::Settings:
        return QStringLiteral("gearshape");
    }
    return {};
}

bool isInProject(const CommandHistory::Location &location, const SidebarProjects &projects, const ProjectList &list)
{
    // The optional is tested first because the other operands dereference it. The list is asked
    // too, since `expanded` can still hold a project that has left it.
    return location.auditProject && projects.expanded.contains(*location.auditProject)
        && list.contains(*location.auditProject);
}

} // namespace gantrix
