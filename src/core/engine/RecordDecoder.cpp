#include "core/engine/RecordDecoder.h"

#include "core/engine/EngineError.h"
#include "core/engine/JsonReaders.h"
#include "core/engine/RecordFields.h"

#include <simdjson.h>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QDebug>
#include <QString>

#include <algorithm>
#include <array>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace gantrix {

namespace od = simdjson::ondemand;
namespace dom = simdjson::dom;

namespace detail {
namespace {

// Replies up to this size keep the parser's buffers for the next one on the same thread. The
// buffers come to about 14 bytes per byte of reply: a 1 MB status polled every few seconds
// would keep 7 to 8 MB resident on each worker thread that had read one.
constexpr size_t kKeptParserCapacity = size_t(256) << 10;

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

template <typename J, typename T> bool decodeList(typename J::Value &v, QList<T> &out, Context &ctx)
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

// A short list of short texts is shared with its earlier copies in the reply (see
// Context::textList); anything else, and every failure, takes the general path.
template <typename J, typename T> bool decodeValue(typename J::Value &v, QList<T> &out, Context &ctx)
{
    if constexpr (std::is_same_v<J, DomReader> && std::is_same_v<T, QString>) {
        dom::array arr;
        if (!v.get_array().get(arr)) {
            std::array<std::string_view, Context::kMaxSharedItems> items;
            size_t count = 0;
            bool shareable = arr.size() <= items.size();
            for (auto it = arr.begin(); shareable && it != arr.end(); ++it) {
                shareable = !(*it).get_string().get(items[count]) && items[count].size() <= Context::kMaxSharedLength;
                ++count;
            }
            if (shareable) {
                out = count == 0 ? QList<QString>() : ctx.textList(items, count);
                return true;
            }
        }
    }
    return decodeList<J>(v, out, ctx);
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

// A reply too large to keep the parser's buffers for (see kKeptParserCapacity) is parsed into
// mappings of its own: its padded copy, tape, string buffer and structural index are live
// throughout the walk, and from malloc they would sit in the thread's arena below the records
// the walk allocates, a hole of megabytes beside a status that stays. Mapped apart, they go back
// to the system whole, and the arena holds the records alone.
constexpr size_t kOwnBuffersFrom = kKeptParserCapacity;
// Faulting in tens of 4 KiB pages per kilobyte of reply costs as much again as the parse: the
// mappings take huge pages where the system offers them.
constexpr size_t kHugePageSize = size_t(2) << 20;
// Replies that follow one another closely reuse the buffers, faulted in already; once none has
// come for this long they are unmapped. Shorter than the status poll, so a window that polls
// holds none of them between polls.
constexpr std::chrono::milliseconds kSpareBuffersKept{500};

class Mapping
{
public:
    Mapping() = default;
    Mapping(const Mapping &) = delete;
    Mapping &operator=(const Mapping &) = delete;
    ~Mapping()
    {
        if (m_data)
            munmap(m_data, m_size);
    }

    // Zero-filled, as anonymous mappings come; a whole number of huge pages, which the kernel
    // also aligns to them.
    bool map(size_t bytes)
    {
        const size_t size = (bytes + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
        void *data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data == MAP_FAILED)
            return false;
        m_data = data;
        m_size = size;
        madvise(m_data, m_size, MADV_HUGEPAGE);
        return true;
    }
    bool mapped() const { return m_data != nullptr; }
    template <typename T> T *as() const { return static_cast<T *>(m_data); }

private:
    void *m_data = nullptr;
    size_t m_size = 0;
};

// A parser and a document whose buffers are mappings of their own, for replies up to a capacity.
class ParseBuffers
{
public:
    static bool wanted(QByteArrayView json) { return size_t(json.size()) > kOwnBuffersFrom; }

    // Null when the buffers could not be had: the caller parses the usual way, which words every
    // failure the same.
    static std::unique_ptr<ParseBuffers> make(size_t len)
    {
        auto buffers = std::make_unique<ParseBuffers>();
        // Room for a status that grows a little from one poll to the next.
        const size_t capacity = len + len / 8;
        if (!buffers->m_input.map(capacity + simdjson::SIMDJSON_PADDING))
            return nullptr;
        // simdjson sizes its buffers; each is moved to a mapping at least as large before it
        // is first written. Freed at once, unwritten, malloc's copies leave the arena as it was.
        dom::parser &parser = buffers->m_parser;
        if (buffers->m_doc.allocate(capacity) != simdjson::SUCCESS
            || parser.allocate(capacity, kMaxDepth) != simdjson::SUCCESS)
            return nullptr;
        if (!moveInto(buffers->m_doc.tape, buffers->m_tape) || !moveInto(buffers->m_doc.string_buf, buffers->m_strings)
            || !moveInto(parser.implementation->structural_indexes, buffers->m_structurals))
            return nullptr;
        // As simdjson leaves a fresh index.
        parser.implementation->structural_indexes[0] = 0;
        buffers->m_capacity = capacity;
        return buffers;
    }

    ParseBuffers() = default;
    ParseBuffers(const ParseBuffers &) = delete;
    ParseBuffers &operator=(const ParseBuffers &) = delete;
    // The mappings are not simdjson's to free.
    ~ParseBuffers()
    {
        if (m_tape.mapped())
            (void)m_doc.tape.release();
        if (m_strings.mapped())
            (void)m_doc.string_buf.release();
        if (m_structurals.mapped())
            (void)m_parser.implementation->structural_indexes.release();
    }

    bool fits(QByteArrayView json) const { return size_t(json.size()) <= m_capacity; }

    simdjson::simdjson_result<dom::element> parse(QByteArrayView json)
    {
        const size_t len = size_t(json.size());
        std::memcpy(m_input.as<char>(), json.data(), len);
        // A longer reply before may have left bytes in the padding.
        std::memset(m_input.as<char>() + len, 0, simdjson::SIMDJSON_PADDING);
        return m_parser.parse_into_document(m_doc, m_input.as<uint8_t>(), len, false);
    }

private:
    template <typename T> static bool moveInto(std::unique_ptr<T[]> &buffer, Mapping &mapping)
    {
        if (!mapping.map(malloc_usable_size(buffer.get())))
            return false;
        buffer.reset(mapping.as<T>());
        return true;
    }

    size_t m_capacity = 0;
    dom::parser m_parser;
    dom::document m_doc;
    Mapping m_input, m_tape, m_strings, m_structurals;
};

// The buffers of the last large reply, kept for kSpareBuffersKept. A thread of its own unmaps
// them: the decoding threads may all be idle by then.
class SpareBuffers
{
public:
    static SpareBuffers &instance()
    {
        // Never destroyed: the thread that unmaps waits on it until the process ends.
        static SpareBuffers *spares = new SpareBuffers;
        return *spares;
    }

    std::unique_ptr<ParseBuffers> take(QByteArrayView json)
    {
        std::unique_ptr<ParseBuffers> buffers;
        {
            std::lock_guard lock(m_mutex);
            buffers = std::move(m_spare);
        }
        if (buffers && buffers->fits(json))
            return buffers;
        // Too small for this reply: unmapped here, outside the lock.
        buffers.reset();
        return ParseBuffers::make(size_t(json.size()));
    }

    void park(std::unique_ptr<ParseBuffers> buffers)
    {
        std::unique_ptr<ParseBuffers> replaced;
        {
            std::lock_guard lock(m_mutex);
            replaced = std::exchange(m_spare, std::move(buffers));
            m_parkedAt = std::chrono::steady_clock::now();
            if (!m_unmapper) {
                m_unmapper = true;
                std::thread([this] { unmapWhenUnused(); }).detach();
            }
            // A thread waiting on its deadline finds the later one when it wakes: only one
            // waiting for buffers to appear is woken, not one every reply.
            if (!m_unmapperIdle)
                return;
        }
        m_parked.notify_one();
    }

private:
    void unmapWhenUnused()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_unmapperIdle = true;
            m_parked.wait(lock, [&] { return m_spare != nullptr; });
            m_unmapperIdle = false;
            const auto due = m_parkedAt + kSpareBuffersKept;
            if (m_parked.wait_until(lock, due, [&] { return !m_spare || m_parkedAt + kSpareBuffersKept != due; }))
                continue; // taken or parked again meanwhile
            std::unique_ptr<ParseBuffers> unused = std::move(m_spare);
            lock.unlock();
            unused.reset();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_parked;
    std::unique_ptr<ParseBuffers> m_spare;
    std::chrono::steady_clock::time_point m_parkedAt;
    bool m_unmapper = false;
    bool m_unmapperIdle = false;
};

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
    std::unique_ptr<ParseBuffers> own = ParseBuffers::wanted(json) ? SpareBuffers::instance().take(json) : nullptr;
    // Parked once the walk, which reads their document, is over.
    struct Parked
    {
        std::unique_ptr<ParseBuffers> &buffers;
        ~Parked()
        {
            if (buffers)
                SpareBuffers::instance().park(std::move(buffers));
        }
    } parked{own};
    simdjson::simdjson_result<dom::element> parsed
        = own ? own->parse(json) : parser.parse(json.data(), size_t(json.size()));
    if (auto e = std::move(parsed).get(root)) {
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

} // namespace gantrix
