#pragma once

#include <QIcon>

class QPainter;
class QRectF;

namespace gantrix {

// The application's icon: the emblem (tile, open ring, side notches, accent dot) in the dark
// palette, on a square canvas with the margin desktop icons keep. The window icon draws it at
// the size asked for; the packaging tool draws the installed SVG and PNG files from it.
void paintAppIcon(QPainter *painter, const QRectF &canvas);

// The icon drawn on demand at any size, for QGuiApplication::setWindowIcon.
QIcon appIcon();

} // namespace gantrix
