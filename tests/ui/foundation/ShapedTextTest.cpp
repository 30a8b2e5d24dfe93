// A text shaped once and kept must draw exactly what QPainter::drawText draws for the same text,
// font, box and flags, on every paint, and follow every change of them.
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/ShapedText.h"
#include "ui/platform/Symbols.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>

using namespace gantrix;

namespace {

// Renders through one fixed setup, so two images can differ only by what the callback draws.
// Callers work in logical coordinates on a 220 by 60 area whatever the ratio.
QImage paint(
    double ratio, const std::function<void(QPainter &)> &draw, Qt::LayoutDirection direction = Qt::LayoutDirectionAuto)
{
    // At ratio 2 the image has 440 by 120 pixels, and the device pixel ratio set next makes a box
    // at (4, 4) start at pixel (8, 8).
    QImage image(QSize(220, 60) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage has undefined contents. Without this fill, two identical drawings could compare
    // as different.
    image.fill(Qt::transparent);
    QPainter p(&image);
    // A widget's painter reads left to right; an image's by the text's own letters.
    p.setLayoutDirection(direction);
    p.setRenderHint(QPainter::TextAntialiasing);
    draw(p);
    return image;
}

// One set of inputs for a draw call. The first member only labels a failure, while the other four
// are what a kept text depends on and must notice when they change.
struct Case
{
    const char *what;
    QString text;
    GantrixType style;
    QRectF box;
    int flags;
};

} // namespace

TEST(ShapedText, DrawsWhatDrawTextDrawsAndFollowsEveryChange)
{
    // Far wider than the boxes it is used with, so it exercises clipping, drawing past the box
    // with TextDontClip, and word wrap.
    const QString longText = QStringLiteral("git push --force origin main, then a text far wider than its box");
    // The order matters. From "centred" on, four neighbouring cases each change one input: the box
    // is moved, then the font, the alignment and the text change. A kept result that overlooks one
    // of them would be drawn for the following case and fail there.
    const Case cases[] = {
        {"left, centred vertically", QStringLiteral("Overview"), GantrixType::pageTitle, QRectF(4, 4, 200, 40),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine},
        {"right", QStringLiteral("$1,234.56"), GantrixType::heroMetric, QRectF(0, 0, 210, 50),
            Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine},
        {"centred", QStringLiteral("12 commands"), GantrixType::detail, QRectF(10.5, 3.25, 120.5, 17.5),
            Qt::AlignCenter | Qt::TextSingleLine},
        {"the same, moved", QStringLiteral("12 commands"), GantrixType::detail, QRectF(30, 20, 120.5, 17.5),
            Qt::AlignCenter | Qt::TextSingleLine},
        {"the same, in a larger font", QStringLiteral("12 commands"), GantrixType::cardTitle,
            QRectF(30, 20, 120.5, 17.5), Qt::AlignCenter | Qt::TextSingleLine},
        {"the same, aligned left", QStringLiteral("12 commands"), GantrixType::cardTitle, QRectF(30, 20, 120.5, 17.5),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine},
        {"another text", QStringLiteral("13 commands"), GantrixType::cardTitle, QRectF(30, 20, 120.5, 17.5),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine},
        {"bottom, trailing spaces", QStringLiteral("ends in spaces   "), GantrixType::body, QRect(2, 2, 180, 50),
            Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine},
        {"top, monospaced", QStringLiteral("rm -rf ~/ && echo ok"), GantrixType::mono, QRectF(0, 0, 200, 30),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine},
        {"wider than its box: clipped", longText, GantrixType::bodyMedium, QRectF(6, 6, 90, 14),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine},
        {"wider than its box, not clipped", longText, GantrixType::badge, QRectF(6, 6, 90, 14),
            Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip},
        {"a line separator: two lines", QStringLiteral("first") + QChar(0x2028) + QStringLiteral("second"),
            GantrixType::detail, QRectF(0, 0, 200, 60), Qt::AlignHCenter | Qt::AlignVCenter},
        {"two lines in a box for one", QStringLiteral("first") + QChar(0x2028) + QStringLiteral("second"),
            GantrixType::detail, QRectF(0, 0, 200, 12), Qt::AlignLeft | Qt::AlignTop},
        {"tabs, handed to drawText", QStringLiteral("a\tb\tc"), GantrixType::body, QRectF(0, 0, 200, 30),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine},
        {"word wrap, handed to drawText", longText, GantrixType::body, QRectF(0, 0, 200, 60),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap},
        {"right to left text", QString::fromUtf8("שלום עולם"), GantrixType::body, QRectF(0, 0, 200, 30),
            Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine},
        {"right to left text ending in spaces, right", QString::fromUtf8("שלום עולם  "), GantrixType::body,
            QRectF(0, 0, 200, 30), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine},
        {"justified, handed to drawText", QStringLiteral("two words"), GantrixType::body, QRectF(0, 0, 200, 30),
            Qt::AlignJustify | Qt::AlignVCenter | Qt::TextSingleLine},
        {"emoji", QString::fromUtf8("blocked \xF0\x9F\x9B\x91 claude-code"), GantrixType::body, QRectF(0, 0, 200, 30),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine},
    };
    // One kept text goes through every case in turn and back, at both scales and in both reading
    // directions of a painter, so each paint after the first of a case comes from what the
    // previous one kept.
    ShapedText kept;
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::LayoutDirectionAuto})
        for (const double ratio : {1.0, 2.0}) {
            // The second round takes the text from the last case back to the first, a change that
            // a single pass would not cover.
            for (int round = 0; round < 2; ++round) {
                for (const Case &c : cases) {
                    const QFont font = gantrixFont(c.style);
                    // The reference is painted afresh by QPainter with the same font, pen, box and
                    // flags, so no expected images have to be stored and the result does not
                    // depend on the fonts installed.
                    const QImage expected = paint(
                        ratio,
                        [&](QPainter &p) {
                            p.setFont(font);
                            // The pen is partly transparent, so glyphs painted twice would come
                            // out darker than in the reference. An opaque pen would hide that.
                            p.setPen(QColor(20, 30, 40, 200));
                            p.drawText(c.box, c.flags, c.text);
                        },
                        direction);
                    // The first paint follows a change of case, the second repeats the same inputs
                    // and so tests reuse of what was kept. Both must match the one reference.
                    for (int again = 0; again < 2; ++again) {
                        const QImage shown = paint(
                            ratio,
                            [&](QPainter &p) {
                                p.setFont(font);
                                p.setPen(QColor(20, 30, 40, 200));
                                kept.draw(&p, c.box, c.flags, c.text);
                            },
                            direction);
                        // Compares whole images with no tolerance, so a shift of a fraction of a
                        // pixel that alters the antialiasing fails. Nineteen cases, two paints,
                        // two rounds, two ratios and two directions make 304 comparisons.
                        EXPECT_TRUE(shown == expected) << c.what << " at " << ratio << "x, paint " << again + 1
                                                       << ", direction " << int(direction);
                    }
                }
            }
        }
}

TEST(ShapedText, NoPenOrNoTextDrawsNothing)
{
    ShapedText kept;
    // An empty callback gives the untouched canvas at the same ratio, which is what both calls
    // below must leave behind.
    const QImage blank = paint(2, [](QPainter &) {});
    EXPECT_TRUE(paint(2, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        kept.draw(&p, QRectF(0, 0, 200, 30), Qt::AlignLeft, QStringLiteral("hidden"));
    }) == blank);
    // Uses the same kept object after the call without a pen, so the earlier text must not
    // reappear when a null string is asked for.
    EXPECT_TRUE(
        paint(2, [&](QPainter &p) { kept.draw(&p, QRectF(0, 0, 200, 30), Qt::AlignLeft, QString()); }) == blank);
}

// A hollow symbol keeps its rim between paints: drawn at a second place, it must be drawn there,
// as it is when nothing was kept.
TEST(Symbols, AKeptHollowSymbolIsDrawnWhereItIsAsked)
{
    // Only the box varies between calls. Name, colour and size stay the same, so a rim kept from
    // one call is a candidate for reuse in the next.
    const auto draw = [](const QRectF &box) {
        return paint(2, [&](QPainter &p) { Symbols::paint(&p, box, QStringLiteral("folder"), Qt::black, 14); });
    };
    const QRectF first(0, 0, 30, 30);
    // Starts at a half coordinate, which at ratio 2 falls on the whole pixel 241. The box lies
    // clear of the first one, which ends at pixel 59.
    const QRectF second(120.5, 20, 30, 30);
    // Draws at both places before repeating either. Each repeat then follows a drawing at the
    // other place, and a position kept along with the rim would show as a difference.
    const QImage atFirst = draw(first);
    const QImage atSecond = draw(second);
    EXPECT_TRUE(draw(first) == atFirst);
    EXPECT_TRUE(draw(second) == atSecond);
    // Counts the pixels with any opacity inside a box. QImage::pixel takes device pixels and
    // ignores the ratio, so the box is doubled first: the second one becomes 60 by 60 pixels at
    // (241, 40).
    const auto inked = [](const QImage &image, const QRectF &box) {
        int n = 0;
        const QRect px = QRectF(box.topLeft() * 2, box.size() * 2).toAlignedRect();
        for (int y = px.top(); y <= px.bottom(); ++y)
            for (int x = px.left(); x <= px.right(); ++x)
                n += qAlpha(image.pixel(x, y)) > 0;
        return n;
    };
    EXPECT_GT(inked(atSecond, second), 20);
    // Equal images alone would not reveal a symbol drawn in the wrong place each time, so the
    // first box must be empty when only the second was asked for.
    EXPECT_EQ(inked(atSecond, first), 0);
}
