/*
 * Sorts a fixed table of agent actions into those that run on their own and those that are asked
 * about or blocked first, given a protection mode and a policy's guard flags, and supplies the
 * wording and tones shown with them. One private test makes the decision; both lists filter the
 * table with it, one keeping its yes and the other its no, so they cannot overlap or drop a row.
 * Policy flags are read through a single guard-to-flag mapping. Nothing here stores state or
 * changes the policy.
 */
#include "core/foundation/AutonomyRules.h"

#include "core/foundation/ModePresentation.h"

namespace gantrix {

bool guardFlag(const PolicyConfig &policy, AutonomyGuard guard)
{
    // There is no default case, so a compiler with switch warnings on can point out a newly added
    // guard; a value outside the enum falls through to false, meaning unguarded.
    switch (guard) {
    case AutonomyGuard::destructiveCommands:
        return policy.promptDestructive;
    case AutonomyGuard::forcePush:
        return policy.guardForcePush;
    case AutonomyGuard::pipeToShell:
        return policy.guardPipeToShell;
    case AutonomyGuard::sensitivePaths:
        return policy.guardSensitivePaths;
    }
    return false;
}

const QList<AutonomyActionItem> &autonomyActionTable()
{
    // Built once on first use and then shared by reference. Row order is display order, because
    // both filters append in sequence. The last four fields of a row are risk label, risk tone,
    // guard and the mutating flag.
    static const QList<AutonomyActionItem> table{
        {"read-files", "Read files & git status", "Non-mutating repository inspection and search",
            "doc.text.magnifyingglass", std::nullopt, std::nullopt, std::nullopt, false},
        {"run-tests", "Run tests & builds", "Local build, lint, and test suites", "play.circle", std::nullopt,
            std::nullopt, std::nullopt, true},
        {"edit-commit", "Edit files & commit", "Write workspace files and create local commits", "pencil.line",
            QStringLiteral("Mutating"), SoftTone::info, std::nullopt, true},
        {"force-push", "Force push & git reset", "Commands that rewrite remote or local git history",
            "arrow.uturn.backward.circle", QStringLiteral("Risky"), SoftTone::warning, AutonomyGuard::forcePush, true},
        {"delete-files", "Delete files (rm -rf)", "Recursive deletion, sudo, chmod, and launchctl", "trash",
            QStringLiteral("Destructive"), SoftTone::danger, AutonomyGuard::destructiveCommands, true},
        {"pipe-shell", "Pipe to shell (curl | sh)", "Remote scripts piped directly into a shell", "terminal",
            QStringLiteral("Destructive"), SoftTone::danger, AutonomyGuard::pipeToShell, true},
        {"sensitive-paths", "Touch .env & SSH keys", "Access ~/.ssh, ~/.aws, Keychain, or credentials", "key",
            QStringLiteral("Risky"), SoftTone::warning, AutonomyGuard::sensitivePaths, true},
    };
    return table;
}

namespace {
bool runsOnItsOwn(const AutonomyActionItem &item, ProtectionMode mode, const PolicyConfig &policy)
{
    // Paused ignores guards entirely. Active looks only at the guard, so an unguarded mutating row
    // such as edit-commit still runs. Read-only and strict ignore the policy flags, which leaves
    // read-files as the one row that passes. With only guardForcePush set, Active gates force-push
    // and lets the other six run.
    switch (mode) {
    case ProtectionMode::paused:
        return true;
    case ProtectionMode::active:
        // The guard is tested for presence first, so the dereference is never reached for an
        // unguarded row.
        return !item.guardKind || !guardFlag(policy, *item.guardKind);
    case ProtectionMode::readOnly:
    case ProtectionMode::strict:
        return !item.isMutating && !item.guardKind;
    }
    return false;
}
} // namespace

QList<AutonomyActionItem> autonomousItems(ProtectionMode mode, const PolicyConfig &policy)
{
    QList<AutonomyActionItem> out;
    for (const auto &item : autonomyActionTable())
        if (runsOnItsOwn(item, mode, policy))
            out.append(item);
    return out;
}

QList<AutonomyActionItem> gatedItems(ProtectionMode mode, const PolicyConfig &policy)
{
    QList<AutonomyActionItem> out;
    for (const auto &item : autonomyActionTable())
        if (!runsOnItsOwn(item, mode, policy))
            out.append(item);
    return out;
}

bool pinEditable(const AutonomyActionItem &item, ProtectionMode mode)
{
    // Guard flags affect the sorting in Active mode alone, so a pin changed in another mode would
    // have no visible effect there.
    return item.guardKind.has_value() && mode == ProtectionMode::active;
}

QString pinTooltip(const AutonomyActionItem &item, ProtectionMode mode, bool pinned)
{
    // Checked before the pin state, so `pinned` has no influence on the text of a row that cannot
    // be edited.
    if (!pinEditable(item, mode))
        return QStringLiteral("Switch to Active mode to customize per-action guard pins");
    if (pinned)
        return QStringLiteral("Unpin guard (allow ") + item.title.toLower() + QStringLiteral(" in Active mode)");
    return QStringLiteral("Pin guard to always ask first");
}

QString modeDescription(ProtectionMode mode)
{
    switch (mode) {
    case ProtectionMode::active:
        return QStringLiteral("Scrubs secrets, compresses verbose output, and prompts before destructive commands.");
    case ProtectionMode::readOnly:
        return QStringLiteral("Blocks all file writes, deletions, git mutations, and destructive actions immediately.");
    case ProtectionMode::strict:
        return QStringLiteral(
            "Requires interactive approval for every mutating command and fails closed if HUD is offline.");
    case ProtectionMode::paused:
        return QStringLiteral(
            "Firewall rules are temporarily bypassed while telemetry and output compression remain available.");
    }
    return {};
}

QString gatedGroupTitle(ProtectionMode mode)
{
    return mode == ProtectionMode::readOnly ? QStringLiteral("Blocked automatically")
                                            : QStringLiteral("Asks or blocks first");
}

SoftTone gatedCountTone(ProtectionMode mode, qsizetype count)
{
    // An empty group is neutral in any mode, so this must come before the mode test.
    if (count == 0)
        return SoftTone::neutral;
    return mode == ProtectionMode::readOnly ? SoftTone::info : SoftTone::warning;
}

QString autonomousEmptyText()
{
    return QStringLiteral("Every mutating action requires intervention in this mode.");
}

QString gatedEmptyText(ProtectionMode mode)
{
    // In Active mode with every guard unpinned the firewall is still running: say what is true.
    if (mode == ProtectionMode::active)
        return QStringLiteral("No guard is pinned. Secrets are still scrubbed and output compressed.");
    // Read-only and strict always gate the six mutating rows, so with the present table only a
    // paused firewall reaches this text with an empty group.
    return QStringLiteral("Firewall is paused. Telemetry and redaction stay active.");
}

} // namespace gantrix
