#pragma once

#include <QByteArray>
#include <QString>
#include <QLatin1StringView>
#include <QStringView>

#include <cstring>
#include <string_view>
#include <vector>

namespace gantrix {

// The one writer of the JSON texts the app emits (the approval response line, the audit export,
// the MCP configuration snippet). It writes RFC 8259 JSON as UTF-8: strings get the standard
// escapes (quote, backslash, control characters; "/" is not escaped), integers are exact,
// doubles use the shortest text that reads back to the same value (non-finite ones as null).
//
//     JsonWriter w(JsonWriter::Style::Pretty);
//     w.beginObject().key(u"command").value(path).key(u"args").beginArray().value(u"mcp").endArray().endObject();
//     QByteArray text = w.take();
//
// Pretty style puts one member or element per line, indented by `indent` spaces, with ": "
// after keys; empty containers stay "{}" and "[]". Compact style writes no white space at all.
// Keys are written in the order given.
class JsonWriter
{
public:
    enum class Style { Compact, Pretty };

    explicit JsonWriter(Style style = Style::Compact, int indent = 2);

    // The pretty form of the audit export file: " : " between key and value, and "/" written
    // as "\/", as the file's readers have always had it.
    JsonWriter &setSpaceBeforeColon(bool on)
    {
        m_spaceBeforeColon = on;
        return *this;
    }
    JsonWriter &setEscapeSolidus(bool on)
    {
        m_escapeSolidus = on;
        return *this;
    }

    JsonWriter &beginObject();
    JsonWriter &endObject();
    JsonWriter &beginArray();
    JsonWriter &endArray();
    JsonWriter &key(QStringView name);
    JsonWriter &key(QLatin1StringView name);
    JsonWriter &key(const char *latin1Name) { return key(QLatin1StringView(latin1Name)); }
    // A key the caller knows needs no escaping (a record's own field name, plain ASCII): written
    // without looking at it.
    JsonWriter &plainKey(std::string_view name);

    JsonWriter &value(QStringView text);
    JsonWriter &value(const QString &text) { return value(QStringView(text)); }
    JsonWriter &value(const char *utf8Text);
    JsonWriter &value(bool flag);
    JsonWriter &value(quint64 number);
    JsonWriter &value(qint64 number);
    JsonWriter &value(quint32 number) { return value(quint64(number)); }
    JsonWriter &value(qint32 number) { return value(qint64(number)); }
    JsonWriter &value(double number);
    JsonWriter &null();

    // Room for about `bytes` of output, so a long text grows its buffer once.
    void reserve(qsizetype bytes) { room(bytes); }

    // The text so far; the writer is left empty.
    QByteArray take();
    QByteArray text() const { return QByteArray(m_data, m_size); }

    // A JSON string literal (with its quotes) for `text`.
    static QByteArray quoted(QStringView text);

private:
    void beforeValue();
    JsonWriter &close(char bracket);
    template <typename Integer> JsonWriter &integer(Integer number);
    void newline();
    void writeString(QStringView text);

    struct Level
    {
        bool isObject = false;
        bool empty = true;
    };
    Style m_style;
    int m_indent;
    bool m_spaceBeforeColon = false;
    bool m_escapeSolidus = false;
    bool m_afterKey = false;
    std::vector<Level> m_stack;
    // The output: a plain growing buffer, so that the many small writes of a long export cost
    // a copy each and nothing more. It is the QByteArray take() hands over, so a long text is
    // never copied whole.
    void room(qsizetype extra)
    {
        if (m_size + extra > m_capacity)
            grow(extra);
    }
    void grow(qsizetype extra);
    void put(char c)
    {
        room(1);
        m_data[m_size++] = c;
    }
    void put(const char *bytes, qsizetype n)
    {
        room(n);
        std::memcpy(m_data + m_size, bytes, size_t(n));
        m_size += n;
    }
    QByteArray m_buffer;
    char *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

} // namespace gantrix
