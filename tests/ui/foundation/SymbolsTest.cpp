/*
 * Checks the icon table against the font behind it and against the pixels that reach the screen.
 * Symbols::lookup turns a name into a code point, and Symbols::paint draws it centred on nothing
 * but the box, colour and size it is given. The tests paint onto transparent images and count
 * pixels by their alpha, so a blank glyph, or two names that look alike, fails even when the table
 * itself is consistent.
 */
#include "ui/platform/Fonts.h"
#include "ui/platform/Symbols.h"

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
    // Qt silently substitutes another family when the requested one is not loaded, and a
    // substitute could pass the validity check above.
    EXPECT_EQ(raw.familyName(), Fonts::symbolFamily());
    const QStringList names = Symbols::names();
    EXPECT_GE(names.size(), 70);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << "one row per name";
    for (const QString &name : names) {
        const auto glyph = Symbols::lookup(name);
        // Must be an assertion that ends the test, since the optional is dereferenced on the next
        // line.
        ASSERT_TRUE(glyph.has_value()) << name.toStdString();
        EXPECT_TRUE(raw.supportsCharacter(glyph->codepoint)) << name.toStdString();
        QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            Symbols::paint(&p, QRectF(0, 0, 64, 64), name, Qt::black, 24);
        }
        int inked = 0;
        // Counts only pixels more than half opaque, so a faint antialiased smear does not pass for
        // a glyph.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                inked += qAlpha(img.pixel(x, y)) > 128;
        EXPECT_GT(inked, 20) << "blank symbol " << name.toStdString();
    }
}

TEST(Symbols, FilledNamesFallBackAndUnknownNamesDrawNothing)
{
    // The filled name shares its code point with the plain one, so the two can differ only in how
    // they are painted.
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

namespace {
QImage rendered(const QString &name)
{
    QImage img(48, 48, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    Symbols::paint(&p, QRectF(0, 0, 48, 48), name, Qt::black, 18);
    return img;
}

// Compares opacity alone, which is enough because both images are painted in black. The threshold
// of 96 out of 255 ignores small antialiasing differences. Both images must have the same size, as
// the loops follow the first.
int differingPixels(const QImage &a, const QImage &b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))) > 96;
    return n;
}
} // namespace

// Names one view shows for two states of one control, or on two rows side by side: each pair
// must tell itself apart on screen, not only in the table.
TEST(Symbols, NamesShownForDifferentStatesOrRowsDrawApart)
{
    const struct
    {
        const char *a, *b, *where;
    } pairs[] = {
        {"folder", "folder.fill", "project group closed / open"},
        {"pin", "pin.fill", "project group pinned, closed / open"},
        {"pin", "folder", "pinned / unpinned project"},
        {"pin.fill", "folder.fill", "pinned / unpinned open project"},
        {"pin", "pin.fill", "workspace pin button unpinned / pinned"},
        {"menubar.rectangle", "macwindow", "General settings rows"},
        {"lock.fill", "lock.open", "autonomy dial pinned / free"},
        {"shield.lefthalf.filled", "checkmark.shield", "sidebar status approval / idle"},
    };
    for (const auto &pair : pairs) {
        const QImage a = rendered(pair.a), b = rendered(pair.b);
        EXPECT_GT(differingPixels(a, b), 40) << pair.a << " and " << pair.b << " draw alike (" << pair.where << ")";
    }
}

TEST(Symbols, HollowFormKeepsTheFilledSilhouette)
{
    // The plain form is the rim of the filled one: nothing inked outside it, much less inside.
    for (const char *name : {"folder", "pin"}) {
        const QImage plain = rendered(name), filled = rendered(QString::fromLatin1(name) + ".fill");
        int plainInk = 0, filledInk = 0, outside = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) {
                // A pixel counts as ink above half opacity, but as outside only where the filled
                // form is fully transparent. The soft edge of the silhouette is therefore not
                // mistaken for an overrun.
                const bool p = qAlpha(plain.pixel(x, y)) > 128, f = qAlpha(filled.pixel(x, y)) > 128;
                plainInk += p;
                filledInk += f;
                outside += p && qAlpha(filled.pixel(x, y)) == 0;
            }
        EXPECT_EQ(outside, 0) << name;
        EXPECT_GT(plainInk, 20) << name;
        // Whole-number form of "less than 70 percent": with 300 filled pixels the plain form may
        // have at most 209.
        EXPECT_LT(plainInk * 10, filledInk * 7) << name;
    }
}
