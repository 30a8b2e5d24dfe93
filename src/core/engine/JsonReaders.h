#pragma once

// The decoding state of one reply and the two JSON readers the record walker runs on.
// Included by RecordDecoder.cpp alone: its names stay local to that file.

#include <simdjson.h>

#include <QList>
#include <QString>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gantrix {

namespace od = simdjson::ondemand;
namespace dom = simdjson::dom;

namespace detail {
namespace {

// Objects and arrays nested inside one another, the document's own level included: deeper
// documents are refused, not recursed into. Both readers apply this one limit.
constexpr size_t kMaxDepth = 512;

// Keys and short texts are compared very often; most differ in length or first byte.
Q_ALWAYS_INLINE bool sameText(std::string_view a, std::string_view b)
{
    const size_t n = a.size();
    if (n != b.size())
        return false;
    // Two overlapping loads cover any length up to twice their width, without a call.
    if (n >= 8) {
        if (n > 16)
            return a[0] == b[0] && std::memcmp(a.data(), b.data(), n) == 0;
        uint64_t a0, a1, b0, b1;
        std::memcpy(&a0, a.data(), 8);
        std::memcpy(&b0, b.data(), 8);
        std::memcpy(&a1, a.data() + n - 8, 8);
        std::memcpy(&b1, b.data() + n - 8, 8);
        return a0 == b0 && a1 == b1;
    }
    if (n >= 4) {
        uint32_t a0, a1, b0, b1;
        std::memcpy(&a0, a.data(), 4);
        std::memcpy(&b0, b.data(), 4);
        std::memcpy(&a1, a.data() + n - 4, 4);
        std::memcpy(&b1, b.data() + n - 4, 4);
        return a0 == b0 && a1 == b1;
    }
    // One to three bytes: first, middle and last cover them all.
    return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

struct PathSegment
{
    std::string_view key;
    qsizetype index = -1;
};

// The decoding state of one reply. The path of a failure is collected only on the way out of
// it, so a reply that decodes pays nothing for error reporting.
class Context
{
public:
    bool fail(const QString &what)
    {
        if (!m_failed) {
            m_failed = true;
            m_what = what;
        }
        return false;
    }
    bool failJson(simdjson::error_code code)
    {
        if (code == simdjson::UTF8_ERROR)
            return fail(QStringLiteral("not valid UTF-8"));
        if (code == simdjson::EMPTY)
            return fail(QStringLiteral("empty"));
        if (code == simdjson::DEPTH_ERROR)
            return fail(QStringLiteral("nested too deeply"));
        return fail(QStringLiteral("not valid JSON (%1)").arg(QString::fromUtf8(simdjson::error_message(code))));
    }
    // Entering and leaving an object or an array (the On-Demand reader counts; the DOM parser
    // has applied the same limit already).
    bool enter()
    {
        if (++m_depth > kMaxDepth)
            return fail(QStringLiteral("nested too deeply"));
        return true;
    }
    void leave() { --m_depth; }

    bool failMissing(std::string_view key)
    {
        fail(QStringLiteral("required key is missing"));
        return at(key);
    }
    // Called by each level a failure passes through, innermost first.
    bool at(std::string_view key)
    {
        m_outward.push_back({key, -1});
        return false;
    }
    bool at(qsizetype index)
    {
        m_outward.push_back({{}, index});
        return false;
    }

    QString error() const
    {
        if (!m_failed)
            return QString();
        QString path;
        for (auto s = m_outward.rbegin(); s != m_outward.rend(); ++s) {
            if (s->index >= 0) {
                path += QLatin1Char('[') + QString::number(s->index) + QLatin1Char(']');
            } else {
                if (!path.isEmpty())
                    path += QLatin1Char('.');
                path += QString::fromUtf8(s->key.data(), qsizetype(s->key.size()));
            }
        }
        return (path.isEmpty() ? QStringLiteral("reply") : path) + QStringLiteral(": ") + m_what;
    }

    // Short texts repeat all through a reply ("blocked", "claude-code", "high", a rule's reason,
    // an MCP tool's usual arguments): they share one QString each instead of allocating a copy
    // per record. A text that does not repeat (an id, a command line) is only remembered as a
    // candidate while its slot holds another: it takes the slot on its second sighting, so a
    // stream of ids neither evicts the shared texts nor pays for sharing it never uses.
    QString text(std::string_view s)
    {
        if (s.size() > kMaxSharedLength)
            return QString::fromUtf8(s.data(), qsizetype(s.size()));
        if (!m_shared)
            m_shared = std::make_unique<std::array<SharedText, kSharedSlots>>();
        const uint64_t h = shortHash(s);
        SharedText &slot = (*m_shared)[h % kSharedSlots];
        if (slot.used) {
            if (sameText(slot.key, s))
                return slot.value;
            if (slot.candidate != h) {
                slot.candidate = h;
                return QString::fromUtf8(s.data(), qsizetype(s.size()));
            }
        }
        slot.used = true;
        slot.key = s;
        slot.value = QString::fromUtf8(s.data(), qsizetype(s.size()));
        return slot.value;
    }

    // Short lists of short texts repeat too (an event's reasons and categories, a tool's
    // operations): shared whole the same way. `items` point into the parser's buffer.
    static constexpr size_t kMaxSharedLength = 64;
    static constexpr size_t kMaxSharedItems = 4;
    QList<QString> textList(const std::array<std::string_view, kMaxSharedItems> &items, size_t count)
    {
        uint64_t h = count;
        for (size_t i = 0; i < count; ++i)
            h = (h ^ shortHash(items[i])) * 0x100000001B3ULL;
        if (!m_sharedLists)
            m_sharedLists = std::make_unique<std::array<SharedList, kSharedListSlots>>();
        SharedList &slot = (*m_sharedLists)[(h ^ (h >> 32)) % kSharedListSlots];
        if (slot.used) {
            if (slot.count == count && slot.hash == h) {
                bool same = true;
                for (size_t i = 0; i < count && same; ++i)
                    same = sameText(slot.items[i], items[i]);
                if (same)
                    return slot.value;
            }
            if (slot.candidate != h) {
                slot.candidate = h;
                return makeList(items, count);
            }
        }
        slot.used = true;
        slot.hash = h;
        slot.count = count;
        slot.items = items;
        slot.value = makeList(items, count);
        return slot.value;
    }

private:
    QList<QString> makeList(const std::array<std::string_view, kMaxSharedItems> &items, size_t count)
    {
        QList<QString> list;
        list.reserve(qsizetype(count));
        for (size_t i = 0; i < count; ++i)
            list.append(text(items[i]));
        return list;
    }
    // Cheap and good enough for a cache slot: length and the first and last eight bytes.
    static uint64_t shortHash(std::string_view s)
    {
        uint64_t a = 0, b = 0;
        const size_t n = s.size();
        if (n >= 8) {
            std::memcpy(&a, s.data(), 8);
            std::memcpy(&b, s.data() + n - 8, 8);
        } else if (n >= 4) {
            // Fixed-size loads: a copy of a variable length is a call.
            uint32_t a0, a1;
            std::memcpy(&a0, s.data(), 4);
            std::memcpy(&a1, s.data() + n - 4, 4);
            a = a0;
            b = a1;
        } else if (n > 0) {
            a = uint64_t(uint8_t(s[0])) | uint64_t(uint8_t(s[n / 2])) << 8 | uint64_t(uint8_t(s[n - 1])) << 16;
        }
        uint64_t h = (a * 0x9E3779B97F4A7C15ULL) ^ (b * 0xC2B2AE3D27D4EB4FULL) ^ s.size();
        return h ^ (h >> 29);
    }
    static constexpr size_t kSharedSlots = 1024;
    static constexpr size_t kSharedListSlots = 256;
    struct SharedText
    {
        bool used = false;
        uint64_t candidate = 0; // the hash of the last text that missed this slot
        std::string_view key; // points into the parser's buffer, alive for the whole decode
        QString value;
    };
    struct SharedList
    {
        bool used = false;
        size_t count = 0;
        uint64_t hash = 0;
        uint64_t candidate = 0;
        std::array<std::string_view, kMaxSharedItems> items;
        QList<QString> value;
    };

    bool m_failed = false;
    size_t m_depth = 0;
    QString m_what;
    std::vector<PathSegment> m_outward;
    std::unique_ptr<std::array<SharedText, kSharedSlots>> m_shared;
    std::unique_ptr<std::array<SharedList, kSharedListSlots>> m_sharedLists;
};

enum class Kind { object, array, string, number, boolean, null };

// RFC 8259's number grammar: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?, trailing
// white space allowed (the raw token runs up to the next structural character).
bool isJsonNumber(std::string_view t)
{
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\n' || t.back() == '\r'))
        t.remove_suffix(1);
    size_t i = 0;
    const size_t n = t.size();
    const auto digits = [&] {
        const size_t from = i;
        while (i < n && t[i] >= '0' && t[i] <= '9')
            ++i;
        return i > from;
    };
    if (i < n && t[i] == '-')
        ++i;
    if (i < n && t[i] == '0')
        ++i;
    else if (!digits())
        return false;
    if (i < n && t[i] == '.') {
        ++i;
        if (!digits())
            return false;
    }
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == n;
}

// ---- the two JSON readers the one walker runs on -------------------------------------------------
// The DOM reader is the fast path: it uses the CPU-dispatched kernel and validates the whole
// document (syntax, UTF-8, trailing text) before the walk. It refuses any document holding an
// integer that no 64-bit type holds, even where a double field or an ignored key may carry it,
// so such a reply is decoded again with the On-Demand reader, which parses lazily, reads every
// value itself and reports a failure at its key.

struct DomReader
{
    using Value = dom::element;

    static bool kind(Value v, Kind &k, Context &ctx)
    {
        switch (v.type()) {
        case dom::element_type::OBJECT:
            k = Kind::object;
            return true;
        case dom::element_type::ARRAY:
            k = Kind::array;
            return true;
        case dom::element_type::STRING:
            k = Kind::string;
            return true;
        case dom::element_type::INT64:
        case dom::element_type::UINT64:
        case dom::element_type::DOUBLE:
            k = Kind::number;
            return true;
        case dom::element_type::BOOL:
            k = Kind::boolean;
            return true;
        case dom::element_type::NULL_VALUE:
            k = Kind::null;
            return true;
        }
        // Not a type this simdjson version has.
        return ctx.failJson(simdjson::INCORRECT_TYPE);
    }
    static simdjson::error_code getString(Value v, std::string_view &out) { return v.get_string().get(out); }
    static simdjson::error_code getBool(Value v, bool &out) { return v.get_bool().get(out); }
    static simdjson::error_code getUint64(Value v, uint64_t &out) { return v.get_uint64().get(out); }
    static simdjson::error_code getInt64(Value v, int64_t &out) { return v.get_int64().get(out); }
    static simdjson::error_code getDouble(Value v, double &out) { return v.get_double().get(out); }

    template <typename F> static bool forEachField(Value v, Context &ctx, F &&visit)
    {
        dom::object obj;
        if (auto e = v.get_object().get(obj))
            return ctx.failJson(e);
        for (dom::key_value_pair kv : obj) {
            if (!visit(kv.key, kv.value))
                return false;
        }
        return true;
    }
    template <typename F> static bool forEachElement(Value v, Context &ctx, F &&visit)
    {
        dom::array arr;
        if (auto e = v.get_array().get(arr))
            return ctx.failJson(e);
        for (dom::element el : arr) {
            if (!visit(el))
                return false;
        }
        return true;
    }
    // The DOM parse has validated everything already.
    static bool skip(Value, Context &) { return true; }
    static bool confirmNull(Value, Context &) { return true; }
    static qsizetype sizeHint(Value v)
    {
        dom::array arr;
        return v.get_array().get(arr) ? 0 : qsizetype(arr.size());
    }
};

struct OnDemandReader
{
    using Value = od::value;

    static bool kind(Value &v, Kind &k, Context &ctx)
    {
        od::json_type t;
        if (auto e = v.type().get(t))
            return ctx.failJson(e);
        switch (t) {
        case od::json_type::object:
            k = Kind::object;
            return true;
        case od::json_type::array:
            k = Kind::array;
            return true;
        case od::json_type::string:
            k = Kind::string;
            return true;
        case od::json_type::number:
            k = Kind::number;
            return true;
        case od::json_type::boolean:
            k = Kind::boolean;
            return true;
        case od::json_type::null:
            k = Kind::null;
            return true;
        }
        return ctx.failJson(simdjson::INCORRECT_TYPE);
    }
    static simdjson::error_code getString(Value &v, std::string_view &out) { return v.get_string().get(out); }
    static simdjson::error_code getBool(Value &v, bool &out) { return v.get_bool().get(out); }
    static simdjson::error_code getUint64(Value &v, uint64_t &out) { return v.get_uint64().get(out); }
    static simdjson::error_code getInt64(Value &v, int64_t &out) { return v.get_int64().get(out); }
    static simdjson::error_code getDouble(Value &v, double &out) { return v.get_double().get(out); }

    template <typename F> static bool forEachField(Value &v, Context &ctx, F &&visit)
    {
        od::object obj;
        if (auto e = v.get_object().get(obj))
            return ctx.failJson(e);
        if (!ctx.enter())
            return false;
        for (auto fr : obj) {
            od::field f;
            if (auto e = std::move(fr).get(f))
                return ctx.failJson(e);
            std::string_view key;
            if (auto e = f.unescaped_key().get(key))
                return ctx.failJson(e);
            od::value value = f.value();
            if (!visit(key, value))
                return false;
        }
        ctx.leave();
        return true;
    }
    template <typename F> static bool forEachElement(Value &v, Context &ctx, F &&visit)
    {
        od::array arr;
        if (auto e = v.get_array().get(arr))
            return ctx.failJson(e);
        if (!ctx.enter())
            return false;
        for (auto er : arr) {
            od::value el;
            if (auto e = std::move(er).get(el))
                return ctx.failJson(e);
            if (!visit(el))
                return false;
        }
        ctx.leave();
        return true;
    }
    static qsizetype sizeHint(Value &) { return 0; }
    // The kind of a value is read from its first byte alone; "nul" must not pass for null.
    static bool confirmNull(Value &v, Context &ctx)
    {
        bool isNull = false;
        if (auto e = v.is_null().get(isNull); e || !isNull)
            return ctx.failJson(e ? e : simdjson::N_ATOM_ERROR);
        return true;
    }
    // On-Demand only looks at what it is asked for: read keys we ignore too, so that malformed
    // JSON anywhere fails the reply. Their values are checked, never converted: a number no
    // type of ours holds (1e400, a 40-digit integer) is still valid JSON.
    static bool skip(Value &v, Context &ctx)
    {
        Kind k;
        if (!kind(v, k, ctx))
            return false;
        switch (k) {
        case Kind::object:
            return forEachField(v, ctx, [&](std::string_view, od::value &child) { return skip(child, ctx); });
        case Kind::array:
            return forEachElement(v, ctx, [&](od::value &child) { return skip(child, ctx); });
        case Kind::string: {
            std::string_view s;
            if (auto e = v.get_string().get(s))
                return ctx.failJson(e);
            return true;
        }
        case Kind::number: {
            std::string_view token = v.raw_json_token();
            if (!isJsonNumber(token))
                return ctx.failJson(simdjson::NUMBER_ERROR);
            return true;
        }
        case Kind::boolean: {
            bool b;
            if (auto e = v.get_bool().get(b))
                return ctx.failJson(e);
            return true;
        }
        case Kind::null:
            return confirmNull(v, ctx);
        }
        return false;
    }
};

} // namespace
} // namespace detail

} // namespace gantrix
