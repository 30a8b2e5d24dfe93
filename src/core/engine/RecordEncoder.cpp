/*
 * Writes approval responses and audit events as JSON by walking their field tables. A record type
 * gets an array of functions, one per table entry; each writes its key, unless the member is an
 * empty optional, and hands the member to the encodeValue overload for its type, so lists and
 * nested records recurse. An approval response becomes one compact line in table order, an audit
 * export a pretty-printed array whose events have their keys sorted.
 */
#include "core/engine/RecordDecoder.h"

#include "core/engine/JsonWriter.h"
#include "core/engine/RecordFields.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>
#include <utility>

namespace gantrix {

namespace detail {
namespace {

// ---- writing -----------------------------------------------------------------------------------
// Only what the written records hold: approval responses and exported audit events.

void encodeValue(JsonWriter &w, const QString &v)
{
    w.value(v);
}
void encodeValue(JsonWriter &w, quint64 v)
{
    w.value(v);
}
void encodeValue(JsonWriter &w, quint32 v)
{
    w.value(quint64(v));
}
void encodeValue(JsonWriter &w, ApprovalDecision v)
{
    w.value(rawValue(v));
}
// Declared ahead of the list overload and encodeField, whose calls would not find it otherwise.
// The default for sortKeys can be given here but not again at the definition.
template <typename R, std::enable_if_t<IsRecord<R>::value, int> = 0>
void encodeValue(JsonWriter &w, const R &record, bool sortKeys = false);
// Items are encoded without sortKeys, so a record inside a list keeps its table order even when
// the outer record is sorted.
template <typename T> void encodeValue(JsonWriter &w, const QList<T> &list)
{
    w.beginArray();
    for (const T &item : list)
        encodeValue(w, item);
    w.endArray();
}

template <typename R, size_t I> void encodeField(JsonWriter &w, const R &record)
{
    const auto &field = std::get<I>(RecordFields<R>::fields());
    const auto &member = record.*field.member;
    // The member's type decides here, not the entry's Presence: an empty std::optional writes
    // neither key nor null.
    if constexpr (requires { member.has_value(); }) {
        if (member) {
            w.plainKey(field.key);
            encodeValue(w, *member);
        }
    } else {
        w.plainKey(field.key);
        encodeValue(w, member);
    }
}

template <typename R, std::enable_if_t<IsRecord<R>::value, int>>
void encodeValue(JsonWriter &w, const R &record, bool sortKeys)
{
    constexpr size_t N = std::tuple_size_v<std::decay_t<decltype(RecordFields<R>::fields())>>;
    using Encoder = void (*)(JsonWriter &, const R &);
    static constexpr std::array<Encoder, N> encoders = []<size_t... I>(std::index_sequence<I...>)
    {
        return std::array<Encoder, N>{&encodeField<R, I>...};
    }
    (std::make_index_sequence<N>{});
    // Worked out once per record type, on first use. For AuditEvent it holds 2, 8, 3, 6, 0, 4, 7,
    // 5, 9, 1: action, categories, client, command_preview, id and so on.
    static const std::array<size_t, N> sorted = [] {
        const auto keys = []<size_t... I>(std::index_sequence<I...>)
        {
            return std::array<std::string_view, N>{std::get<I>(RecordFields<R>::fields()).key...};
        }
        (std::make_index_sequence<N>{});
        std::array<size_t, N> order;
        for (size_t i = 0; i < N; ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
        return order;
    }();
    w.beginObject();
    for (size_t n = 0; n < N; ++n)
        encoders[sortKeys ? sorted[n] : n](w, record);
    w.endObject();
}

} // namespace
} // namespace detail

QByteArray encodeApprovalResponseLine(const ApprovalResponse &response)
{
    JsonWriter w(JsonWriter::Style::Compact);
    detail::encodeValue(w, response);
    QByteArray line = w.take();
    line.append('\n');
    return line;
}

namespace {

// The export text of the events `at(0)` … `at(count - 1)` hands out, in that order.
template <typename At> QByteArray encodeAuditEvents(qsizetype count, At &&at)
{
    JsonWriter w(JsonWriter::Style::Pretty);
    w.setSpaceBeforeColon(true).setEscapeSolidus(true);
    // Only a size hint for the buffer; the text does not depend on it. A command preview of 200
    // characters counts as 220.
    qsizetype estimate = 16;
    for (qsizetype i = 0; i < count; ++i) {
        const AuditEvent &e = at(i);
        estimate += 260 + e.id.size() + e.action.size() + e.client.size() + e.project.size() + e.riskLevel.size()
            + e.commandPreview.size() * 11 / 10;
        for (const QString &r : e.reasons)
            estimate += r.size() + 12;
        for (const QString &c : e.categories)
            estimate += c.size() + 12;
    }
    w.reserve(estimate);
    w.beginArray();
    for (qsizetype i = 0; i < count; ++i)
        detail::encodeValue(w, at(i), true);
    w.endArray();
    return w.take();
}

} // namespace

QByteArray encodeAuditExport(const QList<AuditEvent> &events)
{
    return encodeAuditEvents(events.size(), [&](qsizetype i) -> const AuditEvent & { return events[i]; });
}

// Writes selection[from] up to but not including selection[to]: from 2, to 5 gives three events.
// Nothing is checked here, so the range must lie within selection and its values within events.
QByteArray encodeAuditExport(
    const QList<AuditEvent> &events, const QList<qsizetype> &selection, qsizetype from, qsizetype to)
{
    return encodeAuditEvents(to - from, [&](qsizetype i) -> const AuditEvent & { return events[selection[from + i]]; });
}

} // namespace gantrix
