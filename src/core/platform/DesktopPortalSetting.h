#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class QDBusVariant;

namespace gantrix {

// One setting of the XDG desktop portal (org.freedesktop.portal.Settings): read once,
// asynchronously, then followed as it changes. No session bus or no portal: it never
// reports, silently. Never blocks.
class DesktopPortalSetting : public QObject
{
    Q_OBJECT
public:
    DesktopPortalSetting(QString settingNamespace, QString key, QObject *parent = nullptr);

    // Starts the read and the change watch; a second call does nothing.
    void start();

    // The portal wraps a value in one or more D-Bus variants depending on the call: unwrapped.
    static QVariant unwrap(QVariant value);

signals:
    void valueChanged(const QVariant &value);

private slots:
    void settingChanged(const QString &settingNamespace, const QString &key, const QDBusVariant &value);

private:
    QString m_namespace;
    QString m_key;
    bool m_started = false;
};

} // namespace gantrix
