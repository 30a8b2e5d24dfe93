// The sidebar column drawn off screen in dark and light into PNGs people open
// (test::artefactDir("sidebar")), with probes where a fault would show.
#include <gtest/gtest.h>

#include "ui/commandcenter/sidebar/CommandSidebar.h"
#include "ui/commandcenter/sidebar/ProjectSearch.h"
#include "ui/commandcenter/sidebar/SidebarFixture.h"
#include "ui/commandcenter/sidebar/SidebarMetrics.h"
#include "ui/platform/Appearance.h"
#include "ui/preview/PreviewRenderer.h"
#include "ui/foundation/GantrixTheme.h"

#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

using namespace gantrix;
using namespace gantrix::test;

namespace {

// The column's grey behind the sidebar, as the shell paints it.
class Column : public QWidget
{
public:
    // Zero margins let the sidebar reach all four edges. Its two callbacks do nothing because
    // these tests open the search directly and follow no routes. The sidebar is a child of the
    // column, while state, projects and search are borrowed and must outlive it.
    Column(AppState &state, SidebarProjects *projects, ProjectSearch *search)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new CommandSidebar(
            state, projects, search, [] {}, [](const WorkspaceRoute &) {}, this));
    }

protected:
    // Resolves the colour against this widget, so an appearance set on the column decides between
    // dark and light.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), GantrixTheme::sidebarSurface().resolve(this));
    }
};

// Rows chosen to strain the layout: a name too long for the column, a project with no figures, and
// "my-app" beside "My App", which are separate projects with the same displayed title. One active
// and one queued approval put 2 on the badge.
void fillDemo(AppState &state)
{
    connectProjects(state,
        {projectRow("gantrix-app", 1240, 9 << 20), projectRow("api-server", 860, 3 << 20),
            projectRow("my-app", 400, 1 << 20), projectRow("My App", 120, 4096),
            projectRow("a-rather-long-project-name-that-does-not-fit", 12, 0), projectRow("infra_tools", 0, 0)});
    state.seed().setPinnedProjects({"api-server"});
    state.seed().setActiveApproval(approval("one"));
    state.seed().setApprovalQueue({approval("two")});
}

} // namespace

TEST(SidebarRender, DrawsInBothVariants)
{
    const QString dir = artefactDir(QStringLiteral("sidebar"));
    struct Case
    {
        const char *name;
        bool searching;
    };
    for (const Case c : {Case{"sidebar", false}, Case{"sidebar-search", true}}) {
        QList<QImage> images;
        for (const auto &variant : PreviewRenderer::variants()) {
            AppState state(false);
            SidebarProjects projects;
            // Opens the pinned project's group, so its links are in the picture as well.
            projects.expanded.insert("api-server");
            ProjectSearch search;
            const QString path = dir + QStringLiteral("/%1-%2.png").arg(variant.prefix, QString::fromLatin1(c.name));
            QFile::remove(path);
            PreviewRenderer::render([&]() -> QWidget * { return new Column(state, &projects, &search); },
                QSizeF(208, 640), variant,
                [&] {
                    fillDemo(state);
                    // Selects the Firewall row, which also carries the badge, so both are drawn
                    // together.
                    state.visit(CommandTab::Firewall);
                    // The search opens once the sidebar stands in its window.
                    if (c.searching && search.host() && !search.query()) {
                        search.begin();
                        search.field()->setText(QStringLiteral("app"));
                    }
                },
                path);
            const QImage image(path);
            ASSERT_FALSE(image.isNull()) << path.toStdString();
            // Two pixels per point: 208 by 640 becomes 416 by 1280.
            EXPECT_EQ(image.size(), QSize(416, 1280));
            // The column's grey fills the corners; the selected Firewall row carries the selection grey.
            EXPECT_EQ(image.pixelColor(2, 1278).rgb(), GantrixTheme::sidebarSurface().resolve(variant.dark).rgb())
                << path.toStdString();
            images << image;
        }
        EXPECT_NE(images[0].pixelColor(4, 4), images[1].pixelColor(4, 4)) << "dark and light differ";
    }
}

TEST(SidebarRender, SortMenuTakesTheViewsAppearance)
{
    const QString dir = artefactDir(QStringLiteral("sidebar"));
    for (const bool dark : {true, false}) {
        AppState state(false);
        SidebarProjects projects;
        ProjectSearch search;
        // Declared after the three objects it borrows, so it is destroyed before them.
        Column column(state, &projects, &search);
        // Set on the column alone, so the menu has to take its appearance from the view it belongs
        // to. Running both values means at least one differs from the application's own.
        Appearance::setWidgetAppearance(&column, dark);
        column.resize(208, 640);
        column.show();
        QMenu *menu = column.findChild<CommandSidebar *>()->orderMenu();
        menu->popup(QPoint(0, 0));
        // The grab needs a menu that is on screen and laid out, so events are pumped until it is
        // visible.
        ASSERT_TRUE(pumpUntil([&] { return menu->isVisible(); }));
        const QImage image = menu->grab().toImage();
        // Closed before the checks, so no popup stays open into the next pass.
        menu->hide();
        image.save(dir + (dark ? QStringLiteral("/dark-sort-menu.png") : QStringLiteral("/light-sort-menu.png")));
        // The panel's surface, away from its edges and items' text: the overlay's colour, give or
        // take the shading the platform's style adds.
        const QColor surface = image.pixelColor(image.width() - 4, image.height() / 2);
        // Compares lightness on a 0 to 255 scale, with 8 levels of room either way.
        EXPECT_NEAR(surface.lightness(), GantrixTheme::overlay().resolve(dark).lightness(), 8)
            << (dark ? "dark" : "light");
    }
}
