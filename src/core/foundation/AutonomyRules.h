#pragma once

#include "core/engine/PolicyRecords.h"
#include "core/foundation/SoftTone.h"

#include <QList>
#include <QString>

#include <optional>

namespace gantrix {

// The four per-action guards and the policy flag each stands for.
enum class AutonomyGuard { destructiveCommands, forcePush, pipeToShell, sensitivePaths };

inline constexpr std::array<AutonomyGuard, 4> kAllAutonomyGuards{AutonomyGuard::destructiveCommands,
    AutonomyGuard::forcePush, AutonomyGuard::pipeToShell, AutonomyGuard::sensitivePaths};

// The guard is on when its flag is true.
bool guardFlag(const PolicyConfig &policy, AutonomyGuard guard);

// One kind of agent action the autonomy dial sorts.
struct AutonomyActionItem
{
    QString id;
    QString title;
    QString detail;
    QString icon; // a symbol name
    std::optional<QString> riskLabel;
    std::optional<SoftTone> riskTone;
    std::optional<AutonomyGuard> guardKind;
    bool isMutating = false;

    bool operator==(const AutonomyActionItem &) const = default;
};

// The seven actions, in the order every list built from them keeps.
const QList<AutonomyActionItem> &autonomyActionTable();

// Runs on its own / asks or blocks first, for a mode and the policy's guard flags. Every
// item of the table lands in exactly one of the two, in table order.
QList<AutonomyActionItem> autonomousItems(ProtectionMode mode, const PolicyConfig &policy);
QList<AutonomyActionItem> gatedItems(ProtectionMode mode, const PolicyConfig &policy);

// A row's pin is editable only in Active mode and only for a guarded action.
bool pinEditable(const AutonomyActionItem &item, ProtectionMode mode);
// The pin's tooltip for its state.
QString pinTooltip(const AutonomyActionItem &item, ProtectionMode mode, bool pinned);

// The dial's texts and tones.
QString modeDescription(ProtectionMode mode);
QString gatedGroupTitle(ProtectionMode mode);
SoftTone gatedCountTone(ProtectionMode mode, qsizetype count);
// The first group's empty text, and the second's for the mode (see the .cpp for Active).
QString autonomousEmptyText();
QString gatedEmptyText(ProtectionMode mode);

} // namespace gantrix
