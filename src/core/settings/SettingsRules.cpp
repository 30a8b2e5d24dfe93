/*
 * Turns settings values, widths and the engine's optional status into the texts, badges and switch
 * states that the settings show. The functions keep no state: the current time, the width and a
 * socket failure all come in as arguments. The picker lists share one template that pairs each
 * enumerator's raw value with its label. Functions that read the status treat a missing one as a
 * normal case and fall back to a fixed answer before they touch a field.
 */
#include "core/settings/SettingsRules.h"

#include "core/foundation/GantrixFormat.h"
#include "core/foundation/ModePresentation.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace gantrix::settings {

// The limit itself is not tight: 560 gives 14, 559 gives 9.
double sectionPickerPadding(double contentWidth)
{
    return contentWidth < kPickerTightBelow ? 9 : 14;
}

// A width from 540 up to just under 560 tightens the picker but keeps the rows on one line.
bool rowsStack(double contentWidth)
{
    return contentWidth < kRowsStackBelow;
}

namespace {

// The raw value comes through a callable because rawValue is overloaded and its bare name could
// not be deduced as an argument; it also lets a caller convert a raw value that is not text.
template <typename E, typename Raw> QList<SettingsOption> optionsOf(const QList<E> &cases, Raw raw)
{
    QList<SettingsOption> out;
    for (E e : cases)
        out.append({raw(e), displayLabel(e)});
    return out;
}

} // namespace

QList<SettingsOption> sectionOptions()
{
    return optionsOf(allSettingsSections(), [](SettingsSection s) { return rawValue(s); });
}

QList<SettingsOption> appearanceOptions()
{
    return optionsOf(allAppAppearances(), [](AppAppearance a) { return rawValue(a); });
}

QList<SettingsOption> pollOptions()
{
    // The raw value is a number of seconds, so the option values are the texts "2", "4" and "10"
    // and a choice has to be turned back into a number.
    return optionsOf(allPollIntervals(), [](PollIntervalOption p) { return QString::number(rawValue(p)); });
}

QList<SettingsOption> hudPositionOptions()
{
    return optionsOf(allHudPositions(), [](HudPosition p) { return rawValue(p); });
}

QList<SettingsOption> soundOptions()
{
    return optionsOf(allApprovalAlertSounds(), [](ApprovalAlertSound s) { return rawValue(s); });
}

// The values after the subtitle are, in order, switchOn, switchEnabled and showOpenLoginItems.
LaunchAtLoginPresentation launchAtLoginPresentation(const LaunchAtLoginStatus &status)
{
    switch (status.kind()) {
    case LaunchAtLoginStatus::Kind::Enabled:
        return {BadgeLook{"Active", SoftTone::success}, "Starts corvantix automatically when you sign in.", true, true,
            false};
    case LaunchAtLoginStatus::Kind::Disabled:
        return {std::nullopt,
            "Register corvantix as a login item (an autostart entry) so agents stay protected after reboot.", false,
            true, false};
    case LaunchAtLoginStatus::Kind::RequiresApproval:
        // The switch shows on although approval is still pending, and this is the one state that
        // offers the way to the login items.
        return {BadgeLook{"Needs approval", SoftTone::warning}, "Approve corvantix in your desktop's startup settings.",
            true, true, true};
    case LaunchAtLoginStatus::Kind::Unavailable:
        // Leaves the switch so that the function ends in a return. With no default label, a
        // compiler that warns about unhandled enumerators can point out a new kind.
        break;
    }
    return {BadgeLook{"App bundle required", SoftTone::neutral}, status.message(), false, false, false};
}

BadgeLook hudBadge(const std::optional<GantrixStatusPayload> &status, const std::optional<QString> &socketFailure)
{
    // Tested first so that it overrides the status. An empty reason still counts as a failure,
    // because the optional is tested and not its text.
    if (socketFailure)
        return {"Socket unavailable", SoftTone::danger};
    if (status && !status->hudConnected)
        return {"HUD offline", SoftTone::neutral};
    return {"HUD live", SoftTone::success};
}

std::optional<QString> approvalSocketNotice(const std::optional<QString> &socketFailure, const QString &socketPath)
{
    if (!socketFailure)
        return std::nullopt;
    QString text = QStringLiteral("Approval requests cannot reach corvantix: the approval socket ") + socketPath
        + QStringLiteral(" could not be opened");
    // An empty reason leaves out the brackets, so the sentence still reads well.
    if (!socketFailure->isEmpty())
        text += QStringLiteral(" (") + *socketFailure + QLatin1Char(')');
    return text + QStringLiteral(". corvantix tries again whenever its data folder changes.");
}

BadgeLook modeBadge(ProtectionMode mode)
{
    return {modeLabel(mode), modeTone(mode)};
}

QString modeDescription(ProtectionMode mode)
{
    switch (mode) {
    case ProtectionMode::active:
        return QStringLiteral("Allows normal development commands while scrubbing secrets and prompting on "
                              "destructive operations.");
    case ProtectionMode::readOnly:
        return QStringLiteral(
            "Blocks all mutating commands so agents can safely inspect code and logs without editing files.");
    case ProtectionMode::strict:
        return QStringLiteral("Requires explicit HUD approval for every write, network call, or system change.");
    case ProtectionMode::paused:
        break;
    }
    return QStringLiteral("Temporarily pauses firewall blocking while continuing to log command activity.");
}

SandboxRow sandboxRow(const std::optional<GantrixStatusPayload> &status)
{
    // A missing status gives the same row as a missing sandbox, so the switch stays disabled until
    // a status reports one.
    if (status && status->sandboxAvailable)
        return {
            QStringLiteral("Restrict child commands to approved workspace roots using the engine's kernel sandbox."),
            true};
    return {QStringLiteral("Kernel sandbox unavailable on this system."), false};
}

std::optional<BadgeLook> pricingBadge(const std::optional<GantrixStatusPayload> &status)
{
    if (!status || !status->pricingCatalog)
        return std::nullopt;
    const PricingCatalogSummary &c = *status->pricingCatalog;
    // The comparison is exact; any other source is shown as live with its own name behind it.
    const QString text = c.source == QLatin1String("embedded-baseline") ? QStringLiteral("Offline baseline")
                                                                        : QStringLiteral("Live \u00b7 ") + c.source;
    return BadgeLook{text, c.stale ? SoftTone::warning : SoftTone::success};
}

bool pricingAutoSyncShown(const std::optional<GantrixStatusPayload> &status)
{
    // Only a catalogue that says otherwise turns this off.
    return !status || !status->pricingCatalog || status->pricingCatalog->autoSync;
}

QString dollars2(double amount)
{
    // The finite test has to come before the clamp, which would pass NaN through and turn infinity
    // into 1e15 instead of 0. A negative amount keeps its sign after the dollar sign: -3.5 gives
    // "$-3.50".
    const double v = std::isfinite(amount) ? std::clamp(amount, -1e15, 1e15) : 0.0;
    return QLatin1Char('$') + formatFixed(v, 2);
}

QString pricingSyncStatusLine(const std::optional<GantrixStatusPayload> &status, quint64 nowMs)
{
    if (!status || !status->pricingCatalog)
        return QStringLiteral("Tracks official provider rates locally in pricing.json with ETag caching.");
    const PricingCatalogSummary &c = *status->pricingCatalog;
    // Zero means no check has happened; passed on as a time, it would read as an age counted from
    // the epoch.
    const QString age = c.checkedAtMs == 0
        ? QStringLiteral("not synced yet")
        : QStringLiteral("checked ") + GantrixFormat::safeRelativeTimeMs(c.checkedAtMs, nowMs);
    QString trigger = c.lastTrigger;
    // Makes the identifier readable: "a_b" is shown as "a b".
    trigger.replace(QLatin1Char('_'), QLatin1Char(' '));
    const QString models = QString::number(c.trackedModels) + QStringLiteral(" models \u00b7 ");
    // The test guards constFirst(), which needs a non-empty list. Only the first record is shown,
    // and it takes the place of the TTL, as in "(a b) · last change: X $3.00 -> $2.50/M".
    if (!c.recentChanges.isEmpty()) {
        const PricingChangeRecord &change = c.recentChanges.constFirst();
        return models + age + QStringLiteral(" (") + trigger + QStringLiteral(") \u00b7 last change: ")
            + change.toolName + QLatin1Char(' ') + dollars2(change.oldUsdPerMillion) + QStringLiteral(" -> ")
            + dollars2(change.newUsdPerMillion) + QStringLiteral("/M");
    }
    return models + age + QStringLiteral(" \u00b7 trigger: ") + trigger + QStringLiteral(" \u00b7 TTL ")
        + QString::number(c.ttlHours) + QLatin1Char('h');
}

QString socketPathShown(const std::optional<GantrixStatusPayload> &status, const QString &dataDirectory)
{
    // A status with an empty path is treated like no status, so the row is not left blank.
    if (status && !status->socketPath.isEmpty())
        return status->socketPath;
    return QDir(dataDirectory).filePath(QStringLiteral("approval.sock"));
}

QString versionBadgeText(const std::optional<GantrixStatusPayload> &status)
{
    if (status && !status->version.isEmpty())
        return QLatin1Char('v') + status->version;
    // An em dash, also used when a status carries an empty version.
    return QStringLiteral("\u2014");
}

} // namespace gantrix::settings
