/*
 * Checks how AppPreferences are read from and written to a key-value store, both in memory and in
 * a settings file. Loading judges each key by itself: a missing or unusable value leaves that
 * field at its default and does not disturb the others. Saving writes the complete set of keys.
 * The file tests write through one store object, let it go, and read through a second one on the
 * same path.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include "core/store/AppPreferences.h"
#include "core/store/KeyValueStore.h"
#include "support/TestSupport.h"

using namespace gantrix;
using Keys = AppPreferences::Keys;

namespace {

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
    // Loading only reads; defaults that were filled in are not written back.
    EXPECT_EQ(store.writeCount(), 0);
}

// Booleans come back from the settings file as text; each row is what a key may hold.
TEST(Preferences, BooleansAreReadStrictly)
{
    struct Case
    {
        QVariant stored;
        bool expectedForTrueDefault;
        bool expectedForFalseDefault;
    };
    // Each value goes into one key whose default is true and one whose default is false. Equal
    // results mean the value was understood; true beside false means it was rejected and both
    // defaults held.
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
    // Builds the defaults with a single field changed. Comparing whole objects then shows that the
    // field was read and that no other one moved.
    const auto with = [](auto set) {
        AppPreferences p;
        set(p);
        return p;
    };
    // The raw values must match exactly, including case: "Glass" is known but "glass" is not, and
    // "dark" is but "Dark" is not. An interval is stored as its number, so 2 and the text "2" both
    // give Fast, while the word "fast" and the unlisted 7 fall back.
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
    // All ten fields are assigned, so a new preference should be given a value here too.
    AppPreferences p;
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
        // The block ends the writing store before the file is opened again, so that the values
        // have been handed over to the file.
        SettingsKeyValueStore store(file);
        p.save(store);
    }
    SettingsKeyValueStore reread(file);
    EXPECT_EQ(AppPreferences::load(reread), p);
    // Pins down the stored form, which existing settings files depend on: the interval as a number
    // and the position as a camel-case name.
    EXPECT_EQ(reread.intValue(key(Keys::pollInterval)), 2);
    EXPECT_EQ(reread.stringValue(key(Keys::hudPosition)), QStringLiteral("topCenter"));

    MemoryKeyValueStore memory;
    // Even untouched defaults are written, so a saved file holds each key and does not rely on
    // later defaults.
    AppPreferences{}.save(memory);
    QStringList keys = memory.keys();
    // The order in which the store lists its keys is not part of the check.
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
    // These are the shapes a text file can easily lose: no entries, a single entry, and entries
    // that themselves contain a comma or a quote.
    const QList<QStringList> lists = {{}, {QStringLiteral("one")}, {QStringLiteral("a, b"), QStringLiteral("c\"d")}};
    for (const QStringList &list : lists) {
        {
            SettingsKeyValueStore store(file);
            store.setValue(key(Keys::pinnedProjectNames), list);
        }
        SettingsKeyValueStore reread(file);
        const auto back = reread.stringListValue(key(Keys::pinnedProjectNames));
        // An empty list has to come back as a stored empty list, not as a missing key; the check
        // also protects the dereference below.
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, list);
    }
}

// Every choice of every enumerated preference is written as its own value and read back as
// itself, through a real settings file.
TEST(Preferences, EveryChoiceSurvivesSaveAndLoad)
{
    const QString file = test::makeTempDir() + QStringLiteral("/choices.conf");
    QList<AppPreferences> variants;
    // Takes a list of choices and a pointer to the matching field, and adds one set of preferences
    // per choice with the other fields at their defaults.
    const auto add = [&](auto values, auto member) {
        for (auto value : values) {
            AppPreferences p;
            p.*member = value;
            variants.append(p);
        }
    };
    add(allAppAppearances(), &AppPreferences::appearance);
    add(allPollIntervals(), &AppPreferences::pollInterval);
    add(allApprovalAlertSounds(), &AppPreferences::approvalSound);
    add(allHudPositions(), &AppPreferences::hudPosition);
    // Three appearances, three intervals, six sounds and four positions make 16; a new choice has
    // to be counted here.
    ASSERT_EQ(variants.size(), 3 + 3 + 6 + 4);
    for (const AppPreferences &p : variants) {
        {
            // The same file serves all variants. This works because each save writes the full set
            // of keys, so nothing from the variant before remains.
            SettingsKeyValueStore store(file);
            p.save(store);
        }
        SettingsKeyValueStore reread(file);
        EXPECT_EQ(AppPreferences::load(reread), p);
    }
}
