#include "core/foundation/BrandLogoKind.h"

namespace gantrix {

namespace {

// Each vendor once: the name fragments that pick its mark (the first matching row wins, so the
// more specific names come first) and its accessible name.
struct BrandRule
{
    BrandLogoKind::Case kind;
    std::initializer_list<const char *> fragments;
    const char *label;
};

const BrandRule kBrandRules[] = {
    {BrandLogoKind::Case::antigravity, {"antigravity"}, "Antigravity"},
    {BrandLogoKind::Case::claudeCode, {"claude-code", "claude code", "claudecode"}, "Claude Code"},
    {BrandLogoKind::Case::claudeDesktop,
        {"claude-desktop", "claude desktop", "claude", "sonnet", "opus", "haiku", "anthropic"}, "Claude"},
    {BrandLogoKind::Case::cursor, {"cursor"}, "Cursor"},
    {BrandLogoKind::Case::codex, {"codex"}, "Codex"},
    {BrandLogoKind::Case::windsurf, {"windsurf", "codeium"}, "Windsurf"},
    {BrandLogoKind::Case::openai, {"openai", "gpt", "chatgpt"}, "OpenAI"},
    {BrandLogoKind::Case::gemini, {"gemini"}, "Gemini"},
};

} // namespace

BrandLogoKind BrandLogoKind::resolve(const QString &name)
{
    QString t = name.trimmed().toLower();
    t.replace(QLatin1Char('_'), QLatin1Char('-'));
    // Antigravity's command name, matched whole: as a fragment it would catch "agyro".
    if (t == QLatin1String("agy"))
        return {Case::antigravity, {}};
    for (const BrandRule &rule : kBrandRules) {
        for (const char *fragment : rule.fragments) {
            if (t.contains(QLatin1String(fragment)))
                return {rule.kind, {}};
        }
    }
    return {Case::generic, t};
}

QString BrandLogoKind::accessibilityLabel() const
{
    for (const BrandRule &rule : kBrandRules) {
        if (rule.kind == kind)
            return QString::fromUtf8(rule.label);
    }
    if (text.isEmpty())
        return QStringLiteral("Agent");
    // Each word's first letter upper case, the rest lower case.
    QString out = text.toLower();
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
