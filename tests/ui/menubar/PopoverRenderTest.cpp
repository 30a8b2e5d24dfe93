// The popover drawn off screen in each state a user meets, in dark and light, into PNGs that
// people open (test::artefactDir("popover")), with pixel probes where a fault would show.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QAbstractButton>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>

#include "core/store/AppState.h"
#include "support/DemoStatus.h"
#include "core/engine/EngineBridge.h"
#include "ui/menubar/MenuBarPopoverView.h"
#include "ui/preview/PreviewRenderer.h"
#include "support/TestSupport.h"
#include "ui/foundation/GantrixTheme.h"

#include <functional>

using namespace gantrix;
using test::demoStatus;

namespace {

// What the engine interface says when there is no engine to run.
QString missingEngineMessage()
{
    // The path lies under the test home and names no program, so the call fails with the bridge's
    // own wording, and the toast drawn later carries that text instead of a copy kept here.
    EngineBridge bridge(test::testHome() + QStringLiteral("/no-such-engine/gantrix"));
    auto future = bridge.updatePolicy({QStringLiteral("--mode"), QStringLiteral("strict")});
    try {
        future.waitForFinished();
        // result() rethrows what the future holds, which is how an EngineError reaches the handler
        // below.
        future.result();
    } catch (const EngineError &error) {
        return error.message;
    } catch (...) { }
    // Reached when the call threw something else or did not throw, so the rendered state still has
    // a toast to draw.
    return QStringLiteral("engine not found");
}

// The request is stamped with the current time, so its 30 000 ms timeout has only just begun when
// the popover is drawn.
ActiveApproval pendingApproval()
{
    ActiveApproval a;
    a.request.id = QStringLiteral("req-1");
    a.request.client = QStringLiteral("claude-code");
    a.request.cmd = QStringLiteral("git push --force origin main");
    a.request.riskLevel = QStringLiteral("high");
    a.request.timeoutMs = 30000;
    a.createdAt = QDateTime::currentDateTimeUtc();
    return a;
}

// The name ends up in both the PNG's file name and the test's name, so it must be unique in the
// list. The function puts a fresh store into the state to draw.
struct RenderCase
{
    const char *name;
    std::function<void(AppState &)> fill;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by name instead of
// dumping the struct's bytes.
void PrintTo(const RenderCase &c, std::ostream *os)
{
    *os << c.name;
}

class PopoverRender : public ::testing::TestWithParam<RenderCase>
{
};

// The picture is read back from the PNG, so the probes see what a person opening the file sees. A
// file that was not written comes back as a null image.
QImage renderInto(const RenderCase &c, const PreviewRenderer::ThemeVariant &variant, const QString &path)
{
    // A new store for each picture, so nothing set by one case or variant carries over to the
    // next.
    AppState store(false);
    PreviewRenderer::renderFitted([&]() -> QWidget * { return new MenuBarPopoverView(&store); },
        QSizeF(MenuBarPopoverView::columnWidth, 200), variant, [&] { c.fill(store); }, path);
    return QImage(path);
}

TEST_P(PopoverRender, DrawsInBothVariants)
{
    const RenderCase &c = GetParam();
    const QString dir = test::artefactDir(QStringLiteral("popover"));
    QList<QImage> images;
    for (const auto &variant : PreviewRenderer::variants()) {
        const QString path
            = dir + QStringLiteral("/%1-popover-%2.png").arg(variant.prefix, QString::fromLatin1(c.name));
        // A PNG left by an earlier run would otherwise be loaded after a failed render and pass
        // the checks.
        QFile::remove(path);
        const QImage image = renderInto(c, variant, path);
        // The probes below read pixels, which a null image does not have, so the test stops here.
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        // Twice the point size, the fixed width of the column.
        EXPECT_EQ(image.width(), 2 * MenuBarPopoverView::columnWidth) << path.toStdString();
        // The fitted height may grow but not shrink: 200 pt at twice the size is 400 px, and
        // anything above 399 passes.
        EXPECT_GT(image.height(), 2 * 200 - 1);
        // The window colour fills the whole frame: no transparent corner.
        const QColor corner = image.pixelColor(4, image.height() - 4);
        EXPECT_EQ(corner.alpha(), 255) << path.toStdString();
        // The theme colour is resolved for the variant being drawn, so a dark picture is not held
        // against the light value.
        const QColor windowBg = GantrixTheme::windowBg().resolve(variant.dark);
        // Only the red channel is compared, with a difference of 2 allowed: 30 against 28 passes,
        // 30 against 27 does not.
        EXPECT_LE(std::abs(corner.red() - windowBg.red()), 2) << path.toStdString();
        images << image;
    }
    // The comparison below indexes both images, so exactly one per variant must have been
    // collected.
    ASSERT_EQ(images.size(), 2);
    EXPECT_NE(images[0].pixelColor(40, 40), images[1].pixelColor(40, 40)) << "dark and light differ";
}

INSTANTIATE_TEST_SUITE_P(States, PopoverRender,
    ::testing::Values(RenderCase{"demo", [](AppState &s) { s.seed().setStatus(demoStatus()); }},
        RenderCase{"no-status", [](AppState &s) { s.seed().setStatus(std::nullopt); }},
        RenderCase{"engine-unavailable",
            [](AppState &s) {
                // With no status in the store the popover has no earlier figures to fall back on,
                // unlike the unreadable case below, which sets a status first.
                s.seed().setStatus(std::nullopt);
                s.seed().setStatusUnavailable(true);
                s.seed().setToastText(missingEngineMessage());
                s.seed().setToastAccent(ToastAccent::crimson);
            }},
        RenderCase{"engine-unreadable-after-a-status",
            [](AppState &s) {
                // The status goes in before the failure is flagged, so the picture shows old
                // figures together with the unavailable state.
                s.seed().setStatus(demoStatus());
                s.seed().setStatusUnavailable(true,
                    {true, QStringLiteral("The engine\u2019s reply could not be read."),
                        QStringLiteral("reply: not valid JSON")});
            }},
        RenderCase{"approval-pending",
            [](AppState &s) {
                s.seed().setStatus(demoStatus());
                s.seed().setActiveApproval(pendingApproval());
            }}),
    [](const ::testing::TestParamInfo<RenderCase> &info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so
        // "no-status" becomes "no_status" here while the PNG keeps its hyphen.
        return QString::fromLatin1(info.param.name).replace('-', '_').toStdString();
    });

} // namespace

namespace {

// A hovered first row keeps the card's rounded corner: its highlight is clipped to the card.
// The hovered first row's highlight is clipped to the card's rounded corners: where the hover
// changes the image, the corners of that region stay as the card's background drew them.
TEST(PopoverRenderHover, FirstRowHighlightKeepsTheCardCorner)
{
    // Both pictures use this one store and an empty fill step, which leaves the hover as the only
    // intended difference between them.
    AppState store(false);
    const QString dir = test::artefactDir(QStringLiteral("popover"));
    const auto render = [&](bool hover, const QString &path) {
        QFile::remove(path);
        PreviewRenderer::renderFitted(
            [&]() -> QWidget * {
                auto *view = new MenuBarPopoverView(&store);
                auto *card = view->findChild<QWidget *>(QStringLiteral("quickActionsCard"));
                // value(0) gives null when the card holds no button. The hover is then skipped,
                // the pictures match and the "drew nothing" assertion fails, so a missing row
                // cannot pass unnoticed.
                QWidget *first = card ? card->findChildren<QAbstractButton *>().value(0) : nullptr;
                if (hover && first) {
                    // Hover the first switch row as the pointer would.
                    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
                    // The event is sent straight to the row, since no real pointer moves over a
                    // view drawn off screen.
                    QCoreApplication::sendEvent(first, &enter);
                }
                return view;
            },
            QSizeF(MenuBarPopoverView::columnWidth, 200), PreviewRenderer::variants().last(), [] {}, path);
        // Both pictures are brought to one pixel format so that pixel() values can be compared
        // directly.
        return QImage(path).convertToFormat(QImage::Format_ARGB32);
    };
    const QImage plain = render(false, dir + QStringLiteral("/light-popover-plain.png"));
    const QImage hovered = render(true, dir + QStringLiteral("/light-popover-hover.png"));
    ASSERT_FALSE(plain.isNull());
    // The loop reads both images at the same coordinates, so their sizes must agree.
    ASSERT_EQ(plain.size(), hovered.size());

    // Grows into the bounding box of all differing pixels. Changes at (10, 20) and (300, 60) alone
    // would give the corners (10, 20) and (300, 20).
    QRect changed;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) != hovered.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    ASSERT_FALSE(changed.isEmpty()) << "the hover drew nothing";
    // A square highlight would change both top corners of its own bounding box. With rounded
    // corners the box still reaches there, but those two pixels keep the plain picture's colour.
    for (const QPoint corner : {changed.topLeft(), changed.topRight()})
        EXPECT_EQ(plain.pixel(corner), hovered.pixel(corner))
            << "the highlight fills the card's corner at " << corner.x() << "," << corner.y();
}

} // namespace
