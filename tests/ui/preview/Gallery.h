#pragma once

#include "ui/preview/PreviewRenderer.h"

#include <QImage>
#include <QString>

#include <functional>

namespace gantrix::test {

// Renders one control through the preview procedures in both variants into the gallery
// folder ("<variant>-<name>.png") and reads the PNGs back.
struct GalleryPair
{
    QImage dark;
    QImage light;
};
GalleryPair renderGallery(const QString &name, const PreviewRenderer::ViewFactory &make, QSizeF size);
GalleryPair renderGalleryFitted(const QString &name, const PreviewRenderer::ViewFactory &make, QSizeF minSize);

// The colour at a point given in points (the images are at twice that).
QColor pixelAt(const QImage &image, double x, double y);
// How many pixels differ from fully transparent inside a rectangle in points.
int paintedPixels(const QImage &image, const QRectF &pointsRect);
// Whether any pixel inside the rectangle is close to `color` (within `tolerance` per channel).
bool containsColor(const QImage &image, const QRectF &pointsRect, const QColor &color, int tolerance = 6);

} // namespace gantrix::test
