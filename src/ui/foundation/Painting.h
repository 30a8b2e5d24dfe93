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

// A picture that is drawn once into a pixmap and copied on later paints while nothing it shows
// has changed: its size, the device's pixel ratio, the appearance and what the owner packs into
// `key` (its content). Where a copy would not land on whole device pixels (a fractional offset,
// a rotation, painter opacity or another composition mode) the picture is painted directly.
class LayerCache
{
public:
    // Draws the picture of `size` (in points) at the painter's origin; `paint` draws it.
    void draw(QPainter *p, QSizeF size, bool dark, const QByteArray &key, const std::function<void(QPainter *)> &paint);
    // Forces a new picture on the next draw.
    void invalidate() { m_valid = false; }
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
    struct Piece
    {
        QPoint at;
        QImage image;
    };
    QList<Piece> m_pieces;
};

} // namespace gantrix::Paint
