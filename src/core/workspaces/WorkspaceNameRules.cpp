#include "core/workspaces/WorkspaceNameRules.h"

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
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The end of the run of digits, or of other characters, that starts at `from`.
qsizetype runEnd(QStringView s, qsizetype from, bool digits)
{
    qsizetype i = from;
    while (i < s.size() && isDigit(s[i]) == digits)
        ++i;
    return i;
}

} // namespace

int compareNames(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = isDigit(a[i]);
        const bool digitB = isDigit(b[j]);
        const qsizetype endA = runEnd(a, i, digitA);
        const qsizetype endB = runEnd(b, j, digitB);
        const QStringView runA = QStringView(a).sliced(i, endA - i);
        const QStringView runB = QStringView(b).sliced(j, endB - j);
        int c;
        if (digitA && digitB)
            c = compareDigitRuns(runA, runB);
        else if (digitA != digitB)
            c = digitA ? -1 : 1; // digits sort before letters, as in a file browser
        else
            c = QString::localeAwareCompare(runA.toString().toCaseFolded(), runB.toString().toCaseFolded());
        if (c != 0)
            return c < 0 ? -1 : 1;
        i = endA;
        j = endB;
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
    return c != 0 ? c < 0 : a < b;
}

} // namespace gantrix::WorkspaceNameRules
