/*
 * Decides whether a widget is drawn dark or light, and asks for repaints when that may have
 * changed. isDark() takes the first answer it finds: a mark on the widget or its nearest marked
 * ancestor, then the preferred choice, then the system. The system's answer is a test override,
 * the desktop portal's value or the palette, in that order. The state sits in one shared instance,
 * and the portal is first asked when a system answer is needed.
 */
#include "ui/platform/Appearance.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include "core/platform/DesktopPortalSetting.h"

namespace gantrix {

namespace {
constexpr char kAppearanceProperty[] = "gantrixAppearance";
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

} // namespace

Appearance::Appearance(QObject *parent)
    : QObject(parent)
{ }

// Created on first use as a child of qApp, so the application object should exist by then.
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
    // Setting an invalid QVariant removes the mark, and the widget inherits again. The search for
    // children is recursive, since any descendant may take its appearance from this mark.
    widget->update();
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->update();
}

std::optional<bool> Appearance::widgetAppearance(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // The mark is a dynamic property: a widget without any has none, and asking for it by
        // name first searches every class's declared properties (each paint asks, for every
        // ancestor).
        if (w->dynamicPropertyNames().isEmpty())
            continue;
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
    // Tests whether there is a mark, not its value: a light mark holds false and still ends the
    // search.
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
    if (self->m_testSystemDark)
        return *self->m_testSystemDark;
    // Comes after the test override, so an overridden run never starts the portal.
    startSystemWatch();
    if (self->m_portalDark)
        return *self->m_portalDark;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    // Lightness runs from 0 to 255: a window grey of 32 counts as dark, 240 as light, and 128
    // itself as light.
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
    if (self->m_portal)
        return;
    // No portal (containers, tests): the palette decides, silently.
    self->m_portal = new DesktopPortalSetting(kAppearanceNamespace, kColorScheme, self);
    // Connected before start(), so a value reported during the start is not missed.
    connect(self->m_portal, &DesktopPortalSetting::valueChanged, self, &Appearance::applyPortalValue);
    self->m_portal->start();
}

void Appearance::applyPortalValue(const QVariant &value)
{
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok)
        return;
    // 1: prefer dark, 2: prefer light, 0: no preference (the palette decides).
    std::optional<bool> dark;
    if (scheme == 1)
        dark = true;
    else if (scheme == 2)
        dark = false;
    // No preference differs from light here, so going from 2 to 0 still notifies.
    if (dark == m_portalDark)
        return;
    m_portalDark = dark;
    notifyChanged();
}

void Appearance::notifyChanged()
{
    emit changed();
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        for (QWidget *w : QApplication::allWidgets())
            w->update();
    }
}

} // namespace gantrix
