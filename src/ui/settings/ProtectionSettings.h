/*
 * Declares a settings section that keeps pointers to the controls it shows, so that a sync() can
 * bring them in line with the store without the caller knowing them. The getters hand out the live
 * widgets themselves, not copies of their state, so changing one through a getter changes what is
 * on screen.
 */
#pragma once

#include "core/engine/PricingRecords.h"
#include "ui/settings/SettingsSection.h"

#include <QList>
#include <QString>

namespace gantrix {

class GantrixLabel;
class ModeSegmentedControl;
class PopoverSwitch;
class PricingModelPicker;
class ProgressSpinner;
class SymbolLabel;
class QuietSecondaryButton;
class SettingsCard;
class SettingsRow;

// The protection mode with its core guards, and token pricing with the install defaults.
class ProtectionSettings : public SettingsSectionView
{
    Q_OBJECT
public:
    explicit ProtectionSettings(AppState &state, QWidget *parent = nullptr);
    void sync() override;

    // The clock of the sync status line; tests pin it.
    void setClock(std::function<quint64()> nowMs) { m_nowMs = std::move(nowMs); }

    SettingsCard *modeCard() const { return m_modeCard; }
    ModeSegmentedControl *modeControl() const { return m_mode; }
    GantrixLabel *modeDescription() const { return m_description; }
    // QList::value() gives a null pointer for an index outside the list, negative ones included.
    // In a list of three switches, index 2 is the last one and index 3 yields null.
    PopoverSwitch *guardSwitch(int index) const { return m_guards.value(index); }
    SettingsRow *sandboxRow() const { return m_sandboxRow; }
    SettingsCard *pricingCard() const { return m_pricingCard; }
    PricingModelPicker *pricingPicker() const { return m_picker; }
    SettingsRow *pricingRow() const { return m_pickerRow; }
    PopoverSwitch *autoSyncSwitch() const { return m_autoSync; }
    SettingsRow *syncRow() const { return m_syncRow; }
    QuietSecondaryButton *checkNowButton() const { return m_checkNow; }
    GantrixLabel *checkNowText() const { return m_checkText; }
    ProgressSpinner *checkNowSpinner() const { return m_checkSpinner; }
    PopoverSwitch *rulesSwitch() const { return m_rules; }
    PopoverSwitch *hooksSwitch() const { return m_hooks; }

private:
    void syncPicker();
    void syncCheckNow();

    SettingsCard *m_modeCard;
    ModeSegmentedControl *m_mode;
    GantrixLabel *m_description;
    QList<PopoverSwitch *> m_guards;
    SettingsRow *m_sandboxRow;
    SettingsCard *m_pricingCard;
    SettingsRow *m_pickerRow;
    // Null until a picker is assigned, and pricingPicker() then returns null too. The other widget
    // pointers have no initializer, so the constructor has to set them before anything reads them.
    PricingModelPicker *m_picker = nullptr;
    QString m_pickerPreset;
    QList<ToolPricingEntry> m_pickerTools;
    PopoverSwitch *m_autoSync;
    SettingsRow *m_syncRow;
    QuietSecondaryButton *m_checkNow;
    SymbolLabel *m_checkIcon;
    ProgressSpinner *m_checkSpinner;
    GantrixLabel *m_checkText;
    PopoverSwitch *m_rules;
    PopoverSwitch *m_hooks;
    // setClock() only stores a new function here and refreshes nothing by itself.
    std::function<quint64()> m_nowMs;
};

} // namespace gantrix
