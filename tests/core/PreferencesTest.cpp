/*
 * Checks how preferences travel between the AppPreferences value and a key-value store. An
 * in-memory store lets a test plant raw values, including unusable ones, and see what loading
 * makes of them; a file-backed store shows what survives being written and read again. Loading is
 * expected to fall back to a setting's default rather than fail, and the enumeration helpers are
 * checked for exact raw values and labels.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include "core/AppPreferences.h"
#include "core/KeyValueStore.h"
#include "support/TestSupport.h"

using namespace gantrix;
using Keys = AppPreferences::Keys;

namespace {

// The key constants are plain C strings, while the stores take QString.
QString key(const char *k)
{
    return QLatin1String(k);
}

} // namespace

TEST(Preferences, EmptyStoreLoadsTheDefaults)
{
    MemoryKeyValueStore store;
    const AppPreferences p = AppPreferences::load(store);
    EXPECT_EQ(p, AppPreferences{});
    EXPECT_EQ(p.appearance, AppAppearance::System);
    EXPECT_TRUE(p.openWindowOnLaunch);
    EXPECT_FALSE(p.showMenuBarMetric);
    EXPECT_EQ(p.pollInterval, PollIntervalOption::Balanced);
    EXPECT_TRUE(p.approvalSoundEnabled);
    EXPECT_EQ(p.approvalSound, ApprovalAlertSound::Tink);
    EXPECT_EQ(p.hudPosition, HudPosition::TopRight);
    EXPECT_TRUE(p.installWithRules);
    EXPECT_TRUE(p.installHooks);
    EXPECT_FALSE(p.hasCompletedOnboarding);
    // Loading defaults must not write them back, so an untouched store stays empty.
    EXPECT_EQ(store.writeCount(), 0);
}

// Booleans come back from the settings file as text; each row is what a key may hold.
TEST(Preferences, BooleansAreReadStrictly)
{
    // Each value goes into two keys with opposite defaults. A value that was understood gives the
    // same result in both columns, while an unusable one gives true and false, so a fallback can't
    // pass for a parsed value.
    struct Case
    {
        QVariant stored;
        bool expectedForTrueDefault;
        bool expectedForFalseDefault;
    };
    const Case cases[] = {
        {QVariant(false), false, false},
        {QVariant(true), true, true},
        {QVariant(QStringLiteral("false")), false, false},
        {QVariant(QStringLiteral("true")), true, true},
        {QVariant(QStringLiteral("0")), false, false},
        {QVariant(QStringLiteral("1")), true, true},
        {QVariant(0), false, false},
        {QVariant(2), true, true},
        // Text that is no Boolean is unusable: the default holds (QVariant::toBool would say true).
        {QVariant(QStringLiteral("garbage")), true, false},
        {QVariant(QString()), true, false},
        {QVariant(QStringList{QStringLiteral("a")}), true, false},
    };
    for (const Case &c : cases) {
        MemoryKeyValueStore store;
        // The two keys are read from the same store, so both columns of a row are checked by one
        // load.
        store.setValue(key(Keys::openWindowOnLaunch), c.stored); // default true
        store.setValue(key(Keys::hasCompletedOnboarding), c.stored); // default false
        const AppPreferences p = AppPreferences::load(store);
        EXPECT_EQ(p.openWindowOnLaunch, c.expectedForTrueDefault) << c.stored.toString().toStdString();
        EXPECT_EQ(p.hasCompletedOnboarding, c.expectedForFalseDefault) << c.stored.toString().toStdString();
    }
}

TEST(Preferences, EnumsFallBackOnUnknownRawValues)
{
    struct Case
    {
        const char *key;
        QVariant stored;
        AppPreferences expected;
    };
    // Builds an expected value from the defaults plus one change. Comparing whole objects then
    // also shows that the planted key affected no other setting.
    const auto with = [](auto set) {
        AppPreferences p;
        set(p);
        return p;
    };
    // Raw values must match exactly, case included: "Glass" is taken and "glass" is not. For the
    // poll interval, the number 2 and the text "2" both mean Fast, whereas 7, 0 and the name
    // "fast" leave the default.
    const Case cases[] = {
        {Keys::pollInterval, 7, AppPreferences{}},
        {Keys::pollInterval, 10, with([](AppPreferences &p) { p.pollInterval = PollIntervalOption::Battery; })},
        {Keys::pollInterval, 2, with([](AppPreferences &p) { p.pollInterval = PollIntervalOption::Fast; })},
        {Keys::pollInterval, QStringLiteral("2"),
            with([](AppPreferences &p) { p.pollInterval = PollIntervalOption::Fast; })},
        {Keys::pollInterval, QStringLiteral("fast"), AppPreferences{}},
        {Keys::pollInterval, 0, AppPreferences{}},
        {Keys::approvalSound, QStringLiteral("glass"), AppPreferences{}},
        {Keys::approvalSound, QStringLiteral("Glass"),
            with([](AppPreferences &p) { p.approvalSound = ApprovalAlertSound::Glass; })},
        {Keys::approvalSound, QStringLiteral("Submarine"),
            with([](AppPreferences &p) { p.approvalSound = ApprovalAlertSound::Submarine; })},
        {Keys::hudPosition, QStringLiteral("TopLeft"), AppPreferences{}},
        {Keys::hudPosition, QStringLiteral("bottomRight"),
            with([](AppPreferences &p) { p.hudPosition = HudPosition::BottomRight; })},
        {Keys::appearance, QStringLiteral("Dark"), AppPreferences{}},
        {Keys::appearance, QStringLiteral("dark"), with([](AppPreferences &p) { p.appearance = AppAppearance::Dark; })},
        {Keys::appearance, 3, AppPreferences{}},
    };
    for (const Case &c : cases) {
        MemoryKeyValueStore store;
        store.setValue(key(c.key), c.stored);
        EXPECT_EQ(AppPreferences::load(store), c.expected) << c.key << " = " << c.stored.toString().toStdString();
    }
}

TEST(Preferences, SaveWritesAllTenKeysAndRoundTripsThroughTheSettingsFile)
{
    const QString file = test::makeTempDir() + QStringLiteral("/prefs.conf");
    AppPreferences p;
    // All ten values differ from their defaults, so a setting lost in saving or loading would come
    // back as its default and break the comparison.
    p.appearance = AppAppearance::Light;
    p.openWindowOnLaunch = false;
    p.showMenuBarMetric = true;
    p.pollInterval = PollIntervalOption::Fast;
    p.approvalSoundEnabled = false;
    p.approvalSound = ApprovalAlertSound::Hero;
    p.hudPosition = HudPosition::TopCenter;
    p.installWithRules = false;
    p.installHooks = false;
    p.hasCompletedOnboarding = true;
    {
        // The inner scope destroys this store before the file is read again, so the values must
        // come through the file and not from the first object.
        SettingsKeyValueStore store(file);
        p.save(store);
    }
    SettingsKeyValueStore reread(file);
    EXPECT_EQ(AppPreferences::load(reread), p);
    // Pins the stored form itself, which a round trip alone can't do: the interval is kept as its
    // number and the position as camel-case text.
    EXPECT_EQ(reread.intValue(key(Keys::pollInterval)), 2);
    EXPECT_EQ(reread.stringValue(key(Keys::hudPosition)), QStringLiteral("topCenter"));

    MemoryKeyValueStore memory;
    // Saving plain defaults must still write every key, not just the settings that were changed.
    AppPreferences{}.save(memory);
    QStringList keys = memory.keys();
    // Sorted because the order in which the store lists its keys is not under test.
    keys.sort();
    EXPECT_EQ(keys,
        (QStringList{"gantrix.pref.appearance", "gantrix.pref.approvalSound", "gantrix.pref.approvalSoundEnabled",
            "gantrix.pref.hasCompletedOnboarding", "gantrix.pref.hudPosition", "gantrix.pref.installHooks",
            "gantrix.pref.installWithRules", "gantrix.pref.openWindowOnLaunch", "gantrix.pref.pollInterval",
            "gantrix.pref.showMenuBarMetric"}));
}

TEST(Preferences, StringListsSurviveTheSettingsFile)
{
    const QString file = test::makeTempDir() + QStringLiteral("/lists.conf");
    // These are the shapes a text format can confuse: an empty list, a single entry that resembles
    // a plain string, and entries holding the comma and quote that QSettings uses for lists in INI
    // files.
    const QList<QStringList> lists = {{}, {QStringLiteral("one")}, {QStringLiteral("a, b"), QStringLiteral("c\"d")}};
    for (const QStringList &list : lists) {
        {
            SettingsKeyValueStore store(file);
            store.setValue(key(Keys::pinnedProjectNames), list);
        }
        SettingsKeyValueStore reread(file);
        const auto back = reread.stringListValue(key(Keys::pinnedProjectNames));
        // A stored empty list must come back as an empty list, not as a missing value.
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, list);
    }
}

TEST(Preferences, EnumerationsMatchExactlyAndCarryTheirLabels)
{
    // The raw text is case-sensitive, and an unknown value gives nullopt, leaving the choice of a
    // default to the caller.
    EXPECT_EQ(appAppearanceFromRaw(QStringLiteral("system")), AppAppearance::System);
    EXPECT_EQ(appAppearanceFromRaw(QStringLiteral("System")), std::nullopt);
    EXPECT_EQ(displayLabel(PollIntervalOption::Battery), QStringLiteral("10s"));
    // Only listed intervals convert: 4 is Balanced, while its neighbour 5 is not rounded to it.
    EXPECT_EQ(pollIntervalFromRaw(4), PollIntervalOption::Balanced);
    EXPECT_EQ(pollIntervalFromRaw(5), std::nullopt);
    EXPECT_EQ(displayLabel(HudPosition::TopCenter), QStringLiteral("Top Center"));
    // Section raw values are the full titles, which differ from the enumerator names, so renaming
    // a title also changes what this lookup accepts.
    EXPECT_EQ(settingsSectionFromRaw(QStringLiteral("HUD & Alerts")), SettingsSection::Hud);
    EXPECT_EQ(rawValue(SettingsSection::System), QStringLiteral("CLI & Data"));
    EXPECT_EQ(allApprovalAlertSounds().size(), 6);
    EXPECT_EQ(allApprovalAlertSounds().front(), ApprovalAlertSound::Tink);
}
