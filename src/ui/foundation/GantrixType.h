#pragma once

#include "ui/platform/DynamicColor.h"

#include <QFont>

class QWidget;

namespace gantrix {

// The named text styles. gantrixFont(style) gives the font with its tracking (and a
// tabular-digit family where the style asks for monospaced digits); defaultColor(style)
// the colour a label takes when none is given (muted for detail, ink for the rest).
enum class GantrixType {
    pageTitle,
    heroMetric,
    panelTitle,
    cardTitle,
    body,
    bodyMedium,
    detail,
    badge,
    keycap,
    mono,
    monoSmall
};

struct GantrixTypeSpec
{
    double size; // points
    QFont::Weight weight;
    bool monospacedDesign; // JetBrains Mono
    double tracking; // points
    bool monospacedDigits;
};

GantrixTypeSpec typeSpec(GantrixType style);
QFont gantrixFont(GantrixType style);
const DynamicColor &defaultColor(GantrixType style);

// A view's own text style where none of the named styles fits its Part: declared once, named,
// in the view's metrics (`constexpr TextStyle kLink{11.5, QFont::Medium};`), never inline.
struct TextStyle
{
    double size; // points
    QFont::Weight weight = QFont::Normal;
    double tracking = 0; // points
    bool monospacedDigits = false;
    bool monospacedDesign = false; // JetBrains Mono
};
QFont gantrixFont(const TextStyle &style);

// Fonts the controls ask for by size and weight ("system font 11.5 pt medium"): Inter, or
// the tabular family when `monospacedDigits`; `mono` is the monospaced design.
QFont systemFont(double size, QFont::Weight weight = QFont::Normal, double tracking = 0, bool monospacedDigits = false);
QFont monoFont(double size, QFont::Weight weight = QFont::Normal);

// The content column's width the Command Center shell hands its tabs: set on an ancestor,
// read by any widget below it; 760 when no ancestor set it.
double gantrixContentWidth(const QWidget *widget);
void setGantrixContentWidth(QWidget *widget, double width);

} // namespace gantrix

// The label and the tooltip helpers, here for the views that include only the type.
#include "ui/foundation/GantrixLabel.h"
#include "ui/foundation/GantrixToolTip.h"
