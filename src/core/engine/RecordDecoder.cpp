#include "core/engine/RecordDecoder.h"

#include "core/engine/EngineError.h"
#include "core/engine/JsonWriter.h"
#include "core/engine/RecordFields.h"

#include <simdjson.h>

#include <QDebug>
#include <QString>

#include <algorithm>
#include <array>
#include <bitset>
#include <functional>
#include <memory>
#include <mutex>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace gantrix {

namespace od = simdjson::ondemand;
namespace dom = simdjson::dom;

namespace detail {
namespace {

// Objects and arrays nested inside one another, the document's own level included: deeper
// documents are refused, not recursed into. Both readers apply this one limit.
constexpr size_t kMaxDepth = 512;
// Replies up to this size keep the parser's buffers for the next one on the same thread. The
// buffers come to about 14 bytes per byte of reply: a 1 MB status polled every few seconds
// would keep 7 to 8 MB resident on each worker thread that had read one.
constexpr size_t kKeptParserCapacity = size_t(256) << 10;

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
    // per record.
    QString text(std::string_view s)
    {
        if (s.size() > kMaxSharedLength)
            return QString::fromUtf8(s.data(), qsizetype(s.size()));
        if (!m_shared)
            m_shared = std::make_unique<std::array<SharedText, kSharedSlots>>();
        SharedText &slot = (*m_shared)[shortHash(s) % kSharedSlots];
        if (slot.used && sameText(slot.key, s))
            return slot.value;
        slot.used = true;
        slot.key = s;
        slot.value = QString::fromUtf8(s.data(), qsizetype(s.size()));
        return slot.value;
    }

private:
    // Cheap and good enough for a cache slot: length and the first and last eight bytes.
    static size_t shortHash(std::string_view s)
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
        return size_t(h ^ (h >> 29));
    }
    static constexpr size_t kMaxSharedLength = 64;
    static constexpr size_t kSharedSlots = 1024;
    struct SharedText
    {
        bool used = false;
        std::string_view key; // points into the parser's buffer, alive for the whole decode
        QString value;
    };

    bool m_failed = false;
    size_t m_depth = 0;
    QString m_what;
    std::vector<PathSegment> m_outward;
    std::unique_ptr<std::array<SharedText, kSharedSlots>> m_shared;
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

// ---- type names for messages ------------------------------------------------------------------

template <typename T> struct TypeName;
template <> struct TypeName<QString>
{
    static QString text() { return QStringLiteral("a string"); }
};
template <> struct TypeName<bool>
{
    static QString text() { return QStringLiteral("a boolean (true or false)"); }
};
template <> struct TypeName<quint64>
{
    static QString text() { return QStringLiteral("an unsigned 64-bit integer"); }
};
template <> struct TypeName<quint32>
{
    static QString text() { return QStringLiteral("an unsigned 32-bit integer"); }
};
template <> struct TypeName<qint64>
{
    static QString text() { return QStringLiteral("a signed 64-bit integer"); }
};
template <> struct TypeName<double>
{
    static QString text() { return QStringLiteral("a number"); }
};
template <typename T> struct TypeName<QList<T>>
{
    static QString text() { return QStringLiteral("an array"); }
};
template <> struct TypeName<ProtectionMode>
{
    static QString text() { return QStringLiteral("one of \"active\", \"read_only\", \"strict\", \"paused\""); }
};
template <> struct TypeName<ApprovalDecision>
{
    static QString text()
    {
        return QStringLiteral("one of \"allow_once\", \"allow_repo\", \"deny\", \"lock_read_only\"");
    }
};
template <typename T> QString typeNameOf()
{
    if constexpr (IsRecord<T>::value)
        return QStringLiteral("an object");
    else
        return TypeName<T>::text();
}

QString kindName(Kind k)
{
    switch (k) {
    case Kind::array:
        return QStringLiteral("an array");
    case Kind::object:
        return QStringLiteral("an object");
    case Kind::number:
        return QStringLiteral("a number");
    case Kind::string:
        return QStringLiteral("a string");
    case Kind::boolean:
        return QStringLiteral("a boolean");
    case Kind::null:
        return QStringLiteral("null");
    }
    return QString();
}

template <typename T> bool failType(Context &ctx, Kind found)
{
    return ctx.fail(QStringLiteral("expected %1, found %2").arg(typeNameOf<T>(), kindName(found)));
}

template <typename T, typename J> bool expectKind(typename J::Value &v, Kind wanted, Context &ctx)
{
    Kind k;
    if (!J::kind(v, k, ctx))
        return false;
    if (k != wanted)
        return failType<T>(ctx, k);
    return true;
}

// ---- scalars ---------------------------------------------------------------------------------

// A whole number written with a fraction or exponent ("3.0", "1e3") is accepted when the
// double it denotes is an exact integer inside the range.
template <typename T, typename J> bool wholeFromDouble(typename J::Value &v, T &out)
{
    double d;
    if (J::getDouble(v, d))
        return false;
    if (!std::isfinite(d) || std::trunc(d) != d)
        return false;
    constexpr double upper = std::is_signed_v<T> ? 9223372036854775808.0 // 2^63
                                                 : (sizeof(T) == 8 ? 18446744073709551616.0 : 4294967296.0);
    constexpr double lower = std::is_signed_v<T> ? -9223372036854775808.0 : 0.0;
    if (d < lower || d >= upper)
        return false;
    out = T(d);
    return true;
}

template <typename J> bool decodeValue(typename J::Value &v, QString &out, Context &ctx)
{
    // The common case first; the kind is looked at only to word a failure.
    std::string_view s;
    if (auto e = J::getString(v, s)) {
        if (!expectKind<QString, J>(v, Kind::string, ctx))
            return false;
        return ctx.failJson(e);
    }
    out = ctx.text(s);
    return true;
}

template <typename J> bool decodeValue(typename J::Value &v, bool &out, Context &ctx)
{
    if (auto e = J::getBool(v, out)) {
        if (!expectKind<bool, J>(v, Kind::boolean, ctx))
            return false;
        return ctx.failJson(e);
    }
    return true;
}

template <typename J> bool decodeValue(typename J::Value &v, quint64 &out, Context &ctx)
{
    uint64_t n;
    if (!J::getUint64(v, n)) {
        out = n;
        return true;
    }
    if (!expectKind<quint64, J>(v, Kind::number, ctx))
        return false;
    if (wholeFromDouble<quint64, J>(v, out))
        return true;
    return ctx.fail(QStringLiteral("expected %1").arg(typeNameOf<quint64>()));
}

template <typename J> bool decodeValue(typename J::Value &v, quint32 &out, Context &ctx)
{
    if (!expectKind<quint32, J>(v, Kind::number, ctx))
        return false;
    quint64 wide = 0;
    uint64_t n;
    bool ok = !J::getUint64(v, n);
    if (ok)
        wide = n;
    else
        ok = wholeFromDouble<quint64, J>(v, wide);
    if (!ok || wide > std::numeric_limits<quint32>::max())
        return ctx.fail(QStringLiteral("expected %1").arg(typeNameOf<quint32>()));
    out = quint32(wide);
    return true;
}

template <typename J> bool decodeValue(typename J::Value &v, qint64 &out, Context &ctx)
{
    if (!expectKind<qint64, J>(v, Kind::number, ctx))
        return false;
    int64_t n;
    if (!J::getInt64(v, n)) {
        out = n;
        return true;
    }
    if (wholeFromDouble<qint64, J>(v, out))
        return true;
    return ctx.fail(QStringLiteral("expected %1").arg(typeNameOf<qint64>()));
}

template <typename J> bool decodeValue(typename J::Value &v, double &out, Context &ctx)
{
    if (!expectKind<double, J>(v, Kind::number, ctx))
        return false;
    if (auto e = J::getDouble(v, out))
        return ctx.fail(QStringLiteral("expected %1 (%2)")
                            .arg(typeNameOf<double>(), QString::fromUtf8(simdjson::error_message(e))));
    return true;
}

template <typename J, typename E, size_t N>
bool decodeEnum(typename J::Value &v, E &out, Context &ctx, const std::array<E, N> &all)
{
    if (!expectKind<E, J>(v, Kind::string, ctx))
        return false;
    std::string_view s;
    if (auto e = J::getString(v, s))
        return ctx.failJson(e);
    const QString text = QString::fromUtf8(s.data(), qsizetype(s.size()));
    for (E candidate : all) {
        if (rawValue(candidate) == text) {
            out = candidate;
            return true;
        }
    }
    return ctx.fail(QStringLiteral("expected %1, found \"%2\"").arg(typeNameOf<E>(), text));
}

template <typename J> bool decodeValue(typename J::Value &v, ProtectionMode &out, Context &ctx)
{
    return decodeEnum<J>(v, out, ctx, allProtectionModes);
}

template <typename J> bool decodeValue(typename J::Value &v, ApprovalDecision &out, Context &ctx)
{
    return decodeEnum<J>(v, out, ctx, allApprovalDecisions);
}

template <typename J, typename R, std::enable_if_t<IsRecord<R>::value, int> = 0>
bool decodeValue(typename J::Value &v, R &out, Context &ctx);

template <typename J, typename T> bool decodeValue(typename J::Value &v, QList<T> &out, Context &ctx)
{
    if (!expectKind<QList<T>, J>(v, Kind::array, ctx))
        return false;
    QList<T> list;
    list.reserve(J::sizeHint(v));
    qsizetype index = 0;
    const bool ok = J::forEachElement(v, ctx, [&](typename J::Value &el) {
        Kind k;
        if (!J::kind(el, k, ctx))
            return ctx.at(index);
        if (k == Kind::null) {
            failType<T>(ctx, k);
            return ctx.at(index);
        }
        T &item = list.emplace_back();
        if (!decodeValue<J>(el, item, ctx))
            return ctx.at(index);
        ++index;
        return true;
    });
    if (!ok)
        return false;
    out = std::move(list);
    return true;
}

// ---- records -----------------------------------------------------------------------------------

template <typename Field> struct MemberValue;
template <typename R, typename M> struct MemberValue<FieldEntry<R, M>>
{
    using type = M;
};
template <typename R, typename T> struct MemberValue<FieldEntry<R, std::optional<T>>>
{
    using type = T;
};

template <typename J, typename R, size_t I> bool decodeField(R &out, typename J::Value &v, Context &ctx)
{
    const auto &field = std::get<I>(RecordFields<R>::fields());
    using Field = std::decay_t<decltype(field)>;
    using Value = typename MemberValue<Field>::type;
    Kind k;
    if (!J::kind(v, k, ctx))
        return false;
    if (k == Kind::null) {
        if (!J::confirmNull(v, ctx))
            return false;
        if (field.presence == Presence::required)
            return failType<Value>(ctx, k);
        out.*field.member = field.defaultValue;
        return true;
    }
    // Decoded in place: a record that fails is thrown away whole.
    if constexpr (std::is_same_v<Value, typename Field::Member>)
        return decodeValue<J>(v, out.*field.member, ctx);
    else
        return decodeValue<J>(v, (out.*field.member).emplace(), ctx);
}

template <typename R> struct RecordTable
{
    using Table = std::decay_t<decltype(RecordFields<R>::fields())>;
    static constexpr size_t N = std::tuple_size_v<Table>;

    static const std::array<std::string_view, N> &keys()
    {
        static const auto k = []<size_t... I>(std::index_sequence<I...>)
        {
            return std::array<std::string_view, N>{std::get<I>(RecordFields<R>::fields()).key...};
        }
        (std::make_index_sequence<N>{});
        return k;
    }
    static Presence presence(size_t index)
    {
        static const auto p = []<size_t... I>(std::index_sequence<I...>)
        {
            return std::array<Presence, N>{std::get<I>(RecordFields<R>::fields()).presence...};
        }
        (std::make_index_sequence<N>{});
        return p[index];
    }
    // Keys usually arrive in table order, so the search starts just after the last match.
    static size_t find(std::string_view key, size_t hint)
    {
        const auto &k = keys();
        for (size_t n = 0; n < N; ++n) {
            const size_t i = (hint + n) % N;
            if (sameText(k[i], key))
                return i;
        }
        return N;
    }
    template <size_t... I> static void applyDefault(R &out, size_t index, std::index_sequence<I...>)
    {
        ((index == I ? void(
              out.*std::get<I>(RecordFields<R>::fields()).member = std::get<I>(RecordFields<R>::fields()).defaultValue)
                     : void()),
            ...);
    }
};

// The one walker: every record, nested or whole, is decoded here from its field table.
template <typename J, typename R> bool decodeObject(typename J::Value &v, R &out, Context &ctx)
{
    using Table = RecordTable<R>;
    constexpr size_t N = Table::N;
    using Decoder = bool (*)(R &, typename J::Value &, Context &);
    static constexpr std::array<Decoder, N> decoders = []<size_t... I>(std::index_sequence<I...>)
    {
        return std::array<Decoder, N>{&decodeField<J, R, I>...};
    }
    (std::make_index_sequence<N>{});

    std::bitset<N> seen;
    size_t hint = 0;
    const bool ok = J::forEachField(v, ctx, [&](std::string_view key, typename J::Value &value) {
        const size_t i = Table::find(key, hint);
        if (i == N)
            return J::skip(value, ctx) || ctx.at(key);
        if (!decoders[i](out, value, ctx))
            return ctx.at(Table::keys()[i]);
        seen.set(i);
        hint = i + 1;
        return true;
    });
    if (!ok)
        return false;
    if (seen.all())
        return true;
    for (size_t i = 0; i < N; ++i) {
        if (seen.test(i))
            continue;
        if (Table::presence(i) == Presence::required)
            return ctx.failMissing(Table::keys()[i]);
        Table::applyDefault(out, i, std::make_index_sequence<N>{});
    }
    return true;
}

template <typename J, typename R, std::enable_if_t<IsRecord<R>::value, int>>
bool decodeValue(typename J::Value &v, R &out, Context &ctx)
{
    if (!expectKind<R, J>(v, Kind::object, ctx))
        return false;
    return decodeObject<J>(v, out, ctx);
}

// The slow path, run only on a reply the DOM parse refused for a number.
template <typename R> DecodeResult<R> decodeOnDemand(QByteArrayView json)
{
    DecodeResult<R> result;
    Context ctx;
    od::parser parser;
    if (auto e = parser.allocate(size_t(json.size()), kMaxDepth)) {
        ctx.failJson(e);
        result.error = ctx.error();
        return result;
    }
    const simdjson::padded_string padded(json.data(), size_t(json.size()));
    od::document doc;
    od::value root;
    R value{};
    if (auto e = parser.iterate(padded).get(doc)) {
        ctx.failJson(e);
    } else if (auto e = doc.get_value().get(root)) {
        ctx.failJson(e);
    } else if (decodeValue<OnDemandReader>(root, value, ctx)) {
        // Past the last token the location is out of bounds; anything else is trailing text.
        const char *rest = nullptr;
        if (doc.current_location().get(rest) == simdjson::OUT_OF_BOUNDS)
            result.value = std::move(value);
        else
            ctx.failJson(simdjson::TRAILING_CONTENT);
    }
    result.error = ctx.error();
    return result;
}

template <typename R> DecodeResult<R> decodeDocument(QByteArrayView json)
{
    DecodeResult<R> result;
    Context ctx;
    // The parser keeps its buffers between replies on the same worker thread.
    thread_local dom::parser parser;
    // The capacity grows with the replies; the depth set here stays.
    thread_local const bool depthSet = parser.allocate(0, kMaxDepth) == simdjson::SUCCESS;
    // A large reply's buffers are let go once it is decoded (see kKeptParserCapacity).
    struct LargeBuffersReleased
    {
        dom::parser &parser;
        ~LargeBuffersReleased()
        {
            // A fresh parser (allocate() alone keeps the document's buffers), at the same depth;
            // the next reply allocates anew.
            if (parser.capacity() > kKeptParserCapacity) {
                parser = dom::parser();
                const simdjson::error_code depth = parser.allocate(0, kMaxDepth);
                (void)depth;
            }
        }
    } release{parser};
    if (json.isEmpty()) {
        result.error = QStringLiteral("reply: empty");
        return result;
    }
    dom::element root;
    if (!depthSet) {
        ctx.failJson(simdjson::MEMALLOC);
        result.error = ctx.error();
        return result;
    }
    if (auto e = parser.parse(json.data(), size_t(json.size())).get(root)) {
        if (e == simdjson::NUMBER_ERROR || e == simdjson::NUMBER_OUT_OF_RANGE) {
            result = decodeOnDemand<R>(json);
            if (result.value || !result.error.isEmpty())
                return result;
        }
        ctx.failJson(e);
        result.error = ctx.error();
        return result;
    }
    R value{};
    if (!decodeValue<DomReader>(root, value, ctx)) {
        result.error = ctx.error();
        return result;
    }
    result.value = std::move(value);
    return result;
}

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
template <typename R, std::enable_if_t<IsRecord<R>::value, int> = 0>
void encodeValue(JsonWriter &w, const R &record, bool sortKeys = false);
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
    using Walker = RecordTable<R>;
    constexpr size_t N = Walker::N;
    using Encoder = void (*)(JsonWriter &, const R &);
    static constexpr std::array<Encoder, N> encoders = []<size_t... I>(std::index_sequence<I...>)
    {
        return std::array<Encoder, N>{&encodeField<R, I>...};
    }
    (std::make_index_sequence<N>{});
    static const std::array<size_t, N> sorted = [] {
        std::array<size_t, N> order;
        for (size_t i = 0; i < N; ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [](size_t a, size_t b) { return Walker::keys()[a] < Walker::keys()[b]; });
        return order;
    }();
    w.beginObject();
    for (size_t n = 0; n < N; ++n)
        encoders[sortKeys ? sorted[n] : n](w, record);
    w.endObject();
}

} // namespace

namespace {

// The user is told in plain words; the decoder's account is for whoever reads the log. A poll
// that meets the same bad reply every few seconds logs it once.
void logUnreadableReply(const QString &error)
{
    static std::mutex mutex;
    static QString last;
    {
        std::lock_guard lock(mutex);
        if (error == last)
            return;
        last = error;
    }
    qWarning().noquote() << "gantrix: the engine's reply could not be read:" << error;
}

} // namespace

} // namespace detail

template <typename R> DecodeResult<R> decodeRecord(QByteArrayView json)
{
    return detail::decodeDocument<R>(json);
}

template <typename R> R decodeRecordOrThrow(QByteArrayView json)
{
    DecodeResult<R> result = detail::decodeDocument<R>(json);
    if (!result.value) {
        detail::logUnreadableReply(result.error);
        throw EngineError::unreadableReply(result.error);
    }
    return std::move(*result.value);
}

#define GANTRIX_DECODABLE(Type)                                                                                        \
    template DecodeResult<Type> decodeRecord<Type>(QByteArrayView);                                                    \
    template Type decodeRecordOrThrow<Type>(QByteArrayView)

GANTRIX_DECODABLE(AllowRule);
GANTRIX_DECODABLE(PolicyConfig);
GANTRIX_DECODABLE(AgentDetail);
GANTRIX_DECODABLE(RepoPolicySummary);
GANTRIX_DECODABLE(AuditEvent);
GANTRIX_DECODABLE(CheckpointRecord);
GANTRIX_DECODABLE(CheckpointDiff);
GANTRIX_DECODABLE(RewindResult);
GANTRIX_DECODABLE(VaultSecretEntry);
GANTRIX_DECODABLE(DiscoveredMcpServer);
GANTRIX_DECODABLE(McpTrafficEvent);
GANTRIX_DECODABLE(ToolPricingEntry);
GANTRIX_DECODABLE(PricingChangeRecord);
GANTRIX_DECODABLE(PricingCatalogSummary);
GANTRIX_DECODABLE(PricingSyncResult);
GANTRIX_DECODABLE(MeasuredTotals);
GANTRIX_DECODABLE(TimeBucket);
GANTRIX_DECODABLE(ClientRow);
GANTRIX_DECODABLE(ProjectRow);
GANTRIX_DECODABLE(DiagnosticAlert);
GANTRIX_DECODABLE(MetricEvent);
GANTRIX_DECODABLE(DashboardSnapshot);
GANTRIX_DECODABLE(GantrixStatusPayload);
GANTRIX_DECODABLE(ModelUsageEntry);
GANTRIX_DECODABLE(ProviderUsageEntry);
GANTRIX_DECODABLE(SourceUsageEntry);
GANTRIX_DECODABLE(UsageScanReport);
GANTRIX_DECODABLE(DoctorToolInfo);
GANTRIX_DECODABLE(DoctorReport);
GANTRIX_DECODABLE(RedactionReport);
GANTRIX_DECODABLE(ApprovalRequest);
GANTRIX_DECODABLE(ApprovalResponse);
GANTRIX_DECODABLE(detail::VaultDeleteResponse);
GANTRIX_DECODABLE(detail::RepoPolicyInitResponse);
GANTRIX_DECODABLE(detail::McpProxyToggleResponse);

#undef GANTRIX_DECODABLE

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

QByteArray encodeAuditExport(
    const QList<AuditEvent> &events, const QList<qsizetype> &selection, qsizetype from, qsizetype to)
{
    return encodeAuditEvents(to - from, [&](qsizetype i) -> const AuditEvent & { return events[selection[from + i]]; });
}

} // namespace gantrix
