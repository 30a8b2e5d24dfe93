// The workspace row as a real widget: texts, clicks, in-place updates, and its PNGs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include "ui/commandcenter/sidebar/WorkspaceRowButton.h"
#include "ui/preview/PreviewRenderer.h"
#include "support/TestSupport.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GroupDivider.h"

using namespace gantrix;

namespace {

// The values are chosen for their shortened forms: 1500 commands read as 1.5K and 3 * 1024 * 1024
// bytes as 3.0 MB.
ProjectRow sampleRow()
{
    ProjectRow r;
    r.project = QStringLiteral("my-api-server");
    r.events = 40;
    r.commands = 1500;
    r.bytesSaved = 3 * 1024 * 1024;
    r.avgMs = 42;
    return r;
}

// The window background under the rows, as in the sheet.
class WindowBackdrop : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The colour is resolved for this widget at paint time, so the same class serves dark and
        // light images.
        p.fillRect(rect(), GantrixTheme::windowBg().resolve(this));
    }
};

} // namespace

TEST(WorkspaceRowButton, ShowsTitleByModeAndEscapesItsHelp)
{
    WorkspaceRowButton connected(sampleRow(), false, {});
    EXPECT_EQ(connected.titleText(), QStringLiteral("My Api Server"));
    EXPECT_EQ(connected.subtitleText(), QStringLiteral("1.5K cmds · 42 ms avg"));
    EXPECT_EQ(connected.bytesText(), QStringLiteral("3.0 MB"));
    EXPECT_EQ(connected.toolTip(), QStringLiteral("View my-api-server activity"));

    WorkspaceRowButton historical(sampleRow(), true, {});
    EXPECT_EQ(historical.titleText(), QStringLiteral("my-api-server"));

    // A folder name that looks like markup stays text.
    ProjectRow markup = sampleRow();
    // Qt shows a tooltip that looks like rich text as formatted text, so the name has to be
    // escaped before it goes into the help.
    markup.project = QStringLiteral("<b>x</b>");
    WorkspaceRowButton hostile(markup, true, {});
    EXPECT_FALSE(hostile.toolTip().contains(QStringLiteral("<b>")));
}

TEST(WorkspaceRowButton, ClickRunsActionAndSetRowKeepsHover)
{
    int clicks = 0;
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *button = new WorkspaceRowButton(
        sampleRow(), false, [&] { ++clicks; }, &host);
    layout->addWidget(button);
    host.resize(360, 80);
    host.show();
    // The click below aims at the centre of the button, which is only meaningful once the layout
    // has given it a width.
    ASSERT_TRUE(test::pumpUntil([&] { return button->isVisible() && button->width() > 0; }));

    // Press on a label inside the row: the button gets it.
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(clicks, 1);

    // The enter event goes to a child of the button, not to the button itself, as when the pointer
    // arrives over a label; the row must still count as hovered. Sending it directly makes the
    // test independent of the real pointer.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QWidget *content = button->findChild<QWidget *>();
    ASSERT_NE(content, nullptr);
    QApplication::sendEvent(content, &enter);
    ASSERT_TRUE(button->isHovered());

    ProjectRow next = sampleRow();
    // Only the events change. The 1500 commands stay, yet the subtitle must switch to the idle
    // text, and the hover must outlast the update.
    next.events = 0;
    button->setRow(next);
    EXPECT_TRUE(button->isHovered());
    EXPECT_EQ(button->subtitleText(), QStringLiteral("No commands in this period"));
    EXPECT_EQ(button->row(), next);
}

TEST(WorkspaceRowButton, RendersInDarkAndLight)
{
    const QString dir = test::artefactDir(QStringLiteral("sidebar"));
    for (const auto &variant : PreviewRenderer::variants()) {
        const QString path = dir + QStringLiteral("/") + variant.prefix + QStringLiteral("-workspace-rows.png");
        PreviewRenderer::render(
            [] {
                auto *column = new WindowBackdrop;
                auto *layout = new QVBoxLayout(column);
                layout->setContentsMargins(6, 6, 6, 6);
                layout->setSpacing(0);
                // Three kinds of row share one image: a normal one, one with only a name, and one
                // whose title is too long for the width.
                ProjectRow idle;
                idle.project = QStringLiteral("docs_site");
                ProjectRow longName = sampleRow();
                longName.project = QStringLiteral("a-very-long-workspace-name-that-will-not-fit-here");
                longName.bytesSaved = 987654321;
                // The flag is the historical mode; with it on, the long name is drawn raw, hyphens
                // included.
                const QList<std::pair<ProjectRow, bool>> rows = {{sampleRow(), false}, {idle, false}, {longName, true}};
                for (const auto &[row, historical] : rows) {
                    // The column is the parent of the rows and dividers, so deleting it frees them
                    // all.
                    layout->addWidget(new WorkspaceRowButton(row, historical, {}, column));
                    layout->addWidget(new GroupDivider(dividers::kFull, column));
                }
                // Takes up the height left over from the 170 points, so the rows stay together at
                // the top instead of spreading out.
                layout->addStretch();
                return column;
            },
            QSizeF(380, 170), variant, [] {}, path);
        // Reading the file back fails the test if the PNG was not written or cannot be decoded;
        // how the rows look is not compared.
        QImage image(path);
        ASSERT_FALSE(image.isNull()) << path.toStdString();
    }
}
