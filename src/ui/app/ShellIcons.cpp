/*
 * Draws shield-shaped status symbols with QPainter in a 100 x 100 coordinate box and turns them
 * into images and multi-resolution icons. The symbol name picks a branch in drawShield(), render()
 * scales the box to the wanted pixel size, and renderWithHalo() stamps such a rendering many times
 * to put a rim of a second colour around it. icon() and trayIcon() differ only in which renderer
 * they use. No state is kept between calls.
 */
#include "ui/app/ShellIcons.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace gantrix::shellicons {

namespace {

// A shield in a 100 x 100 box.
QPainterPath shieldPath()
{
    QPainterPath p;
    p.moveTo(50, 6);
    p.cubicTo(62, 13, 76, 17, 88, 18);
    p.cubicTo(88, 56, 76, 80, 50, 95);
    p.cubicTo(24, 80, 12, 56, 12, 18);
    p.cubicTo(24, 17, 38, 13, 50, 6);
    p.closeSubpath();
    return p;
}

void drawShield(QPainter &g, const QString &symbol, const QColor &color)
{
    const QPainterPath shield = shieldPath();
    const QPen outline(color, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    QColor secondary = color;
    // Scales the colour's own alpha, so a translucent colour keeps the same contrast between
    // squares: 1.0 gives 0.45 and 0.5 gives 0.225.
    secondary.setAlphaF(color.alphaF() * 0.45);

    if (symbol == u"shield.checkered") {
        g.setPen(Qt::NoPen);
        g.setClipPath(shield);
        g.fillRect(QRectF(0, 0, 50, 50), color);
        g.fillRect(QRectF(50, 50, 50, 50), color);
        g.fillRect(QRectF(50, 0, 50, 50), secondary);
        g.fillRect(QRectF(0, 50, 50, 50), secondary);
        // The clip trims the square fills to the shield and must be off before the outline is
        // drawn: the 8-unit pen straddles the path, and its outer half would be cut away.
        g.setClipping(false);
        g.setPen(outline);
        g.setBrush(Qt::NoBrush);
        g.drawPath(shield);
        return;
    }
    if (symbol == u"shield.lefthalf.filled") {
        g.setClipPath(shield);
        g.fillRect(QRectF(0, 0, 50, 100), color);
        g.setClipping(false);
        g.setPen(outline);
        g.setBrush(Qt::NoBrush);
        g.drawPath(shield);
        return;
    }
    if (symbol == u"shield.slash") {
        g.setPen(outline);
        g.setBrush(Qt::NoBrush);
        g.drawPath(shield);
        // Erases a band 20 units wide, then draws the 8-unit slash inside it. That leaves a
        // transparent gap of (20 - 8) / 2 = 6 units on either side, which keeps the slash apart
        // from the outline.
        g.setCompositionMode(QPainter::CompositionMode_Clear);
        g.setPen(QPen(Qt::transparent, 20, Qt::SolidLine, Qt::RoundCap));
        g.drawLine(QPointF(10, 8), QPointF(92, 94));
        g.setCompositionMode(QPainter::CompositionMode_SourceOver);
        g.setPen(QPen(color, 8, Qt::SolidLine, Qt::RoundCap));
        g.drawLine(QPointF(12, 10), QPointF(90, 92));
        return;
    }
    if (symbol == u"lock.shield.fill" || symbol == u"exclamationmark.shield.fill") {
        g.setPen(Qt::NoPen);
        g.setBrush(color);
        g.drawPath(shield);
        // The inner symbol is cut out of the filled shield, so whatever lies behind the icon shows
        // through it.
        g.setCompositionMode(QPainter::CompositionMode_Clear);
        if (symbol == u"lock.shield.fill") {
            g.setBrush(Qt::transparent);
            g.drawRoundedRect(QRectF(33, 46, 34, 26), 4, 4);
            g.setBrush(Qt::NoBrush);
            g.setPen(QPen(Qt::transparent, 7));
            // Qt counts arc angles in sixteenths of a degree, so this is the upper half of the
            // ellipse. It ends at y = 30 + 15 = 45, where the two short lines carry on into the
            // lock body that starts at 46.
            g.drawArc(QRectF(38, 30, 24, 30), 0, 180 * 16);
            g.drawLine(QPointF(38, 45), QPointF(38, 48));
            g.drawLine(QPointF(62, 45), QPointF(62, 48));
        } else {
            g.setBrush(Qt::transparent);
            g.drawRoundedRect(QRectF(44, 24, 12, 36), 6, 6);
            g.drawEllipse(QRectF(43.5, 66, 13, 13));
        }
        g.setCompositionMode(QPainter::CompositionMode_SourceOver);
        return;
    }
    g.setPen(outline);
    g.setBrush(Qt::NoBrush);
    g.drawPath(shield);
}

} // namespace

QImage render(const QString &symbol, const QColor &color, int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter g(&image);
    g.setRenderHint(QPainter::Antialiasing);
    g.scale(pixels / 100.0, pixels / 100.0);
    drawShield(g, symbol, color);
    g.end();
    return image;
}

QIcon icon(const QString &symbol, const QColor &color, int logicalSize)
{
    QIcon result;
    // A logical size of 22 gives pixmaps of 22, 44 and 66 pixels. The device pixel ratio makes
    // each of them count as 22 logical units.
    for (int scale : {1, 2, 3}) {
        QPixmap pm = QPixmap::fromImage(render(symbol, color, logicalSize * scale));
        pm.setDevicePixelRatio(scale);
        result.addPixmap(pm);
    }
    return result;
}

QImage renderWithHalo(const QString &symbol, const QColor &glyph, const QColor &halo, int pixels)
{
    // The glyph a little smaller, so the halo around it stays inside the icon's box.
    const int inset = std::max(1, pixels / 11);
    // With 22 pixels the inset is 2 and the glyph 18 pixels wide; with 16 they are 1 and 14.
    const QImage shape = render(symbol, glyph, pixels - 2 * inset);
    // Stamped at offsets that form a rough disc. The + 1 in the test rounds it out: inset 1 keeps
    // all 9 offsets, diagonals included, and inset 2 keeps 21 of 25, dropping just the corners.
    QImage haloShape = render(symbol, halo, pixels - 2 * inset);

    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter g(&image);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    // The halo: the shape in the halo colour, spread by `inset` in every direction.
    for (int dy = -inset; dy <= inset; ++dy)
        for (int dx = -inset; dx <= inset; ++dx)
            if (dx * dx + dy * dy <= inset * inset + 1)
                g.drawImage(QPoint(inset + dx, inset + dy), haloShape);
    // Drawn last and unshifted, so the glyph covers the middle of the stamped halo.
    g.drawImage(QPoint(inset, inset), shape);
    g.end();
    return image;
}

QIcon trayIcon(const QString &symbol, const QColor &glyph, const QColor &halo, int logicalSize)
{
    QIcon result;
    for (int scale : {1, 2, 3}) {
        QPixmap pm = QPixmap::fromImage(renderWithHalo(symbol, glyph, halo, logicalSize * scale));
        pm.setDevicePixelRatio(scale);
        result.addPixmap(pm);
    }
    return result;
}

} // namespace gantrix::shellicons
