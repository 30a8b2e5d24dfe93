#include "ui/foundation/Painting.h"

#include <QBrush>
#include <QPainter>
#include <QPaintDevice>
#include <QPen>
#include <QPixmap>
#include <QTransform>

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

namespace {

// Whether the painter maps the origin to a whole device pixel with the device's own scale and
// draws plainly, so a pixmap copy lands exactly where direct painting would.
bool copiesExactly(const QPainter *p, double ratio)
{
    const QTransform t = p->deviceTransform();
    if (t.type() > QTransform::TxScale || p->opacity() < 1.0
        || p->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    return std::abs(t.m11() - ratio) < 1e-6 && std::abs(t.m22() - ratio) < 1e-6 && whole(t.dx()) && whole(t.dy());
}

} // namespace

void LayerCache::draw(
    QPainter *p, QSizeF size, bool dark, const QByteArray &key, const std::function<void(QPainter *)> &paint)
{
    const double ratio = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    if (!copiesExactly(p, ratio) || size.isEmpty()) {
        ++m_renders;
        p->save();
        paint(p);
        p->restore();
        return;
    }
    const QSize pixels(int(std::ceil(size.width() * ratio - 1e-6)), int(std::ceil(size.height() * ratio - 1e-6)));
    if (m_pixmap.isNull() || m_pixmap.size() != pixels || m_pixmap.devicePixelRatio() != ratio || m_dark != dark
        || m_key != key) {
        ++m_renders;
        m_pixmap = QPixmap(pixels);
        m_pixmap.setDevicePixelRatio(ratio);
        m_pixmap.fill(Qt::transparent);
        QPainter layer(&m_pixmap);
        paint(&layer);
        m_dark = dark;
        m_key = key;
    }
    p->drawPixmap(QPointF(0, 0), m_pixmap);
}

} // namespace gantrix::Paint
