/*
 * Turns command and path text into what the approval card shows, and works out a few sizes for it.
 * The length and row rules count grapheme clusters, while the cut in boundedCommand counts UTF-16
 * units. Nothing is kept between calls.
 */
#include "core/hud/HudText.h"

#include "core/platform/Paths.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace gantrix::HudText {

QString visible(const QString &text, LineFeeds lineFeeds)
{
    return visibleText(text, lineFeeds);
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
    // An empty line still takes one row, and a partial row counts as a whole one: 45 characters
    // give (45 + 43) / 44 = 2.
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
    // The project's floor is set aside before the chip is sized. With 200 available, a chip of 300
    // and a project of 100, the chip is capped at 205, gets 200 - 56 = 144, and the project gets
    // the remaining 56.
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
    if (cut > 0 && shownCommand.at(cut - 1).isHighSurrogate())
        --cut;
    // Counts UTF-16 units, including one given back by the step above, so the shown and hidden
    // parts add up to the full size.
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
