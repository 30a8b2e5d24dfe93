#pragma once

#include "core/engine/ApprovalMessages.h"

#include <QString>

#include <optional>

namespace gantrix {

// How a shown request ended, and the one answer the engine gets for it.
struct ResolvedOutcome
{
    enum class Kind { approved, blocked, lockedReadOnly, timedOut };

    Kind kind = Kind::timedOut;
    std::optional<QString> pattern; // approved only: the allowlisted pattern, never empty
    QString project; // approved only

    static ResolvedOutcome approved(std::optional<QString> pattern, QString project);
    static ResolvedOutcome blocked() { return {Kind::blocked, {}, {}}; }
    static ResolvedOutcome lockedReadOnly() { return {Kind::lockedReadOnly, {}, {}}; }
    static ResolvedOutcome timedOut() { return {Kind::timedOut, {}, {}}; }

    bool hasPattern() const { return pattern.has_value(); }
    ApprovalResponse response() const;
    // "Approved & allowlisted", "Approved", "Blocked", "Locked Read-Only", "Timed out".
    QString title() const;

    bool operator==(const ResolvedOutcome &) const = default;
};

} // namespace gantrix
