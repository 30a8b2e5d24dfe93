/*
 * Prepares text for display and works out the space it needs. The functions share no state.
 * visible() replaces characters that would not show with written escapes, and the measuring
 * functions count user-perceived characters of the string they are given, so an escape already in
 * it counts at its written length.
 */
#include "approval/hud/HudText.h"

#include "platform/Paths.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace gantrix::HudText {

namespace {

// Covers invisible characters and those that alter the display of their neighbours, such as
// U+202E, which reverses text direction. The zero-width joiner is included too, so joined emoji
// come apart around an escape.
bool mustEscape(char32_t cp)
{
    switch (QChar::category(cp)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

void appendEscape(QString &out, char32_t cp)
{
    switch (cp) {
    case U'\t':
        out += QLatin1String("\\t");
        return;
    case U'\r':
        out += QLatin1String("\\r");
        return;
    case U'\n':
        out += QLatin1String("\\n");
        return;
    default:
        out += QLatin1String("\\u{") + QString::number(quint32(cp), 16).toUpper().rightJustified(4, u'0')
            + QLatin1Char('}');
    }
}

} // namespace

QString visible(const QString &text, LineFeeds lineFeeds)
{
    QString out;
    out.reserve(text.size());
    const QList<uint> codePoints = text.toUcs4();
    for (const uint value : codePoints) {
        const char32_t cp = value;
        // Must come before mustEscape(), which treats a line feed as a control character and would
        // escape it.
        if (cp == U'\n' && lineFeeds == LineFeeds::Keep)
            out += QLatin1Char('\n');
        else if (mustEscape(cp))
            appendEscape(out, cp);
        else
            out += QString::fromUcs4(&cp, 1);
    }
    return out;
}

qsizetype graphemeCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

bool isLongCommand(const QString &shownCommand)
{
    return shownCommand.contains(QLatin1Char('\n')) || graphemeCount(shownCommand) > 96;
}

int idealCommandScrollHeight(const QString &shownCommand)
{
    qsizetype rows = 0;
    for (const QString &line : shownCommand.split(QLatin1Char('\n')))
        rows += std::max<qsizetype>(1, (graphemeCount(line) + 43) / 44);
    rows = std::clamp<qsizetype>(rows, 3, 5);
    return int(rows) * 15 - 1;
}

QString displayedDirectory(const QString &cwd, const QString &homeDirectory)
{
    return paths::abbreviateHome(cwd, homeDirectory);
}

QString joinedReasons(const QList<QString> &reasons)
{
    return reasons.join(QStringLiteral(" · "));
}

AllowRowWidths allowRowWidths(int available, int chipIdeal, int projectIdeal)
{
    available = std::max(0, available);
    const int chipWanted = std::clamp(chipIdeal, 0, kPatternChipMaxWidth);
    const int projectWanted = std::max(0, projectIdeal);
    const int projectFloor = std::min(projectWanted, kAllowProjectMinWidth);
    // The project's floor is set aside first, the chip takes what it wants from the rest, and the
    // project gets the remainder. With 30 available and a floor of 40, the chip gets 0 and the
    // project 30; the sum never exceeds the available width.
    const int chip = std::max(0, std::min(chipWanted, available - projectFloor));
    const int project = std::max(0, std::min(projectWanted, available - chip));
    return {chip, project};
}

QString boundedCommand(const QString &shownCommand, qsizetype limit)
{
    if (shownCommand.size() <= limit)
        return shownCommand;
    // Never split a surrogate pair.
    qsizetype cut = limit;
    // With limit 10 and a pair at indexes 9 and 10, the cut moves back to 9 and the whole pair
    // counts as hidden. The count is in UTF-16 units, and the notice comes on top of the limit.
    if (cut > 0 && shownCommand.at(cut - 1).isHighSurrogate())
        --cut;
    const qsizetype rest = shownCommand.size() - cut;
    return shownCommand.left(cut) + QStringLiteral("\n\u2026 ") + QString::number(rest)
        + QStringLiteral(" more characters (copy to see all)");
}

QString presencePauseLabel()
{
    return QStringLiteral("Password");
}

QString presenceApproveToolTip()
{
    return QStringLiteral("Confirm with your password before approving");
}

} // namespace gantrix::HudText
