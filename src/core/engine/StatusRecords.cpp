/*
 * Builds a display title by splitting a project name into graphemes, cutting at "-" and "_", and
 * capitalising the parts that are wholly lower-case. The tests and the upper-casing work on whole
 * graphemes, so a letter and its combining marks stay together. An empty part or a grapheme that
 * does not start with an alphabetic scalar makes the whole name come back untouched.
 */
#include "core/engine/StatusRecords.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace gantrix {

namespace {

char32_t firstScalar(QStringView grapheme)
{
    if (grapheme.isEmpty())
        return 0;
    if (grapheme.size() >= 2 && grapheme.at(0).isHighSurrogate() && grapheme.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(grapheme.at(0), grapheme.at(1));
    return grapheme.at(0).unicode();
}

bool isSingleScalar(QStringView grapheme)
{
    return grapheme.size() == 1 || (grapheme.size() == 2 && grapheme.at(0).isHighSurrogate());
}

// Unicode Alphabetic, as far as QChar exposes it: letters, letter numbers, and the circled and
// squared Latin letters that carry Other_Alphabetic.
bool isAlphabetic(char32_t u)
{
    if (QChar::isLetter(u) || QChar::category(u) == QChar::Number_Letter)
        return true;
    return (u >= 0x24B6 && u <= 0x24E9) || (u >= 0x1F130 && u <= 0x1F149) || (u >= 0x1F150 && u <= 0x1F169)
        || (u >= 0x1F170 && u <= 0x1F189);
}

// Lower-casing must leave the grapheme as it is, and it must also have case, so a caseless letter
// such as a CJK ideograph fails.
bool isLowercaseCharacter(QStringView grapheme)
{
    const char32_t u = firstScalar(grapheme);
    if (isSingleScalar(grapheme) && QChar::isLower(u))
        return true;
    const QString text = grapheme.toString();
    if (text.toLower() != text)
        return false;
    const bool casedScalar
        = isSingleScalar(grapheme) && (QChar::isLower(u) || QChar::isUpper(u) || QChar::isTitleCase(u));
    return casedScalar || text.toUpper() != text;
}

QStringList graphemes(const QString &text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            out.append(text.mid(start, end - start));
        start = end;
    }
    return out;
}

} // namespace

QString projectDisplayTitle(const QString &project)
{
    QList<QStringList> parts(1);
    for (const QString &g : graphemes(project)) {
        if (g == u"-" || g == u"_")
            parts.append(QStringList());
        else
            parts.back().append(g);
    }
    // "a--b", "-a" and the empty name each leave an empty part and return here, which is why
    // part.front() is valid further down.
    for (const QStringList &part : parts) {
        if (part.isEmpty())
            return project;
        for (const QString &g : part) {
            if (!isAlphabetic(firstScalar(g)))
                return project;
        }
    }
    QStringList words;
    for (const QStringList &part : parts) {
        // One grapheme that fails the test keeps its word as written: "myApp-core" becomes "myApp
        // Core".
        const bool allLower
            = std::all_of(part.begin(), part.end(), [](const QString &g) { return isLowercaseCharacter(g); });
        QString word = part.join(QString());
        // mid() skips the first grapheme by its old length, because upper-casing can lengthen it:
        // "ß" becomes "SS".
        if (allLower)
            word = part.front().toUpper() + word.mid(part.front().size());
        words.append(word);
    }
    return words.join(QLatin1Char(' '));
}

QString ProjectRow::displayTitle() const
{
    return projectDisplayTitle(project);
}

} // namespace gantrix
