/*
 * Renders the rewind and vault tabs to PNG files, once per shot and preview variant, and checks
 * that each picture loads and has an opaque background. A shot supplies a name, a factory and a
 * width; renderBoth seeds a new store with sample data, measures the needed height on throwaway
 * copies and then hands the same factory to the preview renderer. Pictures are not compared with a
 * reference: apart from loading, one pixel's alpha is all that is tested.
 */
#include "ui/commandcenter/tools/RewindMcpTabView.h"
#include "ui/commandcenter/tools/ToolsTestData.h"
#include "ui/commandcenter/tools/VaultSystemTabView.h"
#include "core/store/AppState.h"
#include "ui/preview/PreviewRenderer.h"
#include "support/TestSupport.h"
#include "ui/foundation/GantrixTheme.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

using namespace gantrix;
using namespace gantrix::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The tab on the window background, as the shell's content column shows it.
class Backdrop : public QWidget
{
public:
    // Adding content to the layout makes it a child of this widget, so deleting the backdrop
    // deletes the tab as well. The margins of 16 on either side are the 32 added to the width when
    // measuring and rendering: a tab of 760 needs 792.
    explicit Backdrop(QWidget *content)
    {
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(16, 16, 16, 16);
        box->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Covers the margins too. The pixel tested at (4, 4) lies in the margin, so it shows this
        // fill and not the tab.
        p.fillRect(rect(), GantrixTheme::windowBg().resolve(this));
    }
};

// The name does more than label the file: one containing "manual" also switches automatic
// checkpoints off in the seeded policy. The factory must return a new widget at each call, since
// it runs for both measuring passes and again for the picture. The width is that of the tab
// without the margins.
struct Shot
{
    QString name;
    std::function<QWidget *(AppState &)> make;
    double width;
};

void renderBoth(const Shot &shot)
{
    for (const auto &variant : PreviewRenderer::variants()) {
        const QString path = artefactDir(u"tools"_s) + u"/"_s + variant.prefix + u"-"_s + shot.name + u".png"_s;
        // A picture left by an earlier run would otherwise satisfy the checks below even if this
        // render wrote nothing.
        QFile::remove(path);
        AppState state(false);
        GantrixStatusPayload status = toolsStatus();
        status.policy.autoCheckpoint = shot.name.contains(u"manual"_s) ? false : true;
        state.seed().setStatus(status);
        CheckpointDiff diff;
        diff.added = {u"src/app.ts"_s, u"src/components/a-very-long-folder-name/and-an-even-longer-file-name.tsx"_s};
        diff.modified = {u"package.json"_s};
        diff.deleted = {u"legacy/old.js"_s};
        diff.unchangedCount = 42;
        state.seed().setCheckpointDiffs({{u"cp-1"_s, diff}});
        state.seed().setRedactInput(AppState::sampleSecretLeak());
        state.seed().setRedactReport(
            RedactionReport{u"OPENAI_API_KEY=[REDACTED:api_key]\nAWS_ACCESS_KEY_ID=[REDACTED:aws]"_s, 2,
                {u"api_key"_s, u"aws_access_key"_s}});
        DoctorReport r;
        r.totalMs = 812;
        r.builtinMedianMs = 0.42;
        r.parallelBurstMs = 61;
        r.shellBaselineLabel = u"bash -c true"_s;
        r.shellBaselineMs = 3.46;
        r.storageFs = u"ext4"_s;
        state.seed().setDoctorReport(r);
        // Shared by measuring and rendering so that both see the same widget tree. The fixed width
        // keeps the backdrop's layout from stretching or shrinking the tab.
        const auto make = [&] {
            QWidget *tab = shot.make(state);
            tab->setFixedWidth(int(shot.width));
            return new Backdrop(tab);
        };
        // The height the view needs at its width, measured on a laid-out copy.
        int height = 0;
        // Twice: the first view of a process lays out before its fonts have settled.
        for (int pass = 0; pass < 2; ++pass) {
            std::unique_ptr<QWidget> probe(make());
            // The generous height keeps the content from being squeezed while it is measured.
            probe->resize(int(shot.width) + 32, 2000);
            probe->show();
            // The condition is never true, so this runs the event loop for the full 80 ms and lets
            // pending layout work finish.
            pumpUntil([&] { return false; }, std::chrono::milliseconds(80));
            probe->layout()->activate();
            // heightForWidth gives -1 when the layout does not depend on width, and the minimum
            // size hint then decides. The second pass overwrites the result of the first.
            height = std::max(probe->heightForWidth(int(shot.width) + 32), probe->minimumSizeHint().height());
        }
        PreviewRenderer::render(make, QSizeF(shot.width + 32, height), variant, {}, path);
        const QImage image(path);
        // A fatal assertion leaves only this function: the remaining variants of the shot are
        // skipped, but the loop in the test goes on with the next shot.
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        // Opaque: the window background is under everything.
        EXPECT_EQ(image.pixelColor(4, 4).alpha(), 255);
    }
}

} // namespace

TEST(ToolsRender, EverySubTabInDarkAndLight)
{
    const Shot shots[] = {
        {u"rewind-checkpoints"_s,
            [](AppState &s) {
                auto *t = new RewindMcpTabView(s);
                // pressDiff toggles, and this factory runs several times on one store, so the
                // check keeps a box that is already open from being closed.
                if (!t->isDiffExpanded(u"cp-1"_s))
                    t->pressDiff(u"cp-1"_s);
                return t;
            },
            760},
        {u"rewind-checkpoints-narrow-manual"_s, [](AppState &s) { return new RewindMcpTabView(s); }, 420},
        {u"rewind-mcp"_s,
            [](AppState &s) {
                auto *t = new RewindMcpTabView(s);
                t->setSubTab(RewindSubTab::mcpInspector);
                return t;
            },
            760},
        {u"vault-audit"_s, [](AppState &s) { return new VaultSystemTabView(s); }, 760},
        {u"vault-scrubber"_s,
            [](AppState &s) {
                auto *t = new VaultSystemTabView(s);
                t->setSubTab(VaultSubTab::scrubber);
                return t;
            },
            760},
        {u"vault-ghost"_s,
            [](AppState &s) {
                auto *t = new VaultSystemTabView(s);
                t->setSubTab(VaultSubTab::ghostVault);
                // Fills the form so that the picture shows it with content instead of empty
                // fields.
                t->setVaultFields(u"openai"_s, u"OPENAI_API_KEY"_s, u"sk-not-a-real-key"_s);
                return t;
            },
            760},
        {u"vault-diagnostics"_s,
            [](AppState &s) {
                auto *t = new VaultSystemTabView(s);
                t->setSubTab(VaultSubTab::system);
                return t;
            },
            760},
    };
    for (const Shot &shot : shots)
        renderBoth(shot);
}
