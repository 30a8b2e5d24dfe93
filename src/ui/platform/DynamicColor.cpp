/*
 * Picks between the two halves of a light/dark pair by asking Appearance anew on each call, and
 * builds or fades such pairs without settling on either.
 */
#include "ui/platform/DynamicColor.h"

#include "ui/platform/Appearance.h"

namespace gantrix {

QColor DynamicColor::resolve(const QWidget *widget) const
{
    return Appearance::isDark(widget) ? dark : light;
}

DynamicColor DynamicColor::opacity(double opacity) const
{
    QColor l = light;
    QColor d = dark;
    l.setAlphaF(float(l.alphaF() * opacity));
    d.setAlphaF(float(d.alphaF() * opacity));
    return {l, d};
}

// Bits above the low 24 are ignored: 0xFF8000 gives 255, 128, 0.
QColor DynamicColor::fromRgb(quint32 rgb, double alpha)
{
    QColor c(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace gantrix
