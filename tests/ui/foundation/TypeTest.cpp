/*
 * Checks text styles against the fonts Qt really resolves: QFontInfo reports the matched font, not
 * the requested one, so a family that fails to load shows up here. Figure widths are measured
 * rather than read from a setting, and a small parent chain of widgets pins how the content width
 * is looked up.
 */
#include "ui/platform/Fonts.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>

using namespace gantrix;

TEST(GantrixType, FamiliesAreTheOnesAskedFor)
{
    EXPECT_EQ(QFontInfo(gantrixFont(GantrixType::body)).family(), "Inter");
    EXPECT_EQ(QFontInfo(gantrixFont(GantrixType::mono)).family(), "JetBrains Mono");
    EXPECT_EQ(QFontInfo(gantrixFont(GantrixType::panelTitle)).weight(), QFont::DemiBold);
    // The tolerance lets a matched size of 12 or 13 pass for the requested 12.5.
    EXPECT_NEAR(QFontInfo(gantrixFont(GantrixType::cardTitle)).pixelSize(), 12.5, 0.6);
    EXPECT_EQ(defaultColor(GantrixType::detail), GantrixTheme::muted());
    EXPECT_EQ(defaultColor(GantrixType::body), GantrixTheme::ink());
}

TEST(GantrixType, MonospacedDigitsWhereAsked)
{
    const GantrixType tabular[]
        = {GantrixType::heroMetric, GantrixType::badge, GantrixType::keycap, GantrixType::mono, GantrixType::monoSmall};
    for (GantrixType s : tabular) {
        const QFontMetricsF fm(gantrixFont(s));
        // Equal advances for four zeros and four ones mean digits share one width, so changing
        // numbers do not shift.
        EXPECT_DOUBLE_EQ(fm.horizontalAdvance("0000"), fm.horizontalAdvance("1111")) << int(s);
    }
    // Proportional styles keep Inter's own (proportional) figures.
    const QFontMetricsF body(gantrixFont(GantrixType::body));
    EXPECT_NE(body.horizontalAdvance("0000"), body.horizontalAdvance("1111"));
    const QFontMetricsF digits(systemFont(11, QFont::Medium, 0, true));
    EXPECT_DOUBLE_EQ(digits.horizontalAdvance("0000"), digits.horizontalAdvance("1111"));
}

TEST(GantrixLabel, IsPlainText)
{
    GantrixLabel label("<b>x</b>", GantrixType::body);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
}

TEST(GantrixType, ContentWidthComesFromTheNearestAncestor)
{
    QWidget shell;
    QWidget tab(&shell);
    QWidget row(&tab);
    // With no width set on any ancestor, the default comes back.
    EXPECT_EQ(gantrixContentWidth(&row), 760);
    setGantrixContentWidth(&shell, 612);
    EXPECT_EQ(gantrixContentWidth(&row), 612);
    // The shell still holds 612, but the tab is nearer to the row, so 500 wins.
    setGantrixContentWidth(&tab, 500);
    EXPECT_EQ(gantrixContentWidth(&row), 500);
}
