#pragma once

#include <QString>

class QPalette;
class QWidget;

namespace gantrix {

// A tooltip that shows outside `text` verbatim: Qt takes a tooltip that looks like markup as rich
// text, so such text is escaped (line breaks kept); plain text is left as it is.
QString plainToolTip(const QString &text);

// Every tooltip of the app in the theme's colours and type: before a widget shows its tooltip,
// the tooltip takes the palette of that widget's appearance (a dark HUD over a light desktop
// gets a dark tip). Installed once on the application; calling again does nothing.
void installThemedToolTips();

// The tooltip palette for a widget's appearance.
QPalette toolTipPalette(const QWidget *widget);

} // namespace gantrix
