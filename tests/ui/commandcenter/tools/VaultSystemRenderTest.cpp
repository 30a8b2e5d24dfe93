// The Vault & System tab at the content widths a window really gives it (the 320 pt clamp, the
// compact window's 532 pt, the regular window's 544 pt, the 760 pt cap), dark and light, with
// the demo and the stress data: every sub-tab is drawn into a PNG people look at
// (test::artefactDir("vault-tab")) and its controls are checked where they stand.
#include "ui/commandcenter/KeyedRowList.h"
#include "ui/commandcenter/agents/TabRenderSupport.h"
#include "ui/commandcenter/overview/OverviewLinkButton.h"
#include "ui/commandcenter/tools/RewindMcpTabView.h"
#include "ui/commandcenter/tools/ToolWidgets.h"
#include "core/commandcenter/tools/VaultSystemRules.h"
#include "ui/commandcenter/tools/VaultSystemTabView.h"
#include "core/store/AppState.h"
#include "ui/platform/Appearance.h"
#include "core/preview/PreviewData.h"
#include "ui/preview/PreviewRenderer.h"
#include "support/TestSupport.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixLabel.h"
#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/SegmentedControls.h"
#include "ui/foundation/SoftBadge.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <memory>

using namespace gantrix;
using namespace gantrix::test;
using namespace Qt::Literals::StringLiterals;

namespace {

enum class Data { demo, stress };

QRect rectIn(const QWidget *w, const QWidget *ancestor)
{
    return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size());
}

// Every visible widget under `root` that is a T.
template <typename T> QList<T *> shown(QWidget *root)
{
    QList<T *> out;
    for (T *w : root->findChildren<T *>())
        if (w->isVisibleTo(root))
            out.append(w);
    return out;
}

// A control that must stay whole: at least its ideal size and inside every ancestor up to `root`.
::testing::AssertionResult whole(const QWidget *w, const QWidget *root, const char *what)
{
    if (w->width() < w->sizeHint().width() || w->height() < w->sizeHint().height())
        return ::testing::AssertionFailure() << what << " is " << w->width() << "x" << w->height() << ", needs "
                                             << w->sizeHint().width() << "x" << w->sizeHint().height();
    for (const QWidget *a = w->parentWidget(); a && a != root->parentWidget(); a = a->parentWidget()) {
        const QRect r = rectIn(w, a);
        if (!a->rect().contains(r))
            return ::testing::AssertionFailure() << what << " at x " << r.x() << "..." << r.right() << " leaves "
                                                 << a->metaObject()->className() << " 0..." << a->width() - 1;
    }
    return ::testing::AssertionSuccess();
}

// One state of the tab, hosted off screen at a content width in an appearance, laid out.
struct Hosted
{
    std::unique_ptr<AppState> state;
    std::unique_ptr<QWidget> host;
    VaultSystemTabView *tab = nullptr;

    Hosted(Data data, int width, bool dark, VaultSubTab sub, const std::optional<QString> &project = std::nullopt)
    {
        AppStateEnvironment env;
        env.homeDirectory = testHome();
        state = std::make_unique<AppState>(false, env);
        const quint64 now = preview::demoClockNow();
        const preview::PreviewData d
            = data == Data::demo ? preview::makeDemoData(testHome(), now) : preview::makeStressData(testHome(), now);
        GantrixStatusPayload status = d.status;
        std::optional<DoctorReport> doctor = d.doctorReport;
        if (data == Data::stress) {
            // An action of no known kind with a label longer than the badge column.
            AuditEvent odd = status.audit.first();
            odd.id = u"stress_odd_action"_s;
            odd.action = u"sandbox_escape_attempt_contained"_s;
            status.audit.prepend(odd);
            // Values a narrow tile holds only at a smaller size.
            doctor->builtinMedianMs = 12.34;
            doctor->parallelBurstMs = 12345;
        }
        state->seed().setStatus(status);
        state->seed().setRedactInput(d.redactInput);
        state->seed().setRedactReport(d.redactReport);
        state->seed().setDoctorReport(doctor);
        state->seed().setCliInstalledOnPath(true);
        if (project)
            state->visit(CommandTab::Vault, project);
        tab = new VaultSystemTabView(*state);
        tab->setSubTab(sub);
        if (sub == VaultSubTab::ghostVault && data == Data::stress)
            tab->setVaultFields(
                u"a-name-much-longer-than-its-field"_s, u"AN_ENV_VAR_MUCH_LONGER_THAN_ITS_FIELD"_s, u"secret"_s);
        host = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        host->setAttribute(Qt::WA_DontShowOnScreen);
        host->setAttribute(Qt::WA_ShowWithoutActivating);
        Appearance::setWidgetAppearance(host.get(), dark);
        auto *box = new QVBoxLayout(host.get());
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(new WindowBackdrop(tab, width));
        host->move(-10000, -10000);
        host->resize(width + 2 * WindowBackdrop::kPad, 400);
        host->show();
        // Laid out once the column has its width and the rows their heights.
        EXPECT_TRUE(pumpUntil([&] {
            box->activate();
            return tab->width() == width;
        }));
        // Rows that wrap or fold ask for a second pass once they know their width.
        // As the shell's scroll area does: the height the content needs at its width.
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            box->activate();
            host->resize(host->width(), std::max(box->minimumSize().height(), box->heightForWidth(host->width())));
            box->activate();
        }
    }

    void save(const QString &name, bool dark) const
    {
        const QString path = artefactDir(u"vault-tab"_s) + u"/%1-%2.png"_s.arg(dark ? u"dark"_s : u"light"_s, name);
        EXPECT_TRUE(PreviewRenderer::writeRetinaPNG(host.get(), host->size(), dark, path)) << path.toStdString();
    }
};

const int kWidths[] = {320, 532, 544, 760};
const Data kData[] = {Data::demo, Data::stress};

// The frame every sub-tab shares: the sub-tab control whole, in one of its two widths.
void checkFrame(Hosted &h)
{
    auto *wide = h.tab->subTabControl();
    auto *narrow = h.tab->narrowSubTabControl();
    EXPECT_NE(wide->isVisibleTo(h.tab), narrow->isVisibleTo(h.tab));
    EXPECT_TRUE(whole(wide->isVisibleTo(h.tab) ? wide : narrow, h.tab, "the sub-tab control"));
}

template <typename Check>
void forEachState(VaultSubTab sub, const char *name, Check check, const std::optional<QString> &project = std::nullopt)
{
    GantrixMotion::setAnimationsSettled(true);
    for (const Data data : kData) {
        for (const int width : kWidths) {
            for (const bool dark : {true, false}) {
                const QString label = u"%1-%2-%3"_s.arg(
                    QString::fromLatin1(name), data == Data::demo ? u"demo"_s : u"stress"_s, QString::number(width));
                SCOPED_TRACE(label.toStdString() + (dark ? " dark" : " light"));
                Hosted h(data, width, dark, sub, project);
                h.save(label, dark);
                checkFrame(h);
                check(h, width);
            }
        }
    }
    GantrixMotion::setAnimationsSettled(false);
}

TEST(VaultSystemRender, AuditToolRowKeepsTheFilterAndExportWholeAndGivesTheSearchItsShare)
{
    forEachState(VaultSubTab::audit, "audit", [](Hosted &h, int width) {
        VaultSystemTabView *tab = h.tab;
        auto *filter = tab->auditFilterControl();
        auto *exportButton = tab->exportButton();
        QWidget *search = tab->searchField()->parentWidget();
        EXPECT_TRUE(whole(filter, tab, "the action filter"));
        EXPECT_TRUE(whole(exportButton, tab, "Export JSON"));
        EXPECT_GE(search->width(), width < 532 ? 0 : 150);
        EXPECT_LE(search->width(), 220);
        const QRect f = rectIn(filter, tab), s = rectIn(search, tab), e = rectIn(exportButton, tab);
        EXPECT_FALSE(f.intersects(s) || s.intersects(e) || f.intersects(e));
        EXPECT_TRUE(tab->rect().contains(s));
        if (s.top() == f.top() || s.center().y() == f.center().y()) {
            // One line: the field and the gap before it share what is left, the field held
            // within 150..220, so it is never left at its minimum beside a wider gap.
            const int gap = s.left() - f.right() - 1;
            EXPECT_GE(gap, 8);
            if (search->width() < 220) {
                EXPECT_LE(gap - 16, search->width()) << "gap " << gap << " beside a " << search->width() << " field";
            }
        }
        // The ledger's badge column is 100 pt whatever the label; a long label stays in it.
        for (SoftBadge *badge : shown<SoftBadge>(h.tab->auditList())) {
            QWidget *column = badge->parentWidget();
            EXPECT_EQ(column->width(), 100);
            EXPECT_TRUE(column->rect().contains(rectIn(badge, column)));
        }
    });
}

TEST(VaultSystemRender, AllProjectsIsTheLinkStyleButtonAndTheProjectRowFits)
{
    forEachState(
        VaultSubTab::audit, "audit-project",
        [](Hosted &h, int) {
            const QList<OverviewLinkButton *> links = shown<OverviewLinkButton>(h.tab);
            ASSERT_EQ(links.size(), 1);
            EXPECT_EQ(links[0]->text(), u"All projects"_s);
            EXPECT_TRUE(whole(links[0], h.tab, "All projects"));
            EXPECT_TRUE(shown<QuietSecondaryButton>(h.tab->auditCard()->parentWidget()).size() >= 1);
            for (QuietSecondaryButton *b : shown<QuietSecondaryButton>(h.tab))
                EXPECT_NE(b->text(), u"All projects"_s);
        },
        u"a-project-name-far-longer-than-the-row-it-sits-in-at-any-width"_s);
}

TEST(VaultSystemRender, GhostVaultKeepsTheEnvChipTheFieldsApartAndTheButtonWhole)
{
    forEachState(VaultSubTab::ghostVault, "ghost", [](Hosted &h, int) {
        VaultSystemTabView *tab = h.tab;
        EXPECT_TRUE(whole(tab->saveButton(), tab, "Save to the keyring"));
        // The three fields: never below their minimums, never touching, inside the card.
        QList<QRect> frames;
        const int minimums[] = {96, 116, 110};
        int i = 0;
        for (QLineEdit *edit : tab->vaultFormFields()) {
            QWidget *frame = edit->parentWidget();
            EXPECT_GE(frame->width(), minimums[i++]);
            // Its placeholder whole, beside the line edit's own 2 px on each side.
            EXPECT_LE(QFontMetricsF(edit->font()).horizontalAdvance(edit->placeholderText()),
                edit->contentsRect().width() - 4)
                << edit->placeholderText().toStdString() << " in " << edit->width();
            EXPECT_TRUE(tab->vaultCard()->rect().contains(rectIn(frame, tab->vaultCard())));
            frames.append(rectIn(frame, tab));
        }
        frames.append(rectIn(tab->saveButton(), tab));
        for (qsizetype a = 0; a < frames.size(); ++a)
            for (qsizetype b = a + 1; b < frames.size(); ++b)
                EXPECT_FALSE(frames[a].adjusted(-7, 0, 7, 0).intersects(frames[b])) << a << " and " << b << " touch";
        // Each row's env-var chip stays, at least its text's first characters, beside the name.
        for (QWidget *chip : tab->vaultEnvChips()) {
            EXPECT_TRUE(chip->isVisibleTo(tab));
            EXPECT_GE(chip->width(), std::min(chip->sizeHint().width(), 72));
            EXPECT_TRUE(chip->parentWidget()->rect().contains(rectIn(chip, chip->parentWidget())));
            for (QWidget *sibling : chip->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (sibling != chip && sibling->isVisibleTo(tab)) {
                    EXPECT_FALSE(rectIn(sibling, tab).intersects(rectIn(chip, tab)));
                }
        }
    });
}

TEST(VaultSystemRender, DiagnosticsTileValuesShrinkBeforeTheyAreCut)
{
    forEachState(VaultSubTab::system, "diagnostics", [](Hosted &h, int) {
        for (GantrixLabel *value : h.tab->benchTileValues()) {
            QFont smallest = value->font();
            smallest.setPointSizeF(value->font().pointSizeF() * 0.8);
            const double needs = QFontMetricsF(smallest).horizontalAdvance(value->text());
            if (needs <= value->contentsRect().width() - 1) {
                EXPECT_EQ(value->shownText(), value->text()) << "cut with room at 80 %";
            }
        }
    });
}

// A card's wrapping text is given the height of every line it wraps to, at the clamp too: a row
// laid out shorter than its description cuts the last line in half.
TEST(VaultSystemRender, DiagnosticsDescriptionsGetEveryLineTheyWrapTo)
{
    forEachState(VaultSubTab::system, "diagnostics-text", [](Hosted &h, int) {
        for (GantrixLabel *label : shown<GantrixLabel>(h.tab->diagnosticsView())) {
            if (!label->hasHeightForWidth())
                continue;
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
            QWidget *row = label->parentWidget();
            EXPECT_TRUE(row->rect().contains(QRect(label->pos(), label->size())))
                << label->text().toStdString() << " reaches past its row";
        }
    });
}

TEST(VaultSystemRender, ScrubberDrawsEachStateInWidth)
{
    forEachState(VaultSubTab::scrubber, "scrubber", [](Hosted &h, int) {
        QWidget *card = h.tab->scrubberCard();
        for (QAbstractButton *b : shown<QAbstractButton>(card))
            if (!b->text().isEmpty()) {
                EXPECT_TRUE(whole(b, h.tab, qPrintable(b->text())));
            }
        EXPECT_TRUE(whole(h.tab->scrubberBadge(), h.tab, "the result badge"));
    });
}

// The brightest (dark) or darkest (light) pixel of a rendered pane: its text colour at the
// glyphs' cores.
QColor extremeInk(QWidget *w, bool dark)
{
    // Inside the pane's hairline, where only its fill and its text are drawn.
    const QImage image = w->grab(w->rect().adjusted(4, 4, -4, -4)).toImage();
    QColor best = dark ? QColor(0, 0, 0) : QColor(255, 255, 255);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 255)
                continue;
            if (dark ? c.lightness() > best.lightness() : c.lightness() < best.lightness())
                best = c;
        }
    return best;
}

TEST(VaultSystemRender, ScrubberPlaceholderIsDrawnInThePlaceholderColour)
{
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Hosted h(Data::demo, 544, dark, VaultSubTab::scrubber);
        h.state->seed().setRedactReport(std::nullopt);
        h.host->update();
        pumpUntil([&] { return false; }, std::chrono::milliseconds(0));
        QPlainTextEdit *out = h.tab->scrubberOutput();
        const QColor drawn = extremeInk(out->parentWidget(), dark);
        const QColor placeholder = GantrixTheme::placeholder().resolve(out);
        const QColor ink = GantrixTheme::ink().resolve(out);
        EXPECT_LE(std::abs(drawn.lightness() - placeholder.lightness()), 12)
            << drawn.name().toStdString() << " against placeholder " << placeholder.name().toStdString() << " and ink "
            << ink.name().toStdString();
    }
}

// A badge brought to a state by the tab draws exactly as one built in that state.
TEST(VaultSystemRender, ScrubberBadgeBorderFollowsTheCountBothWays)
{
    for (const bool dark : {true, false}) {
        for (const auto &[from, to] : {std::pair{0u, 3u}, std::pair{3u, 0u}, std::pair{1u, 0u}}) {
            SCOPED_TRACE(QString(u"%1 -> %2 %3"_s).arg(from).arg(to).arg(dark ? u"dark"_s : u"light"_s).toStdString());
            Hosted h(Data::demo, 544, dark, VaultSubTab::scrubber);
            h.state->seed().setRedactReport(RedactionReport{u"x"_s, from, {}});
            h.state->seed().setRedactReport(RedactionReport{u"x"_s, to, {}});
            SoftBadge *reference = ToolWidgets::badge(scrubberResultBadge(to));
            reference->setParent(h.host.get());
            reference->resize(reference->sizeHint());
            const QImage a = h.tab->scrubberBadge()->grab().toImage();
            const QImage b = reference->grab().toImage();
            EXPECT_EQ(a.size(), b.size());
            EXPECT_TRUE(a == b) << "the changed badge draws unlike one built in its state";
        }
    }
}

// "Manual only" is bordered also when the policy turns to it after the tab was built.
TEST(VaultSystemRender, SnapshotModeBadgeTakesTheBorderOfItsState)
{
    for (const bool dark : {true, false}) {
        AppState state(false);
        GantrixStatusPayload status;
        status.policy.autoCheckpoint = true;
        state.seed().setStatus(status);
        QWidget host(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        host.setAttribute(Qt::WA_DontShowOnScreen);
        Appearance::setWidgetAppearance(&host, dark);
        auto *box = new QVBoxLayout(&host);
        auto *tab = new RewindMcpTabView(state);
        box->addWidget(tab);
        host.resize(600, 800);
        host.show();
        status.policy.autoCheckpoint = false;
        state.seed().setStatus(status);
        SoftBadge *mode = nullptr;
        for (SoftBadge *b : tab->findChildren<SoftBadge *>())
            if (b->displayLabel() == u"Manual only"_s)
                mode = b;
        ASSERT_NE(mode, nullptr);
        SoftBadge *reference = ToolWidgets::badge(snapshotModeBadge(false));
        reference->setParent(&host);
        reference->resize(reference->sizeHint());
        mode->resize(reference->size());
        EXPECT_TRUE(mode->grab().toImage() == reference->grab().toImage()) << (dark ? "dark" : "light");
    }
}

} // namespace
