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

} // namespace gantrix::shellicons
