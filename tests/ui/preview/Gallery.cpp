/*
 * Draws a view in each theme variant to a PNG and loads the files back as a dark and light pair,
 * so tests judge the image as written. The two render functions differ only in the renderer call
 * they hand to a shared loop. The pixel helpers take positions in view units and double them,
 * because they expect images with two pixels per unit.
 */
#include "Gallery.h"

#include "support/TestSupport.h"

#include <QDir>

namespace gantrix::test {

namespace {
GalleryPair renderWith(
    const QString &name, const std::function<void(const PreviewRenderer::ThemeVariant &, const QString &)> &draw)
{
    const QString dir = artefactDir(QStringLiteral("gallery"));
    QDir().mkpath(dir);
    GalleryPair out;
    for (const auto &v : PreviewRenderer::variants()) {
        const QString path = dir + QLatin1Char('/') + v.prefix + QLatin1Char('-') + name + QStringLiteral(".png");
        // Removes the image of an earlier run, so a draw that writes nothing yields a null image
        // instead of a stale one.
        QFile::remove(path);
        draw(v, path);
        QImage img(path);
        (v.dark ? out.dark : out.light) = img.convertToFormat(QImage::Format_ARGB32);
    }
    return out;
}
} // namespace

GalleryPair renderGallery(const QString &name, const PreviewRenderer::ViewFactory &make, QSizeF size)
{
    return renderWith(name, [&](const PreviewRenderer::ThemeVariant &v, const QString &path) {
        PreviewRenderer::render(make, size, v, {}, path);
    });
}

GalleryPair renderGalleryFitted(const QString &name, const PreviewRenderer::ViewFactory &make, QSizeF minSize)
{
    return renderWith(name, [&](const PreviewRenderer::ThemeVariant &v, const QString &path) {
        PreviewRenderer::renderFitted(make, minSize, v, {}, path);
    });
}

QColor pixelAt(const QImage &image, double x, double y)
{
    // Positions outside are pulled to the nearest edge: in a 400 pixel wide image, x = 200 gives
    // 400 and reads column 399.
    const int px = std::clamp(int(x * 2), 0, std::max(0, image.width() - 1));
    const int py = std::clamp(int(y * 2), 0, std::max(0, image.height() - 1));
    return QColor::fromRgba(image.pixel(px, py));
}

// Counts image pixels with any opacity at all, so a fully painted 10 by 10 area gives 400. Parts
// of the area outside the image are ignored.
int paintedPixels(const QImage &image, const QRectF &r)
{
    int n = 0;
    const int x0 = std::max(0, int(r.left() * 2)), x1 = std::min(image.width(), int(r.right() * 2));
    const int y0 = std::max(0, int(r.top() * 2)), y1 = std::min(image.height(), int(r.bottom() * 2));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                ++n;
    return n;
}

bool containsColor(const QImage &image, const QRectF &r, const QColor &color, int tolerance)
{
    const int x0 = std::max(0, int(r.left() * 2)), x1 = std::min(image.width(), int(r.right() * 2));
    const int y0 = std::max(0, int(r.top() * 2)), y1 = std::min(image.height(), int(r.bottom() * 2));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            // Each channel, alpha included, must be within the tolerance on its own: with 4, a red
            // of 100 accepts 96 to 104. One matching pixel is enough.
            if (std::abs(c.red() - color.red()) <= tolerance && std::abs(c.green() - color.green()) <= tolerance
                && std::abs(c.blue() - color.blue()) <= tolerance && std::abs(c.alpha() - color.alpha()) <= tolerance)
                return true;
        }
    }
    return false;
}

} // namespace gantrix::test
