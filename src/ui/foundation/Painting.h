#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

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

} // namespace gantrix::Paint
