/*
 * Keeps the visited places in one list with an index on the current one: a visit cuts the list
 * after the index and appends, while back and forward only shift the index. The index must stay
 * within the list, which starts with one entry and never becomes empty. Tab titles and tab lists
 * both come from the table below.
 */
#include "core/store/CommandHistory.h"

#include "core/engine/EnumTable.h"

#include <QHashFunctions>

namespace gantrix {

namespace {

// The raw value is also the tab's title.
constexpr EnumTable<CommandTab, const char *, 6> kTabs{{
    {CommandTab::Overview, "Overview", "Overview"},
    {CommandTab::Agents, "Agents", "Agents"},
    {CommandTab::Firewall, "Firewall", "Firewall"},
    {CommandTab::Rewind, "Rewind & MCP", "Rewind & MCP"},
    {CommandTab::Vault, "Vault & System", "Vault & System"},
    {CommandTab::Settings, "Settings", "Settings"},
}};

} // namespace

QString rawValue(CommandTab tab)
{
    return enumStoredText(kTabs, tab);
}

QList<CommandTab> allCommandTabs()
{
    return enumValues(kTabs);
}

QList<CommandTab> primaryCommandTabs()
{
    QList<CommandTab> tabs = allCommandTabs();
    tabs.removeAll(CommandTab::Settings);
    return tabs;
}

void CommandHistory::visit(CommandTab tab, const std::optional<QString> &auditProject)
{
    const Location next{tab, auditProject};
    if (entries.at(index) == next)
        return;
    // With four entries and index 1, this leaves two; the append makes three and the index ends at
    // 2.
    entries.resize(index + 1);
    entries.append(next);
    // The oldest places go first, so the index is set only after trimming.
    while (entries.size() > maxEntries)
        entries.removeFirst();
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
    // Hashing has_value() as well lets an absent filter and an empty one, which compare unequal,
    // hash differently.
    return qHashMulti(seed, static_cast<int>(location.tab), location.auditProject.has_value(),
        location.auditProject.value_or(QString()));
}

} // namespace gantrix
