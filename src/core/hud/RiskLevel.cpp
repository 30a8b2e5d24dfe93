/*
 * Normalizes the engine's risk word, then derives the badge text and the presence rule from the
 * normalized form.
 */
#include "core/hud/RiskLevel.h"

namespace gantrix {

RiskLevel RiskLevel::fromEngine(const QString &raw)
{
    RiskLevel level;
    level.m_normalized = raw.trimmed().toLower();
    return level;
}

QString RiskLevel::badgeLabel() const
{
    // Must come first: the fallback below reads at(0), which needs a non-empty string.
    if (m_normalized.isEmpty())
        return QStringLiteral("Elevated risk");
    if (m_normalized == QLatin1String("critical"))
        return QStringLiteral("Critical risk");
    if (m_normalized == QLatin1String("high"))
        return QStringLiteral("High risk");
    if (m_normalized == QLatin1String("medium"))
        return QStringLiteral("Medium risk");
    if (m_normalized == QLatin1String("low"))
        return QStringLiteral("Low risk");
    // Upper-case the first code point, which may be a surrogate pair.
    const qsizetype firstLength = m_normalized.at(0).isHighSurrogate() && m_normalized.size() > 1 ? 2 : 1;
    // An unknown word such as "severe" becomes "Severe risk".
    return m_normalized.left(firstLength).toUpper() + m_normalized.mid(firstLength) + QStringLiteral(" risk");
}

bool approvalNeedsPresenceCheck(bool requestRequiresTouchId, bool policyRequiresForCritical, const RiskLevel &risk)
{
    // The request's own flag is enough at any risk; the policy flag counts only together with a
    // critical one.
    return requestRequiresTouchId || (policyRequiresForCritical && risk.isCritical());
}

} // namespace gantrix
