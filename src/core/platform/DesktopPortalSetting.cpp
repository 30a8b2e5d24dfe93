/*
 * Reads one desktop setting over D-Bus and then follows its changes. The first reply and later
 * change signals both pass through unwrap and leave as valueChanged, so listeners need not tell
 * them apart.
 */
#include "core/platform/DesktopPortalSetting.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace gantrix {

namespace {
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
} // namespace

DesktopPortalSetting::DesktopPortalSetting(QString settingNamespace, QString key, QObject *parent)
    : QObject(parent)
    , m_namespace(std::move(settingNamespace))
    , m_key(std::move(key))
{ }

// The portal's Read reply wraps the value in a variant inside another, while the change signal has
// fewer layers. The loop peels up to three and stops at the first plain value.
QVariant DesktopPortalSetting::unwrap(QVariant value)
{
    for (int i = 0; i < 3 && value.userType() == qMetaTypeId<QDBusVariant>(); ++i)
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

void DesktopPortalSetting::start()
{
    if (m_started)
        return;
    // Set before the early returns, so a start without a bus is not tried again.
    m_started = true;
    // Without a session bus (containers, tests) Qt would try to autolaunch one: don't.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribing before the read leaves no gap in which a change could be missed. The slot is
    // matched by its text signature, so renaming it breaks this only at run time.
    bus.connect(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"), this,
        SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage msg
        = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("Read"));
    msg << m_namespace << m_key;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(msg, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        // Deleted later because the watcher is still emitting its signal. An error, a timeout
        // after 2000 ms or an empty reply emits nothing.
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            emit valueChanged(unwrap(reply.arguments().constFirst()));
    });
}

void DesktopPortalSetting::settingChanged(
    const QString &settingNamespace, const QString &key, const QDBusVariant &value)
{
    if (settingNamespace == m_namespace && key == m_key)
        emit valueChanged(unwrap(value.variant()));
}

} // namespace gantrix
