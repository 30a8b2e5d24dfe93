#pragma once

#include <QString>

namespace gantrix {

// The engine's risk word, trimmed and lower-cased once on arrival. Every rule that looks at a
// risk (badge label, tone, the Touch ID policy) reads this one value, so " Critical\n" can never
// be "critical" for one rule and something else for another.
class RiskLevel
{
public:
    RiskLevel() = default;
    static RiskLevel fromEngine(const QString &raw);

    const QString &normalized() const { return m_normalized; }
    bool isCritical() const { return m_normalized == QLatin1String("critical"); }

    // "Critical risk", "High risk", …; "Elevated risk" for an empty word; otherwise the word
    // capitalised, followed by " risk".
    QString badgeLabel() const;

    bool operator==(const RiskLevel &) const = default;

private:
    QString m_normalized;
};

// Approving needs the device owner when the engine asks for it, or when the policy guards
// critical commands and this one is critical.
bool approvalNeedsPresenceCheck(bool requestRequiresTouchId, bool policyRequiresForCritical, const RiskLevel &risk);

} // namespace gantrix
