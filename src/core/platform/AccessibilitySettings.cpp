/*
 * Keeps one process-wide reduce-motion flag and signals when it changes. The flag is fed by the
 * desktop portal, watched from the first read on, or by an explicit call, which shuts the portal
 * out from then on.
 */
#include "core/platform/AccessibilitySettings.h"

#include <QCoreApplication>

#include "core/platform/DesktopPortalSetting.h"

namespace gantrix {

namespace {
const QString kInterfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString kEnableAnimations = QStringLiteral("enable-animations");
} // namespace

AccessibilitySettings::AccessibilitySettings(QObject *parent)
    : QObject(parent)
{ }

AccessibilitySettings *AccessibilitySettings::instance()
{
    static AccessibilitySettings *self = new AccessibilitySettings(QCoreApplication::instance());
    return self;
}

bool AccessibilitySettings::reduceMotion()
{
    // The portal answers later, so an early read returns the default; users of the flag need
    // changed() to catch up.
    AccessibilitySettings *self = instance();
    if (!self->m_setExplicitly)
        startSystemWatch();
    return self->m_reduceMotion;
}

void AccessibilitySettings::setReduceMotion(bool on)
{
    AccessibilitySettings *self = instance();
    // Set before the comparison, so that even choosing the current value stops later portal
    // answers from changing it.
    self->m_setExplicitly = true;
    if (self->m_reduceMotion == on)
        return;
    self->m_reduceMotion = on;
    emit self->changed();
}

void AccessibilitySettings::startSystemWatch()
{
    AccessibilitySettings *self = instance();
    if (self->m_portal)
        return;
    self->m_portal = new DesktopPortalSetting(kInterfaceNamespace, kEnableAnimations, self);
    // Connected before start() so that no answer can arrive unheard.
    connect(self->m_portal, &DesktopPortalSetting::valueChanged, self, &AccessibilitySettings::applyEnableAnimations);
    self->m_portal->start();
}

void AccessibilitySettings::applyEnableAnimations(const QVariant &value)
{
    // A value set by the app (or a test) wins over the desktop's.
    if (m_setExplicitly)
        return;
    // Another type leaves the flag as it is instead of being converted to a bool.
    if (value.userType() != QMetaType::Bool)
        return;
    const bool reduce = !value.toBool();
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    emit changed();
}

} // namespace gantrix
