/*
 * Builds the permissions page and keeps its controls in line with two sources: the staged posture
 * in the flow state and the live data in AppState. The dial and four of the rows change the
 * posture through stage, which marks it touched and notifies; the launch row calls AppState
 * directly. sync copies the state back into the controls. Apart from the first call in the
 * constructor, the owner has to call sync after a change, because neither stage nor the callbacks
 * do.
 */
#include "ui/onboarding/PermissionsStep.h"

#include "core/store/AppState.h"
#include "ui/onboarding/OnboardingFlowState.h"
#include "ui/onboarding/PermissionToggleRow.h"
#include "ui/foundation/AutonomyDial.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/GroupDivider.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/TrayCard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace gantrix {

namespace {

constexpr struct
{
    int headingSpacing = 5;
    int cardHeaderHorizontalPadding = 10;
    int cardHeaderTopPadding = 6;
    int cardHeaderBottomPadding = 8;
    int stepSpacing = 16; // between the heading and the cards
    int compactStepSpacing = 14;
} kMetrics;

} // namespace

PermissionsStep::PermissionsStep(AppState &state, OnboardingFlowState &flow, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_flow(flow)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto *heading = new QVBoxLayout;
    heading->setSpacing(kMetrics.headingSpacing);
    // The 3 is written out here, while the stepper derives its numbers from the enum, so
    // reordering the steps means changing both.
    heading->addWidget(
        new SoftBadge(QStringLiteral("Step 3 \u00b7 Security & System Permissions"), SoftTone::info, badges::kSmallDot),
        0, Qt::AlignLeft);
    auto *title = new GantrixLabel(QStringLiteral("Set your autonomy level and permissions."), GantrixType::pageTitle);
    title->setWordWrap(true);
    heading->addWidget(title);
    auto *subtitle = new GantrixLabel(QStringLiteral("Pick how strict corvantix should be by default. You can flip "
                                                     "modes in one click from the tray anytime."),
        GantrixType::detail);
    subtitle->setWordWrap(true);
    heading->addWidget(subtitle);
    column->addLayout(heading);

    // The dial opens with the staged mode and a policy merged from the engine's and the posture.
    // The inner lambdas capture by reference, which holds only because stage runs them before it
    // returns; storing a change for later would leave those references dangling.
    m_dial = new AutonomyDialCard(
        m_flow.posture.mode, onboarding::dialPolicy(m_state.policy(), m_flow.posture),
        [this](ProtectionMode mode) { stage([&] { m_flow.posture.mode = mode; }); },
        [this](AutonomyGuard guard, bool on) {
            stage([&] {
                // Each guard maps to one posture flag. There is no default case, so a new guard
                // needs its own case here or its flips change nothing while still marking the
                // posture as touched.
                switch (guard) {
                case AutonomyGuard::destructiveCommands:
                    m_flow.posture.promptDestructive = on;
                    break;
                case AutonomyGuard::forcePush:
                    m_flow.posture.guardForcePush = on;
                    break;
                case AutonomyGuard::pipeToShell:
                    m_flow.posture.guardPipeToShell = on;
                    break;
                case AutonomyGuard::sensitivePaths:
                    m_flow.posture.guardSensitivePaths = on;
                    break;
                }
            });
        });
    column->addWidget(m_dial);

    auto *card = new TrayCard(cards::kTab);
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(kMetrics.cardHeaderHorizontalPadding, kMetrics.cardHeaderTopPadding,
        kMetrics.cardHeaderHorizontalPadding, kMetrics.cardHeaderBottomPadding);
    headerRow->addWidget(new GantrixLabel(QStringLiteral("System & Protection Permissions"), GantrixType::cardTitle));
    headerRow->addStretch(1);
    card->setHeader(header);
    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    // The dividers and the rows' own padding separate the rows, so the layout adds nothing.
    rows->setSpacing(0);
    m_scrubber = new PermissionToggleRow(QStringLiteral("eye.slash"), QStringLiteral("Real-Time Secret Scrubber"),
        QStringLiteral("Redacts API keys, database URLs, and SSH keys before tool output reaches any LLM."),
        [this](bool on) { stage([&] { m_flow.posture.secretRedaction = on; }); });
    m_sandbox = new PermissionToggleRow(QStringLiteral("lock.shield"), QStringLiteral("Kernel Sandbox"),
        QStringLiteral("Enforces workspace write boundaries through the engine's kernel sandbox."),
        [this](bool on) { stage([&] { m_flow.posture.kernelSandbox = on; }); });
    // This row stages the posture's touchId flag, and sync reads the same flag back.
    m_confirm = new PermissionToggleRow(QStringLiteral("touchid"), QStringLiteral("Password for Critical Commands"),
        QStringLiteral("Asks for your account password (through the desktop's polkit agent) before approving critical "
                       "deletions or force-pushes."),
        [this](bool on) { stage([&] { m_flow.posture.touchId = on; }); });
    m_checkpoint = new PermissionToggleRow(QStringLiteral("arrow.counterclockwise.circle"),
        QStringLiteral("Auto Rewind Snapshots"),
        QStringLiteral("Creates zero-copy checkpoints before risky mutations so you can undo in one click."),
        [this](bool on) { stage([&] { m_flow.posture.autoCheckpoint = on; }); });
    // Set once, because this badge depends on no state; sync updates only this row's switch.
    m_checkpoint->setBadge(onboarding::Badge{QStringLiteral("Zero-copy"), SoftTone::neutral, false});
    // Bypasses stage, so flipping it neither touches the posture nor sends the flow's
    // notification.
    m_launch = new PermissionToggleRow(QStringLiteral("power.circle"), QStringLiteral("Launch corvantix at Login"),
        QStringLiteral("Keep the tray firewall and approval HUD live automatically after reboot."),
        [this](bool on) { m_state.setLaunchAtLogin(on); });
    bool first = true;
    // The divider goes in before each row but the first, so five rows get four dividers. The order
    // of this list is the order on screen.
    for (PermissionToggleRow *row : {m_scrubber, m_sandbox, m_confirm, m_checkpoint, m_launch}) {
        if (!first)
            rows->addWidget(new GroupDivider(dividers::kPastFormIcon));
        first = false;
        rows->addWidget(row);
    }
    card->setContent(content);
    column->addWidget(card);
    // The rows have no values until now. sync uses the dial and all five rows, so it has to come
    // after they are built.
    sync(false);
}

// The one path for staged edits. notify comes last so that listeners see both the new value and
// the touched mark; an edit made around stage would leave postureTouched unset.
void PermissionsStep::stage(const std::function<void()> &change)
{
    change();
    m_flow.postureTouched = true;
    m_flow.notify();
}

void PermissionsStep::sync(bool compact)
{
    static_cast<QVBoxLayout *>(layout())->setSpacing(compact ? kMetrics.compactStepSpacing : kMetrics.stepSpacing);
    const auto &status = m_state.status();
    const onboarding::StagedPosture &p = m_flow.posture;
    // The dial rebuilds its rows on every change it is told of: tell it only of real ones.
    const PolicyConfig dial = onboarding::dialPolicy(m_state.policy(), p);
    // m_dialShown holds the last mode and policy given to the dial. It is empty at first, so the
    // first sync always passes them on. Later, a flip of the scrubber row, say, leaves the dial
    // alone unless it alters the merged policy.
    if (!m_dialShown || m_dialShown->first != p.mode || !(m_dialShown->second == dial)) {
        m_dial->setMode(p.mode);
        m_dial->setPolicy(dial);
        m_dialShown = std::make_pair(p.mode, dial);
    }
    m_scrubber->setValue(p.secretRedaction, false);
    m_scrubber->setBadge(onboarding::scrubberBadge(p.secretRedaction));
    // Without a status the sandbox counts as unavailable. The switch is then disabled but still
    // shows the staged value, and the posture itself isn't changed.
    const bool sandboxAvailable = status && status->sandboxAvailable;
    m_sandbox->setValue(p.kernelSandbox, !sandboxAvailable);
    m_sandbox->setBadge(onboarding::sandboxBadge(status));
    m_confirm->setValue(p.touchId, false);
    m_confirm->setBadge(onboarding::confirmationBadge(m_flow.presenceCheckAvailable));
    m_checkpoint->setValue(p.autoCheckpoint, false);
    const LaunchAtLoginStatus login = m_state.launchAtLoginStatus();
    // A login entry that still waits for approval shows as on, because the user has already asked
    // for it; the badge gets the same status. Only Unavailable disables the switch.
    m_launch->setValue(login.kind() == LaunchAtLoginStatus::Kind::Enabled
            || login.kind() == LaunchAtLoginStatus::Kind::RequiresApproval,
        login.kind() == LaunchAtLoginStatus::Kind::Unavailable);
    m_launch->setBadge(onboarding::launchAtLoginBadge(login));
}

} // namespace gantrix
