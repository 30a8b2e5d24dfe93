/*
 * Draws the app's views on prepared data into image files, in the dark and light variants.
 * renderAll() seeds a demo store and walks the main images, then renderStressPreviews() does the
 * same with a stress store and an empty one. For each image the data is stamped afresh and
 * applied, approvals and tab are seeded where needed, and draw() picks the view and the way to
 * render it. The renderer calls the restore function before building the view and again before the
 * capture. Stores are reused from image to image, so whatever Bundle::apply() does not reset
 * carries over.
 */
#include "ui/preview/PreviewRun.h"

#include "ui/hud/ApprovalHUDView.h"
#include "ui/commandcenter/CommandCenterView.h"
#include "ui/commandcenter/sidebar/WorkspaceBrowser.h"
#include "core/store/AppState.h"
#include "ui/menubar/MenuBarPopoverView.h"
#include "ui/onboarding/OnboardingFlowView.h"
#include "core/preview/PreviewData.h"
#include "core/preview/PreviewManifest.h"
#include "ui/preview/PreviewRenderer.h"
#include "ui/settings/SettingsTabView.h"
#include "ui/foundation/Dropdown.h"
#include "ui/foundation/GantrixTheme.h"
#include "core/foundation/PricingModelOption.h"
#include "ui/foundation/PricingModelPicker.h"
#include "ui/foundation/ThemedScrollBar.h"

#include <QDateTime>
#include <QDir>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>
#include <functional>
#include <memory>

namespace gantrix::PreviewRenderer {

namespace {

// The pricing picker the dropdown preview opens from.
constexpr PricingPickerStyle kPreviewPicker{.controlHeight = 29, .compactTrigger = true};

using preview::PreviewData;
using preview::PreviewDataSet;
using preview::PreviewImage;
using preview::PreviewView;

constexpr struct
{
    int dropdownFramePadding = 24;
    int dropdownFrameSpacing = 6; // between the picker and its open menu
    int protectionFramePadding = 28;
    int protectionCardSpacing = 18;
    int browserFramePadding = 20; // the 416-wide sheet fills the image's 456
    int hudFramePadding = 28;
} kMetrics;

// A padded column on the window background: the frame of the dropdown, HUD and settings images.
class Backdrop : public QWidget
{
public:
    // Without content the column starts empty, for callers that add several widgets with their own
    // alignment, as dropdownColumn() does.
    Backdrop(QWidget *content, int padding, int spacing = 0)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(padding, padding, padding, padding);
        column->setSpacing(spacing);
        if (content)
            column->addWidget(content);
    }
    QVBoxLayout *column() const { return static_cast<QVBoxLayout *>(layout()); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), GantrixTheme::windowBg().resolve(this)); }
};

// A store without services with one data set on it, and the restore that puts it back.
struct Bundle
{
    std::unique_ptr<AppState> state = std::make_unique<AppState>(false);
    PreviewData data;
    // Builds the data set against a demo clock. The views measure "Ns ago" against the wall
    // clock, so each image gets its data stamped afresh just before it is drawn: its times then
    // read as their fixed ages, whenever in the run (and however slowly) the image comes.
    std::function<PreviewData(quint64)> make;
    bool withUsageScan = false;
    bool withOnboardingHidden = false;

    // Stamps the data at the demo clock's now, which it returns.
    quint64 restamp()
    {
        // Needs `make` to be set, as calling an empty std::function throws. Only `data` changes
        // here; the store gets the new times at the next apply(). The returned time lets the
        // caller build approval requests on the same clock reading.
        const quint64 now = preview::demoClockNow();
        data = make(now);
        return now;
    }

    // Copies the data set into the store and clears passing state such as a busy server, a
    // rewinding checkpoint or a toast. Connected workspaces, approvals, the current tab and the
    // sidebar are left alone, so callers seed those themselves, and a restore in the middle of an
    // image does not drop its approval.
    void apply() const
    {
        AppState &s = *state;
        s.seed().setStatus(data.status);
        s.seed().setRedactInput(data.redactInput);
        s.seed().setRedactReport(data.redactReport);
        s.seed().setDoctorReport(data.doctorReport);
        s.seed().setCheckpointDiffs(data.checkpointDiffs);
        s.seed().setRewindingCheckpointId(std::nullopt);
        s.seed().setBusyMcpServerId(std::nullopt);
        s.seed().setCliInstalledOnPath(true);
        if (withOnboardingHidden)
            s.seed().setShowOnboarding(false);
        if (withUsageScan)
            s.seed().setUsageScan(preview::makePreviewUsageScan());
        s.seed().setToastText(std::nullopt);
    }
};

// Builds an approval that is already `age` old on both the wall clock and the steady clock. The
// timeout is held between 5 and 120 s and counts from the back-dated arrival: a request of 600,000
// ms that is 6 s old is cut to 120,000 ms and has 114 s left. Answering it does nothing, as
// `respond` just returns false.
ActiveApproval activeApproval(const ApprovalRequest &request, std::chrono::milliseconds age)
{
    ActiveApproval a;
    a.request = request;
    a.createdAt = QDateTime::currentDateTime().addMSecs(-age.count());
    a.receivedAt = std::chrono::steady_clock::now() - age;
    const auto timeout = std::chrono::milliseconds(std::clamp<quint64>(request.timeoutMs, 5'000, 120'000));
    a.deadline = a.receivedAt + timeout;
    a.respond = [](const ApprovalResponse &) { return false; };
    return a;
}

// Changes a copy and writes it back whole, so the other sidebar settings survive.
void setCollapsed(AppState &state, bool collapsed)
{
    SidebarVisibility sidebar = state.sidebar();
    sidebar.collapsed = collapsed;
    state.seed().setSidebar(sidebar);
}

// Lays the menu card under the picker as an ordinary child widget. A popup window of its own would
// be missing from the image, since the capture draws only the host and its children.
QWidget *dropdownColumn()
{
    QList<DropdownOption> options;
    for (const PricingModelOption &o : PricingModelOption::builtIn())
        options.append({o.id, o.name, o.rateLabel, o.icon});
    auto *frame = new Backdrop(nullptr, kMetrics.dropdownFramePadding, kMetrics.dropdownFrameSpacing);
    frame->column()->addWidget(
        new PricingModelPicker(QStringLiteral("claude-code"), {}, kPreviewPicker, [](const QString &) {}), 0,
        Qt::AlignRight);
    frame->column()->addWidget(
        AffectDropdownMenuCard::preview(options, QStringLiteral("claude-code"), 236), 0, Qt::AlignRight);
    return frame;
}

// The scroll area owns the frame and the frame owns the tab, so deleting the returned widget frees
// them all. The frame is resized to fill the viewport, and a page taller than the image scrolls
// instead of being squeezed.
QWidget *protectionColumn(AppState &state)
{
    auto *tab = new SettingsTabView(state, SettingsSection::Protection);
    tab->setChildSpacing(kMetrics.protectionCardSpacing);
    auto *frame = new Backdrop(tab, kMetrics.protectionFramePadding);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The app's own bar, as the Command Center's: the platform's draws a pale trough on dark.
    ThemedScrollBar::install(scroll);
    scroll->setWidget(frame);
    return scroll;
}

// Builds the image's view and writes it to `path`; the store must already hold what the image
// shows. The factories capture by reference, which is enough because the render calls build,
// capture and delete the view before they return.
void draw(const PreviewImage &image, const ThemeVariant &variant, const QString &path, AppState &state,
    const RestoreState &restore)
{
    const auto fixed = [&](const ViewFactory &make) { render(make, image.size, variant, restore, path); };
    const auto fitted = [&](const ViewFactory &make) { renderFitted(make, image.size, variant, restore, path); };
    switch (image.view) {
    case PreviewView::commandCenter:
    case PreviewView::commandCenterCollapsed:
        fixed([&] { return new CommandCenterView(state); });
        break;
    case PreviewView::commandCenterOffline: {
        // This view gets a store of its own, so marking the status unavailable does not touch the
        // shared one. The restore is empty because the caller's would seed the shared store, which
        // this view is not given. The local store outlives the view, as render() deletes the view
        // before returning.
        AppState offline(false);
        offline.seed().setStatusUnavailable(true);
        render([&] { return new CommandCenterView(offline); }, image.size, variant, {}, path);
        break;
    }
    case PreviewView::workspaceBrowser: {
        const QList<ProjectRow> projects = state.projects();
        // The browser needs a project to open on; without one the image is skipped and no file is
        // written.
        if (projects.isEmpty())
            return;
        const ProjectRow first = projects.constFirst();
        fitted([&] {
            return new Backdrop(
                new WorkspaceBrowser(state, WorkspaceRoute::forProject(first), [] {}), kMetrics.browserFramePadding);
        });
        break;
    }
    case PreviewView::dropdown:
        fitted([] { return dropdownColumn(); });
        break;
    case PreviewView::onboarding:
        fixed([&] { return new OnboardingFlowView(state, OnboardingStep(image.onboardingStep)); });
        break;
    case PreviewView::settingsProtection:
        fixed([&] { return protectionColumn(state); });
        break;
    case PreviewView::popover:
        fitted([&] { return new MenuBarPopoverView(&state); });
        break;
    case PreviewView::hud:
        fitted([&] { return new Backdrop(new ApprovalHUDView(state, true), kMetrics.hudFramePadding); });
        break;
    }
}

void renderStressPreviews(const QString &dir)
{
    const QString home = QDir::homePath();
    Bundle stress;
    stress.make = [&home](quint64 now) { return preview::makeStressData(home, now); };
    stress.restamp();
    stress.state->seed().setConnectedWorkspaces(stress.data.connectedWorkspaces);
    stress.apply();
    Bundle empty;
    empty.make = [](quint64 now) { return preview::makeEmptyData(now); };
    empty.restamp();
    empty.state->seed().setConnectedWorkspaces(empty.data.connectedWorkspaces);
    empty.apply();

    // The restores read the bundle when they are called, so each uses the data of the latest
    // restamp().
    const RestoreState stressRestore = [&] { stress.apply(); };
    // apply() clears the toast, so this restore has to seed it again afterwards; with the plain
    // one the toast would be gone by the capture.
    const RestoreState popoverRestore = [&] {
        stress.apply();
        stress.state->seed().setToastText(preview::stressToastText());
        stress.state->seed().setToastAccent(ToastAccent::amber);
    };
    const RestoreState emptyRestore = [&] {
        empty.apply();
        empty.state->seed().setActiveApproval(std::nullopt);
        empty.state->seed().setApprovalQueue({});
    };

    for (const ThemeVariant &variant : variants()) {
        for (const PreviewImage &image : preview::stressPreviewImages()) {
            const QString path = dir + QLatin1Char('/') + image.fileName(variant.prefix);
            const quint64 now = stress.restamp();
            empty.restamp();
            switch (image.data) {
            case PreviewDataSet::stress:
            case PreviewDataSet::demo: {
                AppState &s = *stress.state;
                stress.apply();
                // Approvals outlast apply(), so an image other than the HUD has to clear those an
                // earlier one left in the store.
                if (image.view == PreviewView::hud) {
                    s.seed().setActiveApproval(activeApproval(
                        preview::makeStressApprovalRequest(home, now), std::chrono::milliseconds(36'200)));
                    QList<ActiveApproval> queue;
                    int i = 1;
                    for (const ApprovalRequest &r : preview::makeStressQueuedRequests(home, now, 12))
                        queue.append(activeApproval(r, std::chrono::seconds(i++)));
                    s.seed().setApprovalQueue(queue);
                } else {
                    s.seed().setActiveApproval(std::nullopt);
                    s.seed().setApprovalQueue({});
                }
                if (image.tab)
                    s.visit(*image.tab);
                draw(image, variant, path, s, stressRestore);
                break;
            }
            case PreviewDataSet::stressPopover:
                popoverRestore();
                stress.state->seed().setActiveApproval(std::nullopt);
                stress.state->seed().setApprovalQueue({});
                draw(image, variant, path, *stress.state, popoverRestore);
                break;
            case PreviewDataSet::empty:
                emptyRestore();
                empty.state->visit(CommandTab::Overview);
                draw(image, variant, path, *empty.state, emptyRestore);
                break;
            }
        }
    }
}

} // namespace

void renderAll(const QString &directory)
{
    // A directory that cannot be made leaves every write to fail quietly; the run still ends.
    QDir().mkpath(directory);
    const QString dir = QDir(directory).absolutePath();
    const QString home = QDir::homePath();
    Bundle demo;
    demo.make = [&home](quint64 now) { return preview::makeDemoData(home, now); };
    demo.restamp();
    // Both flags are read by apply(), so they are set before its first call.
    demo.withUsageScan = true;
    demo.withOnboardingHidden = true;
    demo.state->seed().setConnectedWorkspaces(demo.data.connectedWorkspaces);
    demo.apply();
    AppState &state = *demo.state;
    const RestoreState restore = [&] { demo.apply(); };

    for (const ThemeVariant &variant : variants()) {
        // The light pass reuses the store as the dark pass left it, approval and tab included, so
        // each variant starts again with no approvals and on the Overview tab.
        demo.apply();
        state.seed().setActiveApproval(std::nullopt);
        state.seed().setApprovalQueue({});
        state.visit(CommandTab::Overview);
        for (const PreviewImage &image : preview::mainPreviewImages()) {
            if (image.darkOnly && variant.prefix != QLatin1String("dark"))
                continue;
            const quint64 now = demo.restamp();
            demo.apply();
            if (image.view == PreviewView::commandCenterOffline)
                setCollapsed(state, false);
            if (image.view == PreviewView::commandCenterCollapsed)
                setCollapsed(state, true);
            if (image.view == PreviewView::commandCenter && image.tab)
                state.visit(*image.tab);
            // Uses the same clock reading as the data. The restore leaves approvals alone, so this
            // one is still there at the capture.
            if (image.view == PreviewView::hud) {
                state.seed().setActiveApproval(
                    activeApproval(preview::makePreviewApprovalRequest(home, now), std::chrono::seconds(6)));
                state.seed().setApprovalQueue({});
            }
            draw(image, variant, dir + QLatin1Char('/') + image.fileName(variant.prefix), state, restore);
        }
    }
    renderStressPreviews(dir);
}

} // namespace gantrix::PreviewRenderer
