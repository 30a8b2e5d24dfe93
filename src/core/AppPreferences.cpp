/*
 * Converts preference enums to stored values and display labels, and loads or saves the whole set
 * of preferences through a KeyValueStore. For each enum, rawValue gives the value, an all... list
 * gives the choices and a ...FromRaw function searches that list backwards from value to choice.
 * save() writes raw values under the same keys that load() reads; load() replaces values it does
 * not recognise with a default, so a damaged entry does not stop the rest from loading.
 */
#include "core/AppPreferences.h"

#include "core/KeyValueStore.h"

namespace gantrix {

namespace {

// Returns the first choice whose rawValue equals raw. Text must match exactly, so "light" is found
// and "Light" is not. A choice absent from the list could be saved but not read back.
template <typename E, typename Raw> std::optional<E> findByRaw(const QList<E> &all, const Raw &raw)
{
    for (E e : all) {
        if (rawValue(e) == raw)
            return e;
    }
    return std::nullopt;
}

} // namespace

// These texts are what save() writes. Changing one makes values already stored unknown to load(),
// which then falls back to System; wording for the user belongs in displayLabel.
QString rawValue(AppAppearance v)
{
    switch (v) {
    case AppAppearance::System:
        return QStringLiteral("system");
    case AppAppearance::Light:
        return QStringLiteral("light");
    case AppAppearance::Dark:
        return QStringLiteral("dark");
    }
    // Reached just for a value outside the enum. With no default case in the switch, a compiler
    // can warn when a new choice is left out.
    return {};
}

QString displayLabel(AppAppearance v)
{
    switch (v) {
    case AppAppearance::System:
        return QStringLiteral("System");
    case AppAppearance::Light:
        return QStringLiteral("Light");
    case AppAppearance::Dark:
        return QStringLiteral("Dark");
    }
    return {};
}

QList<AppAppearance> allAppAppearances()
{
    return {AppAppearance::System, AppAppearance::Light, AppAppearance::Dark};
}

std::optional<AppAppearance> appAppearanceFromRaw(const QString &raw)
{
    return findByRaw(allAppAppearances(), raw);
}

// The number is both the interval in seconds and the stored value, so changing an interval also
// changes what load() must recognise.
int rawValue(PollIntervalOption v)
{
    switch (v) {
    case PollIntervalOption::Fast:
        return 2;
    case PollIntervalOption::Balanced:
        return 4;
    case PollIntervalOption::Battery:
        return 10;
    }
    // A value outside the enum gets the same interval as Balanced, never 0.
    return 4;
}

int pollIntervalSeconds(PollIntervalOption v)
{
    return rawValue(v);
}

QString displayLabel(PollIntervalOption v)
{
    // The label is built from the number, for example "2s", so the two cannot drift apart.
    return QString::number(rawValue(v)) + QLatin1Char('s');
}

QList<PollIntervalOption> allPollIntervals()
{
    return {PollIntervalOption::Fast, PollIntervalOption::Balanced, PollIntervalOption::Battery};
}

std::optional<PollIntervalOption> pollIntervalFromRaw(qint64 raw)
{
    for (PollIntervalOption e : allPollIntervals()) {
        // The int is widened to 64 bits for this test. A stored 4294967298 therefore stays
        // unknown, whereas cutting it to 32 bits would turn it into 2 and select Fast.
        if (rawValue(e) == raw)
            return e;
    }
    return std::nullopt;
}

QString rawValue(ApprovalAlertSound v)
{
    switch (v) {
    case ApprovalAlertSound::Tink:
        return QStringLiteral("Tink");
    case ApprovalAlertSound::Glass:
        return QStringLiteral("Glass");
    case ApprovalAlertSound::Ping:
        return QStringLiteral("Ping");
    case ApprovalAlertSound::Pop:
        return QStringLiteral("Pop");
    case ApprovalAlertSound::Hero:
        return QStringLiteral("Hero");
    case ApprovalAlertSound::Submarine:
        return QStringLiteral("Submarine");
    }
    return {};
}

QString displayLabel(ApprovalAlertSound v)
{
    // The sound's name serves as both stored value and label, so renaming it for display would
    // also change the stored value.
    return rawValue(v);
}

QList<ApprovalAlertSound> allApprovalAlertSounds()
{
    return {ApprovalAlertSound::Tink, ApprovalAlertSound::Glass, ApprovalAlertSound::Ping, ApprovalAlertSound::Pop,
        ApprovalAlertSound::Hero, ApprovalAlertSound::Submarine};
}

std::optional<ApprovalAlertSound> approvalAlertSoundFromRaw(const QString &raw)
{
    return findByRaw(allApprovalAlertSounds(), raw);
}

QString rawValue(HudPosition v)
{
    switch (v) {
    case HudPosition::TopRight:
        return QStringLiteral("topRight");
    case HudPosition::TopLeft:
        return QStringLiteral("topLeft");
    case HudPosition::TopCenter:
        return QStringLiteral("topCenter");
    case HudPosition::BottomRight:
        return QStringLiteral("bottomRight");
    }
    return {};
}

QString displayLabel(HudPosition v)
{
    switch (v) {
    case HudPosition::TopRight:
        return QStringLiteral("Top Right");
    case HudPosition::TopLeft:
        return QStringLiteral("Top Left");
    case HudPosition::TopCenter:
        return QStringLiteral("Top Center");
    case HudPosition::BottomRight:
        return QStringLiteral("Bottom Right");
    }
    return {};
}

QList<HudPosition> allHudPositions()
{
    // The list has no bottom-left corner, so a raw "bottomLeft" gives nullopt and load() uses
    // TopRight.
    return {HudPosition::TopRight, HudPosition::TopLeft, HudPosition::TopCenter, HudPosition::BottomRight};
}

std::optional<HudPosition> hudPositionFromRaw(const QString &raw)
{
    return findByRaw(allHudPositions(), raw);
}

// The raw value is the title itself, including the ampersand. Rewording a title also changes the
// text that settingsSectionFromRaw accepts.
QString rawValue(SettingsSection v)
{
    switch (v) {
    case SettingsSection::General:
        return QStringLiteral("General");
    case SettingsSection::Hud:
        return QStringLiteral("HUD & Alerts");
    case SettingsSection::Protection:
        return QStringLiteral("Protection");
    case SettingsSection::System:
        return QStringLiteral("CLI & Data");
    }
    return {};
}

QString displayLabel(SettingsSection v)
{
    return rawValue(v);
}

QList<SettingsSection> allSettingsSections()
{
    return {SettingsSection::General, SettingsSection::Hud, SettingsSection::Protection, SettingsSection::System};
}

std::optional<SettingsSection> settingsSectionFromRaw(const QString &raw)
{
    return findByRaw(allSettingsSections(), raw);
}

// Starts from a default AppPreferences and overrides it key by key. A missing text or interval
// leaves the member's initial value; a text that is present but unknown gets the default named
// beside it.
AppPreferences AppPreferences::load(const KeyValueStore &store)
{
    AppPreferences p;
    // The fallback covers both a missing key and a value that boolValue cannot give as a bool.
    // Each call names its own, so a first start has the sound on and onboarding not completed.
    const auto boolOr
        = [&](const char *key, bool fallback) { return store.boolValue(QLatin1String(key)).value_or(fallback); };
    if (const auto s = store.stringValue(QLatin1String(Keys::appearance)))
        p.appearance = appAppearanceFromRaw(*s).value_or(AppAppearance::System);
    p.openWindowOnLaunch = boolOr(Keys::openWindowOnLaunch, true);
    p.showMenuBarMetric = boolOr(Keys::showMenuBarMetric, false);
    if (store.contains(QLatin1String(Keys::pollInterval))) {
        // 2 and 10 are the only values that leave the default; a value that reads as 0 is 4 s.
        const qint64 n = store.intValue(QLatin1String(Keys::pollInterval)).value_or(0);
        // A stored 7 becomes Balanced, and the next save() writes it back as 4.
        p.pollInterval = n == 2 ? PollIntervalOption::Fast
                                : (n == 10 ? PollIntervalOption::Battery : PollIntervalOption::Balanced);
    }
    p.approvalSoundEnabled = boolOr(Keys::approvalSoundEnabled, true);
    // Read even when the sound is switched off, so the chosen sound is still there when it is
    // switched on again.
    if (const auto s = store.stringValue(QLatin1String(Keys::approvalSound)))
        p.approvalSound = approvalAlertSoundFromRaw(*s).value_or(ApprovalAlertSound::Tink);
    if (const auto s = store.stringValue(QLatin1String(Keys::hudPosition)))
        p.hudPosition = hudPositionFromRaw(*s).value_or(HudPosition::TopRight);
    p.installWithRules = boolOr(Keys::installWithRules, true);
    p.installHooks = boolOr(Keys::installHooks, true);
    p.hasCompletedOnboarding = boolOr(Keys::hasCompletedOnboarding, false);
    return p;
}

// Writes every preference, including those still at their defaults. After the first save the keys
// exist, so a later change to a default in load() no longer reaches that user.
void AppPreferences::save(KeyValueStore &store) const
{
    store.setValue(QLatin1String(Keys::appearance), rawValue(appearance));
    store.setValue(QLatin1String(Keys::openWindowOnLaunch), openWindowOnLaunch);
    store.setValue(QLatin1String(Keys::showMenuBarMetric), showMenuBarMetric);
    // Stored as a number, unlike the other enums, because load() reads this key with intValue.
    store.setValue(QLatin1String(Keys::pollInterval), rawValue(pollInterval));
    store.setValue(QLatin1String(Keys::approvalSoundEnabled), approvalSoundEnabled);
    store.setValue(QLatin1String(Keys::approvalSound), rawValue(approvalSound));
    store.setValue(QLatin1String(Keys::hudPosition), rawValue(hudPosition));
    store.setValue(QLatin1String(Keys::installWithRules), installWithRules);
    store.setValue(QLatin1String(Keys::installHooks), installHooks);
    store.setValue(QLatin1String(Keys::hasCompletedOnboarding), hasCompletedOnboarding);
    // Called once after the last setValue, so that one sync covers the whole set.
    store.sync();
}

} // namespace gantrix
