/*
 * Renders the five tray symbols in black at size 44, checks each for enough ink and a transparent
 * corner, and collects their raw pixels in a set, where two equal pictures would merge and leave
 * fewer entries than symbols.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

#include "app/ShellIcons.h"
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
        // Integer division makes the bound 193, so at least 194 pixels must be more than half
        // opaque.
        EXPECT_GT(opaque, 44 * 44 / 10) << symbol.toStdString();
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "corners stay transparent";
        image.save(test::artefactDir(QStringLiteral("app")) + u'/' + symbol + QStringLiteral(".png"));
        // This QByteArray constructor copies the pixels, so the entry outlives the image.
        seen.insert(QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));
    }
    EXPECT_EQ(seen.size(), symbols.size());
}
