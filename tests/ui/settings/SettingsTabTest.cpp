// The Settings tab as a user meets it: real widgets offscreen, a store without services for what
// is shown, a store on the stand-in engine (a real child process) for what the controls send,
// and rendered images of every section to look at.
#include "ui/settings/SettingsTabView.h"

#include "core/store/AppState.h"
#include "support/StoreFixture.h"
#include "ui/foundation/PopoverSwitch.h"
#include "ui/preview/PreviewRenderer.h"
#include "ui/settings/GeneralSettings.h"
#include "ui/settings/HudSettings.h"
#include "ui/settings/LicensesSheet.h"
#include "ui/settings/ProtectionSettings.h"
#include "ui/settings/SettingsForms.h"
#include "ui/settings/SystemSettings.h"
#include "support/TestSupport.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixLabel.h"
#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/ProgressSpinner.h"
#include "ui/foundation/SegmentedControls.h"
#include "ui/foundation/SoftBadge.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

using namespace gantrix;
using namespace std::chrono_literals;

namespace {

// Clicks the segment of a segmented control that carries `label`.
void clickSegment(SegmentedTray *control, int index)
{
    // The click goes to the middle of the segment's own rectangle, so it passes through the
    // control's mouse handling instead of setting the selection directly. The index counts from
    // zero.
    const QRectF r = control->segmentRects().at(index);
    QTest::mouseClick(control, Qt::LeftButton, {}, r.center().toPoint());
}

// The column the shell would give the tab: window background, padding, a fixed content width.
class TabHost : public QWidget
{
public:
    TabHost(AppState &state, SettingsSection section, double width)
    {
        auto *layout = new QVBoxLayout(this);
        // The side margins add 40 to the content width: a host made for 620 needs 660. The renders
        // below pass that sum as their minimum width.
        layout->setContentsMargins(20, 9, 20, 22);
        tab = new SettingsTabView(state, section);
        tab->setContentWidth(width);
        // setContentWidth chooses between the wide and the stacked forms, while the fixed width
        // makes the layout keep to the same figure. The two have to agree, or the forms would be
        // judged at a width they were not chosen for.
        tab->setFixedWidth(int(width));
        layout->addWidget(tab);
    }
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), GantrixTheme::windowBg().resolve(this)); }
    // Owned by the host: adding it to the layout makes it a child, so it goes away together with
    // the host.
    SettingsTabView *tab;
};

} // namespace

TEST(SettingsTab, WidthRulesPickTheFormsAtTheirEdges)
{
    // Declared before the tab, which is built on a reference to it, so that it is destroyed after
    // the tab.
    AppState store(false);
    SettingsTabView tab(store, SettingsSection::Hud);
    // The edge belongs to the wide form: 540 is not stacked and 539.5 is. A width rounded to the
    // nearest whole number before the comparison would become 540 and fail the second half.
    tab.setContentWidth(540);
    EXPECT_FALSE(tab.hud()->positionRow()->isStacked());
    EXPECT_FALSE(tab.protection()->pricingRow()->isStacked());
    tab.setContentWidth(539.5);
    EXPECT_TRUE(tab.hud()->positionRow()->isStacked());
    EXPECT_TRUE(tab.protection()->pricingRow()->isStacked());
    EXPECT_TRUE(tab.protection()->syncRow()->isStacked());
    // Rows not built to stack keep their wide form at any width.
    EXPECT_FALSE(tab.protection()->sandboxRow()->isStacked());
    EXPECT_FALSE(tab.hud()->chimeRow()->isStacked());
}

TEST(SettingsTab, OpensOnItsInitialSectionAndSwitchesAtOnce)
{
    AppState store(false);
    SettingsTabView tab(store, SettingsSection::Protection);
    tab.resize(760, 1200);
    // isVisible() is true only inside a shown window, so without this the section checks could not
    // tell the chosen section from the others.
    tab.show();
    EXPECT_EQ(tab.sectionPicker()->selection(), "Protection");
    EXPECT_TRUE(tab.protection()->isVisible());
    EXPECT_FALSE(tab.general()->isVisible());
    // Nothing is waited for between the click and the checks, so the section has to change within
    // the click itself.
    clickSegment(tab.sectionPicker(), 3);
    EXPECT_EQ(tab.section(), SettingsSection::System);
    EXPECT_TRUE(tab.system()->isVisible());
    EXPECT_FALSE(tab.protection()->isVisible());
}

TEST(SettingsTab, LaunchAtLoginCardFollowsTheStatus)
{
    AppState store(false);
    SettingsTabView tab(store, SettingsSection::General);
    tab.show();
    GeneralSettings *g = tab.general();

    // Seeding changes the store's value directly, and the card has to follow without being told to
    // refresh.
    store.seed().setLaunchAtLoginStatus(LaunchAtLoginStatus::requiresApproval());
    // A pending approval counts as on: the user has asked for it, and the button leads to where it
    // is granted.
    EXPECT_TRUE(g->launchAtLoginSwitch()->isOn());
    EXPECT_TRUE(g->openLoginItemsButton()->isVisible());
    // ASSERT stops the test if there is no badge, since the next line reads through it.
    ASSERT_TRUE(g->startupCard()->badge());
    EXPECT_EQ(g->startupCard()->badge()->displayLabel(), "Needs approval");

    // Unlike a pending approval, this state turns the switch off and disables it as well.
    store.seed().setLaunchAtLoginStatus(LaunchAtLoginStatus::unavailable(QString()));
    EXPECT_FALSE(g->launchAtLoginSwitch()->isOn());
    EXPECT_FALSE(g->launchAtLoginSwitch()->isEnabled());
    EXPECT_TRUE(g->launchRow()->subtitle().isEmpty());

    store.seed().setLaunchAtLoginStatus(LaunchAtLoginStatus::disabled());
    // After the approval state the badge may stay in the card, so the test asks whether it is
    // hidden and not whether it is gone.
    EXPECT_FALSE(g->startupCard()->badge()->isVisible());
    EXPECT_FALSE(g->openLoginItemsButton()->isVisible());
    // Without services the switch asks a store that does nothing: it keeps the store's value.
    QTest::mouseClick(g->launchAtLoginSwitch(), Qt::LeftButton);
    EXPECT_FALSE(g->launchAtLoginSwitch()->isOn());
}

TEST(SettingsTab, ChimeRowFollowsTheSoundSwitchAndSyncingDisablesCheckNow)
{
    AppState store(false);
    SettingsTabView tab(store, SettingsSection::Hud);
    tab.show();
    EXPECT_TRUE(tab.hud()->chimeRow()->isVisible());
    // A copy of the current preferences with one field changed, so the row can have reacted to
    // nothing but the sound switch.
    AppPreferences prefs = store.preferences();
    prefs.approvalSoundEnabled = false;
    store.seed().setPreferences(prefs);
    EXPECT_FALSE(tab.hud()->chimeRow()->isVisible());

    // The spinner is checked with isVisible(), which needs its own section to be the one on show.
    tab.setSection(SettingsSection::Protection);
    store.seed().setIsSyncingPricing(true);
    EXPECT_FALSE(tab.protection()->checkNowButton()->isEnabled());
    EXPECT_EQ(tab.protection()->checkNowText()->text(), "Checking...");
    EXPECT_TRUE(tab.protection()->checkNowSpinner()->isVisible());
    store.seed().setIsSyncingPricing(false);
    EXPECT_TRUE(tab.protection()->checkNowButton()->isEnabled());
    EXPECT_EQ(tab.protection()->checkNowText()->text(), "Check Now");
}

TEST(SettingsTab, CopiedMarkMovesToTheLatestCopyAndClearsItself)
{
    AppState store(false);
    QStringList copied;
    DesktopHooks hooks;
    // Stands in for the clipboard and records the texts in the order of the clicks.
    hooks.copyText = [&](const QString &t) { copied.append(t); };
    store.setDesktopHooks(hooks);
    SettingsTabView tab(store, SettingsSection::System);
    tab.show();
    SystemSettings *s = tab.system();
    // Shortened so that the wait below ends quickly; the five seconds there are an upper limit for
    // a slow machine, not the expected time.
    s->setCopiedMarkDuration(150ms);

    QTest::mouseClick(s->copyButton("data"), Qt::LeftButton);
    EXPECT_EQ(s->copiedKey(), "data");
    QTest::mouseClick(s->copyButton("socket"), Qt::LeftButton);
    // There is one key for the whole section, so the second copy takes the mark from the first
    // without waiting for it to run out.
    EXPECT_EQ(s->copiedKey(), "socket");
    ASSERT_TRUE(test::pumpUntil([&] { return s->copiedKey().isEmpty(); }, 5s));
    // The full paths reach the clipboard, whatever the rows show.
    ASSERT_EQ(copied.size(), 2);
    EXPECT_EQ(copied[0], store.dataDirectory());
    EXPECT_EQ(copied[1], store.dataDirectory() + "/approval.sock");
}

TEST(SettingsTab, PathsShowHomeAsTildeOnlyInsideHome)
{
    AppState store(false);
    SettingsTabView tab(store, SettingsSection::System);
    const QString home = store.homeDirectory();
    // The label shortens the path for reading, while the copy button hands out the full one, as
    // the test before this checks.
    EXPECT_EQ(tab.system()->pathLabel("data")->text(), "~/Library/Application Support/Gantrix");

    GantrixStatusPayload status;
    status.socketPath = home + "-other/approval.sock"; // starts like home, is not inside it
    status.version = "1.4.2";
    store.seed().setStatus(status);
    // The tab is not shown in this test, so it is brought up to the seeded status by a direct
    // call.
    tab.system()->sync();
    EXPECT_EQ(tab.system()->pathLabel("socket")->text(), home + "-other/approval.sock");
    EXPECT_EQ(tab.system()->aboutCard()->badge()->displayLabel(), "v1.4.2");
}

TEST(SettingsTab, NoticesAreShownAsPlainText)
{
    AppState store(false);
    LicensesSheet sheet(store);
    EXPECT_EQ(sheet.shownText(), "Loading...");
    // The 32 characters are repeated 20000 times, 640000 in all. A view that read the tags as
    // markup, or cut a long text short, would no longer give back the same string.
    const QString markup = QStringLiteral("<b>MIT</b> <a href='x'>link</a>\n").repeated(20000);
    store.seed().setLicenseText(markup);
    EXPECT_EQ(sheet.shownText(), markup);
}

TEST(SettingsTab, HudCardSaysWhenTheApprovalSocketCannotBeBound)
{
    // Moving parts jump to their end state, so checks right after a change, and the pictures, do
    // not catch them halfway.
    GantrixMotion::setAnimationsSettled(true);
    AppState store(false);
    GantrixStatusPayload status;
    status.hudConnected = true;
    store.seed().setStatus(status);
    TabHost host(store, SettingsSection::Hud, 620);
    host.show();
    HudSettings *hud = host.tab->hud();
    EXPECT_FALSE(hud->socketNotice()->isVisible());
    EXPECT_EQ(hud->hudCard()->badge()->displayLabel(), "HUD live");

    // The status still says the HUD is connected, so this also checks that the socket failure
    // takes precedence over it on the badge.
    store.seed().setApprovalSocketFailure(QStringLiteral("another file is in its place"));
    EXPECT_EQ(hud->hudCard()->badge()->displayLabel(), "Socket unavailable");
    EXPECT_EQ(hud->hudCard()->badge()->tone(), SoftTone::danger);
    ASSERT_TRUE(hud->socketNotice()->isVisible());
    // The notice is put together from the socket path, shortened with a tilde, and the seeded
    // reason in brackets.
    EXPECT_EQ(hud->socketNotice()->text(),
        "Approval requests cannot reach corvantix: the approval socket "
        "~/Library/Application Support/Gantrix/approval.sock could not be opened (another file is in its place). "
        "corvantix tries again whenever its data folder changes.");
    for (const auto &variant : PreviewRenderer::variants()) {
        const QString path = test::artefactDir("settings") + "/" + variant.prefix + "-hud-socket-down.png";
        // Builds a new host on the same store for each variant. The failure has to be still seeded
        // at this point, so the pictures come before it is cleared.
        PreviewRenderer::renderFitted(
            [&] { return new TabHost(store, SettingsSection::Hud, 620); }, QSizeF(660, 300), variant, {}, path);
        EXPECT_FALSE(QImage(path).isNull());
    }

    // Clearing the failure is enough to bring the live badge back; no new status is sent.
    store.seed().setApprovalSocketFailure(std::nullopt);
    EXPECT_FALSE(hud->socketNotice()->isVisible());
    EXPECT_EQ(hud->hudCard()->badge()->displayLabel(), "HUD live");
}

namespace {

// Names the widget by its chain of parents, outermost first, because each parent is put in front
// of the text so far. A class without Q_OBJECT, such as TabHost, appears under the name of its
// nearest base that has it.
QString where(const QWidget *w)
{
    QString path;
    for (const QWidget *p = w; p; p = p->parentWidget())
        path.prepend(QString::fromLatin1(p->metaObject()->className()) + QLatin1Char('/'));
    return path;
}

// What a picture of a section shows wrong: a shown widget reaching past its parent's side or
// bottom (a control cut at its row's edge), two siblings overlapping or a wrapped text given fewer
// lines than it wraps to; at the widths a user meets (`elision` set) also a text elided.
void expectSectionIntact(QWidget *root, const QString &context, bool elision)
{
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // isVisibleTo asks whether the widget would show if root did, so it works for a view that
        // is not on screen and leaves out the hidden sections. Windows are skipped because their
        // geometry is not relative to a parent.
        if (!w->isVisibleTo(root) || w->isWindow())
            continue;
        const QRect r = w->geometry();
        const QSize room = w->parentWidget()->size();
        // QRect::right() is left + width - 1, so a child that fills a room of 100 ends at 99. The
        // limits leave one pixel of tolerance on each side: ending at 100 passes, ending at 101
        // fails.
        EXPECT_TRUE(r.left() >= -1 && r.right() <= room.width() && r.top() >= -1 && r.bottom() <= room.height())
            << context.toStdString() << ": " << where(w).toStdString() << " spans " << r.left() << ".." << r.right()
            << " x " << r.top() << ".." << r.bottom() << " of " << room.width() << " x " << room.height();
        auto *label = qobject_cast<GantrixLabel *>(w);
        // At the clamp too: a wrapped text may be squeezed, never cut short of a line.
        if (label && label->hasHeightForWidth()) {
            // The needed height is worked out for the width the label really got, so a label that
            // became narrower and wraps to more lines is caught.
            EXPECT_GE(r.height(), label->heightForWidth(r.width()))
                << context.toStdString() << ": " << where(w).toStdString() << " " << label->text().toStdString();
        }
        if (label && elision) {
            // A label of one line is compared with its full text. Wrapped lines are joined and
            // searched for the ellipsis character instead, so a wrapped text must not contain that
            // character itself.
            if (!label->wordWrap() && label->maxLines() == 1)
                EXPECT_EQ(label->shownText(), label->text()) << context.toStdString() << ": " << where(w).toStdString();
            else
                EXPECT_FALSE(label->shownLines(label->width()).join(' ').contains(QChar(0x2026)))
                    << context.toStdString() << ": " << where(w).toStdString();
        }
        for (QObject *o : w->parentWidget()->children()) {
            // children() also returns layouts and other objects that are not widgets; the cast
            // drops them.
            auto *sibling = qobject_cast<QWidget *>(o);
            if (!sibling || sibling == w || !sibling->isVisibleTo(root) || sibling->isWindow())
                continue;
            // Hover plates and overlays fill their parent on purpose; widgets of content do not.
            if (sibling->geometry() == sibling->parentWidget()->rect() || r == w->parentWidget()->rect())
                continue;
            // Neighbours that merely touch share no pixel and pass. A real overlap is reported
            // from both sides, once for each of the two widgets.
            EXPECT_FALSE(r.intersects(sibling->geometry())) << context.toStdString() << ": " << where(w).toStdString()
                                                            << " overlaps " << sibling->metaObject()->className();
        }
    }
}

} // namespace

// Every section at the widths the shell really gives it (532 in the compact window, 544 in the
// 768 one), at each width rule's edges (540, 560), at a comfortable width and at the clamp,
// dark and light.
TEST(SettingsTab, RendersEverySectionAtEveryWidthDarkAndLight)
{
    GantrixMotion::setAnimationsSettled(true);
    AppState store(false);
    GantrixStatusPayload status;
    status.version = "1.0.0";
    status.hudConnected = true;
    status.sandboxAvailable = true;
    PricingCatalogSummary catalog;
    catalog.source = "models.dev";
    catalog.trackedModels = 207;
    catalog.lastTrigger = "app_launch";
    catalog.ttlHours = 24;
    catalog.autoSync = true;
    // The status takes a copy here, so the catalogue has to be filled in before this line.
    status.pricingCatalog = catalog;
    store.seed().setStatus(status);
    store.seed().setLaunchAtLoginStatus(LaunchAtLoginStatus::enabled());

    const QString dir = test::artefactDir("settings");
    for (const auto &variant : PreviewRenderer::variants()) {
        for (const SettingsSection section : allSettingsSections()) {
            for (const double width : {760.0, 560.0, 559.0, 544.0, 540.0, 539.0, 532.0, 500.0, 320.0}) {
                // Gives names such as dark-Protection-760: the variant, the first word of the
                // section's name without an ampersand, and the width. The same text names the
                // picture and introduces the failure messages.
                const QString context = QStringLiteral("%1-%2-%3")
                                            .arg(variant.prefix, rawValue(section).section(' ', 0, 0).remove('&'))
                                            .arg(int(width));
                const QString path = dir + "/" + context + ".png";
                // Set by the factory and read by the restore callback. It must start as null,
                // because the first restore runs before there is a view.
                TabHost *host = nullptr;
                int calls = 0;
                bool checked = false;
                PreviewRenderer::renderFitted([&] { return host = new TabHost(store, section, width); },
                    QSizeF(width + 40, 300), variant,
                    [&] {
                        if (!host)
                            return;
                        // Whatever a busy machine left queued is laid out before the renderer
                        // measures the fitting size, and again before it captures.
                        QCoreApplication::sendPostedEvents();
                        host->layout()->activate();
                        // A fitted render restores three times. The first call leaves early
                        // because there is no host, the second counts 1 and just lays out, and the
                        // third counts 2 and inspects the layout that is about to be captured.
                        if (++calls < 2)
                            return;
                        checked = true;
                        // At the clamp nothing may be cut or overlap; at real widths nothing is elided either.
                        expectSectionIntact(host->tab, context, width >= 532);
                    },
                    path);
                // Without this the test would pass silently if the renderer restored less often
                // and the inspection did not run.
                EXPECT_TRUE(checked);
                const QImage image(path);
                ASSERT_FALSE(image.isNull()) << path.toStdString();
                // The margins add 40 points and the image has two pixels per point: a width of 760
                // gives 1600.
                EXPECT_EQ(image.width(), int(width + 40) * 2);
                // The window background is painted: a corner reads the theme's colour, not transparency.
                const QColor corner = image.pixelColor(4, 4);
                EXPECT_EQ(corner.alpha(), 255) << path.toStdString();
                // Lightness runs from 0 to 255, so 128 splits the dark background from the light
                // one.
                EXPECT_EQ(corner.lightness() < 128, variant.dark) << path.toStdString();
            }
        }
    }
}

// Runs the tab on a started store and compares the commands that reach the engine with what was
// clicked. The base class has to be set up before the store starts, and the tab comes last because
// it is built on that store.
class SettingsOnEngine : public test::StoreFixture
{
protected:
    void SetUp() override
    {
        GantrixMotion::setAnimationsSettled(true);
        StoreFixture::SetUp();
        startStoreAtTestHome();
        // Drops what was logged up to here, so that ran() does not find a command from the start
        // of the store.
        clearLog();
        tab = std::make_unique<SettingsTabView>(*store, SettingsSection::Protection);
        tab->resize(760, 1400);
        tab->show();
    }
    void TearDown() override
    {
        // The tab goes first because it was built on a reference to the store, which must still
        // exist while the tab is destroyed.
        tab.reset();
        store->stopPolling();
        StoreFixture::TearDown();
    }
    // Waits until some logged run begins with these arguments; further ones may follow. {"policy",
    // "set", "--mode"} therefore matches whichever mode was sent. The log is read again on each
    // pass, and the result is false if the wait runs out.
    bool ran(const QStringList &argv)
    {
        return test::pumpUntil([&] {
            for (const QStringList &r : runs())
                if (r.mid(0, argv.size()) == argv)
                    return true;
            return false;
        });
    }
    std::unique_ptr<SettingsTabView> tab;
};

TEST_F(SettingsOnEngine, ProtectionControlsSendTheirCommands)
{
    ProtectionSettings *p = tab->protection();
    // The guard has to be on to begin with, because the command expected below carries the value
    // false.
    ASSERT_TRUE(p->guardSwitch(0)->isOn());
    QTest::mouseClick(p->guardSwitch(0), Qt::LeftButton);
    // The switch shows the store's value until the refreshed policy arrives.
    EXPECT_TRUE(p->guardSwitch(0)->isOn());
    ASSERT_TRUE(ran({"policy", "set", "--secret-redaction", "false"}));
    // A second wait, because the command being logged does not mean that the changed policy has
    // come back to the switch.
    ASSERT_TRUE(test::pumpUntil([&] { return !p->guardSwitch(0)->isOn(); }));

    clickSegment(p->modeControl(), 2);
    // Leaves the value out on purpose of the match: what counts is that the segment sends a mode
    // change.
    ASSERT_TRUE(ran({"policy", "set", "--mode"}));

    QTest::mouseClick(p->checkNowButton(), Qt::LeftButton);
    ASSERT_TRUE(ran({"pricing", "sync", "--trigger", "manual"}));
    // Waits for the store's flag and the button together, so the sync is over before the next
    // control is used.
    ASSERT_TRUE(test::pumpUntil([&] { return !store->isSyncingPricing() && p->checkNowButton()->isEnabled(); }));

    QTest::mouseClick(p->hooksSwitch(), Qt::LeftButton);
    // No wait here, unlike for the policy: the preference changes in the store and in the saved
    // settings within the click.
    EXPECT_FALSE(store->installHooks());
    EXPECT_FALSE(p->hooksSwitch()->isOn());
    EXPECT_EQ(settings->value(QLatin1String(AppPreferences::Keys::installHooks))->toBool(), false);
}

TEST_F(SettingsOnEngine, HudAndGeneralControlsActThroughTheStore)
{
    tab->setSection(SettingsSection::Hud);
    HudSettings *h = tab->hud();
    QTest::mouseClick(h->previewButton(), Qt::LeftButton);
    ASSERT_TRUE(ran({"test-approval", HudSettings::testCommand, "--client", HudSettings::testClient}));
    QTest::mouseClick(h->confirmSwitch(), Qt::LeftButton);
    // The click turns the option on, so the command has to carry true.
    ASSERT_TRUE(ran({"policy", "set", "--touch-id-critical", "true"}));
    clickSegment(h->positionPicker(), 3);
    // Also checked without a wait: the position is a preference of the app and reaches both the
    // store and the saved settings at once.
    EXPECT_EQ(store->preferences().hudPosition, HudPosition::BottomRight);
    EXPECT_EQ(settings->value(QLatin1String(AppPreferences::Keys::hudPosition))->toString(),
        rawValue(HudPosition::BottomRight));

    tab->setSection(SettingsSection::General);
    clickSegment(tab->general()->cadencePicker(), 2);
    EXPECT_EQ(store->preferences().pollInterval, PollIntervalOption::Battery);
    // The picker must show the new choice as well, not just pass it on to the store.
    EXPECT_EQ(tab->general()->cadencePicker()->selection(), "10");
    QTest::mouseClick(tab->general()->runSetupButton(), Qt::LeftButton);
    EXPECT_TRUE(store->showOnboarding());
}
