#pragma once

#include <QString>

namespace gantrix::platform {

// The id the desktop knows the app by: the desktop entry's and the autostart entry's file name,
// the icon's and the metainfo's name, and the Wayland app id.
inline QString appId()
{
    return QStringLiteral("io.gantrix.Gantrix");
}

// The name shown in the application menu and on the window.
inline QString displayName()
{
    return QStringLiteral("corvantix");
}

// The application name: Qt makes it the X11 window class (the desktop entry's StartupWMClass),
// and it names the folders preferences are kept in, so it never changes.
inline QString applicationName()
{
    return QStringLiteral("Gantrix");
}

} // namespace gantrix::platform
