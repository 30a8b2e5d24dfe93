// The popover window on desktops with and without a compositor: rounded and translucent, or
// opaque and cut to the same rounded shape.
#include "core/store/AppState.h"
#include "ui/menubar/MenuBarPopoverView.h"
#include "ui/menubar/MenuBarPopup.h"
#include "ui/platform/Appearance.h"
#include "ui/platform/WindowCompositing.h"
#include "support/CompositingTest.h"
#include "support/TestSupport.h"
#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/Painting.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QWindow>

#include <algorithm>

using namespace gantrix;

namespace {

// Each test runs once per mode, with GetParam() saying whether a compositor is present. Neither
// body sets the mode before building its popup, so the base fixture must have applied it by then.
class PopupCompositing : public test::CompositingTest
{
protected:
    // A fixture member, so it outlives the popups, which are locals of the test bodies and are
    // given its address.
    AppState m_store{false};
};

} // namespace

TEST_P(PopupCompositing, CornersAreRoundedSeeThroughOnlyWhenComposited)
{
    const bool translucent = GetParam();
    MenuBarPopup popup(&m_store);
    // Must precede showAt(): Qt then goes through showing the window, native handle included,
    // without putting it on the screen. windowHandle() and grab() below rely on that.
    popup.setAttribute(Qt::WA_DontShowOnScreen);
    popup.showAt(QRect(600, 0, 24, 24));
    QCoreApplication::processEvents();
    EXPECT_EQ(popup.isTranslucent(), translucent);
    EXPECT_EQ(popup.view()->hasRoundedBackground(), translucent);
    // The requested format is what the popover asked for, so the check does not depend on whether
    // the test platform grants an alpha channel.
    EXPECT_EQ(popup.windowHandle()->requestedFormat().hasAlpha(), translucent);

    QImage image;
    for (const bool dark : {true, false}) {
        // Both appearances are saved to look at, but image is overwritten on each pass, so the
        // pixel checks after the loop read the light one.
        Appearance::setWidgetAppearance(&popup, dark);
        image = popup.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        image.save(test::artefactDir("popover") + "/compositing-" + (dark ? "dark-" : "light-")
            + (translucent ? "translucent" : "opaque") + ".png");
    }
    // The same coordinates serve as image pixels and as points of the window mask, which agree at
    // a device pixel ratio of 1.
    const QPoint corners[]
        = {{0, 0}, {image.width() - 1, 0}, {0, image.height() - 1}, {image.width() - 1, image.height() - 1}};
    for (const QPoint c : corners) {
        if (translucent)
            EXPECT_EQ(qAlpha(image.pixel(c)), 0) << c.x() << "," << c.y();
        else
            EXPECT_FALSE(popup.mask().contains(c)) << "cut to the rounded card: " << c.x() << "," << c.y();
    }
    // An empty region means no mask is set. A translucent window rounds its corners through alpha
    // instead, which leaves the edges smooth.
    EXPECT_EQ(popup.mask().isEmpty(), translucent);
    if (!translucent) {
        // Guards the corner checks above: a mask that is empty or far too small would leave out
        // the corners as well.
        EXPECT_TRUE(popup.mask().contains(QPoint(image.width() / 2, 1)));
    }
    // Sampled six rows down at mid-width, clear of the rim and the corner curves. Alpha 201 to 254
    // passes as slightly see-through.
    const int middle = qAlpha(image.pixel(image.width() / 2, 6));
    if (translucent)
        EXPECT_TRUE(middle > 200 && middle < 255) << "the background is slightly see-through: " << middle;
    else
        EXPECT_EQ(middle, 255);
    popup.hide();

    // A compositor that starts or stops while the popover is closed is seen at the next opening.
    platform::setTranslucentWindowsSupportedForTesting(!translucent);
    // The same popup object is reused, so the mode has to be looked up again on opening: with the
    // parameter true, this second showing must be opaque and request no alpha.
    popup.showAt(QRect(600, 0, 24, 24));
    QCoreApplication::processEvents();
    EXPECT_EQ(popup.isTranslucent(), !translucent);
    EXPECT_EQ(popup.windowHandle()->requestedFormat().hasAlpha(), !translucent);
    popup.hide();
}

// What lies behind the popover (another window's text) must not read through it: composited over
// white and over black, every pixel inside its rounded card comes out the same, within a trace.
TEST_P(PopupCompositing, NothingBehindReadsThroughTheBackground)
{
    MenuBarPopup popup(&m_store);
    popup.setAttribute(Qt::WA_DontShowOnScreen);
    popup.showAt(QRect(600, 0, 24, 24));
    QCoreApplication::processEvents();
    for (const bool dark : {true, false}) {
        Appearance::setWidgetAppearance(&popup, dark);
        const QImage own = popup.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Draws the grab over an opaque backdrop with the default source-over mode. The temporary
        // painter ends with its statement, so painting is finished before the image is returned.
        const auto over = [&](QColor backdrop) {
            QImage out(own.size(), QImage::Format_ARGB32);
            out.fill(backdrop);
            QPainter(&out).drawImage(0, 0, own);
            return out;
        };
        const QImage onWhite = over(Qt::white);
        const QImage onBlack = over(Qt::black);
        onWhite.save(test::artefactDir("popover") + "/over-white-" + (dark ? "dark-" : "light-")
            + (GetParam() ? "translucent" : "opaque") + ".png");
        // The card less its antialiased rim.
        const QPainterPath card
            = Paint::rounded(QRectF(own.rect()).adjusted(2, 2, -2, -2), MenuBarPopoverView::roundedCornerRadius - 2);
        int worst = 0;
        QPoint where;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x) {
                // Tests the pixel's centre. The card is inset by 2 and its radius reduced by 2,
                // which keeps its corner arcs concentric with the real ones.
                if (!card.contains(QPointF(x + 0.5, y + 0.5)))
                    continue;
                const QRgb a = onWhite.pixel(x, y);
                const QRgb b = onBlack.pixel(x, y);
                // A pixel of alpha a lets through 255 - a of a white backdrop and nothing of a
                // black one, so the difference measures transparency: alpha 252 gives 3, just
                // within the limit, and 240 gives 15. White never comes out darker than black, so
                // no absolute value is needed.
                const int d = std::max({qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)});
                if (d > worst)
                    worst = d, where = {x, y};
            }
        EXPECT_LE(worst, 3) << (dark ? "dark" : "light") << ": the backdrop shows through by " << worst << " at "
                            << where.x() << "," << where.y();
    }
    popup.hide();
}

// Bool() supplies false and true; the lambda turns them into readable test name suffixes.
INSTANTIATE_TEST_SUITE_P(Modes, PopupCompositing, ::testing::Bool(),
    [](const auto &info) { return std::string(info.param ? "translucent" : "opaque"); });
