// The whole Command Center drawn off screen in dark and light: the regular layout, the compact
// layout with its overlay sidebar, and the collapsed sidebar with a toast
// (test::artefactDir("shell")).
#include <gtest/gtest.h>

#include "ui/commandcenter/CommandCenterView.h"
#include "ui/commandcenter/sidebar/SidebarFixture.h"
#include "ui/commandcenter/sidebar/SidebarMetrics.h"
#include "ui/preview/PreviewRenderer.h"
#include "ui/foundation/GantrixTheme.h"

#include <QFile>
#include <QImage>

#include <functional>

using namespace gantrix;
using namespace gantrix::test;

namespace {

// Renders a complete view per layout and variant into a PNG, reads the file back and checks its
// size and one probed colour. A table row supplies the window size, a fill callback that seeds the
// store, the probe point and the colour expected for dark or light. The store is new for each
// picture, so nothing seeded for one carries into the next. Probes are in points while the images
// have two pixels per point, so both are doubled before comparing.
struct ShellCase
{
    const char *name;
    QSize size;
    std::function<void(AppState &)> fill;
    // A point (in points) and the colour expected there.
    QPoint probe;
    std::function<QColor(bool dark)> expected;
};

void demo(AppState &state)
{
    connectProjects(state,
        {projectRow("gantrix-app", 1240, 9 << 20), projectRow("api-server", 860, 3 << 20),
            projectRow("docs", 40, 4096)});
    state.seed().setPinnedProjects({"gantrix-app"});
}

// Source-over blend of a translucent veil on a base taken as opaque: white under black at alpha
// 0.5 gives 0.5 per channel. The compact case needs it because its probe lands on the dimmed area
// beside the overlay.
QColor over(QColor base, QColor veil)
{
    const double a = veil.alphaF();
    return QColor::fromRgbF(base.redF() * (1 - a) + veil.redF() * a, base.greenF() * (1 - a) + veil.greenF() * a,
        base.blueF() * (1 - a) + veil.blueF() * a);
}

} // namespace

TEST(ShellRender, DrawsEachLayoutInBothVariants)
{
    const ShellCase cases[] = {
        {"shell-regular", {1000, 640},
            [](AppState &s) {
                demo(s);
                s.visit(CommandTab::Vault, QStringLiteral("api-server"));
            },
            {100, 635}, [](bool dark) { return GantrixTheme::sidebarSurface().resolve(dark); }},
        {"shell-compact-overlay", {700, 600},
            [](AppState &s) {
                demo(s);
                s.seed().setSidebar({.compact = true, .overlayPresented = true});
            },
            {690, 590},
            [](bool dark) {
                return over(GantrixTheme::sidebarBg().resolve(dark), GantrixTheme::overlayDimmer().resolve(dark));
            }},
        {"shell-collapsed", {1000, 640},
            [](AppState &s) {
                demo(s);
                s.seed().setSidebar({.collapsed = true});
                s.visit(CommandTab::Agents);
                s.seed().setToastText(QStringLiteral("Connected Claude Code to corvantix (backup saved)"));
            },
            {4, 320}, [](bool dark) { return GantrixTheme::windowBg().resolve(dark); }},
    };
    const QString dir = artefactDir(QStringLiteral("shell"));
    for (const ShellCase &c : cases) {
        QList<QImage> images;
        for (const auto &variant : PreviewRenderer::variants()) {
            AppState state(false);
            const QString path = dir + QStringLiteral("/%1-%2.png").arg(variant.prefix, QString::fromLatin1(c.name));
            // Without this, a picture left by an earlier run could be loaded below and pass
            // although nothing was drawn.
            QFile::remove(path);
            PreviewRenderer::render([&]() -> QWidget * { return new CommandCenterView(state); }, QSizeF(c.size),
                variant, [&] { c.fill(state); }, path);
            const QImage image(path);
            ASSERT_FALSE(image.isNull()) << path.toStdString();
            EXPECT_EQ(image.size(), c.size * 2);
            // The probe {100, 635} reads pixel (200, 1270) of a 2000 by 1280 image.
            const QColor got = image.pixelColor(c.probe * 2);
            const QColor want = c.expected(variant.dark);
            EXPECT_LE(std::abs(got.red() - want.red()), 3) << path.toStdString();
            EXPECT_LE(std::abs(got.blue() - want.blue()), 3) << path.toStdString();
            images << image;
        }
        // Guards against both variants being drawn with the same palette.
        EXPECT_NE(images[0].pixelColor(8, 8), images[1].pixelColor(8, 8)) << c.name;
    }
}
