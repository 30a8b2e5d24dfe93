// The pictures that cards, the activity curve and the shared shapes keep between paints: a copy
// must show exactly what painting afresh shows, and everything that changes the picture (size,
// appearance, scale, data, hover) must make a new one.
#include "ui/platform/Appearance.h"
#include "ui/foundation/ActivitySparkline.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/Painting.h"
#include "ui/foundation/TrayCard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace gantrix;

namespace {

QImage render(QWidget &widget, bool dark, double ratio = 2)
{
    Appearance::setWidgetAppearance(&widget, dark);
    widget.ensurePolished();
    if (widget.layout())
        widget.layout()->activate();
    QImage image((QSizeF(widget.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    widget.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The largest difference of any channel of any pixel (images of one size).
int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            most = std::max({most, std::abs(qRed(ra[x]) - qRed(rb[x])), std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                std::abs(qBlue(ra[x]) - qBlue(rb[x])), std::abs(qAlpha(ra[x]) - qAlpha(rb[x]))});
        }
    }
    return most;
}

std::unique_ptr<TrayCard> makeCard(QSize size)
{
    auto card = std::make_unique<TrayCard>(cards::kPadded);
    auto *header = new QLabel(QStringLiteral("Header"));
    header->setFixedHeight(24);
    card->setHeader(header);
    card->contentLayout()->addWidget(new QWidget);
    card->resize(size);
    return card;
}

QList<SparkPoint> points(double lastValue, const QString &lastLabel = QStringLiteral("3 cmds"))
{
    QList<SparkPoint> out;
    for (int i = 0; i < 8; ++i) {
        SparkPoint p;
        p.id = QString::number(i);
        p.date = 1'700'000'000 + 3600.0 * i;
        p.value = i == 7 ? lastValue : 10 + 7 * (i % 3);
        p.label = i == 7 ? lastLabel : QStringLiteral("1 cmd");
        if (i == 4)
            p.tone = SoftTone::danger;
        out.append(p);
    }
    return out;
}

} // namespace

// Each change, made to a card that already holds a picture, must look exactly like a new card
// made in the new state, and unlike the old picture.
TEST(TrayCardCache, EveryChangeOfThePictureMakesANewOne)
{
    struct Case
    {
        const char *name;
        QSize size;
        bool dark;
        double ratio;
    };
    const Case base{"base", QSize(260, 140), true, 2};
    const Case cases[] = {
        {"wider", QSize(300, 140), true, 2},
        {"taller", QSize(260, 180), true, 2},
        {"light", QSize(260, 140), false, 2},
        {"1x", QSize(260, 140), true, 1},
        {"3x", QSize(260, 140), true, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto card = makeCard(base.size);
        const QImage before = render(*card, base.dark, base.ratio);
        card->resize(c.size);
        const QImage after = render(*card, c.dark, c.ratio);
        auto fresh = makeCard(c.size);
        EXPECT_EQ(largestDifference(after, render(*fresh, c.dark, c.ratio)), 0);
        if (c.ratio == base.ratio) {
            EXPECT_GT(largestDifference(after, before), 0);
        }
    }
}

TEST(TrayCardCache, AnUnchangedCardIsCopiedNotRedrawn)
{
    auto card = makeCard(QSize(260, 140));
    const QImage first = render(*card, false);
    const int renders = card->backgroundRenders();
    EXPECT_EQ(largestDifference(render(*card, false), first), 0);
    EXPECT_EQ(card->backgroundRenders(), renders);
    // The inner card's shadow is part of the tray's picture: a header of another height moves it.
    auto *header = new QLabel(QStringLiteral("Taller header"));
    header->setFixedHeight(40);
    card->setHeader(header);
    const QImage moved = render(*card, false);
    EXPECT_GT(card->backgroundRenders(), renders);
    EXPECT_GT(largestDifference(moved, first), 0);
}

// A card around hundreds of rows would keep a picture of tens of MB and make it anew at every
// height its list takes: it keeps a short picture instead, copied at any height, that looks as
// painting the whole card directly does.
TEST(TrayCardCache, ATallCardCopiesAShortPictureAtEveryHeight)
{
    auto card = makeCard(QSize(700, 3000));
    const QImage first = render(*card, false);
    const int renders = card->backgroundRenders();
    EXPECT_EQ(largestDifference(render(*card, false), first), 0);
    card->resize(700, 2400);
    const QImage shorter = render(*card, false);
    EXPECT_EQ(card->backgroundRenders(), renders);
    // Its ends look as a small card's do.
    auto small = makeCard(QSize(700, 300));
    const QImage top = render(*small, false);
    const int w = top.width();
    EXPECT_EQ(largestDifference(shorter.copy(0, 0, w, 200), top.copy(0, 0, w, 200)), 0);
    EXPECT_EQ(
        largestDifference(shorter.copy(0, shorter.height() - 200, w, 200), top.copy(0, top.height() - 200, w, 200)), 0);
}

// What a stretched picture shows at each height, scale and appearance is what the same picture
// painted directly shows (the painter's clip keeps the shapes from their cached stamps).
TEST(CachedPainting, AStretchedPictureMatchesPaintingItWhole)
{
    const auto picture = [](QPainter *p, QSizeF size, bool dark) {
        const QRectF r(QPointF(), size);
        Paint::fill(p, Paint::rounded(r, 16), GantrixTheme::trayBg().resolve(dark));
        Paint::shadow(p, r.adjusted(4, 30, -4, -20), 12, GantrixTheme::cardShadow().resolve(dark), 2, QPointF(0, 1));
        Paint::fill(p, Paint::rounded(r.adjusted(4, 30, -4, -20), 12), GantrixTheme::surface().resolve(dark));
        Paint::strokeInside(p, r, 16, GantrixTheme::borderSubtle().resolve(dark), 0.5);
    };
    Paint::LayerCache cache;
    int renders = 0;
    for (double ratio : {1.0, 2.0}) {
        for (bool dark : {false, true}) {
            for (int height : {90, 400, 1300, 1700, 1301}) {
                SCOPED_TRACE(testing::Message() << "x" << ratio << (dark ? " dark " : " light ") << height);
                const QSizeF size(300, height);
                QImage stretched((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
                stretched.setDevicePixelRatio(ratio);
                stretched.fill(QColor(200, 210, 220));
                QImage direct = stretched;
                {
                    QPainter p(&stretched);
                    cache.drawStretched(&p, size, dark, {}, 46, [&](QPainter *q, QSizeF s) { picture(q, s, dark); });
                }
                {
                    QPainter p(&direct);
                    p.setClipRect(QRectF(QPointF(), size));
                    picture(&p, size, dark);
                }
                EXPECT_LE(largestDifference(stretched, direct), 2);
                // A new height draws nothing anew, once the shapes are too tall to stamp (as they
                // would be in the whole picture).
                if (height > 1300) {
                    EXPECT_EQ(cache.renders(), renders);
                }
                renders = cache.renders();
            }
        }
    }
}

// A copy must match painting afresh, which the painter does when it has a clip of its own.
TEST(CachedPainting, SharedShapesCopyWhatDirectPaintingDraws)
{
    const QColor ink = QColor::fromRgbF(0.1f, 0.3f, 0.8f, 0.6f);
    const std::function<void(QPainter *, QPointF)> shapes[] = {
        [&](QPainter *p, QPointF at) { Paint::fill(p, Paint::rounded(QRectF(at, QSizeF(40, 18)), 6), ink); },
        [&](QPainter *p, QPointF at) { Paint::fill(p, Paint::capsule(QRectF(at, QSizeF(52, 20))), ink); },
        [&](QPainter *p, QPointF at) { Paint::strokeInside(p, QRectF(at, QSizeF(40, 18)), 6, ink, 0.5); },
        [&](QPainter *p, QPointF at) { Paint::strokeInside(p, QRectF(at, QSizeF(40, 18)), 6, ink, 1.25); },
        [&](QPainter *p, QPointF at) { Paint::shadow(p, QRectF(at, QSizeF(40, 18)), 6, ink, 2, QPointF(0, 1)); },
    };
    const QPointF places[] = {{4, 4}, {4.25, 5.5}, {7.5, 4.75}, {4, 4}};
    for (double ratio : {1.0, 2.0}) {
        for (std::size_t s = 0; s < std::size(shapes); ++s) {
            for (const QPointF &at : places) {
                SCOPED_TRACE(testing::Message() << "shape " << s << " at " << at.x() << "," << at.y() << " x" << ratio);
                QImage copied(QSize(64, 36) * int(ratio), QImage::Format_ARGB32_Premultiplied);
                copied.setDevicePixelRatio(ratio);
                copied.fill(QColor(240, 240, 240));
                QImage direct = copied;
                {
                    QPainter p(&copied);
                    shapes[s](&p, at);
                }
                {
                    QPainter p(&direct);
                    p.setClipRect(QRectF(0, 0, 64, 36));
                    shapes[s](&p, at);
                }
                // Blending a copy may round a step or two apart from blending on the spot.
                EXPECT_LE(largestDifference(copied, direct), 2);
                QImage plain = copied;
                plain.fill(QColor(240, 240, 240));
                EXPECT_GT(largestDifference(copied, plain), 0);
            }
        }
    }
}

TEST(SparklineCache, HoverDataAndAppearanceRedrawWhatChanged)
{
    ActivitySparklineView view(points(30), 90, true);
    view.resize(320, 90);
    const QImage rest = render(view, true);
    const int renders = view.curveRenders();

    // Unchanged: copied.
    EXPECT_EQ(largestDifference(render(view, true), rest), 0);
    EXPECT_EQ(view.curveRenders(), renders);

    // Hover draws the marker, the larger dot and the tooltip; leaving brings the rest back.
    view.hoverAt(view.width() / 2.0);
    ASSERT_TRUE(view.hoveredIndex().has_value());
    EXPECT_GT(largestDifference(render(view, true), rest), 0);
    view.clearHover();
    EXPECT_EQ(largestDifference(render(view, true), rest), 0);

    // New texts alone (a tooltip's) leave the curve's picture as it is.
    const int beforeTexts = view.curveRenders();
    view.setPoints(points(30, QStringLiteral("4 cmds")));
    EXPECT_EQ(largestDifference(render(view, true), rest), 0);
    EXPECT_EQ(view.curveRenders(), beforeTexts);

    // A new value moves the curve; the picture is the one a new view draws.
    view.setPoints(points(45));
    const QImage moved = render(view, true);
    EXPECT_GT(largestDifference(moved, rest), 0);
    ActivitySparklineView fresh(points(45), 90, true);
    fresh.resize(320, 90);
    EXPECT_EQ(largestDifference(moved, render(fresh, true)), 0);

    // Appearance and width.
    EXPECT_EQ(largestDifference(render(view, false), render(fresh, false)), 0);
    EXPECT_GT(largestDifference(render(view, false), moved), 0);
    view.resize(280, 90);
    fresh.resize(280, 90);
    EXPECT_EQ(largestDifference(render(view, true), render(fresh, true)), 0);
}

// An axis made without points is 0 pt tall; given points, its layout must make room for the
// labels (and take it back when the points go).
TEST(ActivityTimeAxis, ItsLayoutFollowsWhetherItHasLabels)
{
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto *axis = new ActivityTimeAxis({}, 4);
    column->addWidget(axis);
    column->addStretch(1);
    host.resize(320, 200);
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(axis->height(), 0);

    axis->setPoints(points(30));
    QApplication::processEvents();
    ASSERT_FALSE(axis->labels().isEmpty());
    EXPECT_GT(axis->height(), 0);
    EXPECT_EQ(axis->height(), axis->sizeHint().height());

    axis->setPoints({});
    QApplication::processEvents();
    EXPECT_EQ(axis->height(), 0);
}

// A sweep drops the stamps not copied since the sweep before and keeps the others; a shape whose
// stamp was dropped is drawn again exactly as before.
TEST(CachedPainting, SweepsDropOnlyTheStampsLeftUncopied)
{
    const QColor ink = QColor::fromRgbF(0.1f, 0.3f, 0.8f, 0.6f);
    const auto draw = [&](QSizeF size) {
        QImage image(QSize(80, 48), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(240, 240, 240));
        QPainter p(&image);
        Paint::fill(&p, Paint::rounded(QRectF(QPointF(4.25, 4.5), size), 6), ink);
        return image;
    };
    const auto emptied = [] {
        Paint::dropIdleStamps();
        Paint::dropIdleStamps();
        return Paint::stampPixels() == 0;
    };
    ASSERT_TRUE(emptied());

    const QImage first = draw(QSizeF(40, 18));
    const qsizetype a = Paint::stampPixels();
    ASSERT_GT(a, 0);
    EXPECT_EQ(Paint::dropIdleStamps(), 0); // copied since it was made
    const QImage second = draw(QSizeF(60, 30));
    const qsizetype b = Paint::stampPixels() - a;
    ASSERT_GT(b, a);
    draw(QSizeF(40, 18));
    EXPECT_EQ(Paint::dropIdleStamps(), 0);
    EXPECT_EQ(Paint::stampPixels(), a + b);
    draw(QSizeF(40, 18));
    EXPECT_EQ(Paint::dropIdleStamps(), 1);
    EXPECT_EQ(Paint::stampPixels(), a);
    EXPECT_EQ(largestDifference(draw(QSizeF(60, 30)), second), 0);
    EXPECT_EQ(largestDifference(draw(QSizeF(40, 18)), first), 0);
    EXPECT_EQ(Paint::stampPixels(), a + b);

    EXPECT_TRUE(emptied());
}
