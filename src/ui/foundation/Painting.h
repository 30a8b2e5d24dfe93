#pragma once

#include <QByteArray>
#include <QColor>
#include <QPainterPath>
#include <QImage>
#include <QList>
#include <QRect>
#include <QPointF>
#include <QRectF>

#include <functional>

class QPainter;
class QBrush;

// Small drawing helpers the controls share: rounded shapes, strokes kept inside the shape,
// and soft shadows.
namespace gantrix::Paint {

QPainterPath rounded(const QRectF &rect, double radius);
QPainterPath capsule(const QRectF &rect);

void fill(QPainter *p, const QPainterPath &path, const QBrush &brush);
// A stroke of `width` that stays within `rect` (the shape's own edge on the outside).
void strokeInside(QPainter *p, const QRectF &rect, double radius, const QColor &color, double width);
void strokeInsideDashed(
    QPainter *p, const QRectF &rect, double radius, const QColor &color, double width, double on, double off);
// A soft shadow of `blur` radius under the rounded `rect`, shifted by `offset`.
void shadow(QPainter *p, const QRectF &rect, double radius, const QColor &color, double blur, QPointF offset);

// The shapes above are drawn once into small images (stamps) and copied. A sweep every 20 s
// drops the stamps not copied since the one before and says how many; tests call it directly.
int dropIdleStamps();
// Device pixels the kept stamps hold.
qsizetype stampPixels();

// A part of a kept picture, at its place in device pixels.
struct LayerPiece
{
    QPoint at;
    QImage image;
};

// A picture that is drawn once into a pixmap and copied on later paints while nothing it shows
// has changed: its size, the device's pixel ratio, the appearance and what the owner packs into
// `key` (its content). Where a copy would not land on whole device pixels (a fractional offset,
// a rotation, painter opacity or another composition mode) the picture is painted directly.
class LayerCache
{
public:
    // Draws the picture of `size` (in points) at the painter's origin; `paint` draws it.
    void draw(QPainter *p, QSizeF size, bool dark, const QByteArray &key, const std::function<void(QPainter *)> &paint);
    // The same for a picture whose rows further than `ends` points from its top and bottom edges
    // are all alike (a card whose middle grows with its content): it is drawn once at a short
    // height, `paint` given the size to draw, and a taller one copies its ends and repeats its
    // middle row, so a new height draws nothing anew. At a scale of whole device pixels per
    // point and a whole height; otherwise as draw() with the full size.
    void drawStretched(QPainter *p, QSizeF size, bool dark, const QByteArray &key, double ends,
        const std::function<void(QPainter *, QSizeF)> &paint);
    // Forces a new picture on the next draw.
    void invalidate()
    {
        m_valid = false;
        for (Stretch &s : m_stretch)
            s.valid = false;
    }
    // How many times the picture was drawn, cached or not; tests see what a paint redrew.
    int renders() const { return m_renders; }

private:
    void split();

    // Above this many device pixels the picture is painted directly.
    static constexpr qint64 kMaxCachedPixels = qint64(2048) * 2048;

    QImage m_image;
    bool m_valid = false;
    QSize m_pixels;
    double m_ratio = 1;
    bool m_dark = false;
    QByteArray m_key;
    int m_renders = 0;
    // A copy blends every pixel it covers: the picture's uniform opaque middle is filled
    // instead, and rows without a painted pixel are skipped (device pixels).
    QRect m_interior;
    QColor m_interiorColor;
    using Piece = LayerPiece;
    QList<Piece> m_pieces;

    // The short picture of drawStretched, in device pixels: its top rows (above `band`), its
    // bottom rows (moved down by the added height), and its middle row as the uniform opaque
    // run between `run`'s edges plus the two images beside it, repeated for the added rows.
    struct Stretch
    {
        bool valid = false;
        int width = 0;
        int rows = 0;
        int band = 0;
        double ratio = 1;
        bool dark = false;
        QByteArray key;
        QList<Piece> top;
        QList<Piece> bottom;
        // The rows of the ends whose run is the middle's colour, filled rather than copied.
        QRect topFill;
        QRect bottomFill;
        int runLeft = 0;
        int runRight = 0;
        QColor runColor;
        QImage leftRow;
        QImage rightRow;
        // The added rows (device pixels) for which the short picture stands for the whole one.
        qint64 addedLowest = 0;
        qint64 addedHighest = 0;
        // The rows beside the run at the last added height.
        int stripRows = -1;
        QImage leftStrip;
        QImage rightStrip;
    };
    // The last two pictures, the latest first: a card that goes back and forth between two
    // states (a footer shown and hidden) keeps both.
    Stretch m_stretch[2];
};

} // namespace gantrix::Paint
