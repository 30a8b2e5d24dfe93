/*
 * Tells whether transparent window pixels will show what is behind them, and builds window masks
 * for when they will not. The answer comes from a forced value if one is set, otherwise from the
 * Qt platform name, and on X11 from asking the server whether a compositing manager runs. Nothing
 * but the forced value is kept between calls.
 */
#include "platform/WindowCompositing.h"

#include <QBitmap>
#include <QByteArray>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QStringList>

#ifdef GANTRIX_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace gantrix::platform {

namespace {

std::optional<bool> &forcedAnswer()
{
    static std::optional<bool> forced;
    return forced;
}

#ifdef GANTRIX_HAVE_XCB
// The screen number of the display name ("host:0.1" is screen 1), as the X server numbers screens.
int x11ScreenNumber()
{
    QByteArray display = qgetenv("DISPLAY");
    const QStringList args = QCoreApplication::arguments();
    const int option = args.indexOf(QStringLiteral("-display"));
    // The command-line option overrides DISPLAY; without a value after it, DISPLAY stands.
    if (option >= 0 && option + 1 < args.size())
        display = args.at(option + 1).toLocal8Bit();
    const int colon = display.lastIndexOf(':');
    // The search starts at the last colon so dots in a host name are skipped: "my.host:0" has no
    // screen part and gives 0, as does an empty name.
    const int dot = display.indexOf('.', colon < 0 ? 0 : colon);
    if (dot < 0)
        return 0;
    bool ok = false;
    const int screen = display.mid(dot + 1).toInt(&ok);
    return ok && screen >= 0 ? screen : 0;
}

// A compositing manager announces itself by owning the _NET_WM_CM_S<screen> selection.
bool x11CompositorRunning()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(x11ScreenNumber());
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    // Copied out before the reply is freed; xcb replies are allocated with malloc and belong to
    // the caller.
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    xcb_get_selection_owner_reply_t *owner
        = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner)
        return false;
    const bool owned = owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
}
#endif

} // namespace

bool translucentWindowsSupported()
{
    // Tests whether an answer is set, not its value, so a forced false is also returned.
    if (forcedAnswer())
        return *forcedAnswer();
    const QString name = QGuiApplication::platformName();
    if (name == QLatin1String("xcb")) {
#ifdef GANTRIX_HAVE_XCB
        return x11CompositorRunning();
#else
        return false;
#endif
    }
    // These always composite windows: the session's compositor (Wayland, macOS, Windows), Qt's
    // own (eglfs), or rendering into images (offscreen, minimal).
    static const QStringList composited = {QStringLiteral("offscreen"), QStringLiteral("minimal"),
        QStringLiteral("cocoa"), QStringLiteral("windows"), QStringLiteral("eglfs"), QStringLiteral("wasm")};
    if (name.startsWith(QLatin1String("wayland")) || composited.contains(name))
        return true;
    // Unknown platforms (linuxfb, vnc) get the opaque form, which looks right everywhere.
    return false;
}

void setTranslucentWindowsSupportedForTesting(std::optional<bool> supported)
{
    forcedAnswer() = supported;
}

QRegion regionForPath(const QPainterPath &path)
{
    // Rounded outwards to whole pixels, so fractional edges stay inside the bitmap. An empty path
    // gives an empty region.
    const QRect bounds = path.boundingRect().toAlignedRect();
    if (bounds.isEmpty())
        return {};
    QBitmap bitmap(bounds.size());
    bitmap.fill(Qt::color0);
    {
        QPainter p(&bitmap);
        // The bitmap starts at 0,0: a path at 10,20 is drawn shifted by -10,-20, and the finished
        // region is moved back by 10,20.
        p.translate(-bounds.topLeft());
        p.fillPath(path, Qt::color1);
    }
    QRegion region(bitmap);
    region.translate(bounds.topLeft());
    return region;
}

} // namespace gantrix::platform
