/*
 * Compares names in natural order, treating digit runs as numbers and other characters one at a
 * time without regard to case. compareNames finds the first difference and may report a tie for
 * different texts; namesInOrder builds on it to give a strict order fit for sorting.
 */
#include "commandcenter/sidebar/WorkspaceNameRules.h"

#include <QStringView>

namespace gantrix::WorkspaceNameRules {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// One run of ASCII digits against another by value: leading zeros dropped, then the longer
// run is larger, then digit by digit.
int compareDigitRuns(QStringView a, QStringView b)
{
    while (a.size() > 1 && a.front() == QLatin1Char('0'))
        a = a.mid(1);
    while (b.size() > 1 && b.front() == QLatin1Char('0'))
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // Both runs now have equal length, so comparing text gives the numeric order: "07" and "12"
    // become "7" and "12" and are settled above, while "19" and "21" are settled here.
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

qsizetype digitRunEnd(QStringView s, qsizetype from)
{
    qsizetype i = from;
    while (i < s.size() && isDigit(s[i]))
        ++i;
    return i;
}

} // namespace

int compareNames(const QString &left, const QString &right)
{
    const QStringView a(left);
    const QStringView b(right);
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        // Both sides must be at a digit; a digit against a letter is compared by character code
        // below, which puts the digit first.
        if (isDigit(a[i]) && isDigit(b[j])) {
            const qsizetype endA = digitRunEnd(a, i);
            const qsizetype endB = digitRunEnd(b, j);
            if (const int c = compareDigitRuns(a.sliced(i, endA - i), b.sliced(j, endB - j)))
                return c;
            i = endA;
            j = endB;
            continue;
        }
        const char16_t ca = a[i].toCaseFolded().unicode();
        const char16_t cb = b[j].toCaseFolded().unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

bool namesInOrder(const QString &a, const QString &b)
{
    const int c = compareNames(a, b);
    // "API" and "api" tie in compareNames, so the exact text decides and "API" comes first.
    return c != 0 ? c < 0 : a < b;
}

} // namespace gantrix::WorkspaceNameRules
