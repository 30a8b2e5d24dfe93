#pragma once

#include <optional>

class QPainterPath;
class QRegion;
class QWidget;

namespace gantrix::platform {

// Whether a top-level window's transparent pixels show what lies behind it. Without a compositor
// (a bare X11 session) they come out black, so floating panels draw an opaque card instead of a
// card with a shadow margin and rounded corners. Asked each time a panel is built or shown: a
// compositing manager may start or stop at any time.
bool translucentWindowsSupported();

// Forces the answer (tests, previews); std::nullopt asks the display again.
void setTranslucentWindowsSupportedForTesting(std::optional<bool> supported);

// The pixels covered by `path`, for QWidget::setMask: an opaque window cut to a rounded card.
QRegion regionForPath(const QPainterPath &path);

// Where a translucent top-level window takes the pointer: only inside `region` (window coordinates);
// elsewhere clicks pass through to what lies beneath, though the window still draws there. X11
// (the SHAPE extension's input kind) and Wayland (the surface's input region); elsewhere nothing
// changes. An empty region restores the whole window.
void setInputRegion(QWidget *window, const QRegion &region);

// The input region the last setInputRegion() gave `window`, for tests (empty: the whole window).
QRegion inputRegion(const QWidget *window);

// Puts top-level `window` directly under top-level `above` in the stacking order, for a window the
// window manager does not stack itself (a popup, which otherwise lies above every managed window).
// X11 only, where `above` may sit inside its window manager's frame; elsewhere nothing changes.
// Returns whether the window system was asked.
bool stackBelow(QWidget *window, QWidget *above);

} // namespace gantrix::platform
