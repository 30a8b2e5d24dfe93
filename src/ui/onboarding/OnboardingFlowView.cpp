/*
 * Builds the setup window: a top bar with the stepper, a scrolled column holding the three step
 * widgets, and a bottom bar with Back and the primary action. The steps share one
 * OnboardingFlowState; its changes and those of AppState lead to sync, which writes the state into
 * the bars and the current step. navigate changes the step and animates it, with a picture of the
 * old step sliding out over the new one. The first show seeds the agent selection and the posture,
 * and finishSetup hands the staged choices to the finisher.
 */
#include "ui/onboarding/OnboardingFlowView.h"

#include "core/store/AppState.h"
#include "ui/onboarding/AgentSelectionStep.h"
#include "core/onboarding/OnboardingFinisher.h"
#include "ui/onboarding/OnboardingFlowState.h"
#include "ui/onboarding/OnboardingStepper.h"
#include "ui/onboarding/PermissionsStep.h"
#include "ui/onboarding/UsageAuditStep.h"
#include "core/platform/PresenceCheck.h"
#include "ui/foundation/ApertureEmblem.h"
#include "ui/foundation/Buttons.h"
#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/OnboardingGrid.h"
#include "ui/foundation/ProgressSpinner.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/SymbolLabel.h"
#include "ui/foundation/ThemedScrollBar.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace gantrix {

namespace {

constexpr struct
{
    int minimumWidth = 560;
    int minimumHeight = 460;
    int topBarHeight = 41;
    double topBarOpacity = 0.88;
    int bottomBarHeight = 46;
    double bottomBarOpacity = 0.92;
    int hairlineHeight = 1;
    double hairlineWidth = 0.5;
    int brandSpacing = 7; // between the emblem, the wordmark and the badge
    int bottomRowSpacing = 10;
    int primaryContentSpacing = 6;
    int incomingShift = 8; // where the new step comes in from
    int outgoingShift = 6; // where the old step leaves towards
    double firstLayoutWidth = 1040; // until the window is first shown
    double firstLayoutHeight = 700;
} kMetrics;

constexpr TextStyle kCounterText{11.5, QFont::Medium, 0, true};
constexpr ApertureEmblemStyle kEmblem{.size = 19};
constexpr TextStyle kPrimaryText{12, QFont::Medium, -0.08};
constexpr SymbolStyle kPrimaryIcon{.pointSize = 11.5};
constexpr SymbolStyle kPrimaryArrow{.pointSize = 11};
// Takes the shield's place in the primary button while it works.
constexpr SpinnerStyle kPrimarySpinner = [] {
    // A copy of the regular spinner with only its scale changed, made at compile time.
    SpinnerStyle s = spinners::kRegular;
    s.scale = 0.75;
    return s;
}();

// "Skip" in the header row: a ghost the row's height.
constexpr QuietSecondaryButtonStyle kSkipButton{.ghost = true, .controlHeight = 24};

// A bar of the flow: a tinted strip of the sidebar colour.
class Bar : public QWidget
{
public:
    Bar(int height, double opacity)
        : m_opacity(opacity)
    {
        setFixedHeight(height);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor c = GantrixTheme::sidebarBg().resolve(this);
        // Scales the colour's own alpha instead of replacing it: a sidebar colour at 0.5 under an
        // opacity of 0.88 is painted at 0.44.
        c.setAlphaF(c.alphaF() * m_opacity);
        QPainter(this).fillRect(rect(), c);
    }

private:
    double m_opacity;
};

class Hairline : public QWidget
{
public:
    Hairline() { setFixedHeight(kMetrics.hairlineHeight); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The widget takes a whole unit of layout height but fills only its top half, which is one
        // device pixel on a display scaled by two.
        p.fillRect(QRectF(0, 0, width(), kMetrics.hairlineWidth), GantrixTheme::panelStroke().resolve(this));
    }
};

} // namespace

// The step that is leaving, as a still picture over the column: the live step has already given
// its place to the new one, and the picture slides a few points and fades out over it.
class StepSnapshot : public QWidget
{
public:
    // Spare width on each side, so the picture can slide without being clipped. It must stay at
    // least as large as outgoingShift, now 6.
    static constexpr int kRoom = 8;

    StepSnapshot(const QPixmap &picture, const QRect &stepGeometry, QWidget *parent)
        : QWidget(parent)
        , m_picture(picture)
    {
        // Clicks pass through to the live step underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(stepGeometry.adjusted(-kRoom, 0, kRoom, 0));
        // A child made after its parent was shown stays hidden until it is shown itself.
        show();
        raise();
    }
    void setFrame(double offset, double opacity)
    {
        m_offset = offset;
        m_opacity = opacity;
        update();
    }
    double offset() const { return m_offset; }
    double opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setOpacity(m_opacity);
        // At offset 0 the picture starts kRoom in from the widened widget's left edge, which is
        // exactly where the step stood.
        p.drawPixmap(QPointF(kRoom + m_offset, 0), m_picture);
    }

private:
    QPixmap m_picture;
    double m_offset = 0;
    double m_opacity = 1;
};

OnboardingFlowView::OnboardingFlowView(AppState &state, OnboardingStep initialStep, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_flow(new OnboardingFlowState(initialStep, this))
    , m_finisher(new OnboardingFinisher(state, state.engine(), this))
    , m_transition(new QVariantAnimation(this))
{
    // The grid is in no layout, so resizeEvent has to size it. Lowering it keeps it behind the
    // bars and the column.
    auto *backdrop = new OnboardingGrid(this);
    backdrop->lower();
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // The bars turn compact below 720 and narrow below 580: their wide forms must not hold the
    // window wider than the flow's own minimum.
    stack->setSizeConstraint(QLayout::SetNoConstraint);
    setMinimumSize(kMetrics.minimumWidth, kMetrics.minimumHeight);

    // Top bar: emblem, wordmark and badge; the stepper; Skip.
    m_topBar = new Bar(kMetrics.topBarHeight, kMetrics.topBarOpacity);
    m_topRow = new QHBoxLayout(m_topBar);
    auto *brand = new QHBoxLayout;
    brand->setSpacing(kMetrics.brandSpacing);
    m_emblem = new ApertureEmblem(kEmblem, GantrixTheme::accent());
    brand->addWidget(m_emblem, 0, Qt::AlignVCenter);
    m_wordmark = new GantrixLabel(QStringLiteral("corvantix"), GantrixType::panelTitle);
    brand->addWidget(m_wordmark, 0, Qt::AlignVCenter);
    m_setupBadge = new SoftBadge(QStringLiteral("Setup"), SoftTone::neutral, badges::kSmall);
    brand->addWidget(m_setupBadge, 0, Qt::AlignVCenter);
    m_topRow->addLayout(brand);
    // This stretch and the one after the stepper share the free width equally, so the stepper sits
    // midway between the brand and Skip.
    m_topRow->addStretch(1);
    m_stepper = new OnboardingStepper([this](OnboardingStep s) { navigate(s); });
    m_topRow->addWidget(m_stepper, 0, Qt::AlignVCenter);
    m_topRow->addStretch(1);
    m_skip = new QuietSecondaryButton(QStringLiteral("Skip"), kSkipButton);
    m_skip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Skip only marks setup done: nothing staged is sent. The store closes the flow.
    connect(m_skip, &QAbstractButton::clicked, this, [this] { m_state.dismissOnboarding(); });
    m_topRow->addWidget(m_skip, 0, Qt::AlignVCenter);
    stack->addWidget(m_topBar);
    stack->addWidget(new Hairline);

    // The step column: at most 780 wide, centred, its content leading-aligned.
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ThemedScrollBar::install(m_scroll);
    // The window's own background and grid show through the scrolled column.
    QPalette clear = m_scroll->palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
        clear.setColor(role, Qt::transparent);
    // Child widgets inherit this palette, so the column inside the viewport gets a transparent
    // background as well.
    m_scroll->setPalette(clear);
    m_scroll->viewport()->setPalette(clear);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    auto *scrolled = new QWidget;
    scrolled->setAutoFillBackground(false);
    auto *centring = new QHBoxLayout(scrolled);
    centring->setContentsMargins(0, 0, 0, 0);
    // sync caps this host's width. Added without an alignment, it is centred by the box layout
    // when the viewport is wider than that cap.
    m_columnHost = new QWidget;
    m_columnLayout = new QVBoxLayout(m_columnHost);
    m_columnLayout->setSpacing(0);
    // All three steps are built once and live as long as the view; showStep only switches their
    // visibility.
    m_audit = new UsageAuditStep(m_state, *m_flow);
    m_agents = new AgentSelectionStep(m_state, *m_flow);
    m_permissions = new PermissionsStep(m_state, *m_flow);
    for (QWidget *w :
        {static_cast<QWidget *>(m_audit), static_cast<QWidget *>(m_agents), static_cast<QWidget *>(m_permissions)}) {
        m_columnLayout->addWidget(w);
    }
    // Takes up the spare height, so a short step stays at the top of the viewport.
    m_columnLayout->addStretch(1);
    centring->addWidget(m_columnHost, 1);
    m_scroll->setWidget(scrolled);
    stack->addWidget(m_scroll, 1);
    stack->addWidget(new Hairline);

    // Bottom bar: the step counter, Back, and the step's primary action.
    m_bottomBar = new Bar(kMetrics.bottomBarHeight, kMetrics.bottomBarOpacity);
    m_bottomRow = new QHBoxLayout(m_bottomBar);
    m_bottomRow->setSpacing(kMetrics.bottomRowSpacing);
    m_counter = new GantrixLabel(QString(), GantrixType::body, GantrixTheme::muted());
    m_counter->setFont(gantrixFont(kCounterText));
    m_bottomRow->addWidget(m_counter, 0, Qt::AlignVCenter);
    m_bottomRow->addStretch(1);
    m_back = new QuietSecondaryButton(QStringLiteral("Back"), buttons::kQuiet);
    m_back->setSymbol(QStringLiteral("chevron.left"));
    m_back->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        // The cast relies on the steps being numbered consecutively in flow order. The first step
        // is excluded because there is no value before it.
        if (step() != OnboardingStep::audit)
            navigate(OnboardingStep(int(step()) - 1));
    });
    m_bottomRow->addWidget(m_back, 0, Qt::AlignVCenter);
    m_primary = new BeveledPrimaryButton(QString(), buttons::kPrimary);
    m_primary->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *primaryContent = new QWidget;
    auto *primaryRow = new QHBoxLayout(primaryContent);
    primaryRow->setContentsMargins(0, 0, 0, 0);
    primaryRow->setSpacing(kMetrics.primaryContentSpacing);
    m_primarySpinner = new ProgressSpinner(kPrimarySpinner, GantrixTheme::onPrimary());
    m_primaryIcon = new SymbolLabel(QStringLiteral("shield.checkered"), kPrimaryIcon, GantrixTheme::onPrimary());
    m_primaryLabel = new GantrixLabel(QString(), GantrixType::bodyMedium, GantrixTheme::onPrimary());
    m_primaryLabel->setFont(gantrixFont(kPrimaryText));
    m_primaryArrow = new SymbolLabel(QStringLiteral("arrow.right"), kPrimaryArrow, GantrixTheme::onPrimary());
    primaryRow->addWidget(m_primarySpinner, 0, Qt::AlignVCenter);
    primaryRow->addWidget(m_primaryIcon, 0, Qt::AlignVCenter);
    primaryRow->addWidget(m_primaryLabel, 0, Qt::AlignVCenter);
    primaryRow->addWidget(m_primaryArrow, 0, Qt::AlignVCenter);
    m_primary->setContentWidget(primaryContent);
    // The first two steps only move on; the last one applies the setup.
    connect(m_primary, &QAbstractButton::clicked, this, [this] {
        switch (step()) {
        case OnboardingStep::audit:
            navigate(OnboardingStep::agents);
            break;
        case OnboardingStep::agents:
            navigate(OnboardingStep::permissions);
            break;
        case OnboardingStep::permissions:
            finishSetup();
            break;
        }
    });
    m_bottomRow->addWidget(m_primary, 0, Qt::AlignVCenter);
    stack->addWidget(m_bottomBar);

    // The animation carries bare progress from 0 to 1, and the handler below turns it into offsets
    // and opacities.
    m_transition->setStartValue(0.0);
    m_transition->setEndValue(1.0);
    // Forward, the new step comes in from the trailing side and the old one leaves towards the
    // leading side; backward the other way. Both fade.
    connect(m_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // Forward at t = 0.25, the new step has offset 6 and opacity 0.25, while the picture has
        // offset -1.5 and opacity 0.75. Backward, both offsets change sign.
        const double t = v.toDouble();
        const double direction = m_flow->transitionForward ? 1 : -1;
        QWidget *w = stepWidget(step());
        const int offset = int(std::round((1 - t) * kMetrics.incomingShift * direction));
        // The column layout owns the step's position, so the shift is made with margins inside the
        // step. A margin cannot carry the sign, so a positive offset becomes a left margin and a
        // negative one a right margin.
        w->setContentsMargins(std::max(0, offset), 0, std::max(0, -offset), 0);
        // An easing curve may overshoot its end values, hence the clamp here and on the picture's
        // opacity.
        if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(w->graphicsEffect()))
            fade->setOpacity(std::clamp(t, 0.0, 1.0));
        if (m_outgoing)
            m_outgoing->setFrame(-kMetrics.outgoingShift * direction * t, std::clamp(1 - t, 0.0, 1.0));
    });
    connect(m_transition, &QVariantAnimation::finished, this, [this] { endTransition(); });

    // The views follow the flow's state and the store one turn later, so a control's own click
    // never sees its card rebuilt under it.
    connect(m_flow, &OnboardingFlowState::changed, this, &OnboardingFlowView::sync, Qt::QueuedConnection);
    connect(&m_state, &AppState::changed, this, &OnboardingFlowView::sync, Qt::QueuedConnection);
    // Mirrors the finisher into the shared state, so the buttons and the steps see the start and
    // the end of a run alike.
    connect(m_finisher, &OnboardingFinisher::runningChanged, this, [this](bool running) {
        m_flow->isApplying = running;
        m_flow->notify();
    });
    // A provisional layout, so that the first sync has values to work with before a resize event
    // brings the real size.
    m_layout = onboarding::flowLayout(kMetrics.firstLayoutWidth, kMetrics.firstLayoutHeight);
    showStep();
    sync();
}

OnboardingFlowView::~OnboardingFlowView() = default;

OnboardingStep OnboardingFlowView::step() const
{
    return m_flow->step;
}

// The permissions case leaves the switch to reach the final return, so every path yields a widget.
QWidget *OnboardingFlowView::stepWidget(OnboardingStep s) const
{
    switch (s) {
    case OnboardingStep::audit:
        return m_audit;
    case OnboardingStep::agents:
        return m_agents;
    case OnboardingStep::permissions:
        break;
    }
    return m_permissions;
}

// Changes the step in a fixed order: clean up the previous transition, take the picture, switch
// the state and the visible widget, then animate. Asking for the current step does nothing, so it
// does not restart the animation.
void OnboardingFlowView::navigate(OnboardingStep target)
{
    if (target == m_flow->step)
        return;
    // Under Reduce Motion the step changes at once; previews draw the still end.
    const std::optional<MotionPreset> motion = GantrixTheme::isStaticPreview()
        ? std::nullopt
        : GantrixMotion::choose(GantrixMotion::calm(), GantrixMotion::Reduced::None);
    // Must come before the picture is taken: a step caught in mid-transition would otherwise be
    // grabbed shifted and half faded, and its older snapshot would be left over the column.
    endTransition();
    QWidget *leaving = stepWidget(m_flow->step);
    // Grabbed while the old step is still shown and laid out, since showStep hides it below. A
    // step that is not visible, as before the window opens, leaves no picture.
    if (motion && leaving->isVisible() && !leaving->size().isEmpty())
        m_outgoing = new StepSnapshot(leaving->grab(), leaving->geometry(), m_columnHost);
    // Compares the old step with the target, so it has to run before the step is overwritten.
    m_flow->transitionForward = onboarding::isForward(m_flow->step, target);
    m_flow->step = target;
    showStep();
    m_scroll->verticalScrollBar()->setValue(0);
    // Called directly and not through notify, so the bars and the new step are filled in before
    // the animation starts and not a turn later.
    sync();
    if (motion) {
        QWidget *entering = stepWidget(target);
        // Starts fully transparent, so the new step does not flash up before the first frame. The
        // widget takes ownership of the effect.
        auto *fade = new QGraphicsOpacityEffect(entering);
        fade->setOpacity(0);
        entering->setGraphicsEffect(fade);
        m_transition->setDuration(motion->durationMs());
        m_transition->setEasingCurve(motion->easing());
        m_transition->start();
        m_transition->setCurrentTime(0);
    }
}

// Puts everything at rest, both after a natural end and when navigate interrupts a running
// transition.
void OnboardingFlowView::endTransition()
{
    // stop() does not emit finished, so this cannot call itself again through that signal.
    m_transition->stop();
    // Covers every step and not just the current one, so no hidden step keeps a margin or an
    // effect until it is shown again.
    for (OnboardingStep s : onboarding::allSteps()) {
        QWidget *w = stepWidget(s);
        w->setContentsMargins(0, 0, 0, 0);
        // Passing nullptr also deletes the installed effect.
        w->setGraphicsEffect(nullptr);
    }
    delete m_outgoing;
}

// Reads the values back from the widgets themselves, so it reports what is actually drawn and not
// what the animation computed.
OnboardingFlowView::StepTransitionFrame OnboardingFlowView::stepTransitionFrame() const
{
    StepTransitionFrame f;
    f.running = m_transition->state() == QAbstractAnimation::Running;
    QWidget *w = stepWidget(step());
    const QMargins m = w->contentsMargins();
    // Undoes the split into margins: left 6 and right 0 read as 6, left 0 and right 6 as -6.
    f.incomingOffset = m.left() - m.right();
    if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(w->graphicsEffect()))
        f.incomingOpacity = fade->opacity();
    if (m_outgoing) {
        f.outgoing = true;
        f.outgoingOffset = m_outgoing->offset();
        f.outgoingOpacity = m_outgoing->opacity();
    }
    return f;
}

// Hidden widgets take no room in the column layout, so the scroll height follows the current step
// alone.
void OnboardingFlowView::showStep()
{
    for (OnboardingStep s : onboarding::allSteps())
        stepWidget(s)->setVisible(s == m_flow->step);
}

void OnboardingFlowView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events also come when the window is shown again; seeding and scanning belong to the
    // first one only.
    if (m_appeared)
        return;
    m_appeared = true;
    seedStateIfNeeded();
    // The desktop's confirmation stands in for biometrics: polkit with our action installed.
    m_flow->presenceCheckAvailable = PresenceCheck::createDefault()->canEvaluate();
    if (m_state.servicesEnabled())
        m_state.reloadLaunchAtLoginStatus();
    // An existing result is reused, and a scan already under way is not started twice.
    if (!m_state.usageScan() && !m_state.isScanningUsage())
        m_state.runUsageScan();
    // Records the count that seeding has just used, so the sync below does not take it for a
    // change.
    m_agentCount = m_state.status() ? int(m_state.status()->agentDetails.size()) : 0;
    sync();
}

// Seeds the selection and the posture independently, and may be called repeatedly: the flags keep
// a later call from undoing the user's choices.
void OnboardingFlowView::seedStateIfNeeded()
{
    OnboardingFlowState &f = *m_flow;
    const QList<AgentDetail> detected = onboarding::detectedAgents(m_state.status());
    // The flag is set only once agents are found. An empty status leaves seeding open for a later
    // one, while a selection the user has cleared is not filled again.
    if (!f.seededSelection && !detected.isEmpty()) {
        for (const AgentDetail &a : detected)
            f.selectedAgentIds.insert(a.id);
        f.seededSelection = true;
    }
    // Without a status at first show, the posture is seeded and marked as defaults. The first
    // status to arrive then seeds it once more and clears the mark, so later ones leave it alone.
    // A staged control touched in between blocks the second seeding.
    const bool firstRealStatus = f.postureFromDefaults && !f.postureTouched && m_state.status();
    if (!f.stagedSeeded || firstRealStatus) {
        f.posture = onboarding::seedPosture(m_state.status(), m_state.policy());
        f.stagedSeeded = true;
        f.postureFromDefaults = !m_state.status();
    }
}

// Takes the staged choices as they stand at the click and passes them to the finisher in one
// request.
void OnboardingFlowView::finishSetup()
{
    if (m_flow->isApplying || m_finisher->isRunning())
        return;
    QStringList ids = m_flow->selectedAgentIds.values();
    // A QSet has no dependable order; sorting gives the same selection the same request each time.
    std::sort(ids.begin(), ids.end());
    // With no status yet, the sandbox counts as unavailable.
    const bool sandbox = m_state.status() && m_state.status()->sandboxAvailable;
    // Set before start, so a second call is refused even before the finisher reports that it is
    // running.
    m_flow->isApplying = true;
    m_finisher->start({onboarding::policyArguments(m_flow->posture, sandbox), ids, m_flow->posture.mode});
}

QString OnboardingFlowView::primaryText() const
{
    return m_primaryLabel->text();
}

void OnboardingFlowView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QObject *child : children())
        if (auto *grid = qobject_cast<OnboardingGrid *>(child))
            grid->setGeometry(rect());
    // m_layout is replaced before either branch below, because both sync and syncSteps read it.
    const onboarding::FlowLayout next = onboarding::flowLayout(width(), height());
    const bool changed
        = next.compact != m_layout.compact || next.narrow != m_layout.narrow || next.topInset != m_layout.topInset;
    m_layout = next;
    if (changed)
        sync();
    else
        syncSteps();
}

// Writes the whole visible state anew from the flow, the store and m_layout, so it can run at any
// time and any number of times. Seeding comes first, because the labels below depend on the
// selection.
void OnboardingFlowView::sync()
{
    // A status whose agent count changed may seed the selection (and, once, the posture).
    const int count = m_state.status() ? int(m_state.status()->agentDetails.size()) : 0;
    // Before the first show nothing is seeded here; showEvent does that.
    if (m_appeared && count != m_agentCount) {
        m_agentCount = count;
        seedStateIfNeeded();
    } else if (m_appeared && m_flow->postureFromDefaults && !m_flow->postureTouched && m_state.status()) {
        // Catches a status the count misses: none before and one with no agents now both count as
        // 0, yet the default posture must give way to the real one.
        seedStateIfNeeded();
    }
    const onboarding::FlowLayout &l = m_layout;
    m_topRow->setContentsMargins(int(l.topBarInset), 0, int(l.topBarInset), 0);
    m_topRow->setSpacing(int(l.topBarSpacing));
    m_wordmark->setVisible(!l.narrow);
    m_setupBadge->setVisible(!l.compact);
    m_emblem->setPulsing(m_state.isScanningUsage());
    m_stepper->setCurrent(m_flow->step, l.compact);
    m_columnLayout->setContentsMargins(int(l.sideInset), int(l.topInset), int(l.sideInset), int(l.bottomInset));
    // The 780 is the step's own width; the side insets lie outside it.
    m_columnHost->setMaximumWidth(int(onboarding::kStepColumnMaxWidth + 2 * l.sideInset));

    m_bottomRow->setContentsMargins(int(l.bottomBarInset), 0, int(l.bottomBarInset), 0);
    m_counter->setVisible(!l.narrow);
    m_counter->setText(onboarding::stepCounter(m_flow->step));
    m_back->setVisible(m_flow->step != OnboardingStep::audit);
    m_back->setEnabled(!m_flow->isApplying);
    const int selected = int(m_flow->selectedAgentIds.size());
    // True on the last step, where the primary button applies the setup instead of moving on.
    const bool arm = m_flow->step == OnboardingStep::permissions;
    m_primaryLabel->setText(onboarding::primaryButtonText(m_flow->step, selected, l.narrow, m_flow->isApplying));
    // Exactly one of the three symbols is shown: the arrow on the first two steps, the shield on
    // the last, and the spinner there while applying.
    m_primaryArrow->setVisible(!arm);
    m_primaryIcon->setVisible(arm && !m_flow->isApplying);
    m_primarySpinner->setVisible(arm && m_flow->isApplying);
    m_primary->setEnabled(!(arm && m_flow->isApplying));
    // The button has a fixed size policy, so it follows its size hint. The new text and symbol may
    // change that hint, and the row must be told.
    m_primary->updateGeometry();
    syncSteps();
}

// Updates the current step only. A hidden one may be out of date until navigate makes it current
// and runs sync.
void OnboardingFlowView::syncSteps()
{
    switch (m_flow->step) {
    case OnboardingStep::audit:
        m_audit->sync(m_layout.compact, m_layout.narrow);
        break;
    case OnboardingStep::agents:
        m_agents->sync(m_layout.compact);
        break;
    case OnboardingStep::permissions:
        m_permissions->sync(m_layout.compact);
        break;
    }
}

void OnboardingFlowView::paintEvent(QPaintEvent *)
{
    // The base coat under the grid, the bars and the column; the partly transparent bars blend
    // with it.
    QPainter(this).fillRect(rect(), GantrixTheme::windowBg().resolve(this));
}

} // namespace gantrix
