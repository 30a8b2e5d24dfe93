#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <optional>

class QPainter;
class QRectF;

namespace gantrix::Symbols {

// The symbol names the views use (the design's system-symbol names, "lock.fill"), each
// drawn with a glyph of Google's Material Icons.
struct Glyph
{
    const char *name; // the symbol name
    const char *material; // the Material Icons name
    char32_t codepoint;
    // Material's regular set has no outline form of some glyphs ("folder", "push_pin"); for a
    // plain name that must differ from its ".fill" form, the glyph is drawn as its rim only.
    bool hollow = false;
};

// The glyph for `name`; a ".fill" name missing from the table falls back to its plain form.
std::optional<Glyph> lookup(const QString &name);

// Every name in the table, in table order.
QStringList names();

// The icon font sized so that a symbol asked for at `pointSize` (the size of the system font
// it would sit in) matches the text beside it.
QFont font(double pointSize);

// The box a symbol of `pointSize` takes.
double boxSize(double pointSize);

// Draws the symbol centred in `rect`. An unknown name draws nothing.
void paint(QPainter *painter, const QRectF &rect, const QString &name, const QColor &color, double pointSize);

// The symbol as an icon (for buttons and menus), at device pixel ratio 2.
QIcon icon(const QString &name, const QColor &color, double pointSize);

} // namespace gantrix::Symbols
