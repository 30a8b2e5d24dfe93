#pragma once

#include "core/store/CommandHistory.h"
#include "core/engine/PolicyRecords.h"
#include "core/foundation/SoftTone.h"

#include <QString>

#include <optional>

namespace gantrix {

class AppState;
struct ProjectList;
struct SidebarProjects;

// The sidebar's resize strip: widths it may produce and what it reads out.
namespace SidebarWidth {

constexpr double minimum = 168;
constexpr double reset = 208;
constexpr double adjustStep = 12;

// A drag or an adjustment: round half away from zero, then at least 168, then at most `maximum`
// (so a maximum below 168 wins).
double clamp(double width, double maximum);
// The live width of a drag that began at `origin` and has moved `translation` points.
double dragged(double origin, double translation, double maximum);
// The accessibility adjust actions: one step up or down from `width`.
double incremented(double width, double maximum);
double decremented(double width, double maximum);
// "208 points": the width truncated to a whole number.
QString accessibilityValue(double width);

} // namespace SidebarWidth

// The sidebar's one-line engine status.
struct SidebarStatusLine
{
    QString text;
    QString symbol; // "checkmark.shield" or "shield.lefthalf.filled"
    // The icon's tone; none while connecting, when the icon takes the sidebar's secondary grey.
    std::optional<SoftTone> iconTone;
    QString toolTip;

    bool operator==(const SidebarStatusLine &) const = default;
};

struct SidebarStatusInput
{
    bool hasStatus = false;
    bool statusUnavailable = false;
    bool hudConnected = true; // the status's flag; ignored without a status
    bool approvalActive = false;
    ProtectionMode mode = ProtectionMode::active;
    QString version; // empty without a status
};

SidebarStatusLine sidebarStatusLine(const SidebarStatusInput &input);
SidebarStatusInput sidebarStatusInput(const AppState &state);

// Requests waiting for an answer: the queue plus the active one.
int pendingApprovalCount(const AppState &state);

// The tab rows' symbol names.
QString tabSymbol(CommandTab tab);

// Whether the current place is a project's "Audit log" link rather than a tab: it carries an
// audit project that is expanded and listed.
bool isInProject(const CommandHistory::Location &location, const SidebarProjects &projects, const ProjectList &list);

} // namespace gantrix
