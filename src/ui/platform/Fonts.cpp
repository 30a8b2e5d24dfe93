/*
 * Finds the app's font families and builds QFont objects sized in pixels. The first call that
 * finds a QGuiApplication loads font files for families the system lacks, and make() and
 * tabularFamily() trigger that step themselves. The name functions only return constants, so a
 * caller that builds its own QFont from them needs ensureLoaded() first.
 */
#include "ui/platform/Fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include <QDir>
#include <QFileInfo>

namespace gantrix::Fonts {

namespace {
bool hasFamily(const QString &family)
{
    // Fontconfig may list a family once per foundry: "Nimbus Sans [urw]".
    for (QString f : QFontDatabase::families()) {
        const qsizetype bracket = f.indexOf(QLatin1String(" ["));
        if (bracket > 0)
            f.truncate(bracket);
        if (f.compare(family, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// An installed family wins and no file is added beside it. A directory that does not exist lists
// no files, so the family then simply stays missing.
void loadFilesIfMissing(const QString &family, const QStringList &dirs, const QStringList &patterns)
{
    if (hasFamily(family))
        return;
    for (const QString &dir : dirs) {
        const QFileInfoList files = QDir(dir).entryInfoList(patterns, QDir::Files);
        for (const QFileInfo &f : files)
            QFontDatabase::addApplicationFont(f.absoluteFilePath());
    }
}

// Compares only 0 with 1, since 1 is the digit that is usually narrower in proportional figures.
// Measuring four of each at 40 px makes a small difference show above the 0.01 tolerance.
bool digitsAreTabular(const QString &family)
{
    QFont f(family);
    f.setPixelSize(40);
    const QFontMetricsF fm(f);
    return qAbs(fm.horizontalAdvance(QStringLiteral("0000")) - fm.horizontalAdvance(QStringLiteral("1111"))) < 0.01;
}
} // namespace

void ensureLoaded()
{
    static bool done = false;
    // The font database needs a QGuiApplication. Returning before the flag is set lets a call made
    // too early be repeated with effect later.
    if (done || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    done = true;
    loadFilesIfMissing(
        QStringLiteral("Inter"), {QStringLiteral("/usr/share/fonts/opentype/inter")}, {QStringLiteral("Inter-*.otf")});
    loadFilesIfMissing(QStringLiteral("JetBrains Mono"), {QStringLiteral("/usr/share/fonts/truetype/jetbrains-mono")},
        {QStringLiteral("JetBrainsMono-*.ttf")});
    loadFilesIfMissing(QStringLiteral("Material Icons"),
        {QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont")},
        {QStringLiteral("MaterialIcons-Regular.ttf")});
}

QString textFamily()
{
    return QStringLiteral("Inter");
}

QString monoFamily()
{
    return QStringLiteral("JetBrains Mono");
}

QString symbolFamily()
{
    return QStringLiteral("Material Icons");
}

QString tabularFamily()
{
    // Chosen once and kept, as the search walks the whole font database.
    static const QString chosen = [] {
        ensureLoaded();
        // Helvetica-like first (closest to Inter), then DejaVu; JetBrains Mono always qualifies.
        for (const QString &candidate : {QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")}) {
            if (hasFamily(candidate) && digitsAreTabular(candidate))
                return candidate;
        }
        return monoFamily();
    }();
    return chosen;
}

QFont make(const QString &family, double pixelSize, QFont::Weight weight, double tracking)
{
    ensureLoaded();
    QFont f(family);
    f.setFamilies({family});
    // Point sizes go through the logical DPI; pick the one that lands on the wanted pixels.
    double dpi = 96.0;
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()); app && app->primaryScreen())
        dpi = app->primaryScreen()->logicalDotsPerInchY();
    // A point is 1/72 inch: 13 px at 96 dpi becomes 9.75 pt.
    f.setPointSizeF(pixelSize * 72.0 / dpi);
    f.setWeight(weight);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    // Tracking is in pixels added between letters, not a percentage.
    if (tracking != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return f;
}

} // namespace gantrix::Fonts
