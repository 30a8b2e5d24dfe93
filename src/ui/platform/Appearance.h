#pragma once

#include <QObject>

#include <optional>

class QWidget;

namespace gantrix {

class DesktopPortalSetting;

// Which appearance the app draws in: the user's choice, a window's own override, or the
// desktop's. Colours ask it at paint time (DynamicColor::resolve).
class Appearance : public QObject
{
    Q_OBJECT
public:
    enum class Choice { System, Light, Dark };

    static Appearance *instance();

    // The appearance preference; the app sets it from its stored preference.
    static void setPreferred(Choice choice);
    static Choice preferred();

    // A window's own appearance (the preview renderer and floating panels set it). It is
    // looked up on the widget and then each ancestor, so a subtree may override its window.
    static void setWidgetAppearance(QWidget *widget, std::optional<bool> dark);
    static std::optional<bool> widgetAppearance(const QWidget *widget);

    // The widget's override, else the preference, else the system's.
    static bool isDark(const QWidget *widget);

    // The desktop's choice: the XDG portal's colour scheme once it answered, else the
    // palette's window lightness.
    static bool systemIsDark();

    // Starts the asynchronous portal query and its change watch; never blocks. Called on
    // first use; calling again does nothing.
    static void startSystemWatch();

    // Tests pin the system's answer (std::nullopt returns to the real one).
    static void setSystemDarkForTesting(std::optional<bool> dark);

signals:
    void changed();

private:
    explicit Appearance(QObject *parent = nullptr);
    void applyPortalValue(const QVariant &value);
    void notifyChanged();

private:
    Choice m_preferred = Choice::System;
    std::optional<bool> m_portalDark;
    std::optional<bool> m_testSystemDark;
    DesktopPortalSetting *m_portal = nullptr;
};

} // namespace gantrix
