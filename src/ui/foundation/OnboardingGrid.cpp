/*
 * Paints a faint line grid that fades out from the centre. The lines go onto a transparent image,
 * a radial mask cuts down their alpha, and the result is drawn on the widget; masking on the
 * widget directly would also fade what is already painted there.
 */
#include "ui/foundation/OnboardingGrid.h"

#include "core/foundation/ControlRules.h"
#include "ui/foundation/GantrixTheme.h"

#include <QImage>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace gantrix {

OnboardingGrid::OnboardingGrid(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OnboardingGrid::paintEvent(QPaintEvent *)
{
    const double dpr = devicePixelRatioF();
    // Sized in device pixels and rounded up, so the edges stay covered: 401 pt at 1.25 is 501.25,
    // giving 502.
    QImage layer(
        QSize(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr))), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    // A new QImage holds undefined pixels, so it must be cleared first.
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        QColor line = GantrixTheme::ink().resolve(this);
        line.setAlphaF(0.045f);
        lp.setPen(QPen(line, 0.5));
        for (double x : gridLinePositions(width()))
            lp.drawLine(QPointF(x, 0), QPointF(x, height()));
        for (double y : gridLinePositions(height()))
            lp.drawLine(QPointF(0, y), QPointF(width(), y));
        // Mask: full strength within 20 pt of the centre, fading to nothing at 510 pt.
        lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        const QPointF c(width() / 2.0, height() / 2.0);
        // Only the mask's alpha counts. It falls evenly after the inner stop, to half at 265 pt,
        // and stays zero past the radius.
        QRadialGradient mask(c, 510);
        mask.setColorAt(0, Qt::white);
        mask.setColorAt(20.0 / 510.0, Qt::white);
        mask.setColorAt(1, QColor(255, 255, 255, 0));
        lp.fillRect(QRectF(rect()), mask);
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), layer);
}

} // namespace gantrix
