/*
 * Holds the controls of one settings page, which are created in the constructor and refreshed from
 * the store by sync(). The accessors hand out the page's own pointers, so callers must not delete
 * them.
 */
#pragma once

#include "ui/settings/SettingsSection.h"

namespace gantrix {

class PopoverSwitch;
class QuietSecondaryButton;
class SettingsCard;
class SettingsRow;
class TraySegmentedControl;

// Appearance and menu bar; startup and sync.
class GeneralSettings : public SettingsSectionView
{
    Q_OBJECT
public:
    explicit GeneralSettings(AppState &state, QWidget *parent = nullptr);
    void sync() override;

    TraySegmentedControl *themePicker() const { return m_theme; }
    PopoverSwitch *metricSwitch() const { return m_metric; }
    PopoverSwitch *openOnLaunchSwitch() const { return m_openOnLaunch; }
    PopoverSwitch *launchAtLoginSwitch() const { return m_launch; }
    QuietSecondaryButton *openLoginItemsButton() const { return m_openLoginItems; }
    SettingsRow *launchRow() const { return m_launchRow; }
    SettingsCard *startupCard() const { return m_startup; }
    TraySegmentedControl *cadencePicker() const { return m_cadence; }
    QuietSecondaryButton *runSetupButton() const { return m_runSetup; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // No pointer here has a default value, so the constructor must assign each one that sync()
    // uses before calling it.
    TraySegmentedControl *m_theme;
    PopoverSwitch *m_metric;
    PopoverSwitch *m_openOnLaunch;
    SettingsCard *m_startup;
    // Kept apart from its switch because sync() rewrites the row's subtitle.
    SettingsRow *m_launchRow;
    PopoverSwitch *m_launch;
    QuietSecondaryButton *m_openLoginItems;
    TraySegmentedControl *m_cadence;
    QuietSecondaryButton *m_runSetup;
};

} // namespace gantrix
