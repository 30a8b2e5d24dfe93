/*
 * Maps how a request ended to the engine's answer and a title, both switching on the kind and, for
 * an approval, on whether a pattern is present.
 */
#include "core/hud/ResolvedOutcome.h"

namespace gantrix {

ResolvedOutcome ResolvedOutcome::approved(std::optional<QString> pattern, QString project)
{
    // An empty pattern counts as none; otherwise response() would send allowRepo with an empty
    // pattern.
    if (pattern && pattern->isEmpty())
        pattern.reset();
    return {Kind::approved, std::move(pattern), std::move(project)};
}

ApprovalResponse ResolvedOutcome::response() const
{
    ApprovalResponse r;
    switch (kind) {
    case Kind::approved:
        if (pattern) {
            r.decision = ApprovalDecision::allowRepo;
            r.pattern = *pattern;
            r.reason = QStringLiteral("Allowlisted '") + *pattern + QStringLiteral("' in ") + project;
        } else {
            r.decision = ApprovalDecision::allowOnce;
            r.reason = QStringLiteral("Allowed once");
        }
        break;
    case Kind::blocked:
        r.decision = ApprovalDecision::deny;
        r.reason = QStringLiteral("Blocked by user");
        break;
    case Kind::lockedReadOnly:
        r.decision = ApprovalDecision::lockReadOnly;
        r.reason = QStringLiteral("Switched to Read-Only mode");
        break;
    // No answer in time is a refusal: the decision equals that of blocked, and only the reason
    // differs.
    case Kind::timedOut:
        r.decision = ApprovalDecision::deny;
        r.reason = QStringLiteral("Approval timed out");
        break;
    }
    return r;
}

QString ResolvedOutcome::title() const
{
    switch (kind) {
    case Kind::approved:
        return pattern ? QStringLiteral("Approved & allowlisted") : QStringLiteral("Approved");
    case Kind::blocked:
        return QStringLiteral("Blocked");
    case Kind::lockedReadOnly:
        return QStringLiteral("Locked Read-Only");
    case Kind::timedOut:
        return QStringLiteral("Timed out");
    }
    // Reached only if kind holds a value outside the enum, as every enumerator returns above.
    return {};
}

} // namespace gantrix
