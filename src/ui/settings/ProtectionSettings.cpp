/*
 * Builds one card for the protection mode and its guard switches and one for pricing and
 * installation defaults. The guards come from a table that supplies both the flag a switch writes
 * and the policy field sync() reads back, so the two directions stay paired. Callbacks write to
 * m_state; sync() refreshes everything and leaves the pricing picker to syncPicker() and the check
 * button to syncCheckNow(). The constructor's final sync() is more than a refresh, because it also
 * creates the pricing picker.
 */
#include "ui/settings/ProtectionSettings.h"

#include "core/store/AppState.h"
#include "ui/foundation/PopoverSwitch.h"
#include "ui/settings/SettingsForms.h"
#include "ui/settings/SettingsOptions.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/GroupDivider.h"
#include "ui/foundation/PricingModelPicker.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/ProgressSpinner.h"
#include "ui/foundation/SegmentedControls.h"
#include "ui/foundation/SymbolLabel.h"

#include <QHBoxLayout>

#include <QDateTime>
#include <QVBoxLayout>

namespace gantrix {

namespace {

// Describes one guard for both directions: flag names what to change in the store, and value is a
// pointer to the PolicyConfig member that holds the current state. They must refer to the same
// setting, or a switch would show one guard and change another.
struct GuardRow
{
    const char *title;
    const char *icon;
    const char *subtitle; // empty: the sandbox row, whose subtitle follows the status
    PolicyFlag flag;
    bool PolicyConfig::*value;
};

// The order here is the order on screen and also the index into m_guards, so entry i always
// belongs to switch i.
const GuardRow kGuards[] = {
    {"Secret Scrubber", "eye.slash", "Redact API keys, tokens, and private keys before tool output reaches models.",
        PolicyFlag::secretRedaction, &PolicyConfig::secretRedaction},
    {"Approve Destructive Commands", "hand.raised",
        "Pause high-risk shell commands and require explicit approval in the HUD.", PolicyFlag::promptDestructive,
        &PolicyConfig::promptDestructive},
    {"Kernel Sandbox", "lock.shield", "", PolicyFlag::kernelSandbox, &PolicyConfig::kernelSandbox},
    {"Auto Checkpoints", "arrow.counterclockwise.circle",
        "Snapshot modified repos with zero-copy clones before risky runs.", PolicyFlag::autoCheckpoint,
        &PolicyConfig::autoCheckpoint},
};
// Zero-based position of the Kernel Sandbox entry above. Adding or moving an entry before it means
// changing this number, or the status subtitle and enabled state would go to another guard.
constexpr int kSandboxGuard = 2;

constexpr struct
{
    int modeBlockPadding = 14;
    int modeBlockSpacing = 10;
    int checkNowSpacing = 5;
} kMetrics;

// The divider under the mode block starts as far in as the block's text; those between guards
// start past the icon column, as in every settings card.
constexpr GroupDividerStyle kUnderModeBlock{.leadingInset = kMetrics.modeBlockPadding};

constexpr SymbolStyle kCheckSymbol{.pointSize = 10.5};
// Takes the arrow's place while the check runs, at about its size.
constexpr SpinnerStyle kCheckSpinner = [] {
    SpinnerStyle s = spinners::kRegular;
    s.scale = 0.72;
    return s;
}();

// A clock set before 1970 gives a negative count, which would wrap to a huge number when made
// unsigned: -1 would become 18446744073709551615. Such values become 0 instead.
quint64 wallClockMs()
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    return ms > 0 ? quint64(ms) : 0;
}

} // namespace

ProtectionSettings::ProtectionSettings(AppState &state, QWidget *parent)
    : SettingsSectionView(state, parent)
    , m_nowMs(wallClockMs)
{
    m_modeCard = new SettingsCard(QStringLiteral("Firewall Mode & Core Guards"));
    auto *modeBlock = new QWidget;
    auto *modeLayout = new QVBoxLayout(modeBlock);
    modeLayout->setContentsMargins(
        kMetrics.modeBlockPadding, kMetrics.modeBlockPadding, kMetrics.modeBlockPadding, kMetrics.modeBlockPadding);
    modeLayout->setSpacing(kMetrics.modeBlockSpacing);
    modeLayout->addWidget(new GantrixLabel(QStringLiteral("Protection Mode"), GantrixType::bodyMedium));
    m_mode = new ModeSegmentedControl(
        m_state.policy().mode, segmented::kMode, [this](ProtectionMode mode) { m_state.setMode(mode); });
    modeLayout->addWidget(m_mode, 0, Qt::AlignLeft);
    m_description = new GantrixLabel(GantrixType::detail);
    m_description->setWordWrap(true);
    modeLayout->addWidget(m_description);
    m_modeCard->addRow(modeBlock, false);
    bool first = true;
    for (const GuardRow &g : kGuards) {
        // Capturing g by reference works after the loop has ended because it refers to an element
        // of the static kGuards array, not to a copy made for this pass.
        auto *sw = settingsSwitch([this, &g](bool on) { m_state.updateToggle(g.flag, on); });
        auto *row = new SettingsRow(
            QString::fromLatin1(g.icon), QString::fromLatin1(g.title), QString::fromLatin1(g.subtitle), sw);
        // Comparing addresses picks out the table entry at kSandboxGuard. Its row is remembered
        // because its subtitle is empty in the table and is set by sync().
        if (&g == &kGuards[kSandboxGuard])
            m_sandboxRow = row;
        // Only the first guard has the mode block above it, so only its divider uses that block's
        // inset.
        m_modeCard->addRow(row, true, first ? kUnderModeBlock : dividers::kPastFormIcon);
        first = false;
        m_guards.append(sw);
    }
    addCard(m_modeCard);

    m_pricingCard = new SettingsCard(QStringLiteral("Token Economics & Dynamic Pricing"));
    // Created without a control. syncPicker() supplies the picker during the final sync(), once
    // the preset and tool list have been read.
    m_pickerRow = new SettingsRow(QStringLiteral("dollarsign.circle"), QStringLiteral("Token Pricing Tool"),
        QStringLiteral("Live tool-wise rate used to estimate USD savings across Overview and telemetry."), nullptr,
        true);
    trackStacking(m_pickerRow);
    m_pricingCard->addRow(m_pickerRow, false);
    m_autoSync = settingsSwitch([this](bool on) { m_state.setPricingAutoSync(on); });
    m_pricingCard->addRow(new SettingsRow(QStringLiteral("bolt.badge.clock"),
        QStringLiteral("Auto-Sync Prices on Events"),
        QStringLiteral("Automatically checks official provider registries (via HTTP ETag) on launch, wake, reconnect, "
                       "file changes, or unseen models."),
        m_autoSync));
    // The button's own label is empty because the widget built below provides its content, letting
    // an arrow, a spinner and changing text share one button.
    m_checkNow = quietActionButton(
        QString(), [this] { m_state.triggerPricingSync(true, false, QStringLiteral("manual"), true); });
    auto *checkLabel = new QWidget;
    auto *checkRow = new QHBoxLayout(checkLabel);
    checkRow->setContentsMargins(0, 0, 0, 0);
    checkRow->setSpacing(kMetrics.checkNowSpacing);
    m_checkIcon = new SymbolLabel(QStringLiteral("arrow.clockwise"), kCheckSymbol, GantrixTheme::ink());
    m_checkSpinner = new ProgressSpinner(kCheckSpinner, GantrixTheme::ink());
    m_checkText = new GantrixLabel(QStringLiteral("Check Now"), GantrixType::bodyMedium, GantrixTheme::ink());
    // The arrow and the spinner both have a place in the layout, but syncCheckNow() shows exactly
    // one of them. Qt layouts give hidden widgets no space, so the text sits beside whichever is
    // visible.
    checkRow->addWidget(m_checkIcon, 0, Qt::AlignVCenter);
    checkRow->addWidget(m_checkSpinner, 0, Qt::AlignVCenter);
    checkRow->addWidget(m_checkText, 0, Qt::AlignVCenter);
    m_checkNow->setContentWidget(checkLabel);
    m_syncRow = new SettingsRow(QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("Pricing Registry Sync"),
        QString(), m_checkNow, true);
    trackStacking(m_syncRow);
    m_pricingCard->addRow(m_syncRow);
    m_rules = settingsSwitch([this](bool on) { m_state.setInstallWithRules(on); });
    m_pricingCard->addRow(
        new SettingsRow(QStringLiteral("doc.text"), QStringLiteral("Install Companion Rules by Default"),
            QStringLiteral("Write agent instruction rules when connecting new AI coding tools."), m_rules));
    m_hooks = settingsSwitch([this](bool on) { m_state.setInstallHooks(on); });
    m_pricingCard->addRow(new SettingsRow(QStringLiteral("point.3.connected.trianglepath.dotted"),
        QStringLiteral("Install Native Shell Hooks by Default"),
        QStringLiteral("Attach PreToolUse hooks automatically when enabling supported agents."), m_hooks));
    addCard(m_pricingCard);
    sync();
}

void ProtectionSettings::sync()
{
    const PolicyConfig policy = m_state.policy();
    const auto &status = m_state.status();
    m_modeCard->setBadge(settings::modeBadge(policy.mode));
    m_mode->setSelected(policy.mode);
    m_description->setText(settings::modeDescription(policy.mode));
    // Relies on the switches having been appended in table order. For i = 2, the Kernel Sandbox
    // switch gets policy.kernelSandbox through the member pointer.
    for (int i = 0; i < m_guards.size(); ++i)
        m_guards[i]->setOn(policy.*(kGuards[i].value));
    // Whether the sandbox switch can be used comes from the status, while its on or off position
    // was set from the policy just above. A disabled switch therefore still shows the stored
    // choice.
    const settings::SandboxRow sandbox = settings::sandboxRow(status);
    m_sandboxRow->setSubtitle(sandbox.subtitle);
    m_guards[kSandboxGuard]->setEnabled(sandbox.enabled);

    m_pricingCard->setBadge(settings::pricingBadge(status));
    syncPicker();
    m_autoSync->setOn(settings::pricingAutoSyncShown(status));
    // The time comes from m_nowMs, which the constructor sets to wallClockMs, and is read afresh
    // on each sync().
    m_syncRow->setSubtitle(settings::pricingSyncStatusLine(status, m_nowMs()));
    syncCheckNow();
    m_rules->setOn(m_state.installWithRules());
    m_hooks->setOn(m_state.installHooks());
}

// Rebuilds the picker if there is none yet, or if the preset or the tool list differs from the
// last build. With the same preset, a list that grows from 3 tools to 4 still forces a rebuild.
void ProtectionSettings::syncPicker()
{
    // The picker bakes its options and trigger in; rebuild it only when what it shows changed.
    const QString preset = m_state.policy().pricingPreset;
    const QList<ToolPricingEntry> tools = m_state.livePricingTools();
    if (m_picker && preset == m_pickerPreset && tools == m_pickerTools)
        return;
    // Records what the new picker is built from; without this, the next sync() would see a
    // difference again and rebuild needlessly.
    m_pickerPreset = preset;
    m_pickerTools = tools;
    auto *picker = new PricingModelPicker(
        preset, tools, pricingpickers::kFull, [this](const QString &id) { m_state.setPricingPreset(id); });
    // The old picker is kept until the row has its replacement and is deleted last. On the first
    // build it is null, and deleting null does nothing.
    auto *old = m_picker;
    m_picker = picker;
    m_pickerRow->setControl(picker);
    // The store's change arrives after the engine ran, never inside the old picker's own click.
    delete old;
}

// Derives the whole button from one flag. While a check runs, the button is disabled so that
// another click cannot request a second one, the spinner replaces the arrow and the text changes;
// when it ends, all of this is reversed.
void ProtectionSettings::syncCheckNow()
{
    const bool syncing = m_state.isSyncingPricing();
    m_checkNow->setEnabled(!syncing);
    m_checkIcon->setVisible(!syncing);
    m_checkSpinner->setVisible(syncing);
    m_checkText->setText(syncing ? QStringLiteral("Checking...") : QStringLiteral("Check Now"));
}

} // namespace gantrix
