#pragma once

#include "core/store/AppPreferences.h"
#include "core/store/LaunchAtLoginStatus.h"
#include "core/engine/StatusRecords.h"
#include "core/foundation/SoftTone.h"

#include <QList>
#include <QString>

#include <optional>

namespace gantrix::settings {

// Below this content width the section picker tightens its segments (strictly below).
inline constexpr double kPickerTightBelow = 560;
// Below this content width rows built to stack put their control on a second line.
inline constexpr double kRowsStackBelow = 540;

double sectionPickerPadding(double contentWidth);
bool rowsStack(double contentWidth);

// One choice of a settings picker: the stored raw value and the label shown.
struct SettingsOption
{
    QString value;
    QString label;

    bool operator==(const SettingsOption &) const = default;
};

// Every case of the enumeration, in declaration order.
QList<SettingsOption> sectionOptions();
QList<SettingsOption> appearanceOptions();
QList<SettingsOption> pollOptions();
QList<SettingsOption> hudPositionOptions();
QList<SettingsOption> soundOptions();

struct BadgeLook
{
    QString text;
    SoftTone tone = SoftTone::neutral;

    bool operator==(const BadgeLook &) const = default;
};

// What one launch-at-login state shows on the Startup card.
struct LaunchAtLoginPresentation
{
    std::optional<BadgeLook> badge;
    QString subtitle;
    bool switchOn = false;
    bool switchEnabled = true;
    bool showOpenLoginItems = false;

    bool operator==(const LaunchAtLoginPresentation &) const = default;
};
LaunchAtLoginPresentation launchAtLoginPresentation(const LaunchAtLoginStatus &status);

// "HUD live" unless a status says the HUD is not connected. While this app's own approval
// socket is not listening (`socketFailure` says why), "Socket unavailable", whatever the
// engine last reported.
BadgeLook hudBadge(
    const std::optional<GantrixStatusPayload> &status, const std::optional<QString> &socketFailure = std::nullopt);
// The line under the HUD card's title while the approval socket is not listening; none while
// it listens. `socketPath` as shown (the home folder as "~").
std::optional<QString> approvalSocketNotice(const std::optional<QString> &socketFailure, const QString &socketPath);

// The mode's badge and the sentence under the mode control.
BadgeLook modeBadge(ProtectionMode mode);
QString modeDescription(ProtectionMode mode);

// The kernel sandbox row: its subtitle, and whether its switch can be used.
struct SandboxRow
{
    QString subtitle;
    bool enabled = false;
};
SandboxRow sandboxRow(const std::optional<GantrixStatusPayload> &status);

// The pricing card's source badge; none without a catalogue.
std::optional<BadgeLook> pricingBadge(const std::optional<GantrixStatusPayload> &status);
// The auto-sync switch: the catalogue's flag, on without one.
bool pricingAutoSyncShown(const std::optional<GantrixStatusPayload> &status);
// The "Pricing Registry Sync" subtitle at `nowMs`.
QString pricingSyncStatusLine(const std::optional<GantrixStatusPayload> &status, quint64 nowMs);
// "$%.2f" without the locale's decimal comma; a non-finite amount reads as 0, a huge one is clamped.
QString dollars2(double amount);

// The socket the engine reports, or the one this app listens on in the data directory.
QString socketPathShown(const std::optional<GantrixStatusPayload> &status, const QString &dataDirectory);
// "v" + the engine's version, or a dash while no status says which engine runs.
QString versionBadgeText(const std::optional<GantrixStatusPayload> &status);

} // namespace gantrix::settings
