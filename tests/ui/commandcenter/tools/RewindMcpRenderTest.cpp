// The Rewind & MCP tab at the widths a user meets (the 320 clamp, the compact and regular
// windows' smallest content panes, a comfortable width), dark and light, with the demo and the
// stress data: each is written to a PNG for people to look at, and what can be checked
// geometrically is checked on the laid-out widgets.
#include "ui/commandcenter/KeyedRowList.h"
#include "ui/commandcenter/tools/RewindMcpTabView.h"
#include "ui/commandcenter/tools/ToolWidgets.h"
#include "core/store/AppState.h"
#include "ui/platform/Appearance.h"
#include "core/preview/PreviewData.h"
#include "ui/preview/PreviewRenderer.h"
#include "support/TestSupport.h"
#include "ui/foundation/GantrixLabel.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/SoftBadge.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

using namespace gantrix;
using namespace gantrix::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class Backdrop : public QWidget
{
public:
    explicit Backdrop(QWidget *content)
    {
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(16, 16, 16, 16);
        box->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), GantrixTheme::windowBg().resolve(this)); }
};

struct DataSet
{
    QString name;
    preview::PreviewData data;
};

QList<DataSet> dataSets()
{
    const quint64 now = preview::demoClockNow();
    preview::PreviewData stress = preview::makeStressData(testHome(), now);
    // An action the engine may add later: its status word is longer than the status column.
    McpTrafficEvent unknown = stress.status.mcpEvents.value(0);
    unknown.id = u"stress_mcp_unknown"_s;
    unknown.action = u"upstream_timeout_exceeded"_s;
    stress.status.mcpEvents.append(unknown);
    return {{u"demo"_s, preview::makeDemoData(testHome(), now)}, {u"stress"_s, stress}};
}

QRect rectIn(QWidget *w, QWidget *ancestor)
{
    return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size());
}

bool shownIn(QWidget *w, QWidget *root)
{
    return w->isVisibleTo(root) && w->width() > 0 && w->height() > 0;
}

// One laid-out tab in its own off-screen window.
struct Hosted
{
    std::unique_ptr<QWidget> host;
    RewindMcpTabView *tab = nullptr;

    Hosted(AppState &state, double width, bool dark, RewindSubTab sub)
    {
        host = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        host->setAttribute(Qt::WA_DontShowOnScreen);
        Appearance::setWidgetAppearance(host.get(), dark);
        auto *box = new QVBoxLayout(host.get());
        box->setContentsMargins(0, 0, 0, 0);
        tab = new RewindMcpTabView(state);
        tab->setContentWidth(width);
        tab->setFixedWidth(int(width));
        tab->setSubTab(sub);
        if (sub == RewindSubTab::rewind && state.status() && !state.status()->checkpoints.isEmpty()) {
            // The first row's box open: its diff listed (demo) or still being compared (stress).
            const QString id = state.status()->checkpoints.first().id;
            if (!tab->isDiffExpanded(id))
                tab->pressDiff(id);
        }
        box->addWidget(new Backdrop(tab));
        host->move(-10000, -10000);
        host->resize(int(width) + 32, 2000);
        host->show();
        // Sized to the height the view needs at its width, again while laying out at that height
        // asks for more (a row's box settles after the first pass).
        for (int pass = 0; pass < 5; ++pass) {
            settle();
            const int height = std::max(
                host->layout()->itemAt(0)->heightForWidth(int(width) + 32), host->minimumSizeHint().height());
            if (height == host->height())
                break;
            host->resize(int(width) + 32, height);
        }
    }

    void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            host->layout()->activate();
        }
    }
};

struct Width
{
    double points;
    bool realWidth; // a width the shell gives (532 and up), not only the 320 clamp
};

const Width kWidths[] = {{320, false}, {532, true}, {544, true}, {760, true}};

template <typename Check> void forEveryShot(RewindSubTab sub, const QString &subName, Check check)
{
    for (const DataSet &set : dataSets()) {
        for (const auto &variant : PreviewRenderer::variants()) {
            for (const Width &w : kWidths) {
                AppState state(false);
                state.seed().setStatus(set.data.status);
                state.seed().setCheckpointDiffs(set.data.checkpointDiffs);
                Hosted hosted(state, w.points, variant.dark, sub);
                const QString name = u"%1-rewind-%2-%3-%4"_s.arg(variant.prefix, subName, set.name).arg(int(w.points));
                const QString path = artefactDir(u"rewind"_s) + u"/"_s + name + u".png"_s;
                QFile::remove(path);
                ASSERT_TRUE(PreviewRenderer::writeRetinaPNG(hosted.host.get(), hosted.host->size(), variant.dark, path))
                    << path.toStdString();
                SCOPED_TRACE(name.toStdString());
                check(hosted, w, set.name);
            }
        }
    }
}

// No control sticks out of the tab or of the widget that holds it.
void expectNothingCut(Hosted &h)
{
    QWidget *tab = h.tab;
    QList<QWidget *> controls;
    for (QWidget *w : tab->findChildren<QWidget *>()) {
        if (qobject_cast<GantrixLabel *>(w) || qobject_cast<SoftBadge *>(w) || qobject_cast<QAbstractButton *>(w))
            controls.append(w);
    }
    for (QWidget *w : controls) {
        if (!shownIn(w, tab))
            continue;
        const QRect r = rectIn(w, tab);
        EXPECT_GE(r.left(), 0) << w->metaObject()->className();
        EXPECT_LE(r.right(), tab->width() - 1) << w->metaObject()->className();
        QWidget *parent = w->parentWidget();
        if (parent && parent != tab) {
            EXPECT_TRUE(parent->rect().contains(w->geometry()))
                << w->metaObject()->className() << " " << w->x() << "," << w->y() << " " << w->width() << "x"
                << w->height() << " in " << parent->width() << "x" << parent->height();
        }
    }
}

// In every one-line row, a truncated label is as wide as what it draws: the next item follows
// at the row's spacing, with no hole after the ellipsis.
void expectTruncatedLabelsCloseUp(Hosted &h)
{
    for (MetaLine *line : h.tab->findChildren<MetaLine *>()) {
        if (!shownIn(line, h.tab))
            continue;
        QList<QWidget *> items;
        for (QWidget *c : line->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (shownIn(c, line))
                items.append(c);
        }
        std::sort(items.begin(), items.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
        for (qsizetype i = 0; i < items.size(); ++i) {
            auto *label = qobject_cast<GantrixLabel *>(items[i]);
            if (!label || label->shownText() == label->text())
                continue;
            const int drawn = label->drawnWidth(label->width());
            EXPECT_LE(label->width(), drawn + 1) << label->text().toStdString();
            if (i + 1 < items.size()) {
                EXPECT_LE(items[i + 1]->x() - (label->x() + drawn), 7) << label->text().toStdString();
            }
        }
    }
}

GantrixLabel *labelWithText(QWidget *root, const QString &text)
{
    for (GantrixLabel *l : root->findChildren<GantrixLabel *>()) {
        if (l->text() == text && l->isVisibleTo(root))
            return l;
    }
    return nullptr;
}

} // namespace

TEST(RewindMcpRender, CheckpointsAtEveryRealWidth)
{
    forEveryShot(RewindSubTab::rewind, u"checkpoints"_s, [](Hosted &h, const Width &w, const QString &data) {
        expectNothingCut(h);
        expectTruncatedLabelsCloseUp(h);

        // The header: side by side only when the subtitle stays on one line beside the button.
        QAbstractButton *snapshot = nullptr;
        for (QAbstractButton *b : h.tab->findChildren<QAbstractButton *>()) {
            if (b->text() == u"Snapshot Folder..."_s && shownIn(b, h.tab) && !h.tab->checkpointCard()->isAncestorOf(b))
                snapshot = b;
        }
        ASSERT_NE(snapshot, nullptr);
        GantrixLabel *title = labelWithText(h.tab, u"Rewind & MCP"_s);
        ASSERT_NE(title, nullptr);
        GantrixLabel *subtitle = nullptr;
        for (GantrixLabel *l : title->parentWidget()->findChildren<GantrixLabel *>()) {
            if (l != title)
                subtitle = l;
        }
        ASSERT_NE(subtitle, nullptr);
        const QRect button = rectIn(snapshot, h.tab);
        const QRect sub = rectIn(subtitle, h.tab);
        if (button.top() < sub.bottom()) {
            EXPECT_EQ(subtitle->shownLines(subtitle->width()).size(), 1) << "the subtitle wraps beside the button";
            EXPECT_GE(button.left(), sub.right() + 8);
        } else {
            EXPECT_EQ(button.left(), rectIn(title, h.tab).left()) << "the narrow form puts the button under the title";
        }
        if (w.points >= 760 && data == u"demo"_s) {
            EXPECT_LT(button.top(), sub.bottom()) << "a comfortable width takes the wide form";
        }

        // The clone badge keeps to its width, and the project names keep their room.
        for (SoftBadge *b : h.tab->checkpointCard()->findChildren<SoftBadge *>()) {
            if (b->displayLabel() == u"Reflink"_s || b->displayLabel().contains(u"clone"_s)) {
                EXPECT_LE(b->width(), 72) << b->displayLabel().toStdString();
            }
        }
        if (w.realWidth && h.tab->checkpointList()->isVisible()) {
            for (MetaLine *line : h.tab->checkpointCard()->findChildren<MetaLine *>()) {
                auto *project = qobject_cast<GantrixLabel *>(line->findChildren<QWidget *>().value(0));
                ASSERT_NE(project, nullptr);
                EXPECT_GE(project->width(), std::min(project->sizeHint().width(), 110))
                    << project->shownText().toStdString();
            }
        }
    });
}

TEST(RewindMcpRender, McpInspectorAtEveryRealWidth)
{
    forEveryShot(RewindSubTab::mcpInspector, u"mcp"_s, [](Hosted &h, const Width &, const QString &) {
        expectNothingCut(h);
        expectTruncatedLabelsCloseUp(h);

        QList<int> titleColumns;
        for (MetaLine *line : h.tab->mcpCard()->findChildren<MetaLine *>()) {
            // The title line: server, "·", tool.
            GantrixLabel *dot = nullptr;
            for (GantrixLabel *l : line->findChildren<GantrixLabel *>()) {
                if (l->text() == u"\u00B7"_s)
                    dot = l;
            }
            if (!dot)
                continue;
            QList<GantrixLabel *> labels = line->findChildren<GantrixLabel *>(Qt::FindDirectChildrenOnly);
            std::sort(labels.begin(), labels.end(), [](auto *a, auto *b) { return a->x() < b->x(); });
            ASSERT_EQ(labels.size(), 3);
            GantrixLabel *server = labels[0];
            GantrixLabel *tool = labels[2];
            // Neither name has a claim on the row before the other: the shorter keeps what it
            // needs up to about an equal share (an ellipsis hands back what it leaves undrawn).
            EXPECT_GE(tool->width(), 0.8 * std::min(tool->sizeHint().width(), server->width()))
                << server->shownText().toStdString() << " · " << tool->shownText().toStdString();
            EXPECT_GE(server->width(), 0.8 * std::min(server->sizeHint().width(), tool->width()));
            titleColumns.append(rectIn(line, h.tab).left());
        }
        // The status column is 86 pt whatever its label: every title starts at one place, and
        // every status badge stays inside its column.
        for (int x : titleColumns)
            EXPECT_EQ(x, titleColumns.value(0));
        for (SoftBadge *b : h.tab->mcpList()->findChildren<SoftBadge *>()) {
            const QRect r = rectIn(b, h.tab);
            if (shownIn(b, h.tab) && !titleColumns.isEmpty() && r.left() < titleColumns[0]) {
                EXPECT_LE(r.right() + 1, titleColumns[0] - 6) << b->displayLabel().toStdString();
            }
        }
    });
}
