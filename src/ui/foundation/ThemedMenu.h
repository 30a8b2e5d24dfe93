#pragma once

class QMenu;
class QPalette;
class QWidget;

namespace gantrix {

// A menu in the theme's colours. A popup menu is a window of its own and takes the
// application's palette, not its view's, so the platform draws it light on a dark view. Before
// each showing it takes the palette of its parent's appearance.
void themeMenu(QMenu *menu);

// The menu palette for a widget's appearance: the overlay surface, ink text, the hover tint.
QPalette menuPalette(const QWidget *widget);

} // namespace gantrix
