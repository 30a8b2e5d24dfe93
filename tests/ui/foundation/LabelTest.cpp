/*
 * Checks how a text label fits its string into the width it is given: shown whole, shrunk, elided
 * or wrapped over several lines. Most tests configure a GantrixLabel, resize it and compare
 * shownText, drawnWidth and the size hints with widths measured independently through
 * QFontMetricsF. The row test then places such labels in a TextRowLayout, which relies on
 * drawnWidth to close the gap after an elided name. The last two tests cover tooltip escaping and
 * the colours of a tip that is really shown, so they need a running application and its event
 * loop.
 */
#include "ui/platform/Appearance.h"
#include "support/TestSupport.h"
#include "ui/foundation/GantrixLabel.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixToolTip.h"
#include "ui/foundation/TextRowLayout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>

#include <cmath>
#include <functional>

using namespace gantrix;

namespace {

// Rounds up because widget widths are whole pixels: a text 70.2 wide needs 71, and 70 would
// already cut it. It measures with the label's own font, so the result matches what that label
// should ask for.
int advance(const GantrixLabel &label, const QString &text)
{
    return int(std::ceil(QFontMetricsF(label.font()).horizontalAdvance(text)));
}

} // namespace

TEST(GantrixLabel, ShowsMarkupAsTyped)
{
    GantrixLabel label("<b>x</b> &amp;", GantrixType::body);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    // At its own size hint the label has no reason to elide, so the string must come back
    // character for character, with tags and the entity left undecoded.
    label.resize(label.sizeHint());
    EXPECT_EQ(label.shownText(), "<b>x</b> &amp;");
}

TEST(GantrixLabel, OneLineElidesNarrowsOrKeepsItsWidth)
{
    const QString text = QStringLiteral("a-very-long-project-name-for-the-row");
    struct Case
    {
        const char *name;
        Qt::TextElideMode elide;
        double minimumScale;
        // The two eliding cases set this true and expect a minimum as narrow as the ellipsis. The
        // other two may go no lower than their natural width times minimumScale.
        bool canVanish; // may the layout squeeze it below its natural width
    } cases[] = {{"natural", Qt::ElideNone, 1.0, false}, {"middle", Qt::ElideMiddle, 1.0, true},
        {"tail", Qt::ElideRight, 1.0, true}, {"scaled", Qt::ElideNone, 0.8, false}};
    for (const Case &c : cases) {
        GantrixLabel label(systemFont(11.5), GantrixTheme::muted());
        label.setText(text);
        label.setElideMode(c.elide);
        label.setMinimumScale(c.minimumScale);
        const int natural = advance(label, text);
        EXPECT_EQ(label.sizeHint().width(), natural) << c.name;
        if (c.canVanish) {
            // Squeezed, it keeps the ellipsis: a cut is always visible.
            EXPECT_EQ(label.minimumSizeHint().width(), advance(label, QStringLiteral("…"))) << c.name;
            // Half the natural width cannot hold the text at scale 1.0, so a cut is certain. The
            // height stays at the hint so that only the width is under test.
            label.resize(natural / 2, label.sizeHint().height());
            const QString shown = label.shownText();
            EXPECT_TRUE(shown.contains(QChar(0x2026))) << c.name << shown.toStdString();
            EXPECT_LE(label.drawnWidth(label.width()), label.width()) << c.name;
            // drawnWidth must report the width of the shortened string, not of the box or of the
            // full text. The two differ because elision removes whole characters and rarely fills
            // the box exactly.
            EXPECT_EQ(label.drawnWidth(label.width()), advance(label, shown)) << c.name;
        } else {
            // With a scale of 1.0 this is the natural width itself. With 0.8 a label 201 wide must
            // ask for at least 161, as 160.8 is rounded up.
            EXPECT_EQ(label.minimumSizeHint().width(), int(std::ceil(natural * c.minimumScale))) << c.name;
            label.resize(natural, label.sizeHint().height());
            EXPECT_EQ(label.shownText(), text) << c.name;
            EXPECT_EQ(label.drawnWidth(natural), natural) << c.name;
        }
    }
}

// The shell's scaled labels: between their natural width and that width times their scale
// they shrink and stay whole; only below it are they elided.
TEST(GantrixLabel, ShrinksToItsMinimumScaleBeforeItElides)
{
    const struct
    {
        const char *text;
        QFont font;
        double scale;
    } cases[] = {
        {"corvantix", systemFont(15, QFont::DemiBold, -0.3), 0.84},
        {"Approval pending", systemFont(11.5), 0.9},
        {"Context & Firewall Split", gantrixFont(GantrixType::cardTitle), 0.8},
        {"Input tokens avoided", systemFont(11, QFont::Normal, 0, true), 0.85},
        {"$1,234,567.89", systemFont(17, QFont::DemiBold, -0.3, true), 0.8},
    };
    for (const auto &c : cases) {
        GantrixLabel label(c.font, GantrixTheme::ink());
        label.setText(QString::fromUtf8(c.text));
        label.setElideMode(Qt::ElideRight);
        label.setMinimumScale(c.scale);
        const double natural = QFontMetricsF(label.font()).horizontalAdvance(label.text());
        QFont smallest = label.font();
        // Scaling the point size works only for a font sized in points: Qt returns -1 from
        // pointSizeF for one sized in pixels. The shrunken text is measured anew instead of
        // multiplying its width, since glyph widths need not scale exactly with the size.
        smallest.setPointSizeF(smallest.pointSizeF() * c.scale);
        const int fitsAtScale = int(std::ceil(QFontMetricsF(smallest).horizontalAdvance(label.text())));
        // Steps through each whole pixel width from the smallest that fits at the minimum scale up
        // to the natural one, so a rounding slip at a single width is caught. At each step the
        // text must be whole and must also stay inside the box.
        for (int width = fitsAtScale; width <= int(std::ceil(natural)); ++width) {
            label.resize(width, label.sizeHint().height());
            EXPECT_EQ(label.shownText(), label.text()) << c.text << " elided at " << width;
            EXPECT_LE(label.drawnWidth(width), width) << c.text;
        }
        // Goes clearly below the permitted shrink: with a natural width of 100 and a scale of 0.84
        // the box is 67 wide while the smallest text needs about 84, so an ellipsis is the only
        // way left.
        label.resize(int(natural * c.scale * 0.8), label.sizeHint().height());
        EXPECT_TRUE(label.shownText().endsWith(QChar(0x2026))) << c.text << " is cut below its scale";
    }
}

// The line is measured once and kept: every change that alters it must show what a new label
// made in the new state shows, at its width and in what it tells the row (drawnWidth).
TEST(GantrixLabel, AKeptLineFollowsEveryChange)
{
    // The defaults describe a label that is already elided in its 90 pixels, and each case below
    // alters one member. That way a difference can be traced to one setter.
    struct State
    {
        QString text = QStringLiteral("a-very-long-project-name-for-the-row");
        double size = 11.5;
        int width = 90;
        Qt::TextElideMode elide = Qt::ElideRight;
        double minimumScale = 1.0;
    };
    // Runs the same setters in the same order for the reused label and the fresh one, including
    // those whose value has not changed. The resize comes last because its height is taken from
    // the hint for the font and text just set.
    const auto make = [](GantrixLabel &label, const State &s) {
        label.setFont(systemFont(s.size));
        label.setText(s.text);
        label.setElideMode(s.elide);
        label.setMinimumScale(s.minimumScale);
        label.resize(s.width, label.sizeHint().height());
    };
    struct Case
    {
        const char *name;
        std::function<void(State &)> change;
    };
    const Case cases[] = {
        {"text", [](State &s) { s.text = QStringLiteral("another-long-name-of-a-project-here"); }},
        {"shorter text", [](State &s) { s.text = QStringLiteral("web"); }},
        {"font", [](State &s) { s.size = 15; }},
        {"width", [](State &s) { s.width = 140; }},
        {"elision", [](State &s) { s.elide = Qt::ElideMiddle; }},
        {"minimum scale", [](State &s) { s.minimumScale = 0.6; }},
    };
    for (const Case &c : cases) {
        const State before;
        GantrixLabel label(systemFont(before.size), GantrixTheme::muted());
        make(label, before);
        // Reading the text here, and the drawn width just after, makes the label measure its line
        // before the change. Without these reads there might be nothing kept that could go stale,
        // and the test would prove little.
        const QString old = label.shownText();
        (void)label.drawnWidth(label.width());
        State after = before;
        c.change(after);
        make(label, after);
        // This label never had the earlier state, so it can hold no leftover from it and serves as
        // the reference for the reused one.
        GantrixLabel fresh(systemFont(after.size), GantrixTheme::muted());
        make(fresh, after);
        EXPECT_EQ(label.shownText(), fresh.shownText()) << c.name;
        // Makes sure the change has a visible effect. If old and new text were equal, a label that
        // ignored the setter would also pass the comparison above.
        EXPECT_NE(label.shownText(), old) << c.name;
        EXPECT_EQ(label.drawnWidth(label.width()), fresh.drawnWidth(fresh.width())) << c.name;
    }
}

TEST(GantrixLabel, WrapsATokenWithoutSpacesAndElidesTheLastAllowedLine)
{
    // Three hundred characters without a space leave no word boundary to break at, so the label
    // has to break inside the token.
    const QString token = QString(QStringLiteral("abcdefghij")).repeated(30);
    struct Case
    {
        int maxLines;
        // A maxLines of 0 means no limit here: the token runs over more than two lines and loses
        // nothing. With 2, the second line ends in an ellipsis.
        bool elided;
    } cases[] = {{0, false}, {2, true}};
    for (const Case &c : cases) {
        GantrixLabel label(monoFont(11.5), GantrixTheme::ink());
        label.setMaxLines(c.maxLines);
        label.setText(token);
        const int width = 180;
        const QStringList lines = label.shownLines(width);
        const QFontMetricsF fm(label.font());
        for (const QString &line : lines)
            EXPECT_LE(fm.horizontalAdvance(line), width + 0.5) << line.toStdString();
        // The line height is rounded up before it is multiplied, not after. Two lines of 14.2
        // therefore need 30 pixels, where rounding the total would give 29.
        EXPECT_EQ(label.heightForWidth(width), int(lines.size()) * int(std::ceil(fm.height())));
        if (c.elided) {
            ASSERT_EQ(lines.size(), 2);
            EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
        } else {
            EXPECT_GT(lines.size(), 2);
            EXPECT_EQ(lines.join(QString()), token) << "no character is lost to wrapping";
        }
    }
}

TEST(GantrixLabel, ShortParagraphAsksForANarrowerBoxThanALongOne)
{
    GantrixLabel shortText(QStringLiteral("Two words"), GantrixType::detail);
    shortText.setWordWrap(true);
    EXPECT_EQ(shortText.sizeHint().width(), advance(shortText, QStringLiteral("Two words")));
    GantrixLabel longText(QString(QStringLiteral("word ")).repeated(200), GantrixType::detail);
    longText.setWordWrap(true);
    // The text is 1000 characters long, so its one-line width would be useless as a hint. The
    // label must choose something narrower, and its hinted height has to be the one needed at
    // exactly that width or lines would be cut.
    const QSize hint = longText.sizeHint();
    EXPECT_LT(hint.width(), advance(longText, longText.text()));
    EXPECT_EQ(hint.height(), longText.heightForWidth(hint.width()));
}

TEST(GantrixLabel, WordWrapAloneShowsEveryLine)
{
    // Subtitles across the app set word wrap and nothing else: all of their text must show.
    GantrixLabel label(QString(QStringLiteral("word ")).repeated(60).trimmed(), GantrixType::detail);
    label.setWordWrap(true);
    const QStringList lines = label.shownLines(120);
    EXPECT_GT(lines.size(), 3);
    EXPECT_FALSE(lines.last().endsWith(QChar(0x2026)));
    // Spaces are taken out of both sides because a line break may swallow the space it falls on.
    // What remains shows that no word is missing.
    EXPECT_EQ(lines.join(QString()).remove(QLatin1Char(' ')), label.text().remove(QLatin1Char(' ')));
    // Limits a label that has already been laid out, so the new line count must take effect
    // without the text being set again.
    label.setMaxLines(2);
    EXPECT_EQ(label.shownLines(120).size(), 2);
}

// The mark after an elided label sits at the row's spacing from the drawn text, not from where
// the unelided text would have ended.
TEST(TextRowLayout, ClosesTheGapAfterAnElidedLabel)
{
    // The row is built twice: with the stretch behind the labels, which packs them to the left,
    // and with the stretch in front, which packs them to the right. The gaps must be the same in
    // both.
    for (const bool anchoredRight : {false, true}) {
        QWidget row;
        auto *layout = new TextRowLayout(&row);
        layout->setAnchoredRight(anchoredRight);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        auto *project = new GantrixLabel(systemFont(11.5, QFont::Medium), GantrixTheme::muted(), &row);
        project->setElideMode(Qt::ElideMiddle);
        project->setText(QStringLiteral("an-extremely-long-project-name-that-cannot-fit-here"));
        auto *dot = new GantrixLabel(systemFont(11.5), GantrixTheme::placeholder(), &row);
        dot->setText(QStringLiteral("·"));
        auto *time = new GantrixLabel(systemFont(11.5), GantrixTheme::placeholder(), &row);
        time->setText(QStringLiteral("2m ago"));
        if (anchoredRight)
            layout->addStretch(1);
        layout->addWidget(project);
        layout->addWidget(dot);
        layout->addWidget(time);
        if (!anchoredRight)
            layout->addStretch(1);
        // At 150 pixels the long name cannot fit beside the dot and the time, so it is the label
        // that has to be cut.
        row.resize(150, 20);
        row.show();
        // Lays the row out at once, so the positions read below do not depend on a pending layout
        // event.
        layout->activate();

        const int textEnd = project->x() + project->drawnWidth(project->width());
        // The label's box must shrink to the elided text. Any slack left inside it would show up
        // as extra space before the dot.
        EXPECT_EQ(project->width(), project->drawnWidth(project->width())) << anchoredRight;
        EXPECT_EQ(dot->x() - textEnd, 4) << anchoredRight;
        EXPECT_EQ(time->x() - (dot->x() + dot->width()), 4) << anchoredRight;
        // QRect::right() is x + width - 1, so the last pixel column of a row 150 wide is 149.
        if (anchoredRight)
            EXPECT_EQ(time->geometry().right(), 149);
        else
            EXPECT_EQ(project->x(), 0);
        EXPECT_TRUE(project->shownText().contains(QChar(0x2026)));
    }
}

TEST(GantrixToolTip, EscapesMarkupOnly)
{
    EXPECT_EQ(plainToolTip(QStringLiteral("git push origin main")), QStringLiteral("git push origin main"));
    // Angle brackets become entities and the newline becomes a line break, so the tip shows the
    // tags as characters and still keeps its two lines.
    const QString tip = plainToolTip(QStringLiteral("<b>rm</b>\nsecond"));
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;rm&lt;/b&gt;<br>second"))) << tip.toStdString();
}

// A tooltip takes the theme's colours for the appearance of the widget it belongs to.
TEST(GantrixToolTip, TipFollowsTheWidgetsAppearance)
{
    installThemedToolTips();
    for (const bool dark : {true, false}) {
        QWidget window;
        Appearance::setWidgetAppearance(&window, dark);
        window.setToolTip(QStringLiteral("Open Settings (Ctrl+,)"));
        window.resize(200, 100);
        window.show();
        // Sends the help event by hand in place of a resting mouse pointer. It carries the
        // position both within the widget and on the screen.
        QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), window.mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(&window, &help);
        QWidget *tip = nullptr;
        // The tip is a private Qt class, so it can be found only by its class name among the
        // top-level widgets. The event loop is pumped until it is visible, and the assertion stops
        // the test before a null tip is used.
        ASSERT_TRUE(test::pumpUntil([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->inherits("QTipLabel") && w->isVisible())
                    tip = w;
            return tip != nullptr;
        }));
        EXPECT_EQ(tip->palette().color(QPalette::ToolTipBase), GantrixTheme::overlay().resolve(dark)) << dark;
        EXPECT_EQ(tip->palette().color(QPalette::ToolTipText), GantrixTheme::ink().resolve(dark)) << dark;
        EXPECT_EQ(QFontInfo(tip->font()).family(), QStringLiteral("Inter"));
        // The drawn tip: its inside is the theme's overlay, not Qt's pale yellow.
        QImage image(tip->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        tip->render(&image);
        // Samples the middle column two pixels below the top edge, to read the background rather
        // than the text.
        EXPECT_EQ(image.pixelColor(image.width() / 2, 2).rgb(), GantrixTheme::overlay().resolve(dark).rgb()) << dark;
        QToolTip::hideText();
    }
}
