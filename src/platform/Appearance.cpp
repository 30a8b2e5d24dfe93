/*
 * Decides whether a widget is drawn dark. isDark() takes the nearest setting on the widget or its
 * ancestors, then the app's preference, then the system's; for the system a test value beats the
 * portal, and the portal beats the palette. The answer is worked out at each call, so a change
 * needs only a repaint, which notifyChanged() requests. Portal replies and signals meet in
 * applyPortalValue().
 */
#include "platform/Appearance.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPalette>
#include <QWidget>

namespace gantrix {

namespace {
constexpr char kAppearanceProperty[] = "gantrixAppearance";
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

// The portal wraps the value once (Read) or not at all (ReadOne, SettingChanged).
QVariant unwrap(QVariant v)
{
    // The limit of three bounds the unwrapping; a value that is not wrapped passes straight
    // through.
    for (int i = 0; i < 3 && v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>(); ++i)
        v = qvariant_cast<QDBusVariant>(v).variant();
    return v;
}
} // namespace

Appearance::Appearance(QObject *parent)
    : QObject(parent)
{ }

Appearance *Appearance::instance()
{
    static Appearance *self = [] {
        auto *a = new Appearance(qApp);
        return a;
    }();
    return self;
}

void Appearance::setPreferred(Choice choice)
{
    // Changing the preference repaints even if the outcome is the same, for example from System to
    // Dark on a dark desktop.
    Appearance *self = instance();
    if (self->m_preferred == choice)
        return;
    self->m_preferred = choice;
    self->notifyChanged();
}

Appearance::Choice Appearance::preferred()
{
    return instance()->m_preferred;
}

void Appearance::setWidgetAppearance(QWidget *widget, std::optional<bool> dark)
{
    if (!widget)
        return;
    if (dark)
        widget->setProperty(kAppearanceProperty, *dark ? QStringLiteral("dark") : QStringLiteral("light"));
    else
        widget->setProperty(kAppearanceProperty, QVariant());
    widget->update();
    // Descendants look the setting up through their parents and are not told of the change, so
    // each one is repainted here. findChildren() searches the whole subtree.
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->update();
}

std::optional<bool> Appearance::widgetAppearance(const QWidget *widget)
{
    // The walk crosses window borders, so a dialog follows the widget it was opened with as
    // parent. A null widget gives no setting, and an unrecognised string is passed over in favour
    // of the next ancestor.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kAppearanceProperty);
        if (v.isValid()) {
            const QString s = v.toString();
            if (s == QLatin1String("dark"))
                return true;
            if (s == QLatin1String("light"))
                return false;
        }
    }
    return std::nullopt;
}

bool Appearance::isDark(const QWidget *widget)
{
    // Tests whether a setting exists, not its value: an explicit light setting ends the search
    // here with false.
    if (const auto own = widgetAppearance(widget))
        return *own;
    switch (preferred()) {
    case Choice::Light:
        return false;
    case Choice::Dark:
        return true;
    case Choice::System:
        break;
    }
    return systemIsDark();
}

bool Appearance::systemIsDark()
{
    Appearance *self = instance();
    // Checked before the watch starts, so a test that sets this value causes no D-Bus traffic
    // here.
    if (self->m_testSystemDark)
        return *self->m_testSystemDark;
    startSystemWatch();
    if (self->m_portalDark)
        return *self->m_portalDark;
    // A program without a GUI application has no palette to ask and counts as light.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    // Lightness runs from 0 to 255; a window colour of #202020 has 32 and counts as dark.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

void Appearance::setSystemDarkForTesting(std::optional<bool> dark)
{
    Appearance *self = instance();
    self->m_testSystemDark = dark;
    self->notifyChanged();
}

void Appearance::startSystemWatch()
{
    Appearance *self = instance();
    if (self->m_watchStarted)
        return;
    // Set first, so a failed attempt is final and later lookups go straight to the palette.
    self->m_watchStarted = true;
    // No session bus (containers, tests): the palette decides, silently.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The subscription comes before the read, so a switch in between still arrives as a signal.
    bus.connect(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"), self,
        SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage msg
        = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("Read"));
    msg << kAppearanceNamespace << kColorScheme;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(msg, 2000), self);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, self, [self](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // On an error or timeout m_portalDark keeps its value; if it was never set, the palette
        // goes on deciding.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        self->applyPortalValue(reply.arguments().constFirst());
    });
}

void Appearance::portalSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value)
{
    // The signal covers the portal's other settings too, so both namespace and key must match.
    if (ns == kAppearanceNamespace && key == kColorScheme)
        applyPortalValue(value.variant());
}

void Appearance::applyPortalValue(const QVariant &value)
{
    bool ok = false;
    const uint scheme = unwrap(value).toUInt(&ok);
    if (!ok)
        return;
    // 1: prefer dark, 2: prefer light, 0: no preference (the palette decides).
    std::optional<bool> dark;
    if (scheme == 1)
        dark = true;
    else if (scheme == 2)
        dark = false;
    // An empty optional differs from false, so going from "prefer light" to "no preference" counts
    // as a change and hands the decision to the palette.
    if (dark == m_portalDark)
        return;
    m_portalDark = dark;
    notifyChanged();
}

void Appearance::notifyChanged()
{
    emit changed();
    // Widgets exist only under a QApplication; with a plainer application object the signal is the
    // whole notification.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        for (QWidget *w : QApplication::allWidgets())
            w->update();
    }
}

} // namespace gantrix
