// The Overview drawn off screen through the preview procedures, in dark and light, at the
// regular, narrow and compact widths and in its offline, loading, first-run, empty and stress
// states, into PNGs that people open (test::artefactDir("overview")), with pixel probes where a
// fault would show.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

#include "OverviewFixture.h"
#include "ui/commandcenter/agents/TabRenderSupport.h"
#include "ui/foundation/GantrixLabel.h"
#include "ui/commandcenter/overview/OverviewTabView.h"
#include "ui/preview/PreviewRenderer.h"
#include "ui/foundation/GantrixTheme.h"

using namespace gantrix;
using namespace gantrix::test;

namespace {

// Added on both sides of the content by the host's layout, its size hint and the image check, so
// these must agree: a content width of 760 gives a host 792 wide and a picture 1584 pixels wide.
constexpr int kMargin = 16;

// The tab at a fixed content width inside the shell's margin, sized to its height for that width.
class FixedWidthHost : public QWidget
{
public:
    // The tab keeps the fractional width for its own breakpoints, while the host rounds it down to
    // whole points. The route action is empty because nothing is clicked in a render.
    FixedWidthHost(AppState &store, double width)
        : m_width(int(width))
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
        m_tab = new OverviewTabView(store, {}, this);
        m_tab->setContentWidth(width);
        column->addWidget(m_tab);
    }
    // Takes its height from heightForWidth at the full outer width, so the hint and the
    // height-for-width answer cannot disagree.
    QSize sizeHint() const override
    {
        const int w = m_width + 2 * kMargin;
        return QSize(w, heightForWidth(w));
    }
    bool hasHeightForWidth() const override { return true; }
    // The tab is measured at the width left inside the margins and the vertical margins are added
    // back. Measured at the full width, its text would wrap later than it does in the layout, and
    // the height could come out too small.
    int heightForWidth(int w) const override { return m_tab->heightForWidth(w - 2 * kMargin) + 2 * kMargin; }

protected:
    // The shell's content pane is the window's colour.
    void paintEvent(QPaintEvent *) override
    {
        // The pixel probes in the test below land in the margin, so this fill is what they read.
        QPainter p(this);
        p.fillRect(rect(), GantrixTheme::windowBg().resolve(this));
    }

private:
    int m_width;
    OverviewTabView *m_tab;
};

struct RenderCase
{
    // Becomes part of the PNG's file name and, with hyphens replaced, of the test's name, so it
    // has to be unique among the cases.
    const char *name;
    double width;
    // Called once for each variant on a new store, so it must set up the whole state by itself.
    std::function<void(AppState &)> fill;
};

// GoogleTest finds this by argument lookup and prints the name for a failing case; without it the
// struct would appear as raw bytes.
void PrintTo(const RenderCase &c, std::ostream *os)
{
    *os << c.name;
}

class OverviewRender : public ::testing::TestWithParam<RenderCase>
{
};

// The demo picture with no agent configured. Detection flags and workspaces stay as they are, so
// the dashboard is drawn together with the banner for connecting agents.
preview::PreviewData firstRun()
{
    preview::PreviewData data = demoData();
    for (AgentDetail &a : data.status.agentDetails)
        a.configured = false;
    return data;
}

TEST_P(OverviewRender, DrawsInBothVariants)
{
    const RenderCase &c = GetParam();
    const QString dir = artefactDir(QStringLiteral("overview"));
    QList<QImage> images;
    for (const auto &variant : PreviewRenderer::variants()) {
        const QString path
            = dir + QStringLiteral("/%1-overview-%2.png").arg(variant.prefix, QString::fromLatin1(c.name));
        // A picture left by an earlier run would otherwise load below and hide a render that wrote
        // nothing.
        QFile::remove(path);
        AppState store(false);
        PreviewRenderer::renderFitted([&]() -> QWidget * { return new FixedWidthHost(store, c.width); },
            QSizeF(c.width + 2 * kMargin, 200), variant, [&] { c.fill(store); }, path);
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        // Exactly the content width (and margins) at twice the point size: nothing widened it.
        EXPECT_EQ(image.width(), 2 * (int(c.width) + 2 * kMargin)) << path.toStdString();
        // Four pixels in at twice the point size is two points, well inside the 16-point margin,
        // so this reads the host's fill and not a card.
        const QColor corner = image.pixelColor(4, image.height() - 4);
        EXPECT_EQ(corner.alpha(), 255) << path.toStdString();
        const QColor windowBg = GantrixTheme::windowBg().resolve(variant.dark);
        EXPECT_LE(std::abs(corner.red() - windowBg.red()), 2) << path.toStdString();
        images << image;
    }
    // The comparison below indexes both pictures, so it needs exactly one dark and one light.
    ASSERT_EQ(images.size(), 2);
    EXPECT_NE(images[0].pixelColor(8, 8), images[1].pixelColor(8, 8)) << "dark and light differ";
}

// Several widths sit on either side of a breakpoint: 589 stacks the workspaces and the split while
// 590 puts them side by side, and 532 has the narrow savings layout while 544 does not.
INSTANTIATE_TEST_SUITE_P(States, OverviewRender,
    ::testing::Values(RenderCase{"regular-1120", 1120, [](AppState &s) { fillStore(s, demoData()); }},
        RenderCase{"regular-760", 760, [](AppState &s) { fillStore(s, demoData()); }},
        RenderCase{"narrow-580", 580, [](AppState &s) { fillStore(s, demoData()); }},
        RenderCase{"compact-400", 400, [](AppState &s) { fillStore(s, demoData()); }},
        RenderCase{"first-run-760", 760, [](AppState &s) { fillStore(s, firstRun()); }},
        RenderCase{"first-run-1120", 1120, [](AppState &s) { fillStore(s, firstRun()); }},
        RenderCase{"first-run-400", 400, [](AppState &s) { fillStore(s, firstRun()); }},
        RenderCase{"offline-760", 760,
            [](AppState &s) {
                // No status together with the unavailable flag gives the offline card alone. The
                // loading case further down leaves the flag unset, which is the only difference
                // between the two.
                s.seed().setStatus(std::nullopt);
                s.seed().setStatusUnavailable(true);
            }},
        RenderCase{"stale-760", 760,
            [](AppState &s) {
                // The figures stay in the store while the engine is marked unreachable, so the
                // offline card is drawn above a dashboard that still has data.
                fillStore(s, demoData());
                s.seed().setStatusUnavailable(true);
                s.seed().setIsRefreshing(true);
            }},
        RenderCase{"loading-760", 760, [](AppState &s) { s.seed().setStatus(std::nullopt); }},
        RenderCase{"empty-760", 760, [](AppState &s) { fillStore(s, preview::makeEmptyData(kOverviewNow)); }},
        RenderCase{"stress-760", 760,
            [](AppState &s) { fillStore(s, preview::makeStressData(QStringLiteral("/home/dev"), kOverviewNow)); }},
        RenderCase{"demo-532", 532, [](AppState &s) { fillStore(s, demoData()); }},
        RenderCase{"demo-544", 544, [](AppState &s) { fillStore(s, demoData()); }},
        RenderCase{"demo-589", 589, [](AppState &s) { fillStore(s, demoData()); }},
        RenderCase{"demo-590", 590, [](AppState &s) { fillStore(s, demoData()); }},
        RenderCase{"empty-532", 532, [](AppState &s) { fillStore(s, preview::makeEmptyData(kOverviewNow)); }},
        RenderCase{"stress-532", 532,
            [](AppState &s) { fillStore(s, preview::makeStressData(QStringLiteral("/home/dev"), kOverviewNow)); }},
        RenderCase{"stress-544", 544,
            [](AppState &s) { fillStore(s, preview::makeStressData(QStringLiteral("/home/dev"), kOverviewNow)); }},
        RenderCase{"stress-320", 320,
            [](AppState &s) { fillStore(s, preview::makeStressData(QStringLiteral("/home/dev"), kOverviewNow)); }}),
    [](const ::testing::TestParamInfo<RenderCase> &info) {
        // GoogleTest accepts only letters, digits and underscores here, so "regular-760" becomes
        // "regular_760".
        QString n = QString::fromLatin1(info.param.name);
        n.replace(QLatin1Char('-'), QLatin1Char('_'));
        return n.toStdString();
    });

// At every width a user meets, with demo and stress data, no control is cut by its row or laid
// over another, and the card titles and tile labels stay whole while they can shrink to fit.
TEST(OverviewRender, RealWidthsCutNothingAndTitlesShrinkBeforeTheyElide)
{
    for (const auto &data : {demoData(), preview::makeStressData(QStringLiteral("/home/dev"), kOverviewNow)}) {
        for (int width : {320, 532, 544, 589, 590, 760}) {
            // Declared before the laid-out tab, so it is destroyed after it and the tab never
            // outlives its store.
            AppState store(false);
            fillStore(store, data);
            auto *tab = new OverviewTabView(store, {});
            test::LaidOutTab laid(tab, width);
            const QStringList faults = test::geometryFaults(laid.host.get());
            EXPECT_TRUE(faults.isEmpty()) << width << ": " << faults.join(QStringLiteral("\n")).toStdString();
            // At 320 only the geometry is checked; the titles are allowed to elide there.
            if (width < 532)
                continue;
            int checked = 0;
            for (GantrixLabel *label : tab->findChildren<GantrixLabel *>()) {
                const QString t = label->text();
                // Picks the single-line, visible labels by their exact text, so a longer label
                // that merely contains one of these words is not counted.
                if (!label->isVisibleTo(tab) || label->maxLines() != 1
                    || !(t == QStringLiteral("Connected Workspaces") || t == QStringLiteral("Context & Firewall Split")
                        || t == QStringLiteral("Compression") || t == QStringLiteral("Secrets Scrubbed")
                        || t == QStringLiteral("Threats Stopped")))
                    continue;
                // The text property keeps the full string even when the label is elided, so the
                // drawn text has to be compared with it.
                EXPECT_EQ(label->shownText(), t) << width << ": " << t.toStdString() << " cut at " << label->width();
                ++checked;
            }
            // Without this count, a renamed or hidden title would drop out of the loop and the
            // test would still pass.
            EXPECT_EQ(checked, 5) << width;
        }
    }
}

} // namespace
