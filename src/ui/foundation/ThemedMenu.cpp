/*
 * Builds a palette from the theme's colours for a light or dark appearance and keeps a menu on it.
 * themeMenu() applies it at once and again before each showing, so a change of appearance in
 * between is picked up.
 */
#include "ui/foundation/ThemedMenu.h"

#include "ui/platform/Appearance.h"
#include "ui/foundation/GantrixTheme.h"

#include <QMenu>
#include <QPalette>

namespace gantrix {

QPalette menuPalette(const QWidget *widget)
{
    const bool dark = Appearance::isDark(widget);
    const QColor surface = GantrixTheme::overlay().resolve(dark);
    const QColor ink = GantrixTheme::ink().resolve(dark);
    const QColor muted = GantrixTheme::placeholder().resolve(dark);
    // The hover tint laid over the surface: styles paint the highlight opaque.
    const QColor tint = GantrixTheme::hoverBg().resolve(dark);
    const double a = tint.alphaF();
    // Ordinary alpha blending, channel by channel: a tint of 0 at alpha 0.1 over a surface of 1
    // gives 0.9.
    const QColor highlight = QColor::fromRgbF(float(surface.redF() * (1 - a) + tint.redF() * a),
        float(surface.greenF() * (1 - a) + tint.greenF() * a), float(surface.blueF() * (1 - a) + tint.blueF() * a));
    const QColor line = GantrixTheme::border().resolve(dark);
    // Starting from the widget's palette keeps its values for the roles not set below.
    QPalette palette = widget ? widget->palette() : QPalette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor text = group == QPalette::Disabled ? muted : ink;
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
            palette.setColor(group, role, surface);
        for (const QPalette::ColorRole role :
            {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
            palette.setColor(group, role, text);
        palette.setColor(group, QPalette::Highlight, highlight);
        // Frames and separators.
        for (const QPalette::ColorRole role : {QPalette::Mid, QPalette::Dark, QPalette::Shadow})
            palette.setColor(group, role, line);
        palette.setColor(group, QPalette::Light, surface);
        palette.setColor(group, QPalette::Midlight, surface);
    }
    return palette;
}

void themeMenu(QMenu *menu)
{
    const auto apply = [menu] {
        // The parent comes first because its appearance is the one to match.
        const QPalette palette = menuPalette(menu->parentWidget() ? menu->parentWidget() : menu);
        // Setting a palette sends change events and repaints, so an equal one is skipped.
        if (menu->palette() != palette)
            menu->setPalette(palette);
    };
    // With the menu as context object the connection ends with it, so the captured pointer is not
    // used after its deletion.
    QObject::connect(menu, &QMenu::aboutToShow, menu, apply);
    apply();
}

} // namespace gantrix
