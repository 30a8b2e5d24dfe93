#pragma once

#include <QString>
#include <QStringList>

namespace gantrix {

// Which vendor mark belongs to an agent id, tool id, client or model name.
struct BrandLogoKind
{
    enum class Case { generic, antigravity, claudeCode, claudeDesktop, cursor, codex, windsurf, openai, gemini };
    Case kind = Case::generic;
    QString text; // the normalised name, for generic only

    // Trim, lower-case, "_" to "-", then the first matching substring rule.
    static BrandLogoKind resolve(const QString &name);
    QString accessibilityLabel() const;
    // The generic mark's letter: the first letter or digit, upper-cased; "A" when none.
    QString genericLetter() const;

    bool operator==(const BrandLogoKind &o) const
    {
        return kind == o.kind && (kind != Case::generic || text == o.text);
    }
};

// The ids to show, one per vendor, in input order.
QStringList deduplicatedAgentIds(const QStringList &agentIds);

} // namespace gantrix
