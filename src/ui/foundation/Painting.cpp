#include "ui/foundation/Painting.h"

#include <QBrush>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace gantrix::Paint {

QPainterPath rounded(const QRectF &rect, double radius)
{
    QPainterPath path;
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath capsule(const QRectF &rect)
{
    return rounded(rect, std::min(rect.width(), rect.height()) / 2);
}

void fill(QPainter *p, const QPainterPath &path, const QBrush &brush)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(brush);
    p->drawPath(path);
    p->restore();
}

void strokeInside(QPainter *p, const QRectF &rect, double radius, const QColor &color, double width)
{
    if (color.alpha() == 0 || width <= 0)
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QPen pen(color, width);
    pen.setJoinStyle(Qt::MiterJoin);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    const double h = width / 2;
    p->drawPath(rounded(rect.adjusted(h, h, -h, -h), std::max(0.0, radius - h)));
    p->restore();
}

void strokeInsideDashed(
    QPainter *p, const QRectF &rect, double radius, const QColor &color, double width, double on, double off)
{
    if (color.alpha() == 0 || width <= 0)
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern({on / width, off / width});
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    const double h = width / 2;
    p->drawPath(rounded(rect.adjusted(h, h, -h, -h), std::max(0.0, radius - h)));
    p->restore();
}

void shadow(QPainter *p, const QRectF &rect, double radius, const QColor &color, double blur, QPointF offset)
{
    if (color.alpha() == 0)
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    // Concentric layers approximate a Gaussian of the given radius; together they add up
    // to about the colour's own alpha at the shape's edge.
    const int layers = std::max(2, int(std::ceil(blur * 2)));
    const double step = blur / layers;
    QColor c = color;
    const double layerAlpha = color.alphaF() / layers;
    for (int i = layers; i >= 1; --i) {
        const double grow = step * i - blur / 2;
        c.setAlphaF(float(layerAlpha * (1.0 + double(layers - i) / layers)));
        p->setBrush(c);
        const QRectF r = rect.translated(offset).adjusted(-grow, -grow, grow, grow);
        p->drawPath(rounded(r, std::max(0.0, radius + grow)));
    }
    p->restore();
}

} // namespace gantrix::Paint
