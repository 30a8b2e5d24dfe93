#include "engine/JsonWriter.h"

#include <charconv>
#include <cmath>

namespace gantrix {

JsonWriter::JsonWriter(Style style, int indent)
    : m_style(style)
    , m_indent(indent)
{ }

void JsonWriter::newline()
{
    if (m_style != Style::Pretty)
        return;
    m_out.append('\n');
    m_out.append(qsizetype(m_stack.size()) * m_indent, ' ');
}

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
        m_out.append(',');
    level.empty = false;
    newline();
}

JsonWriter &JsonWriter::beginObject()
{
    beforeValue();
    m_out.append('{');
    m_stack.push_back({true, true});
    return *this;
}

JsonWriter &JsonWriter::close(char bracket)
{
    const bool empty = m_stack.back().empty;
    m_stack.pop_back();
    if (!empty)
        newline();
    m_out.append(bracket);
    return *this;
}

JsonWriter &JsonWriter::endObject()
{
    return close('}');
}

JsonWriter &JsonWriter::beginArray()
{
    beforeValue();
    m_out.append('[');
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
        m_out.append(m_spaceBeforeColon ? " : " : ": ");
    else
        m_out.append(':');
    m_afterKey = true;
    return *this;
}

JsonWriter &JsonWriter::key(QLatin1StringView name)
{
    return key(QStringView(QString(name)));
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
    m_out.append(flag ? "true" : "false");
    return *this;
}

JsonWriter &JsonWriter::value(quint64 number)
{
    beforeValue();
    m_out.append(QByteArray::number(number));
    return *this;
}

JsonWriter &JsonWriter::value(qint64 number)
{
    beforeValue();
    m_out.append(QByteArray::number(number));
    return *this;
}

JsonWriter &JsonWriter::value(double number)
{
    if (!std::isfinite(number))
        return null();
    beforeValue();
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    m_out.append(buffer, end - buffer);
    return *this;
}

JsonWriter &JsonWriter::null()
{
    beforeValue();
    m_out.append("null");
    return *this;
}

QByteArray JsonWriter::take()
{
    QByteArray out = std::move(m_out);
    m_out = QByteArray();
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
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    m_out.reserve(m_out.size() + utf8.size() + 2);
    m_out.append('"');
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            m_out.append("\\\"");
            break;
        case '\\':
            m_out.append("\\\\");
            break;
        case '/':
            if (m_escapeSolidus)
                m_out.append("\\/");
            else
                m_out.append('/');
            break;
        case '\n':
            m_out.append("\\n");
            break;
        case '\r':
            m_out.append("\\r");
            break;
        case '\t':
            m_out.append("\\t");
            break;
        case '\b':
            m_out.append("\\b");
            break;
        case '\f':
            m_out.append("\\f");
            break;
        default:
            if (c < 0x20) {
                const char esc[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
                m_out.append(esc, sizeof esc);
            } else {
                m_out.append(ch);
            }
        }
    }
    m_out.append('"');
}

} // namespace gantrix
