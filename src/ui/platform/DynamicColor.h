#pragma once

#include <QColor>

class QWidget;

namespace gantrix {

// A light/dark pair of sRGB colours, resolved each time it is drawn: never fold it into a
// plain QColor once, or an appearance change would leave the old value on screen.
struct DynamicColor
{
    QColor light;
    QColor dark;

    // The member for the appearance of `widget` (its window's override, else the preferred
    // appearance, else the system's). A null widget follows the preference and the system.
    QColor resolve(const QWidget *widget) const;
    QColor resolve(bool dark) const { return dark ? this->dark : light; }

    // The same pair with both alphas multiplied by `opacity` ("ink at 85 %").
    DynamicColor opacity(double opacity) const;

    static DynamicColor rgb(quint32 lightRgb, quint32 darkRgb) { return {fromRgb(lightRgb), fromRgb(darkRgb)}; }
    static DynamicColor same(QColor c) { return {c, c}; }
    static QColor fromRgb(quint32 rgb, double alpha = 1.0);

    bool operator==(const DynamicColor &) const = default;
};

} // namespace gantrix
