#pragma once

#include <QString>

class QPalette;
class QWidget;

namespace gantrix {

// A tooltip that shows outside `text` as it is: invisible and reordering characters made visible
// (visibleText, line breaks kept), and, as Qt takes a tooltip that looks like markup as rich
// text, such text escaped; other plain text is left as it is.
QString plainToolTip(const QString &text);

// Every tooltip of the app in the theme's colours and type: before a widget shows its tooltip,
// the tooltip takes the palette of that widget's appearance (a dark HUD over a light desktop
// gets a dark tip). Installed once on the application; calling again does nothing.
void installThemedToolTips();

// The tooltip palette for a widget's appearance.
QPalette toolTipPalette(const QWidget *widget);

} // namespace gantrix
