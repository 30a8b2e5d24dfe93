/*
 * Chooses the tray symbol and text from its arguments alone, so the caller must ask again when one
 * of them changes.
 */
#include "core/app/MenuBarStatus.h"

#include "core/foundation/GantrixFormat.h"

namespace gantrix {

MenuBarStatus menuBarStatus(bool approvalPending, ProtectionMode mode, std::optional<quint64> tokensSaved)
{
    if (approvalPending)
        return {QStringLiteral("exclamationmark.shield.fill"), QStringLiteral("Approve")};
    // None and zero both count as no savings, which also guards the dereferences below: Active
    // with 0 shows "Active", with 1 the compact figure.
    const bool hasSavings = tokensSaved && *tokensSaved != 0;
    switch (mode) {
    case ProtectionMode::active:
        return {QStringLiteral("shield.checkered"),
            hasSavings ? Formatters::compactTokens(*tokensSaved) : QStringLiteral("Active")};
    case ProtectionMode::readOnly:
        return {QStringLiteral("lock.shield.fill"), QStringLiteral("Read-Only")};
    case ProtectionMode::strict:
        return {QStringLiteral("shield.lefthalf.filled"),
            hasSavings ? Formatters::compactTokens(*tokensSaved) : QStringLiteral("Strict")};
    case ProtectionMode::paused:
        return {QStringLiteral("shield.slash"), QStringLiteral("Paused")};
    }
    // A mode outside the cases reads as Active, without the savings figure.
    return {QStringLiteral("shield.checkered"), QStringLiteral("Active")};
}

} // namespace gantrix
