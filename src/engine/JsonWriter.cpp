/*
 * Builds JSON text in one growing char buffer, in a pretty or a compact style. Inside an object
 * callers alternate key() and a value call; inside an array they make value calls alone.
 * beforeValue() runs ahead of each key and value and settles the comma and line break from the
 * stack of open containers and the after-key flag. Each begin call needs its matching end call.
 * take() hands over the text and resets the writer for another document.
 */
#include "engine/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace gantrix {

JsonWriter::JsonWriter(Style style, int indent)
    : m_style(style)
    , m_indent(indent)
{ }

// Growth at least doubles the capacity, so copying stays cheap over many appends. With capacity 0,
// a request for 5 bytes gives max(0, 0 + 5 + 256) = 261; one byte beyond that gives max(522, 518)
// = 522. Pointers into the buffer must be taken after this call, since it may move the data.
void JsonWriter::room(qsizetype extra)
{
    if (m_size + extra <= m_capacity)
        return;
    const qsizetype capacity = std::max(m_capacity * 2, m_size + extra + 256);
    std::unique_ptr<char[]> grown(new char[size_t(capacity)]);
    if (m_size > 0)
        std::memcpy(grown.get(), m_data.get(), size_t(m_size));
    m_data = std::move(grown);
    m_capacity = capacity;
}

void JsonWriter::newline()
{
    if (m_style != Style::Pretty)
        return;
    // Two open containers with an indent of 2 give a line feed and 4 spaces, reserved in one call.
    const qsizetype n = qsizetype(m_stack.size()) * m_indent;
    room(n + 1);
    m_data[m_size++] = '\n';
    std::memset(m_data.get() + m_size, ' ', size_t(n));
    m_size += n;
}

// A key and its value share one separator. key() comes through here and may write the comma, then
// sets `m_afterKey`; the value's own call just clears that flag. Outside a container nothing is
// written.
void JsonWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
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
    beforeValue();
    put('{');
    m_stack.push_back({true, true});
    return *this;
}

// Popping before newline() puts the bracket at the parent's indent. A container without entries
// skips the line break and closes as `{}` or `[]`. One container must be open, as back() needs an
// element.
JsonWriter &JsonWriter::close(char bracket)
{
    const bool empty = m_stack.back().empty;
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
        // A byte from 0x80 up is one Latin-1 character but two bytes in UTF-8, and a slash may
        // need a backslash, so such names go to the other overload. That is settled before
        // beforeValue(), which the other overload calls itself.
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

JsonWriter &JsonWriter::value(QStringView text)
{
    beforeValue();
    writeString(text);
    return *this;
}

// Without this overload a string literal would go to value(bool), since a pointer converts to bool
// by a standard conversion.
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

JsonWriter &JsonWriter::value(quint64 number)
{
    beforeValue();
    // A quint64 has at most 20 digits, so to_chars() cannot run out of room and `ec` needs no
    // test.
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    put(buffer, end - buffer);
    return *this;
}

JsonWriter &JsonWriter::value(qint64 number)
{
    beforeValue();
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    put(buffer, end - buffer);
    return *this;
}

JsonWriter &JsonWriter::value(double number)
{
    // Tested before beforeValue(), because null() makes that call itself and a second one would
    // add a stray comma.
    if (!std::isfinite(number))
        return null();
    beforeValue();
    char buffer[32];
    // Gives the shortest digits that read back as the same double, at most 24 characters, as in
    // -1.7976931348623157e+308. A whole value has no fraction: 1.0 is written as 1.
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
    QByteArray out(m_data.get(), m_size);
    m_data.reset();
    m_size = 0;
    m_capacity = 0;
    m_stack.clear();
    m_afterKey = false;
    return out;
}

QByteArray JsonWriter::quoted(QStringView text)
{
    JsonWriter w;
    w.writeString(text);
    return w.take();
}

void JsonWriter::writeString(QStringView text)
{
    // UTF-16 straight to escaped UTF-8 in the output buffer: a long export writes millions of
    // strings, so no temporary per string. Room for the worst case (six bytes per unit, "\u001f").
    static const char hex[] = "0123456789abcdef";
    room(text.size() * 6 + 2);
    char *out = m_data.get() + m_size;
    *out++ = '"';
    // The loop needs no bounds checks: a control character takes up to six bytes, other single
    // units at most three, and a surrogate pair four for its two units.
    const char16_t *p = text.utf16();
    const char16_t *end = p + text.size();
    while (p < end) {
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
            // D83D DE00 gives U+1F600 and the bytes F0 9F 98 80. Testing `p < end` first keeps a
            // high surrogate in last place from reading past the text.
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
    m_size = out - m_data.get();
}

} // namespace gantrix
