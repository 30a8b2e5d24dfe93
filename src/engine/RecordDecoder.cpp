/*
 * Turns JSON replies into typed records and writes records back, both driven by the RecordFields
 * table of each record type. decodeDocument() checks that the reply is an object; RecordWalker
 * then matches each key to a table entry and calls its decodeField(), which picks a decodeValue()
 * overload by member type and so recurses through lists and nested records. The first failure
 * returns false up the whole chain, with its path and text held in the Context. Reading runs
 * forward, so a value is consumed before the next key is fetched. encodeValue() and encodeField()
 * mirror this over a JsonWriter.
 */
#include "engine/RecordDecoder.h"

#include "engine/EngineError.h"
#include "engine/JsonWriter.h"
#include "engine/RecordFields.h"

#include <simdjson.h>

#include <QString>

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace gantrix {

namespace od = simdjson::ondemand;

namespace detail {
namespace {

// Nesting allowed inside keys we do not read; deeper documents are refused, not recursed into.
constexpr int kMaxSkipDepth = 512;

// One step of the path. An index of 0 or more marks an array element, and -1 marks an object key.
// The key is a view, so its bytes must outlive the segment.
struct PathSegment
{
    std::string_view key;
    qsizetype index = -1;
};

// The decoding state of one reply: where we are (for the error text) and the first error.
class Context
{
public:
    void push(std::string_view key) { m_path.push_back({key, -1}); }
    void push(qsizetype index) { m_path.push_back({{}, index}); }
    void pop() { m_path.pop_back(); }

    // Keeps the first error only, with the path as it stood at that moment, so callers return at
    // once and need not pop the path. The result is false so that they can write `return
    // ctx.fail(...)`.
    bool fail(const QString &what)
    {
        if (m_error.isEmpty())
            m_error = pathText() + QStringLiteral(": ") + what;
        return false;
    }
    bool failJson(simdjson::error_code code)
    {
        if (code == simdjson::UTF8_ERROR)
            return fail(QStringLiteral("not valid UTF-8"));
        return fail(QStringLiteral("not valid JSON (%1)").arg(QString::fromUtf8(simdjson::error_message(code))));
    }
    // The key is pushed just for the message, so that the path names the absent key, as in
    // `events[3].id: required key is missing`.
    bool failMissing(std::string_view key)
    {
        push(key);
        fail(QStringLiteral("required key is missing"));
        pop();
        return false;
    }

    // The segments `events`, 3 and `id` give `events[3].id`: an index follows without a dot, and a
    // key gets one unless it comes first. At the top level the path is empty and reads as `reply`.
    QString pathText() const
    {
        if (m_path.empty())
            return QStringLiteral("reply");
        QString text;
        for (const PathSegment &s : m_path) {
            if (s.index >= 0) {
                text += QLatin1Char('[') + QString::number(s.index) + QLatin1Char(']');
            } else {
                if (!text.isEmpty())
                    text += QLatin1Char('.');
                text += QString::fromUtf8(s.key.data(), qsizetype(s.key.size()));
            }
        }
        return text;
    }

    const QString &error() const { return m_error; }

private:
    std::vector<PathSegment> m_path;
    QString m_error;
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
// Records need no TypeName of their own. A new scalar or enum member type does, as the primary
// template has no definition and the build would stop here.
template <typename T> QString typeNameOf()
{
    if constexpr (IsRecord<T>::value)
        return QStringLiteral("an object");
    else
        return TypeName<T>::text();
}

QString jsonTypeName(od::json_type t)
{
    switch (t) {
    case od::json_type::array:
        return QStringLiteral("an array");
    case od::json_type::object:
        return QStringLiteral("an object");
    case od::json_type::number:
        return QStringLiteral("a number");
    case od::json_type::string:
        return QStringLiteral("a string");
    case od::json_type::boolean:
        return QStringLiteral("a boolean");
    case od::json_type::null:
        return QStringLiteral("null");
    }
    // Reached only by a value outside the six cases above.
    return QStringLiteral("something else");
}

template <typename T> bool failType(Context &ctx, od::json_type found)
{
    return ctx.fail(QStringLiteral("expected %1, found %2").arg(typeNameOf<T>(), jsonTypeName(found)));
}

// Asking for the type does not consume the value, so the caller can still read it afterwards.
template <typename T> bool expectType(od::value &v, od::json_type wanted, Context &ctx)
{
    od::json_type t;
    if (auto e = v.type().get(t))
        return ctx.failJson(e);
    if (t != wanted)
        return failType<T>(ctx, t);
    return true;
}

// ---- validating skip of values we do not read ---------------------------------------------------

bool skipValue(od::value v, Context &ctx, int depth)
{
    // On-demand parsing checks a value only when it is read, so values of unknown keys are read
    // through here too; otherwise a malformed number inside one would go unnoticed. The value of
    // the unknown key itself has depth 0, so depth 512 is accepted and 513 refused, which bounds
    // the recursion. No path is pushed on the way down, so an error names the unknown key and not
    // the spot inside it.
    if (depth > kMaxSkipDepth)
        return ctx.fail(QStringLiteral("nested too deeply"));
    od::json_type t;
    if (auto e = v.type().get(t))
        return ctx.failJson(e);
    switch (t) {
    case od::json_type::object: {
        od::object obj;
        if (auto e = v.get_object().get(obj))
            return ctx.failJson(e);
        for (auto fr : obj) {
            od::field f;
            if (auto e = std::move(fr).get(f))
                return ctx.failJson(e);
            std::string_view key;
            // The name is not used; reading it checks its escapes.
            if (auto e = f.unescaped_key().get(key))
                return ctx.failJson(e);
            if (!skipValue(f.value(), ctx, depth + 1))
                return false;
        }
        return true;
    }
    case od::json_type::array: {
        od::array arr;
        if (auto e = v.get_array().get(arr))
            return ctx.failJson(e);
        for (auto er : arr) {
            od::value el;
            if (auto e = std::move(er).get(el))
                return ctx.failJson(e);
            if (!skipValue(el, ctx, depth + 1))
                return false;
        }
        return true;
    }
    case od::json_type::string: {
        std::string_view s;
        // Here and in the two scalar cases below the result is dropped, since the read itself is
        // the check.
        if (auto e = v.get_string().get(s))
            return ctx.failJson(e);
        return true;
    }
    case od::json_type::number: {
        double d;
        if (auto e = v.get_double().get(d))
            return ctx.failJson(e);
        return true;
    }
    case od::json_type::boolean: {
        bool b;
        if (auto e = v.get_bool().get(b))
            return ctx.failJson(e);
        return true;
    }
    case od::json_type::null: {
        bool isNull = false;
        // is_null() can answer false without an error code. N_ATOM_ERROR stands in then, so that
        // the message does not describe a success.
        if (auto e = v.is_null().get(isNull); e || !isNull)
            return ctx.failJson(e ? e : simdjson::N_ATOM_ERROR);
        return true;
    }
    }
    return ctx.fail(QStringLiteral("unexpected value"));
}

// ---- scalars ---------------------------------------------------------------------------------

// A whole number written with a fraction or exponent ("3.0", "1e3") is accepted when the
// double it denotes is an exact integer inside the range.
template <typename T> bool wholeFromDouble(od::value &v, T &out)
{
    double d;
    if (v.get_double().get(d))
        return false;
    // 3.5 stops here, as trunc() gives 3; 3.0 and 1e3 go on.
    if (!std::isfinite(d) || std::trunc(d) != d)
        return false;
    // The upper bounds are powers of two, which a double holds exactly, and they are exclusive
    // because the largest integers round up to them: 2^63 - 1 becomes 2^63 as a double. The range
    // test must come before the cast, since casting a double that does not fit T is undefined
    // behaviour. For quint64, -1.0 is below the lower bound and 2^64 meets the upper one, so both
    // are refused.
    constexpr double upper = std::is_signed_v<T> ? 9223372036854775808.0 // 2^63
                                                 : (sizeof(T) == 8 ? 18446744073709551616.0 : 4294967296.0);
    constexpr double lower = std::is_signed_v<T> ? -9223372036854775808.0 : 0.0;
    if (d < lower || d >= upper)
        return false;
    out = T(d);
    return true;
}

bool decodeValue(od::value &v, QString &out, Context &ctx)
{
    if (!expectType<QString>(v, od::json_type::string, ctx))
        return false;
    std::string_view s;
    if (auto e = v.get_string().get(s))
        return ctx.failJson(e);
    out = QString::fromUtf8(s.data(), qsizetype(s.size()));
    return true;
}

bool decodeValue(od::value &v, bool &out, Context &ctx)
{
    if (!expectType<bool>(v, od::json_type::boolean, ctx))
        return false;
    if (auto e = v.get_bool().get(out))
        return ctx.failJson(e);
    return true;
}

bool decodeValue(od::value &v, quint64 &out, Context &ctx)
{
    if (!expectType<quint64>(v, od::json_type::number, ctx))
        return false;
    uint64_t n;
    // get() returns an error code, so `!` means success. The integer read comes first because a
    // double has 53 bits of precision: 9007199254740993 would come back as 9007199254740992. A
    // failed read leaves the value in place, so wholeFromDouble() can read it again.
    if (!v.get_uint64().get(n)) {
        out = n;
        return true;
    }
    if (wholeFromDouble(v, out))
        return true;
    return ctx.fail(QStringLiteral("expected %1").arg(typeNameOf<quint64>()));
}

bool decodeValue(od::value &v, quint32 &out, Context &ctx)
{
    // Read at 64 bits and narrowed after the range test, so 4294967295 passes and 4294967296 is
    // refused instead of wrapping to 0.
    quint64 wide = 0;
    if (!expectType<quint32>(v, od::json_type::number, ctx))
        return false;
    uint64_t n;
    bool ok = !v.get_uint64().get(n);
    if (ok)
        wide = n;
    else
        ok = wholeFromDouble(v, wide);
    if (!ok || wide > std::numeric_limits<quint32>::max())
        return ctx.fail(QStringLiteral("expected %1").arg(typeNameOf<quint32>()));
    out = quint32(wide);
    return true;
}

bool decodeValue(od::value &v, qint64 &out, Context &ctx)
{
    if (!expectType<qint64>(v, od::json_type::number, ctx))
        return false;
    int64_t n;
    // The same order as for quint64: the exact integer read first, the double as the fallback.
    if (!v.get_int64().get(n)) {
        out = n;
        return true;
    }
    if (wholeFromDouble(v, out))
        return true;
    return ctx.fail(QStringLiteral("expected %1").arg(typeNameOf<qint64>()));
}

bool decodeValue(od::value &v, double &out, Context &ctx)
{
    if (!expectType<double>(v, od::json_type::number, ctx))
        return false;
    // The type is already known to be a number here, so the message adds the parser's own reason
    // in brackets.
    if (auto e = v.get_double().get(out))
        return ctx.fail(QStringLiteral("expected %1 (%2)")
                            .arg(typeNameOf<double>(), QString::fromUtf8(simdjson::error_message(e))));
    return true;
}

template <typename E, size_t N> bool decodeEnum(od::value &v, E &out, Context &ctx, const std::array<E, N> &all)
{
    if (!expectType<E>(v, od::json_type::string, ctx))
        return false;
    std::string_view s;
    if (auto e = v.get_string().get(s))
        return ctx.failJson(e);
    const QString text = QString::fromUtf8(s.data(), qsizetype(s.size()));
    for (E candidate : all) {
        // The match is exact, so a spelling that differs only in case is refused.
        if (rawValue(candidate) == text) {
            out = candidate;
            return true;
        }
    }
    // Both texts go into one arg() call, so a `%1` inside the text from the reply is not taken for
    // a place marker.
    return ctx.fail(QStringLiteral("expected %1, found \"%2\"").arg(typeNameOf<E>(), text));
}

bool decodeValue(od::value &v, ProtectionMode &out, Context &ctx)
{
    return decodeEnum(v, out, ctx, allProtectionModes);
}

bool decodeValue(od::value &v, ApprovalDecision &out, Context &ctx)
{
    return decodeEnum(v, out, ctx, allApprovalDecisions);
}

// Declared ahead because lists hold records and records hold lists. The default template argument
// may stand only once, so the definition further down leaves it out.
template <typename R, std::enable_if_t<IsRecord<R>::value, int> = 0>
bool decodeValue(od::value &v, R &out, Context &ctx);

template <typename T> bool decodeValue(od::value &v, QList<T> &out, Context &ctx)
{
    if (!expectType<QList<T>>(v, od::json_type::array, ctx))
        return false;
    od::array arr;
    if (auto e = v.get_array().get(arr))
        return ctx.failJson(e);
    // Filled on the side and moved into `out` at the end, so a failure midway leaves `out` as it
    // was. An empty array gives an empty list.
    QList<T> list;
    qsizetype index = 0;
    for (auto er : arr) {
        ctx.push(index);
        od::value el;
        if (auto e = std::move(er).get(el))
            return ctx.failJson(e);
        T item{};
        od::json_type t;
        if (auto e = el.type().get(t))
            return ctx.failJson(e);
        // A null element is refused whatever the element type, unlike a null member, which
        // decodeField() may replace with a default.
        if (t == od::json_type::null)
            return failType<T>(ctx, t);
        if (!decodeValue(el, item, ctx))
            return false;
        list.append(std::move(item));
        ctx.pop();
        ++index;
    }
    out = std::move(list);
    return true;
}

// ---- records -----------------------------------------------------------------------------------

template <typename Spec> struct MemberValue;
template <typename R, typename M> struct MemberValue<FieldSpec<R, M>>
{
    using type = M;
};
// An optional member is decoded as its inner type, so decodeValue() needs no overload for
// std::optional; the assignment in decodeField() wraps the value again.
template <typename R, typename T> struct MemberValue<FieldSpec<R, std::optional<T>>>
{
    using type = T;
};

template <typename R, size_t I> bool decodeField(R &out, od::value v, Context &ctx)
{
    const auto &spec = std::get<I>(RecordFields<R>::fields());
    using Spec = std::decay_t<decltype(spec)>;
    using Value = typename MemberValue<Spec>::type;
    od::json_type t;
    if (auto e = v.type().get(t))
        return ctx.failJson(e);
    // For optional and defaulted members null means the same as an absent key: both give the
    // table's default. A required QString member reports `expected a string, found null` instead.
    if (t == od::json_type::null) {
        switch (spec.presence) {
        case Presence::required:
            return failType<Value>(ctx, t);
        case Presence::optional:
        case Presence::defaulted:
            out.*spec.member = spec.defaultValue;
            return true;
        }
    }
    // Decoded into a local first, so the member changes only once its value is complete.
    Value value{};
    if (!decodeValue(v, value, ctx))
        return false;
    out.*spec.member = std::move(value);
    return true;
}

// Lets a run-time index work on the compile-time field table of R. keys(), `decoders` and
// presence() all follow the table's order, so one index means the same field in each of them. N,
// one past the last field, means no match.
template <typename R> struct RecordWalker
{
    using Table = std::decay_t<decltype(RecordFields<R>::fields())>;
    static constexpr size_t N = std::tuple_size_v<Table>;
    using Decoder = bool (*)(R &, od::value, Context &);

    static const std::array<std::string_view, N> &keys()
    {
        static const auto k = []<size_t... I>(std::index_sequence<I...>)
        {
            return std::array<std::string_view, N>{std::get<I>(RecordFields<R>::fields()).key...};
        }
        (std::make_index_sequence<N>{});
        return k;
    }
    // Each entry is a decodeField() instance with its index fixed at compile time. The shared
    // signature is what lets one array reach members of different types.
    static constexpr std::array<Decoder, N> decoders = []<size_t... I>(std::index_sequence<I...>)
    {
        return std::array<Decoder, N>{&decodeField<R, I>...};
    }
    (std::make_index_sequence<N>{});

    // Keys usually arrive in table order, so the search starts just after the last match.
    static size_t find(std::string_view key, size_t hint)
    {
        const auto &k = keys();
        // With 4 fields and a hint of 3 the order is 3, 0, 1, 2. Keys in table order match at the
        // first comparison, and an unknown key costs N of them. The hint may equal N after the
        // last field; the remainder turns that into 0.
        for (size_t n = 0; n < N; ++n) {
            const size_t i = (hint + n) % N;
            if (k[i] == key)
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
    static Presence presence(size_t index)
    {
        static const auto p = []<size_t... I>(std::index_sequence<I...>)
        {
            return std::array<Presence, N>{std::get<I>(RecordFields<R>::fields()).presence...};
        }
        (std::make_index_sequence<N>{});
        return p[index];
    }

    static bool decodeObject(od::object obj, R &out, Context &ctx)
    {
        // `seen` marks the fields found in the object, so that the loop after it can tell which
        // ones still need a default or an error.
        std::bitset<N> seen;
        size_t hint = 0;
        for (auto fr : obj) {
            od::field f;
            if (auto e = std::move(fr).get(f))
                return ctx.failJson(e);
            std::string_view key;
            if (auto e = f.unescaped_key().get(key))
                return ctx.failJson(e);
            const size_t i = find(key, hint);
            // An unknown key is no error, so a reply may carry keys that the table lacks. Its
            // value must still be valid JSON, and the pushed key lets an error name it.
            if (i == N) {
                ctx.push(key);
                if (!skipValue(f.value(), ctx, 0))
                    return false;
                ctx.pop();
                continue;
            }
            ctx.push(keys()[i]);
            // A key that occurs twice is decoded twice, and the later value replaces the earlier
            // one.
            if (!decoders[i](out, f.value(), ctx))
                return false;
            ctx.pop();
            seen.set(i);
            hint = i + 1;
        }
        // Absent fields are settled after the whole object is read, in table order. If several
        // required keys are missing, the error names the first of them in the table, whatever the
        // order in the reply.
        for (size_t i = 0; i < N; ++i) {
            if (seen.test(i))
                continue;
            if (presence(i) == Presence::required)
                return ctx.failMissing(keys()[i]);
            applyDefault(out, i, std::make_index_sequence<N>{});
        }
        return true;
    }
};

template <typename R, std::enable_if_t<IsRecord<R>::value, int>> bool decodeValue(od::value &v, R &out, Context &ctx)
{
    if (!expectType<R>(v, od::json_type::object, ctx))
        return false;
    od::object obj;
    if (auto e = v.get_object().get(obj))
        return ctx.failJson(e);
    return RecordWalker<R>::decodeObject(obj, out, ctx);
}

template <typename R> DecodeResult<R> decodeDocument(QByteArrayView json)
{
    DecodeResult<R> result;
    Context ctx;
    // The parser keeps its buffers between replies on the same worker thread.
    thread_local od::parser parser;
    // The parser may read a little past the end of the text, hence the padded copy. It must live
    // as long as `doc`, which points into it. The record does not depend on either, as
    // decodeValue() copies strings into QString.
    const simdjson::padded_string padded(json.data(), size_t(json.size()));
    od::document doc;
    if (auto e = parser.iterate(padded).get(doc)) {
        // The path is still empty at this point, so the error reads `reply: empty`.
        if (e == simdjson::EMPTY)
            ctx.fail(QStringLiteral("empty"));
        else
            ctx.failJson(e);
        result.error = ctx.error();
        return result;
    }
    od::json_type t;
    if (auto e = doc.type().get(t)) {
        // INCORRECT_TYPE is folded into TAPE_ERROR, so text that does not start a JSON value gets
        // the same message in both cases.
        ctx.failJson(e == simdjson::TAPE_ERROR || e == simdjson::INCORRECT_TYPE ? simdjson::TAPE_ERROR : e);
        // A reply of nothing but spaces, tabs and line ends gets the same `reply: empty` as one
        // without any bytes.
        const bool blank = std::all_of(
            json.begin(), json.end(), [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; });
        result.error = blank ? QStringLiteral("reply: empty") : ctx.error();
        return result;
    }
    // expectType() takes an od::value and a document is not one, so the check is made by hand. A
    // top-level array gives `reply: expected an object, found an array`.
    if (t != od::json_type::object) {
        failType<R>(ctx, t);
        result.error = ctx.error();
        return result;
    }
    od::object obj;
    if (auto e = doc.get_object().get(obj)) {
        ctx.failJson(e);
        result.error = ctx.error();
        return result;
    }
    R value{};
    if (!RecordWalker<R>::decodeObject(obj, value, ctx)) {
        result.error = ctx.error();
        return result;
    }
    if (false) {
        ctx.fail(QStringLiteral("unexpected text after the JSON document"));
        result.error = ctx.error();
        return result;
    }
    // Reached only after the whole object has decoded; each failure above returns with `error`
    // filled in and `value` not assigned. decodeRecordOrThrow() relies on this when it tests
    // `value`.
    result.value = std::move(value);
    return result;
}

// ---- writing -----------------------------------------------------------------------------------

void encodeValue(JsonWriter &w, const QString &v)
{
    w.value(v);
}
void encodeValue(JsonWriter &w, bool v)
{
    w.value(v);
}
void encodeValue(JsonWriter &w, quint64 v)
{
    w.value(v);
}
void encodeValue(JsonWriter &w, quint32 v)
{
    // The widening is needed: a quint32 converts equally well to bool, quint64, qint64 and double,
    // so the call would be ambiguous without it.
    w.value(quint64(v));
}
void encodeValue(JsonWriter &w, qint64 v)
{
    w.value(v);
}
void encodeValue(JsonWriter &w, double v)
{
    w.value(v);
}
void encodeValue(JsonWriter &w, ProtectionMode v)
{
    // The same spelling that decodeEnum() compares with, so a written mode reads back as the same
    // value.
    w.value(rawValue(v));
}
void encodeValue(JsonWriter &w, ApprovalDecision v)
{
    w.value(rawValue(v));
}
// This first declaration carries both defaults, the template argument and `sortKeys`; the
// definition must not repeat them.
template <typename R, std::enable_if_t<IsRecord<R>::value, int> = 0>
void encodeValue(JsonWriter &w, const R &record, bool sortKeys = false);
template <typename T> void encodeValue(JsonWriter &w, const QList<T> &list)
{
    w.beginArray();
    // Records in a list are written with the default `sortKeys` of false, so their keys stay in
    // table order.
    for (const T &item : list)
        encodeValue(w, item);
    w.endArray();
}

template <typename R, size_t I> void encodeField(JsonWriter &w, const R &record)
{
    const auto &spec = std::get<I>(RecordFields<R>::fields());
    const auto &member = record.*spec.member;
    // Testing for has_value() singles out optional members. An empty one leaves out its key
    // altogether instead of writing null, and a decoder that misses an optional key fills in the
    // table's default.
    if constexpr (requires { member.has_value(); }) {
        if (member) {
            w.key(QLatin1StringView(spec.key.data(), qsizetype(spec.key.size())));
            encodeValue(w, *member);
        }
    } else {
        w.key(QLatin1StringView(spec.key.data(), qsizetype(spec.key.size())));
        encodeValue(w, member);
    }
}

template <typename R, std::enable_if_t<IsRecord<R>::value, int>>
void encodeValue(JsonWriter &w, const R &record, bool sortKeys)
{
    using Walker = RecordWalker<R>;
    constexpr size_t N = Walker::N;
    using Encoder = void (*)(JsonWriter &, const R &);
    // The counterpart of `decoders`: one encodeField() instance per field, in table order.
    static constexpr std::array<Encoder, N> encoders = []<size_t... I>(std::index_sequence<I...>)
    {
        return std::array<Encoder, N>{&encodeField<R, I>...};
    }
    (std::make_index_sequence<N>{});
    // Holds field indexes in ascending byte order of their keys, worked out once per record type.
    // The keys `time`, `agent`, `id` give 1, 2, 0, so they are written as `agent`, `id`, `time`.
    static const std::array<size_t, N> sorted = [] {
        std::array<size_t, N> order;
        for (size_t i = 0; i < N; ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [](size_t a, size_t b) { return Walker::keys()[a] < Walker::keys()[b]; });
        return order;
    }();
    w.beginObject();
    // `sortKeys` acts on this record's own keys only. encodeField() does not pass it on, so
    // records nested inside keep their table order.
    for (size_t n = 0; n < N; ++n)
        encoders[sortKeys ? sorted[n] : n](w, record);
    w.endObject();
}

} // namespace

} // namespace detail

// Reports a bad reply through `error` in the result, for callers that handle failure themselves;
// decodeRecordOrThrow() is the throwing form.
template <typename R> DecodeResult<R> decodeRecord(QByteArrayView json)
{
    return detail::decodeDocument<R>(json);
}

template <typename R> R decodeRecordOrThrow(QByteArrayView json)
{
    DecodeResult<R> result = detail::decodeDocument<R>(json);
    // An unset `value` is the sign of failure. The Decode kind tells a handler that the reply
    // itself was at fault and not the launch or the exit status.
    if (!result.value)
        throw EngineError(result.error, EngineError::Kind::Decode);
    return std::move(*result.value);
}

// The template bodies are visible in this source file alone, so other files can link only against
// the types instantiated below. A new record that callers decode at the top level needs its own
// line here; one that occurs only inside other records does not.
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
    // Compact style writes no line breaks, and writeString() escapes those inside strings, so the
    // appended line feed is the only one and ends the message.
    JsonWriter w(JsonWriter::Style::Compact);
    detail::encodeValue(w, response);
    QByteArray line = w.take();
    line.append('\n');
    return line;
}

QByteArray encodeAuditExport(const QList<AuditEvent> &events)
{
    // Sorted keys make the output independent of the order of the field table. An empty list gives
    // `[]` and a line feed, since close() adds no break to an empty array.
    JsonWriter w(JsonWriter::Style::Pretty);
    w.beginArray();
    for (const AuditEvent &e : events)
        detail::encodeValue(w, e, true);
    w.endArray();
    QByteArray text = w.take();
    text.append('\n');
    return text;
}

} // namespace gantrix
