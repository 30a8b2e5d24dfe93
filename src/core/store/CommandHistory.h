#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace gantrix {

// The six Command Center tabs; the raw value is also the title the user sees.
enum class CommandTab : quint8 { Overview, Agents, Firewall, Rewind, Vault, Settings };

QString rawValue(CommandTab tab);
QList<CommandTab> allCommandTabs();
// The tab strip's and sidebar's tabs: every tab but Settings.
QList<CommandTab> primaryCommandTabs();

inline size_t qHash(CommandTab tab, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(tab), seed);
}

// A browser-like back/forward list over the Command Center's places.
struct CommandHistory
{
    struct Location
    {
        CommandTab tab = CommandTab::Overview;
        // The audit log's project filter on the Vault & System tab; absent elsewhere.
        std::optional<QString> auditProject;

        bool operator==(const Location &) const = default;
    };

    static constexpr int maxEntries = 64;

    QList<Location> entries{Location{}};
    int index = 0;

    bool operator==(const CommandHistory &) const = default;

    const Location &current() const { return entries.at(index); }
    bool canGoBack() const { return index > 0; }
    bool canGoForward() const { return index + 1 < entries.size(); }

    // Makes the location current: a no-op when it already is (Forward keeps working);
    // otherwise drops the forward part, appends, and keeps at most 64 entries.
    void visit(CommandTab tab, const std::optional<QString> &auditProject = std::nullopt);
    // Move the index only; return whether it moved.
    bool goBack();
    bool goForward();
};

size_t qHash(const CommandHistory::Location &location, size_t seed = 0) noexcept;

} // namespace gantrix
