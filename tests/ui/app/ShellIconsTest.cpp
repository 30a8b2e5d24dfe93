/*
 * Draws the tray symbols into 44-pixel images and judges them by their pixels. The first test
 * renders each bare symbol and compares the raw image bytes for distinctness. The second paints
 * each symbol with its halo onto solid panel colours and counts the pixels that contrast enough,
 * using the two helper functions between the tests. Both save their pictures as PNG artefacts for
 * a person to look at.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSet>

#include <cmath>

#include "ui/app/ShellIcons.h"
#include "ui/foundation/GantrixTheme.h"
#include "support/TestSupport.h"

using namespace gantrix;

// The tray must tell its five states apart at a glance: each symbol draws something, and no
// two draw the same picture.
TEST(ShellIcons, EveryTraySymbolDrawsADistinctShape)
{
    const QStringList symbols = {QStringLiteral("shield.checkered"), QStringLiteral("lock.shield.fill"),
        QStringLiteral("shield.lefthalf.filled"), QStringLiteral("shield.slash"),
        QStringLiteral("exclamationmark.shield.fill")};
    QSet<QByteArray> seen;
    for (const QString &symbol : symbols) {
        const QImage image = shellicons::render(symbol, Qt::black, 44);
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) > 128;
        // At least a tenth of the square must be more than half opaque: 44 * 44 / 10 is 193 in
        // integer arithmetic, so 194 pixels pass.
        EXPECT_GT(opaque, 44 * 44 / 10) << symbol.toStdString();
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "corners stay transparent";
        image.save(test::artefactDir(QStringLiteral("app")) + u'/' + symbol + QStringLiteral(".png"));
        // The byte array copies the pixels, so the set stays valid after the image is gone. Two
        // identical drawings would collapse into one entry and make the set smaller than the
        // symbol list.
        seen.insert(QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));
    }
    EXPECT_EQ(seen.size(), symbols.size());
}

namespace {

// WCAG relative luminance: each channel is made linear before weighting, so black gives 0 and
// white gives 1.
double luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The order of the arguments does not matter, because the lighter colour goes on top. Black
// against white gives 1.05 / 0.05 = 21, and equal colours give 1.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// The tray icon on a light and on a dark panel, whatever the desktop's palette says: a good share
// of its pixels stand out from the panel by at least 3:1 (the contrast asked of icons).
TEST(ShellIcons, TrayIconReadsOnLightAndDarkPanels)
{
    const QColor panels[] = {QColor(0x1e, 0x1e, 0x1e), QColor(0xf6, 0xf5, 0xf4), QColor(0x30, 0x30, 0x30)};
    const QStringList symbols = {QStringLiteral("shield.checkered"), QStringLiteral("lock.shield.fill"),
        QStringLiteral("shield.lefthalf.filled"), QStringLiteral("shield.slash"),
        QStringLiteral("exclamationmark.shield.fill")};
    for (const bool darkScheme : {false, true}) {
        // Glyph and halo take the ink of opposite schemes, so when the glyph is close to the
        // panel's shade the halo can still stand out.
        const QColor glyph = GantrixTheme::ink().resolve(darkScheme);
        const QColor halo = GantrixTheme::ink().resolve(!darkScheme);
        for (const QString &symbol : symbols) {
            const QImage icon = shellicons::renderWithHalo(symbol, glyph, halo, 44);
            for (const QColor &panel : panels) {
                QImage onPanel(icon.size(), QImage::Format_ARGB32);
                onPanel.fill(panel);
                // The temporary painter ends with this statement, so painting has finished before
                // the pixels are read and saved.
                QPainter(&onPanel).drawImage(0, 0, icon);
                int standing = 0;
                for (int y = 0; y < onPanel.height(); ++y)
                    for (int x = 0; x < onPanel.width(); ++x)
                        standing += contrast(onPanel.pixelColor(x, y), panel) >= 3.0;
                // Bare panel pixels have a contrast of 1 and are not counted. More than 44 * 44 /
                // 8 = 242 pixels must come from the glyph or its halo.
                EXPECT_GT(standing, 44 * 44 / 8) << symbol.toStdString() << " on " << panel.name().toStdString()
                                                 << (darkScheme ? " (dark scheme)" : " (light scheme)");
                // Dropping the first character removes the # from the colour name, so #1e1e1e ends
                // the file name as 1e1e1e.
                onPanel.save(test::artefactDir(QStringLiteral("app")) + QStringLiteral("/tray-") + symbol
                    + (darkScheme ? "-darkscheme-" : "-lightscheme-") + panel.name().mid(1) + QStringLiteral(".png"));
            }
        }
    }
}
