/*
 * Turns counts, token totals, byte sizes, money and dates into short display text. Most numeric
 * paths end in one fixed-decimal routine, which keeps the decimal point independent of the user's
 * locale, and thousands commas come from one grouping helper. The public functions differ mainly
 * in their thresholds and in how many decimals survive. Relative times take the current time as an
 * argument instead of reading a clock.
 */
#include "core/foundation/GantrixFormat.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <charconv>
#include <cmath>

namespace gantrix {

QString formatFixed(double value, int decimals)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // The largest double has 309 digits before the point, so 400 characters leave room for a sign
    // and the few decimals used here. Should the buffer still be too small, the conversion reports
    // an error and Qt formats the value instead.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc())
        return QString::number(value, 'f', decimals);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

namespace {
QString groupDigits(const QString &digits)
{
    QString out;
    const qsizetype n = digits.size();
    out.reserve(n + n / 3);
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes in wherever the number of digits left is a multiple of three: 1234567 gets
        // one at index 1 and one at index 4. The input must be bare digits, as a sign or fraction
        // would be counted too.
        if (i > 0 && (n - i) % 3 == 0)
            out.append(QLatin1Char(','));
        out.append(digits.at(i));
    }
    return out;
}

QString formatScaled(double x, const QString &suffix)
{
    if (x >= 100)
        return formatFixed(x, 0) + suffix;
    const double r = std::round(x * 10) / 10; // halves away from zero
    // Whole results lose their decimal, so 12.0 reads 12 while 12.34 reads 12.3. Testing the
    // rounded value also catches 99.96, which becomes 100.
    if (r >= 100 || r == std::trunc(r))
        return formatFixed(r, 0) + suffix;
    return formatFixed(r, 1) + suffix;
}

QString pluralWordFor(bool singular, const QString &singularWord, const std::optional<QString> &pluralWord)
{
    if (singular)
        return singularWord;
    return pluralWord ? *pluralWord : singularWord + QLatin1Char('s');
}
} // namespace

namespace GantrixFormat {

QString groupedInt(quint64 count)
{
    return groupDigits(QString::number(count));
}

QString plural(qint64 count, const QString &singular, const std::optional<QString> &pluralWord)
{
    if (count < 0)
        return QString::number(count) + QLatin1Char(' ') + pluralWordFor(false, singular, pluralWord);
    // The cast selects the unsigned overload; without it this function would call itself forever.
    return plural(quint64(count), singular, pluralWord);
}

QString plural(quint64 count, const QString &singular, const std::optional<QString> &pluralWord)
{
    return groupedInt(count) + QLatin1Char(' ') + pluralWordFor(count == 1, singular, pluralWord);
}

QString compactCount(quint64 n)
{
    if (n < 1000)
        return QString::number(n);
    // The limit is where rounding would reach 1000K: 999499 shows as 999K, while 999500 moves on
    // and shows as 1M. The next limit does the same for 1000M.
    if (n < 999500)
        return formatScaled(double(n) / 1000.0, QStringLiteral("K"));
    if (n < 999500000)
        return formatScaled(std::max(double(n) / 1000000.0, 1.0), QStringLiteral("M"));
    return formatScaled(std::max(double(n) / 1000000000.0, 1.0), QStringLiteral("B"));
}

QString shortMonthDay(double dateSeconds)
{
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(dateSeconds * 1000.0)));
    // A fixed English locale keeps month names the same on every system, though the day itself
    // follows the local time zone.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(dt.toLocalTime(), QStringLiteral("MMM d"));
}

QString safeRelativeTime(double dateSeconds, double nowSeconds)
{
    // Dates less than 365 days after the epoch, zero included, count as missing and show a dash.
    if (!std::isfinite(dateSeconds) || dateSeconds < 31536000.0)
        return QStringLiteral("-");
    const double elapsed = nowSeconds - dateSeconds;
    if (!std::isfinite(elapsed))
        return QStringLiteral("-");
    // A date in the future gives a negative elapsed time and also lands here.
    if (elapsed < 5)
        return QStringLiteral("just now");
    if (elapsed > 604800)
        return shortMonthDay(dateSeconds);
    // Elapsed time is now between 5 and 604800 seconds, so the cast cannot overflow. The divisions
    // below truncate: 119 s reads 1m ago, and exactly seven days still reads 7d ago.
    const qint64 n = qint64(elapsed);
    if (n < 60)
        return QString::number(n) + QStringLiteral("s ago");
    if (n < 3600)
        return QString::number(n / 60) + QStringLiteral("m ago");
    if (n < 86400)
        return QString::number(n / 3600) + QStringLiteral("h ago");
    return QString::number(n / 86400) + QStringLiteral("d ago");
}

QString safeRelativeTimeMs(quint64 dateMs, quint64 nowMs)
{
    // Converting before the subtraction lets a future date come out negative instead of wrapping
    // around as unsigned.
    return safeRelativeTime(double(dateMs) / 1000.0, double(nowMs) / 1000.0);
}

} // namespace GantrixFormat

namespace Formatters {

QString compactTokens(quint64 n)
{
    // Decimals are kept even when zero, unlike in compactCount: 2000 reads 2.0K here and 2K there.
    if (n >= 1000000000ULL)
        return formatFixed(double(n) / 1e9, 2) + QStringLiteral("B");
    if (n >= 1000000ULL)
        return formatFixed(double(n) / 1e6, 1) + QStringLiteral("M");
    if (n >= 1000ULL)
        return formatFixed(double(n) / 1e3, 1) + QStringLiteral("K");
    return QString::number(n);
}

QString usd(double x)
{
    if (x >= 100)
        return QStringLiteral("$") + formatFixed(x, 0);
    if (x >= 1)
        return QStringLiteral("$") + formatFixed(x, 2);
    return QStringLiteral("$") + formatFixed(x, 3);
}

QString compactBytes(quint64 n)
{
    if (n < 1024)
        return QString::number(n) + QStringLiteral(" B");
    if (n < 1048576)
        return formatFixed(double(n) / 1024.0, 1) + QStringLiteral(" KB");
    // Megabytes are the largest unit, so 2147483648 bytes read 2048.0 MB.
    return formatFixed(double(n) / 1048576.0, 1) + QStringLiteral(" MB");
}

QString currencyWithCommas(double x)
{
    // NaN and infinity have no digits to group, so they leave before the splitting below.
    if (!std::isfinite(x))
        return QStringLiteral("$") + formatFixed(x, 2);
    const int decimals = x >= 1000 ? 0 : 2;
    QString text = formatFixed(std::fabs(x), decimals);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    // Only the whole part is grouped, because the helper counts from the end and would include the
    // decimals. For 999.5 the parts are 999 and .50.
    const QString whole = dot < 0 ? text : text.left(dot);
    const QString frac = dot < 0 ? QString() : text.mid(dot);
    QString out = QStringLiteral("$") + groupDigits(whole) + frac;
    // The en-US currency layout puts the minus before the symbol; zero after rounding is unsigned.
    const bool negative = x < 0 && text.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return negative ? QStringLiteral("-") + out : out;
}

} // namespace Formatters
} // namespace gantrix
