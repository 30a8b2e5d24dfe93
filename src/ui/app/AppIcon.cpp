/*
 * Paints the application's emblem as vector shapes scaled from one side length, and wraps that
 * painting in a Qt icon engine. The engine keeps no image of its own: a request for a size runs
 * the painting again at that size, straight onto a painter or through a fresh pixmap.
 */
#include "ui/app/AppIcon.h"

#include "core/foundation/ControlRules.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/Painting.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace gantrix {

void paintAppIcon(QPainter *p, const QRectF &canvas)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const double side = std::min(canvas.width(), canvas.height());
    // Desktop icons keep a sixteenth of their side clear on each edge.
    const double size = side * 14 / 16;
    // A 64-unit canvas gives a size of 56, so the tile runs from 4 to 60. On a canvas that is not
    // square the shorter side decides and the tile stays centred.
    const QRectF tile(canvas.center().x() - size / 2, canvas.center().y() - size / 2, size, size);
    const QPointF c = tile.center();
    const EmblemGeometry g = apertureEmblemGeometry(size);
    const bool dark = true;

    const double radius = 0.26 * size;
    Paint::fill(p, Paint::rounded(tile, radius), GantrixTheme::surface().resolve(dark));
    // The border thins with the tile but stops at 0.5: a size of 224 gives about 2.3, while 14
    // would give 0.15 and is raised.
    Paint::strokeInside(p, tile, radius, GantrixTheme::borderStrong().resolve(dark), std::max(0.5, size / 96));

    QColor ringColor = GantrixTheme::ink().resolve(dark);
    ringColor.setAlphaF(ringColor.alphaF() * 0.84f);
    QPen ring(ringColor, g.lineWidth);
    ring.setCapStyle(Qt::RoundCap);
    p->setPen(ring);
    p->setBrush(Qt::NoBrush);
    const QRectF circle(c.x() - g.ringRadius, c.y() - g.ringRadius, 2 * g.ringRadius, 2 * g.ringRadius);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. These
    // arcs cover 26 to 154 and -154 to -26 degrees, leaving a 52-degree gap on each side for the
    // notches.
    p->drawArc(circle, 26 * 16, 128 * 16);
    p->drawArc(circle, -154 * 16, 128 * 16);

    QColor notch = GantrixTheme::muted().resolve(dark);
    notch.setAlphaF(notch.alphaF() * 0.52f);
    const double n = g.notchLength, t = g.notchThickness;
    // A quarter of each notch lies outside the ring's radius and three quarters inside, hence 0.25
    // on the left and 0.75 on the right.
    Paint::fill(p, Paint::rounded(QRectF(c.x() - g.ringRadius - 0.25 * n, c.y() - t / 2, n, t), t / 2), notch);
    Paint::fill(p, Paint::rounded(QRectF(c.x() + g.ringRadius - 0.75 * n, c.y() - t / 2, n, t), t / 2), notch);

    p->setPen(Qt::NoPen);
    p->setBrush(GantrixTheme::accent().resolve(dark));
    p->drawEllipse(c, g.dotDiameter / 2, g.dotDiameter / 2);
    p->restore();
}

namespace {

// Draws each size when it is first asked for, so startup pays for none it does not show.
class AppIconEngine : public QIconEngine
{
public:
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        paintAppIcon(painter, rect);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // A new pixmap's contents are undefined, so the margin around the tile must be cleared
        // first.
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
    }

    // The engine holds no state, so a new one is a full copy.
    QIconEngine *clone() const override { return new AppIconEngine; }
};

} // namespace

QIcon appIcon()
{
    // QIcon takes ownership of the engine.
    return QIcon(new AppIconEngine);
}

} // namespace gantrix
