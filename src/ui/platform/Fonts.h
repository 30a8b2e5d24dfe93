#pragma once

#include <QFont>
#include <QString>

namespace gantrix::Fonts {

// Makes sure the app's families are available: Inter (text), JetBrains Mono (code),
// Material Icons (symbols). Fonts installed on the system are used as they are; a missing
// one is loaded from its Debian file when present. Safe to call often.
void ensureLoaded();

QString textFamily(); // "Inter"
QString monoFamily(); // "JetBrains Mono"
QString symbolFamily(); // "Material Icons"
// A sans family whose default digits all have one width, for styles that ask for
// monospaced digits (Qt 6.4 cannot switch on Inter's tabular figures).
QString tabularFamily();

// A font of `family` at `pixelSize` device-independent pixels (the design's points), with
// no fallback family substituted for a missing style.
QFont make(const QString &family, double pixelSize, QFont::Weight weight = QFont::Normal, double tracking = 0);

} // namespace gantrix::Fonts
