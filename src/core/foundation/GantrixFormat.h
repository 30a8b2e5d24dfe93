#pragma once

#include <QString>

#include <optional>

namespace gantrix {

// Short texts for counts and times. Locale-independent: digits grouped the en-US way,
// decimals with a point, English month names.
namespace GantrixFormat {

// 12000 -> "12,000".
QString groupedInt(quint64 count);

// "1 secret", "0 secrets", "2 boxes" (with plural "boxes"); a negative count prints bare.
QString plural(qint64 count, const QString &singular, const std::optional<QString> &pluralWord = std::nullopt);
QString plural(quint64 count, const QString &singular, const std::optional<QString> &pluralWord = std::nullopt);
inline QString plural(int count, const QString &singular, const std::optional<QString> &pluralWord = std::nullopt)
{
    return plural(qint64(count), singular, pluralWord);
}

// 999 -> "999", 1500 -> "1.5K", 999500 -> "1M", 2500000000 -> "2.5B".
QString compactCount(quint64 count);

// "just now", "42s ago", "5m ago", "3h ago", "6d ago", then "Mar 4"; "-" for dates before
// 1971 or not finite. Both arguments are seconds since 1970.
QString safeRelativeTime(double dateSeconds, double nowSeconds);
// The same for millisecond timestamps (the engine's "ts").
QString safeRelativeTimeMs(quint64 dateMs, quint64 nowMs);

// "Mar 4" in the local time zone.
QString shortMonthDay(double dateSeconds);

} // namespace GantrixFormat

namespace Formatters {

// "1.23B", "1.0M", "1000.0K", "999".
QString compactTokens(quint64 count);
// "$100", "$99.99", "$0.500".
QString usd(double amount);
// "512 B", "1.0 KB", "5120.0 MB".
QString compactBytes(quint64 bytes);
// "$1,234" from 1,000 on, else "$999.50".
QString currencyWithCommas(double amount);

} // namespace Formatters

// "%.Nf" without the process locale: std::to_chars, correctly rounded like printf.
QString formatFixed(double value, int decimals);

} // namespace gantrix
