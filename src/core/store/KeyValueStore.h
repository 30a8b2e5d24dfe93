#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

namespace gantrix {

// The user-defaults seam: preferences and the sidebar keys go through this so tests can use
// an in-memory store and assert that nothing was written.
class KeyValueStore
{
public:
    virtual ~KeyValueStore() = default;

    // None when nothing at all is stored under the key.
    virtual std::optional<QVariant> value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;
    // Pushes pending writes to disk where the backend buffers them.
    virtual void sync() { }

    bool contains(const QString &key) const { return value(key).has_value(); }

    // Strict readers. Backends hand values back as text ("true", "2"), so QVariant's own
    // conversions (which take any non-empty text as true) are not used. None when the key
    // is absent or its value cannot be read as the type.
    std::optional<bool> boolValue(const QString &key) const;
    std::optional<qint64> intValue(const QString &key) const;
    std::optional<double> doubleValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    std::optional<QStringList> stringListValue(const QString &key) const;

    static std::optional<bool> readBool(const QVariant &v);
    static std::optional<qint64> readInt(const QVariant &v);
    static std::optional<double> readDouble(const QVariant &v);
};

// In-memory store for tests and for stores built without services. Counts writes so a test
// can prove that nothing was persisted.
class MemoryKeyValueStore : public KeyValueStore
{
public:
    std::optional<QVariant> value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;

    int writeCount() const { return m_writes; }
    QStringList keys() const { return m_values.keys(); }

private:
    QHash<QString, QVariant> m_values;
    int m_writes = 0;
};

// The application's persistent store: QSettings in "$XDG_CONFIG_HOME/gantrix/gantrix.ini".
class SettingsKeyValueStore : public KeyValueStore
{
public:
    SettingsKeyValueStore();
    // A store on an explicit file (INI format), for tests.
    explicit SettingsKeyValueStore(const QString &filePath);
    ~SettingsKeyValueStore() override;

    std::optional<QVariant> value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
    void sync() override;

    QString fileName() const;

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace gantrix
