// The secret scrubber: finds common secret shapes in text and replaces each with a marker
// naming its kind. Where a pattern names a key (password=..., Bearer ...), only the value
// goes, so the text stays readable.
#include "Commands.h"
#include "Faults.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

namespace standin {

namespace {

struct SecretShape
{
    const char *category;
    QRegularExpression pattern;
    int group; // the part replaced: 0 for the whole match
};

const std::vector<SecretShape> &secretShapes()
{
    using RE = QRegularExpression;
    static const std::vector<SecretShape> shapes{
        {"private_key",
            RE(QStringLiteral(
                "-----BEGIN [A-Z0-9 ]*PRIVATE KEY-----(?:[\\s\\S]*?-----END [A-Z0-9 ]*PRIVATE KEY-----|[\\s\\S]*)")),
            0},
        {"aws_access_key", RE(QStringLiteral("\\b(?:AKIA|ASIA|ABIA|ACCA)[0-9A-Z]{16}\\b")), 0},
        {"aws_secret_key",
            RE(QStringLiteral(
                "(?i)aws_?secret_?access_?key[\"']?\\s*[=:]\\s*[\"']?([A-Za-z0-9/+=]{40})(?![A-Za-z0-9/+=])")),
            1},
        {"github_token", RE(QStringLiteral("\\b(?:gh[pousr]_[A-Za-z0-9]{20,255}|github_pat_[A-Za-z0-9_]{22,255})\\b")),
            0},
        {"anthropic_key", RE(QStringLiteral("\\bsk-ant-[A-Za-z0-9_\\-]{8,}")), 0},
        {"openai_key", RE(QStringLiteral("\\bsk-(?!ant-)(?:proj-|svcacct-|admin-)?[A-Za-z0-9_\\-]{20,}")), 0},
        {"stripe_key", RE(QStringLiteral("\\b(?:sk|rk)_(?:live|test)_[A-Za-z0-9]{10,}")), 0},
        {"webhook_secret", RE(QStringLiteral("\\bwhsec_[A-Za-z0-9+/=]{10,}")), 0},
        {"slack_token", RE(QStringLiteral("\\bxox[abposr]-[A-Za-z0-9\\-]{10,}")), 0},
        {"google_api_key", RE(QStringLiteral("\\bAIza[0-9A-Za-z_\\-]{35}\\b")), 0},
        {"jwt", RE(QStringLiteral("\\beyJ[A-Za-z0-9_\\-]{8,}\\.eyJ[A-Za-z0-9_\\-]{8,}\\.[A-Za-z0-9_\\-]{8,}")), 0},
        {"bearer_token", RE(QStringLiteral("\\b[Bb]earer\\s+([A-Za-z0-9\\-._~+/]{8,}=*)")), 1},
        {"connection_password", RE(QStringLiteral("\\b[a-zA-Z][a-zA-Z0-9+.\\-]*://[^\\s:/@]+:([^\\s@/]+)@")), 1},
        {"password",
            RE(QStringLiteral("(?i)\\b[A-Za-z0-9_]*(?:password|passwd|pwd|secret)[\"']?\\s*[=:]\\s*(\"[^\"\\n]*\"|'[^'"
                              "\\n]*'|[^\\s\"'&;,]+)")),
            1},
    };
    return shapes;
}

struct Hit
{
    qsizetype start, end;
    int shape;
};

} // namespace

void cmdRedact(Invocation &inv, const Faults &)
{
    const Flags f
        = parseFlags(QStringLiteral("redact"), inv.words, {}, {QStringLiteral("--stdin"), QStringLiteral("--json")});
    if (!f.positional.isEmpty())
        usage(QStringLiteral("redact: the text goes on standard input with --stdin, never on the command line"));
    if (!f.has(QStringLiteral("--stdin")))
        usage(QStringLiteral("redact: pass the text on standard input with --stdin"));
    const QString text = QString::fromUtf8(inv.stdinData);

    const std::vector<SecretShape> &shapes = secretShapes();
    std::vector<Hit> hits;
    for (int s = 0; s < int(shapes.size()); ++s) {
        auto it = shapes[size_t(s)].pattern.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            const int g = shapes[size_t(s)].group;
            if (m.capturedLength(g) > 0)
                hits.push_back({m.capturedStart(g), m.capturedEnd(g), s});
        }
    }
    // Earliest first; at one start, the more specific shape (earlier in the list) wins.
    std::sort(hits.begin(), hits.end(),
        [](const Hit &a, const Hit &b) { return a.start != b.start ? a.start < b.start : a.shape < b.shape; });

    QString out;
    QStringList categories;
    quint32 count = 0;
    qsizetype pos = 0;
    for (const Hit &h : hits) {
        if (h.start < pos)
            continue;
        const QString category = QString::fromLatin1(shapes[size_t(h.shape)].category);
        out += text.mid(pos, h.start - pos);
        out += QStringLiteral("[REDACTED:") + category + QLatin1Char(']');
        pos = h.end;
        ++count;
        if (!categories.contains(category))
            categories << category;
    }
    out += text.mid(pos);
    inv.out = jsonLine({{QStringLiteral("text"), out}, {QStringLiteral("count"), qint64(count)},
        {QStringLiteral("categories"), stringArray(categories)}});
}

} // namespace standin
