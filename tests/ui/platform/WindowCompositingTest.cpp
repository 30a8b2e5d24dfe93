/*
 * Checks the answer to whether windows can be translucent, detected or forced, and the conversion
 * of a painter path into a region, without opening a window.
 */
#include "ui/platform/WindowCompositing.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>

using namespace gantrix;

TEST(WindowCompositing, OffscreenCompositesAndAForcedAnswerWins)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    EXPECT_TRUE(platform::translucentWindowsSupported()) << "offscreen windows render into images";
    for (const bool forced : {false, true}) {
        platform::setTranslucentWindowsSupportedForTesting(forced);
        EXPECT_EQ(platform::translucentWindowsSupported(), forced);
    }
    // An empty optional withdraws the forced answer, so detection applies again here and in later
    // tests.
    platform::setTranslucentWindowsSupportedForTesting(std::nullopt);
    EXPECT_TRUE(platform::translucentWindowsSupported());
}

TEST(WindowCompositing, RegionForARoundedPathLeavesTheCornersOut)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, 200, 100), 18, 18);
    const QRegion region = platform::regionForPath(path);
    EXPECT_EQ(region.boundingRect(), QRect(0, 0, 200, 100));
    // (3, 3) lies about 21 from the arc's centre at (18, 18), beyond the radius of 18; (12, 12)
    // lies about 8.5 away, inside.
    for (const QPoint corner : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 99), QPoint(199, 99), QPoint(3, 3)})
        EXPECT_FALSE(region.contains(corner)) << corner.x() << "," << corner.y();
    for (const QPoint inside : {QPoint(100, 50), QPoint(18, 0), QPoint(0, 50), QPoint(199, 50), QPoint(12, 12)})
        EXPECT_TRUE(region.contains(inside)) << inside.x() << "," << inside.y();
    EXPECT_TRUE(platform::regionForPath(QPainterPath()).isEmpty());
}
