// The setup flow at every window width it meets (the compact window's 560 up to a wide one, and
// each breakpoint), dark and light, with demo and stress data: rendered to images to look at,
// and checked for what a picture shows wrong (a control cut at its row's edge, a text elided,
// an arrangement that does not follow its fit test). Then the step-to-step transition.
#include "ui/onboarding/OnboardingFlowView.h"

#include "core/store/AppState.h"
#include "ui/onboarding/AgentSelectionStep.h"
#include "ui/onboarding/ToolBreakdownCard.h"
#include "ui/onboarding/UsageAuditStep.h"
#include "core/platform/AccessibilitySettings.h"
#include "core/preview/PreviewData.h"
#include "ui/preview/PreviewRenderer.h"
#include "support/TestSupport.h"
#include "ui/foundation/GantrixLabel.h"
#include "core/foundation/GantrixMotion.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLayout>
#include <QVariantAnimation>

using namespace gantrix;

namespace {

// Long names, large figures, many tools and a live-saved badge.
UsageScanReport stressScan()
{
    // Starts from the ordinary preview scan, so any field not overwritten below keeps its demo
    // value.
    UsageScanReport r = preview::makePreviewUsageScan();
    r.sessionsScanned = 184467;
    r.scanMs = 98765;
    r.totalTokens = 987654321098ULL;
    r.estTotalSpendUsd = 9876543.21;
    r.totalUsageSavedPct = 99.94;
    r.contextSharePct = 88.88;
    r.quotaRunwayGainPct = 1234.5;
    r.gantrixAlreadySavedTokens = 123456789012ULL;
    r.pricingSource = QStringLiteral("enterprise-pricing-mirror.internal.example.com");
    // Copied by value because the list is cleared next; the preview scan must hold at least one
    // source for first() to be valid.
    const SourceUsageEntry base = r.sources.first();
    r.sources.clear();
    const QStringList ids{"claude-code", "antigravity", "codex", "cursor", "windsurf", "opencode-enterprise"};
    // Each entry differs from the base in id, name and figures only. The last, i = 5, becomes
    // "opencode-enterprise Enterprise Workspace Edition 5" with 123461 sessions; six shares of
    // 16.6 add up to 99.6.
    for (int i = 0; i < ids.size(); ++i) {
        SourceUsageEntry e = base;
        e.id = ids[i];
        e.name = QStringLiteral("%1 Enterprise Workspace Edition %2").arg(ids[i]).arg(i);
        e.sessions = 123456 + i;
        e.totalTokens = 98765432109ULL;
        e.usageSharePct = 16.6;
        r.sources.append(e);
    }
    return r;
}

// One scan to show, with the name that labels its images and failure messages.
struct Data
{
    const char *name;
    UsageScanReport scan;
};

// Names the widget by its chain of class names, outermost first, so a failure can be located
// without object names. A label in a row in a window reads "Window/Row/Label/".
QString where(const QWidget *w)
{
    QString path;
    for (const QWidget *p = w; p; p = p->parentWidget())
        path.prepend(QString::fromLatin1(p->metaObject()->className()) + QLatin1Char('/'));
    return path;
}

// Every shown widget under `root` lies across the width of its parent: none is cut at a row's edge.
void expectNothingCutSideways(QWidget *root, const QString &context)
{
    // The search is recursive, and each widget is measured against its direct parent, because
    // geometry() is in the parent's coordinates.
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // isVisibleTo() asks whether the widget would show if root did, so root need not be on
        // screen. Windows are skipped because their geometry is not relative to a parent.
        if (!w->isVisibleTo(root) || w->isWindow())
            continue;
        const QRect r = w->geometry();
        const int parentWidth = w->parentWidget()->width();
        // QRect::right() is the last pixel inside, so a flush child of a 560 wide parent spans
        // 0..559. One pixel of overhang is tolerated on either side: 560 passes, 561 fails.
        EXPECT_TRUE(r.left() >= -1 && r.right() <= parentWidth)
            << context.toStdString() << ": " << where(w).toStdString() << " spans " << r.left() << ".." << r.right()
            << " of " << parentWidth;
    }
}

// A pair laid out by the fit test: on one line exactly when both fit at their ideal widths with
// `gap` between them, else the second under the first; never overlapping.
void expectPairFollowsFit(QWidget *host, int gap, const QString &context)
{
    // An ASSERT here leaves only this helper; the caller carries on with its other checks.
    ASSERT_NE(host, nullptr) << context.toStdString();
    // The host's layout must hold the two widgets as its first two items, in reading order.
    QWidget *first = host->layout()->itemAt(0)->widget();
    QWidget *second = host->layout()->itemAt(1)->widget();
    const QMargins m = host->layout()->contentsMargins();
    // The same sum the view is expected to make: hints of 300 and 200 with a gap of 30 need 530,
    // so they share a line when the host offers 530 inside its margins and stack at 529.
    const bool fits
        = first->sizeHint().width() + gap + second->sizeHint().width() <= host->width() - m.left() - m.right();
    const QRect a = first->geometry(), b = second->geometry();
    if (fits) {
        // Halving the centres absorbs a rounding pixel between items of different height: 20 and
        // 21 both give 10.
        EXPECT_EQ(a.center().y() / 2, b.center().y() / 2) << context.toStdString() << ": apart though it fits";
        // The extra 1 turns the inclusive right edge into a count of free pixels: 99 and 130 leave
        // 30. More than the gap is allowed, since the second item may be pushed to the far side.
        EXPECT_GE(b.left() - a.right() - 1, gap) << context.toStdString();
    } else {
        // bottom() is the last row inside, so equality would still share a row; the intersection
        // check below catches that.
        EXPECT_GE(b.top(), a.bottom()) << context.toStdString() << ": on one line though it does not fit";
    }
    EXPECT_FALSE(a.intersects(b)) << context.toStdString();
}

} // namespace

// Renders each combination of data set, theme variant, width and step, which is 32 images per
// variant. The checks run inside the render callback, while the widget tree is alive and laid out.
TEST(OnboardingLayout, EveryWidthDarkAndLightWithDemoAndStressData)
{
    // Settled animations put the views in their final state at once, so neither geometry nor image
    // depends on timing.
    GantrixMotion::setAnimationsSettled(true);
    const QString home = test::testHome();
    const preview::PreviewData demo = preview::makeDemoData(home, preview::demoClockNow());
    const QString dir = test::artefactDir("onboarding-widths");
    const Data sets[] = {{"demo", preview::makePreviewUsageScan()}, {"stress", stressScan()}};
    for (const Data &data : sets) {
        // One store serves every render of a data set. Both sets share the demo status, so only
        // the scan differs between them.
        AppState store(false);
        store.seed().setStatus(demo.status);
        store.seed().setUsageScan(data.scan);
        for (const auto &variant : PreviewRenderer::variants()) {
            // 579/580 and 719/720 are one pixel apart, to catch the layout on both sides of a
            // switch.
            for (const int width : {560, 579, 580, 600, 719, 720, 768, 1040}) {
                for (OnboardingStep step : {OnboardingStep::audit, OnboardingStep::agents}) {
                    // Serves as file name and failure label, so it has to be unique per
                    // combination or a later image would replace an earlier one.
                    const QString context = QStringLiteral("%1-%2-%3-step%4")
                                                .arg(data.name, variant.prefix)
                                                .arg(width)
                                                .arg(int(step) + 1);
                    // The expected measures come from the same width and height as the render
                    // below; change the two together.
                    const onboarding::FlowLayout measures = onboarding::flowLayout(width, 1400);
                    OnboardingFlowView *flow = nullptr;
                    // Proves that the callback got as far as its checks; without it a callback
                    // that returned early would pass unnoticed.
                    bool checked = false;
                    const QString path = dir + "/" + context + ".png";
                    // The factory stores the view in flow, which the check callback then reads.
                    PreviewRenderer::render([&] { return flow = new OnboardingFlowView(store, step); },
                        QSizeF(width, 1400), variant,
                        [&] {
                            if (!flow)
                                return;
                            // The flow follows the store one turn later: run what a busy machine
                            // left queued before looking (and before the capture).
                            QCoreApplication::sendPostedEvents();
                            checked = true;
                            QWidget *stepView = step == OnboardingStep::audit
                                ? static_cast<QWidget *>(flow->auditStep())
                                : flow->agentsStep();
                            // The step is 780 wide at most; the side insets lie outside it.
                            const int room = stepView->parentWidget()->parentWidget()->width();
                            // With 560 of room and an inset of 20, say, 520 is expected; with 1040
                            // the cap of 780 wins.
                            EXPECT_EQ(stepView->width(), std::min(780, room - 2 * int(measures.sideInset)))
                                << context.toStdString();
                            expectNothingCutSideways(stepView, context);
                            if (step == OnboardingStep::agents) {
                                for (const AgentDetail &a : onboarding::detectedAgents(std::optional(demo.status))) {
                                    // Stops the callback before the row is dereferenced.
                                    ASSERT_NE(flow->agentsStep()->row(a.id), nullptr);
                                    EXPECT_EQ(
                                        flow->agentsStep()->row(a.id)->logo()->width(), measures.compact ? 28 : 30)
                                        << context.toStdString();
                                }
                                // What follows concerns the audit step alone.
                                return;
                            }
                            // The usage math keeps its result: one whole line, or wrapped whole.
                            auto *wide = stepView->findChild<GantrixLabel *>("usageMathWide");
                            auto *wrapped = stepView->findChild<GantrixLabel *>("usageMathNarrow");
                            ASSERT_TRUE(wide && wrapped) << context.toStdString();
                            // Exactly one of the two labels may show, whichever the width calls
                            // for.
                            ASSERT_NE(wide->isVisibleTo(stepView), wrapped->isVisibleTo(stepView));
                            // The one-line label is whole when what it paints equals its full
                            // text. The wrapped one is whole when none of its lines, broken at its
                            // current width, contains an ellipsis (U+2026).
                            if (wide->isVisibleTo(stepView))
                                EXPECT_EQ(wide->shownText(), wide->text()) << context.toStdString();
                            else
                                EXPECT_FALSE(wrapped->shownLines(wrapped->width()).join(' ').contains(QChar(0x2026)))
                                    << context.toStdString();
                            expectPairFollowsFit(stepView->findChild<QWidget *>("statusLine"), 30, context + " status");
                            expectPairFollowsFit(
                                stepView->findChild<QWidget *>("breakdownHeader"), 24, context + " breakdown header");
                            // This line may be absent, unlike the two pairs above. Only overlap is
                            // checked, on the layout items, so it makes no demand on how they are
                            // arranged.
                            if (QWidget *quota = stepView->findChild<QWidget *>("quotaLine")) {
                                const QRect a = quota->layout()->itemAt(0)->geometry();
                                const QRect b = quota->layout()->itemAt(1)->geometry();
                                EXPECT_FALSE(a.intersects(b)) << context.toStdString();
                            }
                        },
                        path);
                    EXPECT_TRUE(checked) << context.toStdString();
                    EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
                }
            }
        }
    }
}

// A default-constructed report stands for a scan that found nothing. One theme is enough here
// because only geometry is checked; the "dark-" in the file name relies on the dark variant coming
// first.
TEST(OnboardingLayout, TheEmptyAuditsHeaderFollowsItsFitTest)
{
    GantrixMotion::setAnimationsSettled(true);
    AppState store(false);
    store.seed().setUsageScan(UsageScanReport{});
    store.seed().setOnboardingWindowField("30d");
    const QString dir = test::artefactDir("onboarding-widths");
    for (const int width : {560, 600, 768}) {
        const QString context = QStringLiteral("empty-%1").arg(width);
        OnboardingFlowView *flow = nullptr;
        PreviewRenderer::render([&] { return flow = new OnboardingFlowView(store, OnboardingStep::audit); },
            QSizeF(width, 700), PreviewRenderer::variants().first(),
            [&] {
                if (!flow)
                    return;
                QCoreApplication::sendPostedEvents();
                expectNothingCutSideways(flow->auditStep(), context);
                expectPairFollowsFit(flow->auditStep()->findChild<QWidget *>("windowHeader"), 28, context);
            },
            dir + "/dark-" + context + ".png");
    }
}

// Forward the new step comes in from +8 while the old one leaves towards -6, both fading;
// backward the other way; under Reduce Motion the step changes at once.
TEST(OnboardingLayout, StepTransitionSlidesAndFadesBothWays)
{
    // Unlike the tests above, this one needs animations that really run.
    GantrixMotion::setAnimationsSettled(false);
    AppState store(false);
    store.seed().setUsageScan(preview::makePreviewUsageScan());
    struct Case
    {
        OnboardingStep from, to;
        bool reduceMotion;
        int direction; // +1 forward, -1 backward, 0 none
    };
    // Permissions lies after both other steps, so reaching it is forward and leaving it is
    // backward.
    const Case cases[] = {
        {OnboardingStep::audit, OnboardingStep::permissions, false, 1},
        {OnboardingStep::permissions, OnboardingStep::agents, false, -1},
        {OnboardingStep::audit, OnboardingStep::agents, true, 0},
    };
    const QString dir = test::artefactDir("onboarding-widths");
    for (const Case &c : cases) {
        // Set before the flow is built, so that construction and navigation both see the case's
        // setting.
        AccessibilitySettings::setReduceMotion(c.reduceMotion);
        OnboardingFlowView flow(store, c.from);
        flow.resize(1040, 700);
        flow.show();
        // Only a flow that starts on the audit step has to wait for it to show; for other starts
        // the condition holds at once.
        ASSERT_TRUE(test::pumpUntil([&] { return flow.auditStep()->isVisible() || c.from != OnboardingStep::audit; }));
        flow.navigate(c.to);
        // The current step changes immediately, even while the transition is still running.
        ASSERT_EQ(flow.step(), c.to);
        OnboardingFlowView::StepTransitionFrame f = flow.stepTransitionFrame();
        if (c.direction == 0) {
            EXPECT_FALSE(f.running);
            EXPECT_FALSE(f.outgoing);
            EXPECT_EQ(f.incomingOffset, 0);
            EXPECT_EQ(f.incomingOpacity, 1);
            continue;
        }
        ASSERT_TRUE(f.running);
        // Hold the animation early on: both steps are partly shown, each moving its own way.
        QVariantAnimation *anim = flow.stepTransition();
        // Paused first, so the clock cannot move the animation on between the seek to a tenth of
        // its duration and the checks.
        anim->pause();
        anim->setCurrentTime(anim->duration() / 10);
        // The frame is a snapshot, so it has to be read again after the seek.
        f = flow.stepTransitionFrame();
        EXPECT_TRUE(f.outgoing);
        // Multiplying by the direction lets one set of bounds serve both ways: an incoming offset
        // of 6 forward or -6 backward both give 6, between 0 and 8. The outgoing offset has the
        // opposite sign, hence the range from -6 to 0.
        EXPECT_GT(f.incomingOffset * c.direction, 0);
        EXPECT_LT(f.incomingOffset * c.direction, 8);
        EXPECT_GT(f.incomingOpacity, 0);
        EXPECT_LT(f.incomingOpacity, 1);
        EXPECT_LT(f.outgoingOffset * c.direction, 0);
        EXPECT_GT(f.outgoingOffset * c.direction, -6);
        EXPECT_GT(f.outgoingOpacity, 0);
        EXPECT_LT(f.outgoingOpacity, 1);
        flow.grab().save(QStringLiteral("%1/transition-%2-to-%3.png").arg(dir).arg(int(c.from)).arg(int(c.to)));
        // Without this the paused animation would never finish and the wait below would fail.
        anim->resume();
        ASSERT_TRUE(test::pumpUntil([&] { return !flow.stepTransitionFrame().running; }));
        // The resting state matches the Reduce Motion case: no outgoing step, no offset, full
        // opacity.
        f = flow.stepTransitionFrame();
        EXPECT_FALSE(f.outgoing);
        EXPECT_EQ(f.incomingOffset, 0);
        EXPECT_EQ(f.incomingOpacity, 1);
    }
    // Both switches outlive this test, so they are put back for whatever runs next.
    AccessibilitySettings::setReduceMotion(false);
    GantrixMotion::setAnimationsSettled(true);
}
