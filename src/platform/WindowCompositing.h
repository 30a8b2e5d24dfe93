#pragma once

#include <optional>

class QPainterPath;
class QRegion;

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

} // namespace gantrix::platform
