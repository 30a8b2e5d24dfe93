/*
 * Converts tabs to and from text and keeps a list of visited locations with a cursor, index.
 * visit() cuts off whatever lies after the cursor before it appends, while goBack() and
 * goForward() just move the cursor and return false at either end, so forward entries survive
 * until the next visit to a different location.
 */
#include "core/CommandHistory.h"

#include <QHashFunctions>

namespace gantrix {

QString rawValue(CommandTab tab)
{
    switch (tab) {
    case CommandTab::Overview:
        return QStringLiteral("Overview");
    case CommandTab::Agents:
        return QStringLiteral("Agents");
    case CommandTab::Firewall:
        return QStringLiteral("Firewall");
    case CommandTab::Rewind:
        return QStringLiteral("Rewind & MCP");
    case CommandTab::Vault:
        return QStringLiteral("Vault & System");
    case CommandTab::Settings:
        return QStringLiteral("Settings");
    }
    return {};
}

QList<CommandTab> allCommandTabs()
{
    return {CommandTab::Overview, CommandTab::Agents, CommandTab::Firewall, CommandTab::Rewind, CommandTab::Vault,
        CommandTab::Settings};
}

QList<CommandTab> primaryCommandTabs()
{
    return {CommandTab::Overview, CommandTab::Agents, CommandTab::Firewall, CommandTab::Rewind, CommandTab::Vault};
}

std::optional<CommandTab> commandTabFromRaw(const QString &raw)
{
    // The match is exact: "Rewind & MCP" finds its tab, "Rewind" alone gives nullopt.
    for (CommandTab tab : allCommandTabs()) {
        if (rawValue(tab) == raw)
            return tab;
    }
    return std::nullopt;
}

void CommandHistory::visit(CommandTab tab, const std::optional<QString> &auditProject)
{
    const Location next{tab, auditProject};
    // Needs index to name an existing entry; a repeat of the current location keeps the forward
    // entries.
    if (entries.at(index) == next)
        return;
    // With A, B, C and index 0, visiting D leaves A, D and index 1.
    entries.resize(index + 1);
    entries.append(next);
    while (entries.size() > maxEntries)
        entries.removeFirst();
    // Trimming at the front shifts positions, so index is taken from the final size.
    index = int(entries.size()) - 1;
}

bool CommandHistory::goBack()
{
    if (index <= 0)
        return false;
    --index;
    return true;
}

bool CommandHistory::goForward()
{
    if (index + 1 >= entries.size())
        return false;
    ++index;
    return true;
}

size_t qHash(const CommandHistory::Location &location, size_t seed) noexcept
{
    return qHashMulti(seed, static_cast<int>(location.tab), location.auditProject.has_value(),
        location.auditProject.value_or(QString()));
}

} // namespace gantrix
