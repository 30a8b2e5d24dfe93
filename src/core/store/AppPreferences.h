#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace gantrix {

class KeyValueStore;

enum class AppAppearance : quint8 { System, Light, Dark };
enum class PollIntervalOption : quint8 { Fast, Balanced, Battery };
enum class ApprovalAlertSound : quint8 { Tink, Glass, Ping, Pop, Hero, Submarine };
enum class HudPosition : quint8 { TopRight, TopLeft, TopCenter, BottomRight };
enum class SettingsSection : quint8 { General, Hud, Protection, System };

// Raw values are what the preference keys hold (reading one back is an exact, case-sensitive
// match). Display labels are what the settings choices and toasts show.
QString rawValue(AppAppearance v);
QString displayLabel(AppAppearance v);
QList<AppAppearance> allAppAppearances();

int rawValue(PollIntervalOption v); // seconds
QString displayLabel(PollIntervalOption v);
QList<PollIntervalOption> allPollIntervals();
int pollIntervalSeconds(PollIntervalOption v);

QString rawValue(ApprovalAlertSound v); // also the sound's name and its label
QString displayLabel(ApprovalAlertSound v);
QList<ApprovalAlertSound> allApprovalAlertSounds();

QString rawValue(HudPosition v);
QString displayLabel(HudPosition v);
QList<HudPosition> allHudPositions();

QString rawValue(SettingsSection v); // also the section's title
QString displayLabel(SettingsSection v);
QList<SettingsSection> allSettingsSections();

// The user's own settings of the application (not the engine's policy).
struct AppPreferences
{
    AppAppearance appearance = AppAppearance::System;
    bool openWindowOnLaunch = true;
    bool showMenuBarMetric = false;
    PollIntervalOption pollInterval = PollIntervalOption::Balanced;
    bool approvalSoundEnabled = true;
    ApprovalAlertSound approvalSound = ApprovalAlertSound::Tink;
    HudPosition hudPosition = HudPosition::TopRight;
    bool installWithRules = true;
    bool installHooks = true;
    bool hasCompletedOnboarding = false;

    bool operator==(const AppPreferences &) const = default;

    // Never fails: an absent or unusable value gives the field's default.
    static AppPreferences load(const KeyValueStore &store);
    // Writes all ten keys, every time.
    void save(KeyValueStore &store) const;

    struct Keys
    {
        static constexpr const char *appearance = "gantrix.pref.appearance";
        static constexpr const char *openWindowOnLaunch = "gantrix.pref.openWindowOnLaunch";
        static constexpr const char *showMenuBarMetric = "gantrix.pref.showMenuBarMetric";
        static constexpr const char *pollInterval = "gantrix.pref.pollInterval";
        static constexpr const char *approvalSoundEnabled = "gantrix.pref.approvalSoundEnabled";
        static constexpr const char *approvalSound = "gantrix.pref.approvalSound";
        static constexpr const char *hudPosition = "gantrix.pref.hudPosition";
        static constexpr const char *installWithRules = "gantrix.pref.installWithRules";
        static constexpr const char *installHooks = "gantrix.pref.installHooks";
        static constexpr const char *hasCompletedOnboarding = "gantrix.pref.hasCompletedOnboarding";
        // Read by the store, written by the sidebar; not part of AppPreferences.
        static constexpr const char *sidebarCollapsed = "gantrix.pref.sidebarCollapsed";
        static constexpr const char *sidebarWidth = "gantrix.pref.sidebarWidth";
        static constexpr const char *pinnedProjectNames = "gantrix.pref.pinnedProjectNames";
    };
};

} // namespace gantrix
