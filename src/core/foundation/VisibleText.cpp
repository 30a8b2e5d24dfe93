/*
 * Replaces control, format and line-separating characters with readable escapes, so that text
 * shows what it contains. Both public functions rest on firstToEscape(), which walks the string by
 * code point; visibleText() starts rewriting at the position it finds. The caller chooses whether
 * line feeds are escaped or kept.
 */
#include "core/foundation/VisibleText.h"

namespace gantrix {

namespace {

bool mustEscape(char32_t cp, VisibleLineFeeds lineFeeds)
{
    // Comes before the category test, since a line feed is a control character and would otherwise
    // be escaped regardless of the setting.
    if (cp == U'\n')
        return lineFeeds == VisibleLineFeeds::Escape;
    // Printable ASCII is by far the most common case.
    if (cp >= 0x20 && cp < 0x7F)
        return false;
    switch (QChar::category(cp)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate: // only a lone one reaches here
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

// The code point at `i` (a lone surrogate stands for itself) and its length in UTF-16 units.
char32_t codePointAt(const QString &text, qsizetype i, qsizetype &units)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    units = 1;
    return c.unicode();
}

qsizetype firstToEscape(const QString &text, VisibleLineFeeds lineFeeds)
{
    qsizetype units = 1;
    for (qsizetype i = 0; i < text.size(); i += units) {
        // codePointAt() also sets units, which the loop then uses to step over a whole surrogate
        // pair.
        if (mustEscape(codePointAt(text, i, units), lineFeeds))
            return i;
    }
    return -1;
}

} // namespace

bool hasInvisibleCharacters(const QString &text, VisibleLineFeeds lineFeeds)
{
    return firstToEscape(text, lineFeeds) >= 0;
}

QString visibleText(const QString &text, VisibleLineFeeds lineFeeds)
{
    const qsizetype first = firstToEscape(text, lineFeeds);
    if (first < 0)
        return text;
    QString out;
    out.reserve(text.size() + 16);
    // The part before the first hit needs no escaping and is copied in one piece; "a", tab, "b"
    // starts the loop at index 1.
    out += QStringView(text).left(first);
    qsizetype units = 1;
    for (qsizetype i = first; i < text.size(); i += units) {
        const char32_t cp = codePointAt(text, i, units);
        if (mustEscape(cp, lineFeeds))
            appendEscape(out, cp);
        else
            out += QStringView(text).mid(i, units);
    }
    return out;
}

} // namespace gantrix
