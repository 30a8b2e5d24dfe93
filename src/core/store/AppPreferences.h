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

// Each preference once: its type, its member of AppPreferences, its key and its default. The
// members, their keys and the fields load() and save() walk are all made from these rows; a
// reset assigns AppPreferences{}, so the defaults. Every change is published through the store's
// preferencesChanged().
#define GANTRIX_APP_PREFERENCES(X)                                                                                     \
    X(AppAppearance, appearance, "gantrix.pref.appearance", AppAppearance::System)                                     \
    X(bool, openWindowOnLaunch, "gantrix.pref.openWindowOnLaunch", true)                                               \
    X(bool, showMenuBarMetric, "gantrix.pref.showMenuBarMetric", false)                                                \
    X(PollIntervalOption, pollInterval, "gantrix.pref.pollInterval", PollIntervalOption::Balanced)                     \
    X(bool, approvalSoundEnabled, "gantrix.pref.approvalSoundEnabled", true)                                           \
    X(ApprovalAlertSound, approvalSound, "gantrix.pref.approvalSound", ApprovalAlertSound::Tink)                       \
    X(HudPosition, hudPosition, "gantrix.pref.hudPosition", HudPosition::TopRight)                                     \
    X(bool, installWithRules, "gantrix.pref.installWithRules", true)                                                   \
    X(bool, installHooks, "gantrix.pref.installHooks", true)                                                           \
    X(bool, hasCompletedOnboarding, "gantrix.pref.hasCompletedOnboarding", false)

// The user's own settings of the application (not the engine's policy).
struct AppPreferences
{
#define GANTRIX_PREFERENCE_MEMBER(type, member, key, fallback) type member = fallback;
    GANTRIX_APP_PREFERENCES(GANTRIX_PREFERENCE_MEMBER)
#undef GANTRIX_PREFERENCE_MEMBER

    bool operator==(const AppPreferences &) const = default;

    // Never fails: an absent or unusable value gives the field's default.
    static AppPreferences load(const KeyValueStore &store);
    // Writes every key, every time.
    void save(KeyValueStore &store) const;

    struct Keys
    {
#define GANTRIX_PREFERENCE_KEY(type, member, key, fallback) static constexpr const char *member = key;
        GANTRIX_APP_PREFERENCES(GANTRIX_PREFERENCE_KEY)
#undef GANTRIX_PREFERENCE_KEY
        // Read by the store, written by the sidebar; not part of AppPreferences.
        static constexpr const char *sidebarCollapsed = "gantrix.pref.sidebarCollapsed";
        static constexpr const char *sidebarWidth = "gantrix.pref.sidebarWidth";
        static constexpr const char *pinnedProjectNames = "gantrix.pref.pinnedProjectNames";
    };
};

} // namespace gantrix
