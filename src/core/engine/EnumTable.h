#pragma once

// An enum's values declared once, each with the text (or number) stored for it and the label
// shown for it; the lookups below walk the table, so no switch repeats it.

#include <QList>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <type_traits>

namespace gantrix {

template <typename E, typename Stored = const char *> struct EnumEntry
{
    using StoredType = Stored;
    E value;
    Stored stored;
    const char *label;
};

template <typename E, typename S, std::size_t N> using EnumTable = std::array<EnumEntry<E, S>, N>;

// The entry of `value`; the first entry for a value the table lacks (a cast out of range).
template <typename E, typename S, std::size_t N>
const EnumEntry<E, S> &enumEntry(const EnumTable<E, S, N> &table, E value)
{
    for (const EnumEntry<E, S> &entry : table) {
        if (entry.value == value)
            return entry;
    }
    return table.front();
}

template <typename E, typename S, std::size_t N> QString enumStoredText(const EnumTable<E, S, N> &table, E value)
{
    return QString::fromUtf8(enumEntry(table, value).stored);
}

template <typename E, typename S, std::size_t N> QString enumLabel(const EnumTable<E, S, N> &table, E value)
{
    return QString::fromUtf8(enumEntry(table, value).label);
}

// An exact, case-sensitive match of the stored text (or number).
template <typename E, typename S, std::size_t N, typename Raw>
std::optional<E> enumFromStored(const EnumTable<E, S, N> &table, const Raw &raw)
{
    for (const EnumEntry<E, S> &entry : table) {
        if constexpr (std::is_same_v<S, const char *>) {
            if (raw == QLatin1String(entry.stored))
                return entry.value;
        } else if (raw == entry.stored) {
            return entry.value;
        }
    }
    return std::nullopt;
}

template <typename E, typename S, std::size_t N> QList<E> enumValues(const EnumTable<E, S, N> &table)
{
    QList<E> out;
    out.reserve(qsizetype(N));
    for (const EnumEntry<E, S> &entry : table)
        out.append(entry.value);
    return out;
}

} // namespace gantrix
