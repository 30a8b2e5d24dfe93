/*
 * Turns text styles into fonts and passes a content width down the widget tree. A named style gets
 * its values from typeSpec(), while a TextStyle carries its own; both then take the monospaced
 * family or go on to systemFont(), which chooses between the tabular and the text family. The
 * content width is a property on a widget, looked up through its parents at each call.
 */
#include "ui/foundation/GantrixType.h"

#include "ui/platform/Fonts.h"
#include "ui/foundation/GantrixTheme.h"

#include <QVariant>
#include <QWidget>

namespace gantrix {

// Rows fill GantrixTypeSpec by position: size, weight, monospaced design, tracking, monospaced
// digits. TextStyle orders its fields differently, so a row can't be copied there unchanged.
GantrixTypeSpec typeSpec(GantrixType style)
{
    switch (style) {
    case GantrixType::pageTitle:
        return {19, QFont::DemiBold, false, -0.35, false};
    case GantrixType::heroMetric:
        return {17, QFont::DemiBold, false, -0.2, true};
    case GantrixType::panelTitle:
        return {13, QFont::DemiBold, false, -0.15, false};
    case GantrixType::cardTitle:
        return {12.5, QFont::DemiBold, false, -0.15, false};
    case GantrixType::body:
        return {12, QFont::Normal, false, 0, false};
    case GantrixType::bodyMedium:
        return {12, QFont::Medium, false, 0, false};
    case GantrixType::detail:
        return {11, QFont::Normal, false, 0, false};
    case GantrixType::badge:
        return {10.5, QFont::Medium, false, 0, true};
    case GantrixType::keycap:
        return {10.5, QFont::Medium, false, 0, true};
    case GantrixType::mono:
        return {11.5, QFont::Normal, true, 0, true};
    case GantrixType::monoSmall:
        return {11, QFont::Normal, true, 0, true};
    }
    // Serves a value outside the enumerators, with the same spec as body. The switch has no
    // default label, so compilers can warn about a style left out.
    return {12, QFont::Normal, false, 0, false};
}

QFont gantrixFont(GantrixType style)
{
    const GantrixTypeSpec s = typeSpec(style);
    if (s.monospacedDesign)
        return Fonts::make(Fonts::monoFamily(), s.size, s.weight, s.tracking);
    return systemFont(s.size, s.weight, s.tracking, s.monospacedDigits);
}

const DynamicColor &defaultColor(GantrixType style)
{
    return style == GantrixType::detail ? GantrixTheme::muted() : GantrixTheme::ink();
}

QFont systemFont(double size, QFont::Weight weight, double tracking, bool monospacedDigits)
{
    return Fonts::make(monospacedDigits ? Fonts::tabularFamily() : Fonts::textFamily(), size, weight, tracking);
}

QFont monoFont(double size, QFont::Weight weight)
{
    return Fonts::make(Fonts::monoFamily(), size, weight);
}

QFont gantrixFont(const TextStyle &style)
{
    if (style.monospacedDesign)
        return Fonts::make(Fonts::monoFamily(), style.size, style.weight, style.tracking);
    return systemFont(style.size, style.weight, style.tracking, style.monospacedDigits);
}

// The search starts at the widget itself and the nearest value wins: with 900 on a window and 600
// on a panel inside it, the panel's children get 600. A null widget gets the default.
double gantrixContentWidth(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property("gantrixContentWidth");
        if (v.isValid())
            return v.toDouble();
    }
    return 760;
}

void setGantrixContentWidth(QWidget *widget, double width)
{
    // The property name must match the one read above. Qt notifies only this widget of the change,
    // not the descendants that read the width.
    if (widget)
        widget->setProperty("gantrixContentWidth", width);
}

} // namespace gantrix
