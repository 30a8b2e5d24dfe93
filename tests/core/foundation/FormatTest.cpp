/*
 * Pins the exact text produced for counts, plurals, ages, token totals, money and byte sizes. Most
 * of the inputs sit on either side of a point where the unit or the number of decimals changes,
 * because rounding there can produce surprising text. Ages are measured against a fixed time
 * passed in, so the results do not depend on the clock. The last test changes the locale of the
 * whole process and must put it back.
 */
#include "core/foundation/GantrixFormat.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <clocale>
#include <cmath>

using namespace gantrix;

namespace {
struct CountCase
{
    quint64 n;
    const char *text;
};
} // namespace

TEST(GantrixFormat, CompactCountBands)
{
    // The unit is chosen with rounding in mind: 999499 stays 999K, but 999500 would round to 1000K
    // and so becomes 1M. Likewise 99950 is 99.95K, which rounds to 100 and drops its decimal. B is
    // the last unit, so the largest 64-bit value just gets more digits.
    const CountCase cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1K"},
        {1500, "1.5K"},
        {99950, "100K"},
        {999499, "999K"},
        {999500, "1M"},
        {1050000, "1.1M"},
        {999499999, "999M"},
        {999500000, "1B"},
        {2500000000ULL, "2.5B"},
        {18446744073709551615ULL, "18446744074B"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GantrixFormat::compactCount(c.n).toStdString(), c.text) << c.n;
}

TEST(GantrixFormat, GroupedIntAndPlural)
{
    EXPECT_EQ(GantrixFormat::groupedInt(0), "0");
    EXPECT_EQ(GantrixFormat::groupedInt(999), "999");
    EXPECT_EQ(GantrixFormat::groupedInt(1000), "1,000");
    EXPECT_EQ(GantrixFormat::groupedInt(18446744073709551615ULL), "18,446,744,073,709,551,615");
    // A count of 1 takes the singular even when an explicit plural is supplied.
    EXPECT_EQ(GantrixFormat::plural(quint64(1), "secret", QString("secretz")), "1 secret");
    EXPECT_EQ(GantrixFormat::plural(quint64(0), "secret"), "0 secrets");
    EXPECT_EQ(GantrixFormat::plural(quint64(2), "box", QString("boxes")), "2 boxes");
    EXPECT_EQ(GantrixFormat::plural(quint64(12000), "secret"), "12,000 secrets");
    EXPECT_EQ(GantrixFormat::plural(qint64(-3), "item"), "-3 items");
    // Negative counts are printed without thousands separators, unlike the 12,000 above.
    EXPECT_EQ(GantrixFormat::plural(qint64(-12000), "item"), "-12000 items");
    EXPECT_EQ(GantrixFormat::plural(1, "turn"), "1 turn");
}

TEST(GantrixFormat, RelativeTime)
{
    const double now = 1.7e9;
    struct Case
    {
        double date;
        const char *text;
    } cases[] = {
        {1000, "-"}, // 1970
        {NAN, "-"},
        {INFINITY, "-"},
        {now + 2, "just now"}, // future
        {now - 4.9, "just now"},
        {now - 59.9, "59s ago"},
        {now - 60, "1m ago"},
        {now - 3599, "59m ago"},
        {now - 86399, "23h ago"},
        {now - 86400, "1d ago"},
        {now - 604800, "7d ago"},
    };
    // Ages are cut down, not rounded: 59.9 seconds shows 59s and 86399 seconds shows 23h. Exactly
    // 604800 seconds still counts as 7d.
    for (const auto &c : cases)
        EXPECT_EQ(GantrixFormat::safeRelativeTime(c.date, now).toStdString(), c.text) << c.date;
    // An unusable reference time gives the same dash as an unusable date.
    EXPECT_EQ(GantrixFormat::safeRelativeTime(now - 10, NAN), "-");
    // Past a week: the month and day, in English whatever the process locale.
    const double old = now - 604801;
    // The expected text is computed here because the calendar day depends on the time zone of the
    // machine running the test.
    const QString expected
        = QLocale(QLocale::English)
              .toString(QDateTime::fromMSecsSinceEpoch(qint64(old * 1000)).toLocalTime(), QStringLiteral("MMM d"));
    EXPECT_EQ(GantrixFormat::safeRelativeTime(old, now), expected);
    EXPECT_EQ(GantrixFormat::safeRelativeTimeMs(quint64(now * 1000) - 42000, quint64(now * 1000)), "42s ago");
}

TEST(Formatters, TokensMoneyBytes)
{
    EXPECT_EQ(Formatters::compactTokens(999), "999");
    EXPECT_EQ(Formatters::compactTokens(1000), "1.0K");
    // Here the unit is picked before rounding, so 999999 remains in K and prints as 1000.0K, where
    // compactCount would move up to 1M.
    EXPECT_EQ(Formatters::compactTokens(999999), "1000.0K");
    EXPECT_EQ(Formatters::compactTokens(1000000), "1.0M");
    EXPECT_EQ(Formatters::compactTokens(1234567890), "1.23B");

    // The decimals follow the raw amount: three below 1, two below 100, none from 100 up. So
    // 99.999 still gets two and rounds to $100.00, while 100 itself prints as $100.
    EXPECT_EQ(Formatters::usd(99.999), "$100.00");
    EXPECT_EQ(Formatters::usd(0.5), "$0.500");
    EXPECT_EQ(Formatters::usd(100), "$100");
    EXPECT_EQ(Formatters::usd(0), "$0.000");
    // Any negative amount is below 1, so it gets three decimals.
    EXPECT_EQ(Formatters::usd(-2), "$-2.000");
    EXPECT_EQ(Formatters::usd(1234.5), "$1234"); // half to even, as printf

    EXPECT_EQ(Formatters::compactBytes(512), "512 B");
    EXPECT_EQ(Formatters::compactBytes(1023), "1023 B");
    EXPECT_EQ(Formatters::compactBytes(1024), "1.0 KB");
    EXPECT_EQ(Formatters::compactBytes(1048575), "1024.0 KB");
    // Sizes stop at MB: 5 GB prints as 5120.0 MB.
    EXPECT_EQ(Formatters::compactBytes(5ULL << 30), "5120.0 MB");

    EXPECT_EQ(Formatters::currencyWithCommas(999.5), "$999.50");
    EXPECT_EQ(Formatters::currencyWithCommas(1000), "$1,000");
    EXPECT_EQ(Formatters::currencyWithCommas(1234567.4), "$1,234,567");
    // The minus goes before the dollar sign here, whereas usd puts it after.
    EXPECT_EQ(Formatters::currencyWithCommas(-5), "-$5.00");
    EXPECT_EQ(Formatters::currencyWithCommas(0), "$0.00");
}

TEST(Formatters, DecimalPointIgnoresProcessLocale)
{
    // A process running under a decimal-comma locale still prints points.
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because a later setlocale call may overwrite the buffer that old points
    // to.
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        std::setlocale(LC_NUMERIC, "C.UTF-8");
    EXPECT_EQ(Formatters::compactTokens(1500), "1.5K");
    EXPECT_EQ(Formatters::usd(3.5), "$3.50");
    EXPECT_EQ(formatFixed(2.345, 2), "2.35");
    // The locale belongs to the whole process, so leaving it changed would affect tests that run
    // later.
    std::setlocale(LC_NUMERIC, saved.c_str());
}
