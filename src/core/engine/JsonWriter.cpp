/*
 * Appends JSON text to one growing byte buffer through chained calls. Keys and values first pass
 * through beforeValue(), which writes the comma and line break due at that point. The stack holds
 * one level per open container, and m_afterKey tells the next value that its key has already dealt
 * with the separators. Space is claimed with room() before bytes are stored, since growing may
 * move the buffer. The caller keeps the order: a key before each member's value, and an end call
 * matching each begin. take() hands over the text and resets the writer.
 */
#include "core/engine/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace gantrix {

JsonWriter::JsonWriter(Style style, int indent)
    : m_style(style)
    , m_indent(indent)
{ }

// Capacity at least doubles, so repeated small writes copy the text few times. A first one-byte
// write asks for max(0, 0 + 1 + 256) = 257 bytes, and the next growth for at least 514.
void JsonWriter::grow(qsizetype extra)
{
    // The bytes past m_size are scratch: resize() leaves them uninitialised and keeps the text.
    const qsizetype capacity = std::max(m_capacity * 2, m_size + extra + 256);
    m_buffer.resize(capacity);
    // resize() may have moved the storage, so pointers taken from m_data before this call are
    // stale.
    m_data = m_buffer.data();
    m_capacity = capacity;
}

void JsonWriter::newline()
{
    if (m_style != Style::Pretty)
        return;
    // Depth sets the indent: with two containers open and an indent of 2, the line starts with
    // four spaces.
    const qsizetype n = qsizetype(m_stack.size()) * m_indent;
    room(n + 1);
    m_data[m_size++] = '\n';
    std::memset(m_data + m_size, ' ', size_t(n));
    m_size += n;
}

void JsonWriter::beforeValue()
{
    // The key already wrote the comma and indent for this member, so its value follows on the same
    // line. The flag is used up here, or the next member would lose its comma.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // A top-level value has no siblings and no line of its own.
    if (m_stack.empty())
        return;
    Level &level = m_stack.back();
    if (!level.empty)
        put(',');
    level.empty = false;
    newline();
}

JsonWriter &JsonWriter::beginObject()
{
    // The separator belongs to the enclosing container, so it is written before the new level is
    // pushed.
    beforeValue();
    put('{');
    m_stack.push_back({true, true});
    return *this;
}

JsonWriter &JsonWriter::close(char bracket)
{
    // Read before the pop discards it: an empty container closes on the same line, as "{}" or
    // "[]". A container must be open here.
    const bool empty = m_stack.back().empty;
    // Popped before newline(), so the bracket lines up with the line that opened the container,
    // one level out.
    m_stack.pop_back();
    if (!empty)
        newline();
    put(bracket);
    return *this;
}

JsonWriter &JsonWriter::endObject()
{
    return close('}');
}

JsonWriter &JsonWriter::beginArray()
{
    beforeValue();
    put('[');
    m_stack.push_back({false, true});
    return *this;
}

JsonWriter &JsonWriter::endArray()
{
    return close(']');
}

JsonWriter &JsonWriter::key(QStringView name)
{
    beforeValue();
    writeString(name);
    if (m_style == Style::Pretty)
        put(m_spaceBeforeColon ? " : " : ": ", m_spaceBeforeColon ? 3 : 2);
    else
        put(':');
    m_afterKey = true;
    return *this;
}

JsonWriter &JsonWriter::key(QLatin1StringView name)
{
    // Record keys are plain ASCII names: written as they are when nothing in them needs escaping.
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Checked before anything is written, so the escaping overload can start the key afresh.
        // Latin-1 bytes from 0x80 up go there too, because they take two bytes in UTF-8.
        if (u < 0x20 || u >= 0x80 || c == '"' || c == '\\' || c == '/')
            return key(QStringView(QString(name)));
    }
    beforeValue();
    put('"');
    put(name.data(), name.size());
    put('"');
    if (m_style == Style::Pretty)
        put(m_spaceBeforeColon ? " : " : ": ", m_spaceBeforeColon ? 3 : 2);
    else
        put(':');
    m_afterKey = true;
    return *this;
}

JsonWriter &JsonWriter::plainKey(std::string_view name)
{
    beforeValue();
    const qsizetype n = qsizetype(name.size());
    // Five bytes beyond the name cover the longest form: two quotes and " : ". The writes below go
    // through a raw pointer without further checks.
    room(n + 5);
    char *out = m_data + m_size;
    *out++ = '"';
    std::memcpy(out, name.data(), name.size());
    out += n;
    *out++ = '"';
    if (m_style == Style::Pretty) {
        if (m_spaceBeforeColon)
            *out++ = ' ';
        *out++ = ':';
        *out++ = ' ';
    } else {
        *out++ = ':';
    }
    m_size = out - m_data;
    m_afterKey = true;
    return *this;
}

JsonWriter &JsonWriter::value(QStringView text)
{
    beforeValue();
    writeString(text);
    return *this;
}

JsonWriter &JsonWriter::value(const char *utf8Text)
{
    return value(QStringView(QString::fromUtf8(utf8Text)));
}

JsonWriter &JsonWriter::value(bool flag)
{
    beforeValue();
    put(flag ? "true" : "false", flag ? 4 : 5);
    return *this;
}

template <typename Integer> JsonWriter &JsonWriter::integer(Integer number)
{
    beforeValue();
    // The longest 64-bit values, such as -9223372036854775808, take 20 characters, so the
    // conversion fits.
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    put(buffer, end - buffer);
    return *this;
}

JsonWriter &JsonWriter::value(quint64 number)
{
    return integer(number);
}

JsonWriter &JsonWriter::value(qint64 number)
{
    return integer(number);
}

JsonWriter &JsonWriter::value(double number)
{
    // JSON has no infinity or NaN. null() calls beforeValue() itself, so this returns before the
    // call below; running it twice would add a stray comma.
    if (!std::isfinite(number))
        return null();
    beforeValue();
    // The shortest round-trip form of a double needs at most 24 characters. A whole value has no
    // fraction: 3.0 is written as 3.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    put(buffer, end - buffer);
    return *this;
}

JsonWriter &JsonWriter::null()
{
    beforeValue();
    put("null", 4);
    return *this;
}

QByteArray JsonWriter::take()
{
    // Shrinking keeps the allocation: the text is handed over, not copied.
    m_buffer.resize(m_size);
    QByteArray out = std::move(m_buffer);
    m_buffer = QByteArray();
    // With the pointer and capacity cleared along with the size, the next write allocates a new
    // buffer and leaves the returned text alone. Style and the other settings stay.
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
    m_stack.clear();
    m_afterKey = false;
    return out;
}

QByteArray JsonWriter::quoted(QStringView text)
{
    JsonWriter w;
    // Goes straight to writeString(), as a lone literal needs no separators. The default settings
    // leave "/" unescaped.
    w.writeString(text);
    return w.take();
}

void JsonWriter::writeString(QStringView text)
{
    // UTF-16 straight to escaped UTF-8 in the output buffer: a long export writes millions of
    // strings, so no temporary per string. Room for the worst case (six bytes per unit, "\u001f").
    static const char hex[] = "0123456789abcdef";
    // One claim covers the whole string, so the loop never checks for space. Other units need
    // less: three bytes at most, or four for a surrogate pair. An empty view still gets its two
    // quotes.
    room(text.size() * 6 + 2);
    char *out = m_data + m_size;
    *out++ = '"';
    const char16_t *p = text.utf16();
    const char16_t *end = p + text.size();
    while (p < end) {
#ifdef __SSE2__
        // Most of an export is plain ASCII with nothing to escape: eight units at a time are
        // narrowed to bytes as they are. Any unit at or past 0x80, below 0x20, or a quote,
        // backslash or solidus sends those eight down the careful path below.
        while (end - p >= 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            // Signed compares: units >= 0x8000 read as negative, so they fail "above 0x1f".
            const __m128i plain
                = _mm_andnot_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('"')),
                                                    _mm_cmpeq_epi16(units, _mm_set1_epi16('\\'))),
                                       _mm_cmpeq_epi16(units, _mm_set1_epi16('/'))),
                    _mm_and_si128(
                        _mm_cmpgt_epi16(units, _mm_set1_epi16(0x1f)), _mm_cmplt_epi16(units, _mm_set1_epi16(0x80))));
            // The mask has two bits per 16-bit unit, so 0xffff means all eight passed.
            if (_mm_movemask_epi8(plain) != 0xffff)
                break;
            // Every unit is below 0x80, so narrowing loses nothing. Only the low eight bytes are
            // stored; the upper half of the packed result repeats them.
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(units, units));
            out += 8;
            p += 8;
        }
        // The fast path may have consumed the last unit, and the read below needs one left.
        if (p == end)
            break;
#endif
        // The careful path takes one character, then the loop tries eight units again from the
        // next position.
        const char16_t c = *p++;
        if (c < 0x80) {
            switch (c) {
            case u'"':
                *out++ = '\\';
                *out++ = '"';
                break;
            case u'\\':
                *out++ = '\\';
                *out++ = '\\';
                break;
            // The fast path stops at a solidus whatever the setting, so the choice is made only
            // here.
            case u'/':
                if (m_escapeSolidus)
                    *out++ = '\\';
                *out++ = '/';
                break;
            case u'\n':
                *out++ = '\\';
                *out++ = 'n';
                break;
            case u'\r':
                *out++ = '\\';
                *out++ = 'r';
                break;
            case u'\t':
                *out++ = '\\';
                *out++ = 't';
                break;
            case u'\b':
                *out++ = '\\';
                *out++ = 'b';
                break;
            case u'\f':
                *out++ = '\\';
                *out++ = 'f';
                break;
            default:
                if (c < 0x20) {
                    *out++ = '\\';
                    *out++ = 'u';
                    *out++ = '0';
                    *out++ = '0';
                    *out++ = hex[c >> 4];
                    *out++ = hex[c & 0xF];
                } else {
                    *out++ = char(c);
                }
            }
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
            // Consumes the low half as well, so the pair becomes one four-byte sequence: D83D DE00
            // is U+1F600, written F0 9F 98 80.
            const char32_t u = QChar::surrogateToUcs4(c, *p++);
            *out++ = char(0xF0 | (u >> 18));
            *out++ = char(0x80 | ((u >> 12) & 0x3F));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        } else {
            // A lone surrogate is not text: it is written as U+FFFD, as QString::toUtf8 does.
            const char32_t u = QChar::isSurrogate(c) ? 0xFFFD : c;
            *out++ = char(0xE0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        }
    }
    *out++ = '"';
    // The size moves only now, to the bytes really written; the unused part of the claim stays
    // free for later writes.
    m_size = out - m_data;
}

} // namespace gantrix
