/*
 * Runs two decision functions through tables of cases: one turns a command line into launch
 * options, the other turns a pending flag, a protection mode and an optional token count into a
 * menu bar symbol and text. Each loop calls its function once per row and compares every field the
 * row states, so a new rule is covered by adding a row.
 */
#include <gtest/gtest.h>

#include "core/app/LaunchOptions.h"
#include "core/app/MenuBarStatus.h"

using namespace gantrix;

TEST(LaunchOptions, FlagsByExactMatchAnywhere)
{
    struct Case
    {
        QStringList args;
        bool services;
        // No value means that no directory was named. That is separate from services being off: a
        // bare --render-previews turns services off and still leaves this empty.
        std::optional<QString> previewDir;
        bool background;
    };
    const QString app = QStringLiteral("/opt/gantrix/bin/gantrix-app");
    const Case cases[] = {
        {{app}, true, std::nullopt, false},
        {{app, QStringLiteral("--background")}, true, std::nullopt, true},
        {{app, QStringLiteral("--render-previews"), QStringLiteral("/tmp/out")}, false, QStringLiteral("/tmp/out"),
            false},
        // A bare flag runs the application normally, with a store that never calls the engine.
        {{app, QStringLiteral("--render-previews")}, false, std::nullopt, false},
        {{app, QStringLiteral("--background"), QStringLiteral("--render-previews")}, false, std::nullopt, true},
        // Followed by another option it names no directory (and so does not quit).
        {{app, QStringLiteral("--render-previews"), QStringLiteral("--background")}, false, std::nullopt, true},
        {{app, QStringLiteral("--Background"), QStringLiteral("-render-previews")}, true, std::nullopt, false},
        // The program's own path is not an argument.
        {{QStringLiteral("--background")}, true, std::nullopt, false},
    };
    for (const Case &c : cases) {
        const LaunchOptions o = LaunchOptions::parse(c.args);
        // The joined arguments name the failing row, since every row fails at the same source
        // line.
        EXPECT_EQ(o.servicesEnabled, c.services) << c.args.join(u' ').toStdString();
        EXPECT_EQ(o.previewDirectory, c.previewDir) << c.args.join(u' ').toStdString();
        EXPECT_EQ(o.background, c.background) << c.args.join(u' ').toStdString();
    }
}

TEST(MenuBarStatus, SymbolAndMetricByState)
{
    struct Case
    {
        bool pending;
        ProtectionMode mode;
        // A count replaces the mode's word in the active and strict rows, but read-only and paused
        // keep their word even with 999 tokens.
        std::optional<quint64> tokens;
        const char *symbol;
        const char *metric;
    };
    // Pending is decided first, so a paused mode with a pending request still asks for approval.
    // Counts are shortened to one decimal: 12345 / 1000 = 12.345 gives 12.3K, and 2500000 gives
    // 2.5M. In active mode a count of 0 reads the same as no count.
    const Case cases[] = {
        {true, ProtectionMode::active, 12345, "exclamationmark.shield.fill", "Approve"},
        {true, ProtectionMode::paused, std::nullopt, "exclamationmark.shield.fill", "Approve"},
        {false, ProtectionMode::active, 12345, "shield.checkered", "12.3K"},
        {false, ProtectionMode::active, 0, "shield.checkered", "Active"},
        {false, ProtectionMode::active, std::nullopt, "shield.checkered", "Active"},
        {false, ProtectionMode::strict, 2500000, "shield.lefthalf.filled", "2.5M"},
        {false, ProtectionMode::strict, std::nullopt, "shield.lefthalf.filled", "Strict"},
        {false, ProtectionMode::readOnly, 999, "lock.shield.fill", "Read-Only"},
        {false, ProtectionMode::paused, 999, "shield.slash", "Paused"},
    };
    for (const Case &c : cases) {
        const MenuBarStatus s = menuBarStatus(c.pending, c.mode, c.tokens);
        EXPECT_EQ(s.symbol, QString::fromLatin1(c.symbol));
        EXPECT_EQ(s.metric, QString::fromLatin1(c.metric));
    }
}
