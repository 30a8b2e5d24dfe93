/*
 * Turns loosely typed stored values into strict optionals, and supplies an in-memory and a
 * QSettings backend. Each typed getter fetches through the virtual value() and then judges the
 * variant by its actual type, so both backends follow the same conversion rules. An absent key and
 * an unreadable value both come out as none; a caller that must tell them apart has to ask value()
 * or contains().
 */
#include "core/store/KeyValueStore.h"

#include <QSettings>

#include <cmath>

namespace gantrix {

std::optional<bool> KeyValueStore::readBool(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toLongLong() != 0;
    case QMetaType::Double:
        return v.toDouble() != 0.0;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        // Case and outer spaces are ignored, so " Yes " is true. Only these six words count: the
        // text "2" gives none, although the integer 2 reads as true.
        const QString s = v.toString().trimmed().toLower();
        if (s == u"true" || s == u"yes" || s == u"1")
            return true;
        if (s == u"false" || s == u"no" || s == u"0")
            return false;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<qint64> KeyValueStore::readInt(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        // A larger unsigned value would turn negative in the cast below.
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    case QMetaType::Double: {
        const double d = v.toDouble();
        // Converting a double outside the qint64 range is undefined behaviour, so the limit sits a
        // little under 2^63 (about 9.22e18). Within it the fraction is cut toward zero: 2.9 gives
        // 2 and -2.9 gives -2.
        if (!std::isfinite(d) || std::abs(d) > 9.0e18)
            return std::nullopt;
        return qint64(d);
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        const QString s = v.toString().trimmed();
        // Whole numbers are parsed as integers first because a double holds only 53 bits:
        // "9007199254740993" would lose its last digit. Text such as "2.5" or "1e3" fails here and
        // goes through the double below, giving 2 and 1000.
        const qint64 n = s.toLongLong(&ok);
        if (ok)
            return n;
        const double d = s.toDouble(&ok);
        if (ok && std::isfinite(d) && std::abs(d) <= 9.0e18)
            return qint64(d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> KeyValueStore::readDouble(const QVariant &v)
{
    // Unlike the two readers above, this one takes Float but refuses Bool.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        // Qt parses "inf" and "nan" successfully, so ok alone would let them through.
        if (ok && std::isfinite(d))
            return d;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<bool> KeyValueStore::boolValue(const QString &key) const
{
    const auto v = value(key);
    return v ? readBool(*v) : std::nullopt;
}

std::optional<qint64> KeyValueStore::intValue(const QString &key) const
{
    const auto v = value(key);
    return v ? readInt(*v) : std::nullopt;
}

std::optional<double> KeyValueStore::doubleValue(const QString &key) const
{
    const auto v = value(key);
    return v ? readDouble(*v) : std::nullopt;
}

std::optional<QString> KeyValueStore::stringValue(const QString &key) const
{
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    // Numbers and booleans are not turned into text; they give none.
    if (v->typeId() == QMetaType::QString || v->typeId() == QMetaType::QByteArray)
        return v->toString();
    return std::nullopt;
}

std::optional<QStringList> KeyValueStore::stringListValue(const QString &key) const
{
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    switch (v->typeId()) {
    case QMetaType::QStringList:
        return v->toStringList();
    case QMetaType::QVariantList: {
        QStringList out;
        for (const QVariant &e : v->toList()) {
            // One element that is not a string rejects the whole list rather than being skipped.
            // An empty list is still a value and comes back as an empty list, not none.
            if (e.typeId() != QMetaType::QString)
                return std::nullopt;
            out.append(e.toString());
        }
        return out;
    }
    case QMetaType::QString:
        // The INI backend gives a one-element list back as plain text.
        return QStringList{v->toString()};
    default:
        return std::nullopt;
    }
}

std::optional<QVariant> MemoryKeyValueStore::value(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

void MemoryKeyValueStore::setValue(const QString &key, const QVariant &value)
{
    // Counts calls, not changes: storing an equal value or removing an absent key adds one too.
    ++m_writes;
    m_values.insert(key, value);
}

void MemoryKeyValueStore::remove(const QString &key)
{
    ++m_writes;
    m_values.remove(key);
}

SettingsKeyValueStore::SettingsKeyValueStore()
    : m_settings(std::make_unique<QSettings>(
        QSettings::IniFormat, QSettings::UserScope, QStringLiteral("gantrix"), QStringLiteral("gantrix")))
{ }

SettingsKeyValueStore::SettingsKeyValueStore(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{ }

// Defined here because the header only forward-declares QSettings, and unique_ptr needs the
// complete type to delete it.
SettingsKeyValueStore::~SettingsKeyValueStore() = default;

std::optional<QVariant> SettingsKeyValueStore::value(const QString &key) const
{
    // QSettings returns an invalid QVariant for an absent key, so presence is checked first to
    // report none instead.
    if (!m_settings->contains(key))
        return std::nullopt;
    return m_settings->value(key);
}

void SettingsKeyValueStore::setValue(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
}

void SettingsKeyValueStore::remove(const QString &key)
{
    m_settings->remove(key);
}

void SettingsKeyValueStore::sync()
{
    // Besides writing pending changes, QSettings also picks up changes other processes made to the
    // file.
    m_settings->sync();
}

QString SettingsKeyValueStore::fileName() const
{
    return m_settings->fileName();
}

} // namespace gantrix
