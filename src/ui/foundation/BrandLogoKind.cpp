/*
 * Maps a free-form agent name to a brand mark, then to a label read aloud or a fallback letter.
 * Names go through resolve(), which normalises them and tests substrings in a fixed order; one
 * that matches nothing becomes generic and keeps its normalised text. The generic label and letter
 * are built from that text, and deduplication compares resolved kinds instead of raw ids.
 */
#include "ui/foundation/BrandLogoKind.h"

namespace gantrix {

BrandLogoKind BrandLogoKind::resolve(const QString &name)
{
    QString t = name.trimmed().toLower();
    t.replace(QLatin1Char('_'), QLatin1Char('-'));
    auto has = [&t](std::initializer_list<const char *> words) {
        for (const char *w : words)
            if (t.contains(QLatin1String(w)))
                return true;
        return false;
    };
    // The short alias has to equal the whole name, since as a substring it could turn up inside
    // unrelated words.
    if (has({"antigravity"}) || t == QLatin1String("agy"))
        return {Case::antigravity, {}};
    // Has to come before the next test, whose plain "claude" would also take these names.
    // "Claude_Code" arrives here as "claude-code".
    if (has({"claude-code", "claude code", "claudecode"}))
        return {Case::claudeCode, {}};
    if (has({"claude-desktop", "claude desktop", "claude", "sonnet", "opus", "haiku", "anthropic"}))
        return {Case::claudeDesktop, {}};
    if (has({"cursor"}))
        return {Case::cursor, {}};
    if (has({"codex"}))
        return {Case::codex, {}};
    if (has({"windsurf", "codeium"}))
        return {Case::windsurf, {}};
    if (has({"openai", "gpt", "chatgpt"}))
        return {Case::openai, {}};
    if (has({"gemini"}))
        return {Case::gemini, {}};
    return {Case::generic, t};
}

QString BrandLogoKind::accessibilityLabel() const
{
    switch (kind) {
    case Case::antigravity:
        return QStringLiteral("Antigravity");
    case Case::claudeCode:
        return QStringLiteral("Claude Code");
    case Case::claudeDesktop:
        return QStringLiteral("Claude");
    case Case::cursor:
        return QStringLiteral("Cursor");
    case Case::codex:
        return QStringLiteral("Codex");
    case Case::windsurf:
        return QStringLiteral("Windsurf");
    case Case::openai:
        return QStringLiteral("OpenAI");
    case Case::gemini:
        return QStringLiteral("Gemini");
    case Case::generic:
        break;
    }
    if (text.isEmpty())
        return QStringLiteral("Agent");
    // Each word's first letter upper case, the rest lower case.
    QString out = text.toLower();
    // White space alone starts a word: "my_bot two" is held as "my-bot two" and reads "My-bot
    // Two".
    bool startOfWord = true;
    for (QChar &c : out) {
        if (c.isSpace()) {
            startOfWord = true;
        } else if (startOfWord) {
            c = c.toUpper();
            startOfWord = false;
        }
    }
    return out;
}

QString BrandLogoKind::genericLetter() const
{
    // Leading punctuation is skipped, so "#7 bot" gives "7".
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            return QString(c).toUpper();
    }
    return QStringLiteral("A");
}

QStringList deduplicatedAgentIds(const QStringList &agentIds)
{
    QStringList out;
    QList<BrandLogoKind> seen;
    // The first id of a kind wins and the order is kept: "sonnet", "opus" leaves just "sonnet".
    for (const QString &id : agentIds) {
        const BrandLogoKind k = BrandLogoKind::resolve(id);
        if (seen.contains(k))
            continue;
        seen.append(k);
        out.append(id);
    }
    return out;
}

} // namespace gantrix
