/*
 * Ties each settings enumeration to its stored values and labels through one constant table, and
 * loads and saves AppPreferences through those tables. The row macro of the header expands to one
 * readInto call per preference in load() and one setValue call in save(), with tableOf choosing
 * the table by type. The public functions are look-ups in the same tables, so lists, labels and
 * stored values stay in step. A preference of a new enumeration needs a table, a tableOf overload
 * and a macro row.
 */
#include "core/store/AppPreferences.h"

#include "core/engine/EnumTable.h"
#include "core/store/KeyValueStore.h"

#include <QVariant>

namespace gantrix {

namespace {

// Each row holds the enumerator, the stored value and the label. Changing a stored value makes
// settings saved earlier unusable, so they load as the default; a label can change freely.
constexpr EnumTable<AppAppearance, const char *, 3> kAppearances{{
    {AppAppearance::System, "system", "System"},
    {AppAppearance::Light, "light", "Light"},
    {AppAppearance::Dark, "dark", "Dark"},
}};

// Stored as the number of seconds.
constexpr EnumTable<PollIntervalOption, int, 3> kPollIntervals{{
    {PollIntervalOption::Fast, 2, "2s"},
    {PollIntervalOption::Balanced, 4, "4s"},
    {PollIntervalOption::Battery, 10, "10s"},
}};

// The stored value is also the sound's name and its label.
constexpr EnumTable<ApprovalAlertSound, const char *, 6> kAlertSounds{{
    {ApprovalAlertSound::Tink, "Tink", "Tink"},
    {ApprovalAlertSound::Glass, "Glass", "Glass"},
    {ApprovalAlertSound::Ping, "Ping", "Ping"},
    {ApprovalAlertSound::Pop, "Pop", "Pop"},
    {ApprovalAlertSound::Hero, "Hero", "Hero"},
    {ApprovalAlertSound::Submarine, "Submarine", "Submarine"},
}};

// Here the stored text and the label differ, so the two columns must not be swapped: "topRight" is
// saved, "Top Right" is shown.
constexpr EnumTable<HudPosition, const char *, 4> kHudPositions{{
    {HudPosition::TopRight, "topRight", "Top Right"},
    {HudPosition::TopLeft, "topLeft", "Top Left"},
    {HudPosition::TopCenter, "topCenter", "Top Center"},
    {HudPosition::BottomRight, "bottomRight", "Bottom Right"},
}};

// The raw value is also the section's title.
constexpr EnumTable<SettingsSection, const char *, 4> kSettingsSections{{
    {SettingsSection::General, "General", "General"},
    {SettingsSection::Hud, "HUD & Alerts", "HUD & Alerts"},
    {SettingsSection::Protection, "Protection", "Protection"},
    {SettingsSection::System, "CLI & Data", "CLI & Data"},
}};

// The parameter has no name because only its type matters: it selects the overload, and callers
// pass E{}.
constexpr const auto &tableOf(AppAppearance)
{
    return kAppearances;
}
constexpr const auto &tableOf(PollIntervalOption)
{
    return kPollIntervals;
}
constexpr const auto &tableOf(ApprovalAlertSound)
{
    return kAlertSounds;
}
constexpr const auto &tableOf(HudPosition)
{
    return kHudPositions;
}

// An absent or unusable value leaves the field as it is (its default).
void readInto(const KeyValueStore &store, const QString &key, bool &field)
{
    field = store.boolValue(key).value_or(field);
}

// A bool field goes to the overload above, since a plain function is preferred to a template that
// matches equally well.
template <typename E> void readInto(const KeyValueStore &store, const QString &key, E &field)
{
    const auto &table = tableOf(E{});
    // Decided at compile time, because each branch compiles only for its own kind of table.
    if constexpr (std::is_same_v<typename std::decay_t<decltype(table)>::value_type::StoredType, int>) {
        // A stored 10 gives Battery; a stored 5 matches no row, so the field keeps what it had.
        if (const auto n = store.intValue(key))
            field = enumFromStored(table, int(*n)).value_or(field);
    } else if (const auto text = store.stringValue(key)) {
        field = enumFromStored(table, *text).value_or(field);
    }
}

// Needed as its own overload: the template would look for a table of bool, and there is none.
QVariant storedValue(bool value)
{
    return value;
}

// An integer table is written as a number and a text table as a string, which is the form readInto
// asks for when it loads the key.
template <typename E> QVariant storedValue(E value)
{
    const auto &entry = enumEntry(tableOf(E{}), value);
    if constexpr (std::is_same_v<std::decay_t<decltype(entry.stored)>, int>)
        return entry.stored;
    else
        return QString::fromUtf8(entry.stored);
}

} // namespace

QString rawValue(AppAppearance v)
{
    return enumStoredText(kAppearances, v);
}

QString displayLabel(AppAppearance v)
{
    return enumLabel(kAppearances, v);
}

// The list is made from the table, so an enumerator without a row would be missing from the
// pickers.
QList<AppAppearance> allAppAppearances()
{
    return enumValues(kAppearances);
}

int rawValue(PollIntervalOption v)
{
    return enumEntry(kPollIntervals, v).stored;
}

// The stored number is also the polling period, so editing a row of the table changes both.
int pollIntervalSeconds(PollIntervalOption v)
{
    return rawValue(v);
}

QString displayLabel(PollIntervalOption v)
{
    return enumLabel(kPollIntervals, v);
}

QList<PollIntervalOption> allPollIntervals()
{
    return enumValues(kPollIntervals);
}

QString rawValue(ApprovalAlertSound v)
{
    return enumStoredText(kAlertSounds, v);
}

QString displayLabel(ApprovalAlertSound v)
{
    return enumLabel(kAlertSounds, v);
}

QList<ApprovalAlertSound> allApprovalAlertSounds()
{
    return enumValues(kAlertSounds);
}

QString rawValue(HudPosition v)
{
    return enumStoredText(kHudPositions, v);
}

QString displayLabel(HudPosition v)
{
    return enumLabel(kHudPositions, v);
}

QList<HudPosition> allHudPositions()
{
    return enumValues(kHudPositions);
}

QString rawValue(SettingsSection v)
{
    return enumStoredText(kSettingsSections, v);
}

QString displayLabel(SettingsSection v)
{
    return enumLabel(kSettingsSections, v);
}

QList<SettingsSection> allSettingsSections()
{
    return enumValues(kSettingsSections);
}

// Both walk the rows of GANTRIX_APP_PREFERENCES in their order.
AppPreferences AppPreferences::load(const KeyValueStore &store)
{
    // Starts with every default in place, which is why the fallback argument of the macro is not
    // used here.
    AppPreferences p;
#define GANTRIX_READ_PREFERENCE(type, member, key, fallback) readInto(store, QLatin1String(key), p.member);
    GANTRIX_APP_PREFERENCES(GANTRIX_READ_PREFERENCE)
#undef GANTRIX_READ_PREFERENCE
    return p;
}

void AppPreferences::save(KeyValueStore &store) const
{
// Each row writes one key; the sync follows once, after the last of them.
#define GANTRIX_WRITE_PREFERENCE(type, member, key, fallback) store.setValue(QLatin1String(key), storedValue(member));
    GANTRIX_APP_PREFERENCES(GANTRIX_WRITE_PREFERENCE)
#undef GANTRIX_WRITE_PREFERENCE
    store.sync();
}

} // namespace gantrix
