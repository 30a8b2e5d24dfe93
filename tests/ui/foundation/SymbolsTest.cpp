#include "platform/Fonts.h"
#include "platform/Symbols.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QSet>

using namespace gantrix;

TEST(Symbols, EveryNameDrawsAGlyphOfTheIconFont)
{
    const QRawFont raw = QRawFont::fromFont(Symbols::font(12));
    ASSERT_TRUE(raw.isValid());
    EXPECT_EQ(raw.familyName(), Fonts::symbolFamily());
    const QStringList names = Symbols::names();
    EXPECT_GE(names.size(), 70);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << "one row per name";
    for (const QString &name : names) {
        const auto glyph = Symbols::lookup(name);
        ASSERT_TRUE(glyph.has_value()) << name.toStdString();
        EXPECT_TRUE(raw.supportsCharacter(glyph->codepoint)) << name.toStdString();
        QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            Symbols::paint(&p, QRectF(0, 0, 64, 64), name, Qt::black, 24);
        }
        int inked = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                inked += qAlpha(img.pixel(x, y)) > 128;
        EXPECT_GT(inked, 20) << "blank symbol " << name.toStdString();
    }
}

TEST(Symbols, FilledNamesFallBackAndUnknownNamesDrawNothing)
{
    EXPECT_EQ(Symbols::lookup("folder.fill")->codepoint, Symbols::lookup("folder")->codepoint);
    EXPECT_TRUE(Symbols::lookup("trash.fill").has_value());
    EXPECT_FALSE(Symbols::lookup("no.such.symbol").has_value());
    EXPECT_FALSE(Symbols::lookup("").has_value());
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        Symbols::paint(&p, QRectF(0, 0, 32, 32), "no.such.symbol", Qt::black, 20);
    }
    EXPECT_EQ(img, [] {
        QImage e(32, 32, QImage::Format_ARGB32_Premultiplied);
        e.fill(Qt::transparent);
        return e;
    }());
}
