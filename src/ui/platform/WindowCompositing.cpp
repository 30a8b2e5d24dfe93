/*
 * Answers whether top-level windows can be see-through, and adjusts how windows take the pointer,
 * are stacked and are masked. The functions that depend on the window system choose by Qt's
 * platform name; on xcb they use the helpers in the unnamed namespace, which talk to the X server
 * over Qt's own connection. Two things are remembered between calls: the forced answer, and a
 * property on each window holding its last input region. The X11 helpers need the native window to
 * exist already and do not create it.
 */
#include "ui/platform/WindowCompositing.h"

#include <QBitmap>
#include <QByteArray>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#ifdef GANTRIX_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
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
    // A -display argument followed by a value wins over the DISPLAY variable.
    const int option = args.indexOf(QStringLiteral("-display"));
    if (option >= 0 && option + 1 < args.size())
        display = args.at(option + 1).toLocal8Bit();
    // The dot is looked for only after the last colon, so dots in a host name do not count:
    // "my.host:0" gives 0, while ":0.1" has its colon at 0 and its dot at 2, and the text from
    // index 3 gives 1.
    const int colon = display.lastIndexOf(':');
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
    // The zero lets the server create the atom if the name is new, so the owner query below has a
    // valid atom either way. Each reply is malloc'ed by libxcb and freed here, after the needed
    // field is copied out.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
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

// libxcb-shape is loaded when first needed (Qt's own X11 plugin already has it in the process),
// so the app needs no development package of it to build.
using ShapeRectanglesFn = xcb_void_cookie_t (*)(xcb_connection_t *, uint8_t operation, uint8_t kind, uint8_t ordering,
    xcb_window_t, int16_t xOffset, int16_t yOffset, uint32_t count, const xcb_rectangle_t *);

ShapeRectanglesFn shapeRectangles()
{
    // The static makes the lookup run once, and its result, even a null one, holds for the rest of
    // the process. The library stays open because the kept pointer leads into it.
    static const ShapeRectanglesFn fn = [] {
        void *library = dlopen("libxcb-shape.so.0", RTLD_LAZY | RTLD_LOCAL);
        return library ? reinterpret_cast<ShapeRectanglesFn>(dlsym(library, "xcb_shape_rectangles")) : nullptr;
    }();
    return fn;
}

// Replaces the window's input shape. SHAPE counts in device pixels, so the logical rectangles are
// scaled: at a ratio of 2, 100 x 50 at (10, 20) becomes 200 x 100 at (20, 40). Does nothing
// without a connection, the library or a native window.
void x11SetInputRegion(QWidget *window, const QRegion &region)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    const ShapeRectanglesFn shape = shapeRectangles();
    if (!connection || !shape || !window->internalWinId())
        return;
    constexpr uint8_t kSet = 0; // XCB_SHAPE_SO_SET
    constexpr uint8_t kInput = 2; // XCB_SHAPE_SK_INPUT
    constexpr uint8_t kUnsorted = 0; // XCB_CLIP_ORDERING_UNSORTED
    const auto id = xcb_window_t(window->internalWinId());
    const qreal ratio = window->devicePixelRatioF();
    QList<xcb_rectangle_t> rects;
    // Sending an empty list would not lift the restriction: the window would then take no pointer
    // input at all.
    if (region.isEmpty()) {
        // The input shape is cut to the window's own shape anyway: all of it.
        rects.append({0, 0, UINT16_MAX, UINT16_MAX});
    } else {
        for (const QRect &r : region) {
            const QRect device(QPoint(int(r.x() * ratio), int(r.y() * ratio)), r.size() * ratio);
            rects.append(
                {int16_t(device.x()), int16_t(device.y()), uint16_t(device.width()), uint16_t(device.height())});
        }
    }
    shape(connection, kSet, kInput, kUnsorted, id, 0, 0, uint32_t(rects.size()), rects.constData());
    xcb_flush(connection);
}

// The child of the root window holding `window`: its window manager's frame, or itself.
xcb_window_t x11TopLevel(xcb_connection_t *connection, xcb_window_t window)
{
    for (int depth = 0; depth < 8; ++depth) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (!tree)
            return window;
        const xcb_window_t parent = tree->parent;
        const xcb_window_t root = tree->root;
        std::free(tree);
        if (parent == root || parent == XCB_NONE)
            return window;
        window = parent;
    }
    return window;
}

bool x11StackBelow(QWidget *window, QWidget *above)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window->internalWinId() || !above->internalWinId())
        return false;
    // X11 accepts a sibling only if it has the same parent as the window being moved. A popup is a
    // child of the root, so a framed `above` has to be named by its frame.
    const xcb_window_t sibling = x11TopLevel(connection, xcb_window_t(above->internalWinId()));
    const uint32_t values[] = {sibling, XCB_STACK_MODE_BELOW};
    xcb_configure_window(connection, xcb_window_t(window->internalWinId()),
        XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(connection);
    // No reply is waited for, so true means the request was sent, not that the order changed.
    return true;
}
#endif

} // namespace

bool stackBelow(QWidget *window, QWidget *above)
{
    if (!window || !above || !window->isWindow() || !above->isWindow())
        return false;
#ifdef GANTRIX_HAVE_XCB
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return x11StackBelow(window, above);
#endif
    return false;
}

void setInputRegion(QWidget *window, const QRegion &region)
{
    if (!window)
        return;
    // Stored before any platform check, so inputRegion() returns it even on platforms that ignore
    // it or for a window without a native handle yet.
    window->setProperty("gantrixInputRegion", QVariant::fromValue(region));
    const QString name = QGuiApplication::platformName();
#ifdef GANTRIX_HAVE_XCB
    if (name == QLatin1String("xcb")) {
        x11SetInputRegion(window, region);
        return;
    }
#endif
    // Qt's Wayland windows take their mask as the surface's input region.
    if (name.startsWith(QLatin1String("wayland")) && window->windowHandle())
        window->windowHandle()->setMask(region);
}

QRegion inputRegion(const QWidget *window)
{
    return window ? window->property("gantrixInputRegion").value<QRegion>() : QRegion();
}

bool translucentWindowsSupported()
{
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
    const QRect bounds = path.boundingRect().toAlignedRect();
    if (bounds.isEmpty())
        return {};
    // The path is painted into a one-bit image that starts at its own corner, and the region is
    // moved back afterwards: for bounds starting at (10, 5), the painting shifts by (-10, -5) and
    // the region by (10, 5).
    QBitmap bitmap(bounds.size());
    bitmap.fill(Qt::color0);
    {
        // The block ends the painter before the bitmap is read.
        QPainter p(&bitmap);
        p.translate(-bounds.topLeft());
        p.fillPath(path, Qt::color1);
    }
    QRegion region(bitmap);
    region.translate(bounds.topLeft());
    return region;
}

} // namespace gantrix::platform
