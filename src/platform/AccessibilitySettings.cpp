/*
 * Keeps one process-wide reduce-motion flag, taken from the desktop portal over D-Bus or set by
 * the app. The first read starts the watch, which subscribes to changes and sends one asynchronous
 * request; both answers end in applyEnableAnimations(). Until a reply comes the flag is false, so
 * code that keeps the value has to follow changed().
 */
#include "platform/AccessibilitySettings.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace gantrix {

namespace {
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kInterfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString kEnableAnimations = QStringLiteral("enable-animations");

// Peels off nested D-Bus variants, at most three deep, and returns a plain value untouched.
QVariant unwrap(QVariant v)
{
    for (int i = 0; i < 3 && v.userType() == qMetaTypeId<QDBusVariant>(); ++i)
        v = qvariant_cast<QDBusVariant>(v).variant();
    return v;
}
} // namespace

AccessibilitySettings::AccessibilitySettings(QObject *parent)
    : QObject(parent)
{ }

AccessibilitySettings *AccessibilitySettings::instance()
{
    // The application object becomes the parent, so it has to exist before the first call.
    static AccessibilitySettings *self = new AccessibilitySettings(QCoreApplication::instance());
    return self;
}

bool AccessibilitySettings::reduceMotion()
{
    AccessibilitySettings *self = instance();
    if (!self->m_setExplicitly)
        startSystemWatch();
    return self->m_reduceMotion;
}

void AccessibilitySettings::setReduceMotion(bool on)
{
    AccessibilitySettings *self = instance();
    // Set even when the value stays the same, so that later portal answers can no longer change
    // it.
    self->m_setExplicitly = true;
    if (self->m_reduceMotion == on)
        return;
    self->m_reduceMotion = on;
    emit self->changed();
}

void AccessibilitySettings::startSystemWatch()
{
    AccessibilitySettings *self = instance();
    if (self->m_watchStarted)
        return;
    // Marked before the checks, so a missing bus is not tried again at each read.
    self->m_watchStarted = true;
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribing before reading means a change made between the two is not missed.
    bus.connect(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"), self,
        SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage msg
        = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("Read"));
    msg << kInterfaceNamespace << kEnableAnimations;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(msg, 2000), self);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, self, [self](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // An error or a timeout after 2000 ms leaves the flag as it was.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            self->applyEnableAnimations(reply.arguments().constFirst());
    });
}

void AccessibilitySettings::portalSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value)
{
    if (ns == kInterfaceNamespace && key == kEnableAnimations)
        applyEnableAnimations(value.variant());
}

void AccessibilitySettings::applyEnableAnimations(const QVariant &value)
{
    // A value set by the app (or a test) wins over the desktop's.
    if (m_setExplicitly)
        return;
    const QVariant v = unwrap(value);
    if (v.userType() != QMetaType::Bool)
        return;
    // The sense is reversed: animations disabled (false) means reduce motion (true).
    const bool reduce = !v.toBool();
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    emit changed();
}

} // namespace gantrix
