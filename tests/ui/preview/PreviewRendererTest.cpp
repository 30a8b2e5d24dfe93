/*
 * Renders small probe widgets through PreviewRenderer, loads the saved PNG files and judges them
 * by their size and by single pixels. A test hands over a factory that builds the view, a size in
 * points, a colour variant, a restore callback and a path. The expected pixel size is twice the
 * point size, so a 50 x 40 render must load as 100 x 80. The callbacks capture locals of the test
 * by reference and count their calls, which pins when the renderer restores state: once before the
 * view is built and again afterwards, with one call more for a fitted render.
 */
#include "ui/platform/Appearance.h"
#include "ui/preview/PreviewRenderer.h"
#include "support/TestSupport.h"
#include "ui/foundation/GantrixTheme.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

using namespace gantrix;

namespace {
// Fills itself with the window background token, except a transparent 10-pt corner square,
// and asks for a fixed natural size.
class Probe : public QWidget
{
public:
    explicit Probe(QSize natural = QSize(300, 180))
        : m_natural(natural)
    { }
    QSize sizeHint() const override { return m_natural; }
    QSize laidOut;

protected:
    void paintEvent(QPaintEvent *) override
    {
        laidOut = size();
        QPainter p(this);
        QRegion r(rect());
        // The corner is cut out of the clip, so the fill cannot reach it and the image keeps its
        // own background there. Pixel (2, 2) of a render is point (1, 1), well inside this square.
        r -= QRegion(0, 0, 10, 10);
        p.setClipRegion(r);
        p.fillRect(rect(), GantrixTheme::windowBg().resolve(this));
    }

private:
    QSize m_natural;
};

// A file that is missing or is no image gives a null QImage, and the conversion keeps it null.
// Callers see that through isNull() or as a size of 0 x 0.
QImage load(const QString &path)
{
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
}
} // namespace

TEST(PreviewRenderer, VariantsAreDarkThenLight)
{
    const auto &v = PreviewRenderer::variants();
    // ASSERT ends the test here on a wrong count, before v[0] and v[1] could reach past the end.
    ASSERT_EQ(v.size(), 2);
    EXPECT_EQ(v[0].prefix, "dark");
    EXPECT_TRUE(v[0].dark);
    EXPECT_EQ(v[1].prefix, "light");
    EXPECT_FALSE(v[1].dark);
}

TEST(PreviewRenderer, FixedRenderIsTwiceThePointSizeWithAlphaInTheVariantsColours)
{
    // The system is light; the dark variant must still resolve dark.
    Appearance::setSystemDarkForTesting(false);
    const QString dir = test::makeTempDir();
    QSize laidOut;
    int restores = 0;
    for (const auto &variant : PreviewRenderer::variants()) {
        restores = 0;
        const QString path = dir + "/" + variant.prefix + "-probe.png";
        PreviewRenderer::render(
            [&] {
                EXPECT_EQ(restores, 1) << "restoreState runs before the view is built";
                auto *w = new Probe;
                QObject::connect(w, &QObject::destroyed, [] {});
                return w;
            },
            QSizeF(1040, 700), variant, [&] { ++restores; }, path);
        // One call came before the factory ran and one after it; the fitted render further down
        // makes three.
        EXPECT_EQ(restores, 2);
        const QImage img = load(path);
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.size(), QSize(2080, 1400));
        EXPECT_TRUE(img.hasAlphaChannel());
        EXPECT_EQ(qAlpha(img.pixel(2, 2)), 0) << "unpainted corner stays transparent";
        const QColor expected = variant.dark ? GantrixTheme::windowBg().dark : GantrixTheme::windowBg().light;
        // Pixel (1000, 700) is point (500, 350), outside the probe's natural 300 x 180. It has the
        // background colour only if the view was stretched to the requested size.
        EXPECT_EQ(QColor(img.pixel(1000, 700)).rgb(), expected.rgb()) << variant.prefix.toStdString();
        // Exactly the given size, whatever the view would like.
        EXPECT_EQ(QColor::fromRgba(img.pixel(2079, 1399)).rgb(), expected.rgb());
    }
    // Takes the override away again, so that the forced light system does not carry over into
    // tests that run later.
    Appearance::setSystemDarkForTesting(std::nullopt);
}

TEST(PreviewRenderer, FittedRenderTakesTheFittingSizeAboveTheMinimum)
{
    const QString dir = test::makeTempDir();
    struct Case
    {
        QSize natural;
        QSizeF minimum;
        // The expected size is, for each axis, the larger of the natural size and the minimum,
        // doubled: 300 x 180 with a minimum of 320 x 220 gives 640 x 440. A height of zero still
        // gives an image one pixel high.
        QSize pixels;
        // Zero leaves the width to the hint. Otherwise this width replaces the hint's: 352 gives
        // 704 pixels for a hint of 332 as well as 1195, until a minimum of 376 widens the image to
        // 752.
        int fixedWidth = 0;
    } cases[] = {
        {QSize(300, 180), QSizeF(320, 220), QSize(640, 440)},
        {QSize(471, 612), QSizeF(456, 0), QSize(942, 1224)},
        {QSize(200, 1800), QSizeF(100, 100), QSize(400, 3600)}, // taller than the 1400-pt start
        {QSize(0, 0), QSizeF(10, 0), QSize(20, 1)},
        // A fixed width wins over the hint of what the view holds, narrower or wider.
        {QSize(332, 515), QSizeF(320, 220), QSize(704, 1030), 352},
        {QSize(1195, 515), QSizeF(320, 220), QSize(704, 1030), 352},
        {QSize(1195, 515), QSizeF(376, 220), QSize(752, 1030), 352},
    };
    for (const auto &c : cases) {
        int restores = 0;
        const QString path = dir + "/fitted.png";
        // The cases share one file name. Without the removal, a render that wrote nothing would be
        // measured by the image of the case before it.
        QFile::remove(path);
        PreviewRenderer::renderFitted(
            [&] {
                auto *probe = new Probe(c.natural);
                if (c.fixedWidth > 0)
                    probe->setFixedWidth(c.fixedWidth);
                return probe;
            },
            c.minimum, PreviewRenderer::variants()[1], [&] { ++restores; }, path);
        EXPECT_EQ(restores, 3);
        const QImage img = load(path);
        EXPECT_EQ(img.size(), c.pixels) << c.natural.width() << "x" << c.natural.height() << " fixed " << c.fixedWidth;
        // Of the cases above, the last one gets in here: 752 pixels against 704 leave a margin of
        // 24. Pixels 23 and 728 must then be transparent, and 24 and 727 painted.
        if (c.fixedWidth > 0 && img.width() > 2 * c.fixedWidth) {
            // Held at a wider minimum, the view sits in the middle.
            const int margin = (img.width() - 2 * c.fixedWidth) / 2;
            const int y = img.height() / 2;
            EXPECT_EQ(qAlpha(img.pixel(margin - 1, y)), 0);
            EXPECT_EQ(qAlpha(img.pixel(margin, y)), 255);
            EXPECT_EQ(qAlpha(img.pixel(img.width() - margin - 1, y)), 255);
            EXPECT_EQ(qAlpha(img.pixel(img.width() - margin, y)), 0);
        }
    }
}

TEST(PreviewRenderer, MissingDirectoryLeavesNoFileAndReplacesExisting)
{
    const QString dir = test::makeTempDir();
    const QString missing = dir + "/no/such/dir/x.png";
    // The empty restore callback is allowed. The renderer must come back without creating the
    // missing directories or the file.
    PreviewRenderer::render([] { return new Probe; }, QSizeF(50, 50), PreviewRenderer::variants()[0], {}, missing);
    EXPECT_FALSE(QFile::exists(missing));

    const QString existing = dir + "/x.png";
    {
        // The inner block closes the file before the render has to replace it.
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a png");
    }
    PreviewRenderer::render([] { return new Probe; }, QSizeF(50, 40), PreviewRenderer::variants()[0], {}, existing);
    // Leftover junk would load as a null image of size 0 x 0, so this size proves that the old
    // content was replaced.
    EXPECT_EQ(load(existing).size(), QSize(100, 80));
}

// A store change made by the restore after the wait rebuilds rows (as the protection dial does
// when its mode or policy arrive): the image shows them laid out, not at their unplaced size.
TEST(PreviewRenderer, RowsAddedByTheLastRestoreAreLaidOutInTheImage)
{
    const QString dir = test::makeTempDir();
    for (bool fitted : {false, true}) {
        // The two callbacks work together through these pointers: make stores the column, and a
        // later restore puts the row into it.
        QWidget *column = nullptr;
        Probe *row = nullptr;
        int restores = 0;
        const PreviewRenderer::ViewFactory make = [&] {
            column = new QWidget;
            auto *inner = new QVBoxLayout(column);
            inner->setContentsMargins(0, 0, 0, 0);
            // The stretch takes up the spare height, so a row inserted above it keeps the 40
            // points of its hint.
            inner->addStretch(1);
            return column;
        };
        const PreviewRenderer::RestoreState restore = [&] {
            // The last restore comes after the last wait.
            if (++restores == (fitted ? 3 : 2)) {
                row = new Probe(QSize(200, 40));
                static_cast<QVBoxLayout *>(column->layout())->insertWidget(0, row);
            }
        };
        const QString path = dir + (fitted ? "/fitted.png" : "/fixed.png");
        if (fitted)
            PreviewRenderer::renderFitted(make, QSizeF(320, 220), PreviewRenderer::variants()[0], restore, path);
        else
            PreviewRenderer::render(make, QSizeF(320, 220), PreviewRenderer::variants()[0], restore, path);
        ASSERT_NE(row, nullptr) << "fitted " << fitted;
        const QImage img = load(path);
        // The row asks for 200 points of width, so point (300, 20) is painted only once the layout
        // has widened it. Point (300, 60) lies below the row, where nothing paints.
        EXPECT_EQ(qAlpha(img.pixel(2 * 300, 2 * 20)), 255) << "fitted " << fitted << ": the row spans the width";
        EXPECT_EQ(qAlpha(img.pixel(2 * 300, 2 * 60)), 0) << "fitted " << fitted << ": and is 40 points high";
    }
}
