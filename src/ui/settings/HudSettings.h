#pragma once

#include "ui/settings/SettingsSection.h"

namespace gantrix {

class AffectDropdownPicker;
class BeveledPrimaryButton;
class GantrixLabel;
class PopoverSwitch;
class QuietSecondaryButton;
class SettingsCard;
class SettingsRow;
class TraySegmentedControl;

// Where the approval panel appears, its chime, a test prompt, and the confirmation of
// critical actions.
class HudSettings : public SettingsSectionView
{
    Q_OBJECT
public:
    // What the test prompt asks the engine to raise: harmless, only shown.
    static constexpr const char *testCommand = "rm -rf ./build && git push --force origin main";
    static constexpr const char *testClient = "claude-code";

    explicit HudSettings(AppState &state, QWidget *parent = nullptr);
    void sync() override;

    SettingsCard *hudCard() const { return m_hudCard; }
    // Shown while the approval socket is not listening.
    GantrixLabel *socketNotice() const { return m_socketNotice; }
    TraySegmentedControl *positionPicker() const { return m_position; }
    SettingsRow *positionRow() const { return m_positionRow; }
    PopoverSwitch *soundSwitch() const { return m_sound; }
    SettingsRow *chimeRow() const { return m_chimeRow; }
    AffectDropdownPicker *chimePicker() const { return m_chime; }
    QuietSecondaryButton *playButton() const { return m_play; }
    BeveledPrimaryButton *previewButton() const { return m_preview; }
    PopoverSwitch *confirmSwitch() const { return m_confirm; }

private:
    SettingsCard *m_hudCard;
    GantrixLabel *m_socketNotice;
    TraySegmentedControl *m_position;
    SettingsRow *m_positionRow;
    PopoverSwitch *m_sound;
    SettingsRow *m_chimeRow;
    AffectDropdownPicker *m_chime;
    QuietSecondaryButton *m_play;
    BeveledPrimaryButton *m_preview;
    PopoverSwitch *m_confirm;
};

} // namespace gantrix
