/*
 * Supplies the tools a savings estimate can be priced at, from the live catalogue or a built-in
 * list. resolvedOptions() makes that choice, and both resolve() and dropdownOptions() build on it,
 * so a stored preset is looked up among the same options that the dropdown shows.
 */
#include "core/foundation/PricingModelOption.h"

#include "core/foundation/GantrixFormat.h"

namespace gantrix {

const QList<PricingModelOption> &PricingModelOption::builtIn()
{
    // Built once and shared by reference. The order matters: "All Tools" comes first and is
    // therefore what resolve() falls back to when this list is in use.
    static const QList<PricingModelOption> list{
        {"all-tools", "All Tools", "All Tools", "$2.30/M", DropdownLeadingIcon::systemImage("square.grid.2x2")},
        {"claude-code", "Claude Code", "Claude Code", "$3.00/M", DropdownLeadingIcon::brandLogo("claude-code")},
        {"cursor", "Cursor", "Cursor", "$2.50/M", DropdownLeadingIcon::brandLogo("cursor")},
        {"codex", "Codex", "Codex", "$2.00/M", DropdownLeadingIcon::brandLogo("codex")},
        {"antigravity", "Antigravity", "Antigravity", "$2.25/M", DropdownLeadingIcon::brandLogo("antigravity")},
        {"claude-desktop", "Claude Desktop", "Claude", "$3.00/M", DropdownLeadingIcon::brandLogo("claude-desktop")},
        {"windsurf", "Windsurf", "Windsurf", "$1.85/M", DropdownLeadingIcon::brandLogo("windsurf")},
    };
    return list;
}

QList<PricingModelOption> PricingModelOption::resolvedOptions(const QList<ToolPricingEntry> &tools)
{
    if (tools.isEmpty())
        return builtIn();
    QList<PricingModelOption> out;
    out.reserve(tools.size());
    for (const ToolPricingEntry &t : tools) {
        const DropdownLeadingIcon icon = t.id == QLatin1String("all-tools")
            ? DropdownLeadingIcon::systemImage(QStringLiteral("square.grid.2x2"))
            : DropdownLeadingIcon::brandLogo(t.id);
        // A rate of 3 becomes "$3.00/M", the same form as the built-in labels.
        out.append({t.id, t.name, t.shortName,
            QStringLiteral("$") + formatFixed(t.usdPerMillion, 2) + QStringLiteral("/M"), icon});
    }
    return out;
}

PricingModelOption PricingModelOption::resolve(const QString &preset, const QList<ToolPricingEntry> &tools)
{
    const QList<PricingModelOption> options = resolvedOptions(tools);
    // Only the preset is trimmed and lower-cased; option ids are compared as they stand.
    const QString key = preset.trimmed().toLower();
    for (const auto &o : options)
        if (o.id == key)
            return o;
    QString target;
    // Older model names map to a tool id. " Sonnet " becomes "sonnet", matches no built-in id, and
    // so selects "claude-code".
    if (key == QLatin1String("claude-sonnet") || key == QLatin1String("sonnet") || key == QLatin1String("claude-opus")
        || key == QLatin1String("opus"))
        target = QStringLiteral("claude-code");
    else if (key == QLatin1String("gpt-5") || key == QLatin1String("gpt5") || key == QLatin1String("gpt-4o"))
        target = QStringLiteral("codex");
    else if (key == QLatin1String("gemini-pro") || key == QLatin1String("gemini"))
        target = QStringLiteral("antigravity");
    // The mapped tool may be absent from a live catalogue, in which case the first option is used
    // as well.
    if (!target.isEmpty()) {
        for (const auto &o : options)
            if (o.id == target)
                return o;
    }
    // The list can't be empty here, because an empty catalogue has been replaced by the built-in
    // one.
    return options.first();
}

QList<DropdownOption> PricingModelOption::dropdownOptions(const QList<ToolPricingEntry> &tools)
{
    QList<DropdownOption> out;
    for (const auto &o : resolvedOptions(tools))
        out.append({o.id, o.name, o.rateLabel, o.icon});
    return out;
}

} // namespace gantrix
