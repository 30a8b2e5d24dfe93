#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace gantrix::shellicons {

// The tray's status symbols ("shield.checkered", "lock.shield.fill", "shield.lefthalf.filled",
// "shield.slash", "exclamationmark.shield.fill") drawn as vector shields in one colour. The
// icon font has one glyph for two of these states; a tray icon must tell all five apart at
// 16 px. An unknown name gives a plain shield outline.
QIcon icon(const QString &symbol, const QColor &color, int logicalSize = 22);
QImage render(const QString &symbol, const QColor &color, int pixels);

// The tray icon: the symbol in `glyph` inside a thin halo of `halo`. The panel's own colour is
// unknown (GNOME's top bar is dark under a light desktop palette), so the icon carries both: the
// glyph reads on a panel of the other tone, the halo on one of the glyph's own.
QIcon trayIcon(const QString &symbol, const QColor &glyph, const QColor &halo, int logicalSize = 22);
QImage renderWithHalo(const QString &symbol, const QColor &glyph, const QColor &halo, int pixels);

} // namespace gantrix::shellicons
