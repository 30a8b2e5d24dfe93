/*
 * Pins the pure rules behind the settings window: layout thresholds, option lists, badges, notices
 * and status lines. Each test hands the rule functions plain values, mostly a status payload that
 * may be absent, and compares the text, tone or flag that comes back. No engine or window is
 * involved, and the current time is passed in as a number. One test changes the process-wide
 * locale and sets it again before it ends.
 */
#include "core/settings/SettingsRules.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <limits>

using namespace gantrix;
using namespace gantrix::settings;

namespace {

GantrixStatusPayload statusWithCatalog(PricingCatalogSummary catalog)
{
    GantrixStatusPayload s;
    s.pricingCatalog = std::move(catalog);
    return s;
}

// A fixed clock in milliseconds, so that ages such as "2m ago" come out the same on each run.
constexpr quint64 kNow = 1'797'638'400'000ULL;

} // namespace

TEST(SettingsRules, WidthThresholdsAreStrict)
{
    // Each threshold is tried on the value and half a unit below it. At 560 the padding is still
    // 14 and at 559.5 it is 9; at 540 rows still sit side by side and at 539.5 they stack.
    struct Case
    {
        double width;
        double padding;
        bool stacks;
    } cases[]
        = {{760, 14, false}, {560, 14, false}, {559.5, 9, false}, {540, 9, false}, {539.5, 9, true}, {320, 9, true}};
    for (const Case &c : cases) {
        EXPECT_EQ(sectionPickerPadding(c.width), c.padding) << c.width;
        EXPECT_EQ(rowsStack(c.width), c.stacks) << c.width;
    }
}

TEST(SettingsRules, OptionTablesListEveryCaseInOrder)
{
    const auto labels = [](const QList<SettingsOption> &options) {
        QStringList out;
        for (const SettingsOption &o : options)
            out.append(o.label);
        return out;
    };
    // Comparing whole lists fixes the order and the number of options as well as their wording.
    EXPECT_EQ(labels(sectionOptions()), (QStringList{"General", "HUD & Alerts", "Protection", "CLI & Data"}));
    EXPECT_EQ(labels(appearanceOptions()), (QStringList{"System", "Light", "Dark"}));
    EXPECT_EQ(labels(pollOptions()), (QStringList{"2s", "4s", "10s"}));
    EXPECT_EQ(labels(hudPositionOptions()), (QStringList{"Top Right", "Top Left", "Top Center", "Bottom Right"}));
    EXPECT_EQ(labels(soundOptions()), (QStringList{"Tink", "Glass", "Ping", "Pop", "Hero", "Submarine"}));
    // A sound's label doubles as its value, so rewording a label here also changes the value.
    for (const SettingsOption &o : soundOptions())
        EXPECT_EQ(o.value, o.label);
}

TEST(SettingsRules, LaunchAtLoginPresentationTable)
{
    const auto enabled = launchAtLoginPresentation(LaunchAtLoginStatus::enabled());
    EXPECT_EQ(enabled.badge, (BadgeLook{"Active", SoftTone::success}));
    EXPECT_TRUE(enabled.switchOn && enabled.switchEnabled && !enabled.showOpenLoginItems);

    const auto disabled = launchAtLoginPresentation(LaunchAtLoginStatus::disabled());
    EXPECT_FALSE(disabled.badge.has_value());
    EXPECT_TRUE(!disabled.switchOn && disabled.switchEnabled && !disabled.showOpenLoginItems);

    // While approval is pending the switch already reads as on and stays usable; the warning badge
    // and the link to the login items tell it apart from the enabled state.
    const auto approval = launchAtLoginPresentation(LaunchAtLoginStatus::requiresApproval());
    EXPECT_EQ(approval.badge, (BadgeLook{"Needs approval", SoftTone::warning}));
    EXPECT_TRUE(approval.switchOn && approval.switchEnabled && approval.showOpenLoginItems);

    // The message becomes the subtitle unchanged, even when it is empty, while the badge stays the
    // same for either.
    for (const QString &message : {QString(), QStringLiteral("Cannot write the autostart folder.")}) {
        const auto unavailable = launchAtLoginPresentation(LaunchAtLoginStatus::unavailable(message));
        EXPECT_EQ(unavailable.badge, (BadgeLook{"App bundle required", SoftTone::neutral}));
        EXPECT_EQ(unavailable.subtitle, message);
        EXPECT_TRUE(!unavailable.switchOn && !unavailable.switchEnabled && !unavailable.showOpenLoginItems);
    }
}

TEST(SettingsRules, BadgesFollowTheStatus)
{
    // Without a status the badge assumes a live HUD; only an explicit hudConnected of false turns
    // it offline.
    EXPECT_EQ(hudBadge(std::nullopt).text, "HUD live");
    GantrixStatusPayload offline;
    offline.hudConnected = false;
    EXPECT_EQ(hudBadge(offline), (BadgeLook{"HUD offline", SoftTone::neutral}));
    offline.hudConnected = true;
    EXPECT_EQ(hudBadge(offline), (BadgeLook{"HUD live", SoftTone::success}));
    // The app's own socket down outweighs what the engine last said.
    EXPECT_EQ(
        hudBadge(offline, QString("bind: Permission denied")), (BadgeLook{"Socket unavailable", SoftTone::danger}));
    // The notice exists only while there is a socket error, and it quotes both the path and that
    // error.
    EXPECT_FALSE(approvalSocketNotice(std::nullopt, "~/s.sock"));
    EXPECT_EQ(approvalSocketNotice(QString("bind: Permission denied"), "~/s.sock"),
        "Approval requests cannot reach corvantix: the approval socket ~/s.sock could not be opened (bind: Permission "
        "denied). corvantix tries again whenever its data folder changes.");

    // A missing status and a status without a catalogue are treated alike: no badge.
    EXPECT_FALSE(pricingBadge(std::nullopt));
    EXPECT_FALSE(pricingBadge(GantrixStatusPayload{}));
    PricingCatalogSummary c;
    c.source = "embedded-baseline";
    c.stale = true;
    EXPECT_EQ(pricingBadge(statusWithCatalog(c)), (BadgeLook{"Offline baseline", SoftTone::warning}));
    c.source = "models.dev";
    c.stale = false;
    EXPECT_EQ(pricingBadge(statusWithCatalog(c)), (BadgeLook{"Live \u00b7 models.dev", SoftTone::success}));

    // Auto-sync shows as on until a catalogue says otherwise.
    EXPECT_TRUE(pricingAutoSyncShown(std::nullopt));
    c.autoSync = false;
    EXPECT_FALSE(pricingAutoSyncShown(statusWithCatalog(c)));

    EXPECT_FALSE(sandboxRow(std::nullopt).enabled);
    GantrixStatusPayload sandbox;
    sandbox.sandboxAvailable = true;
    EXPECT_TRUE(sandboxRow(sandbox).enabled);
    EXPECT_NE(sandboxRow(sandbox).subtitle, sandboxRow(std::nullopt).subtitle);
}

TEST(SettingsRules, PricingSyncStatusLine)
{
    PricingCatalogSummary base;
    base.trackedModels = 207;
    // 120,000 ms before kNow, which the status line rounds to "2m ago".
    base.checkedAtMs = kNow - 120'000;
    base.lastTrigger = "app_launch";
    base.ttlHours = 24;
    // The other fields keep their defaults; with no check time the line says "not synced yet"
    // instead of giving an age.
    PricingCatalogSummary zeros;
    zeros.lastTrigger = "manual";
    // With a recent change the trigger moves into brackets after the age and the TTL gives way to
    // the change. Two changes are listed, and only the first, Claude Code, may appear.
    PricingCatalogSummary changed = base;
    changed.recentChanges = {{kNow, "manual", "models.dev", "claude-code", "Claude Code", 3.0, 3.75},
        {kNow, "manual", "models.dev", "cursor", "Cursor", 1.0, 2.0}};
    PricingCatalogSummary broken = base;
    // NaN is printed as $0.00 and 1e300 is held at 1e15, so one bad price cannot spoil or flood
    // the line.
    broken.recentChanges = {{kNow, "x", "y", "t", "Tool", std::numeric_limits<double>::quiet_NaN(), 1e300}};

    struct Case
    {
        const char *what;
        std::optional<GantrixStatusPayload> status;
        QString line;
    } cases[] = {
        {"no status", std::nullopt, "Tracks official provider rates locally in pricing.json with ETag caching."},
        {"no catalogue", GantrixStatusPayload{},
            "Tracks official provider rates locally in pricing.json with ETag caching."},
        {"plain", statusWithCatalog(base),
            "207 models \u00b7 checked 2m ago \u00b7 trigger: app launch \u00b7 TTL 24h"},
        {"never checked, zeros", statusWithCatalog(zeros),
            "0 models \u00b7 not synced yet \u00b7 trigger: manual \u00b7 TTL 0h"},
        {"first change only", statusWithCatalog(changed),
            "207 models \u00b7 checked 2m ago (app launch) \u00b7 last change: Claude Code $3.00 -> $3.75/M"},
        {"non-finite money reads as 0, huge is clamped", statusWithCatalog(broken),
            "207 models \u00b7 checked 2m ago (app launch) \u00b7 last change: Tool $0.00 -> "
            "$1000000000000000.00/M"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pricingSyncStatusLine(c.status, kNow), c.line) << c.what;
}

TEST(SettingsRules, MoneyIgnoresTheProcessLocale)
{
    const QLocale previous;
    // German writes 3,50. Both Qt's default locale and the C library's are switched, because a
    // formatter could follow either one.
    QLocale::setDefault(QLocale(QLocale::German));
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(dollars2(3.5), "$3.50");
    std::setlocale(LC_ALL, "C.UTF-8");
    QLocale::setDefault(previous);
}

TEST(SettingsRules, SocketAndVersionWithoutAStatusNameNothingInvented)
{
    // Without a status the path is built from the data directory plus approval.sock; with one, the
    // engine's own path wins and the directory is ignored.
    EXPECT_EQ(socketPathShown(std::nullopt, "/home/al/Library/Application Support/Gantrix"),
        "/home/al/Library/Application Support/Gantrix/approval.sock");
    GantrixStatusPayload s;
    s.socketPath = "/run/engine.sock";
    s.version = "2.1.0";
    EXPECT_EQ(socketPathShown(s, "/x"), "/run/engine.sock");
    EXPECT_EQ(versionBadgeText(s), "v2.1.0");
    // An unknown version shows a dash rather than a made-up number.
    EXPECT_EQ(versionBadgeText(std::nullopt), "\u2014");
}
