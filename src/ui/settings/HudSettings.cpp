/*
 * Builds the card for the floating approval panel, with its position, sound, chime and a test
 * prompt, and a second card for confirming critical actions. User input goes from a control's
 * callback to m_state, and sync() brings stored values back into the controls. Two sources feed
 * the page: most values are preferences, but the confirmation switch belongs to the policy. sync()
 * also decides what is visible, hiding the socket notice when there is nothing to report and the
 * chime row when sound is off. It therefore runs last in the constructor, after all the controls
 * exist.
 */
#include "ui/settings/HudSettings.h"

#include "core/store/AppState.h"
#include "ui/foundation/PopoverSwitch.h"
#include "ui/settings/SettingsForms.h"
#include "ui/settings/SettingsOptions.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/Dropdown.h"
#include "ui/foundation/GantrixLabel.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/SegmentedControls.h"
#include "ui/foundation/SymbolLabel.h"

#include <QHBoxLayout>

namespace gantrix {

namespace {

constexpr int chimeTriggerSpacing = 6;
constexpr int noticeHorizontalPadding = 12;
constexpr int noticeTopPadding = 8;
constexpr int noticeBottomPadding = 2;

constexpr TextStyle kChimeTitleText{12, QFont::Medium, -0.08};
constexpr SymbolStyle kSoundSymbol{.pointSize = 11};

// The chime picker at the row's trailing edge.
constexpr DropdownPickerStyle kChimePicker{.menuMinWidth = 168, .alignment = DropdownHorizontalAlignment::trailing};

// The position picker: compact, labels padded 8.
constexpr SegmentedStyle kPositionSegments = [] {
    // Working on a copy leaves the shared compact style untouched for its other users, such as the
    // theme picker, while later changes to that style still carry over here.
    SegmentedStyle s = segmented::kCompact;
    s.horizontalPadding = 8;
    return s;
}();

// Turns each sound option into a dropdown entry with the same value and label. The third field is
// left unset, and every entry gets the same speaker icon.
QList<DropdownOption> chimeOptions()
{
    QList<DropdownOption> options;
    for (const settings::SettingsOption &o : settings::soundOptions())
        options.append({o.value, o.label, std::nullopt, DropdownLeadingIcon::systemImage("speaker.wave.2")});
    return options;
}

// Builds a new, parentless widget on each call, so whoever receives it must take ownership. The
// open flag changes only the chevron, drawn in ink when open and muted when closed.
QWidget *chimeTrigger(const QString &title, bool open)
{
    auto *w = new QWidget;
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(chimeTriggerSpacing);
    row->addWidget(
        new SymbolLabel(QStringLiteral("speaker.wave.2"), kSoundSymbol, GantrixTheme::muted()), 0, Qt::AlignVCenter);
    // The constructor's text style is only a starting point; the next line replaces its font with
    // the 12-point chime title font.
    auto *label = new GantrixLabel(title, GantrixType::bodyMedium, GantrixTheme::ink());
    label->setFont(gantrixFont(kChimeTitleText));
    row->addWidget(label, 0, Qt::AlignVCenter);
    row->addWidget(new SymbolLabel(QStringLiteral("chevron.up.chevron.down"), symbols::kPopUpChevron,
                       open ? GantrixTheme::ink() : GantrixTheme::muted()),
        0, Qt::AlignVCenter);
    return w;
}

} // namespace

HudSettings::HudSettings(AppState &state, QWidget *parent)
    : SettingsSectionView(state, parent)
{
    m_hudCard = new SettingsCard(QStringLiteral("Floating Approval HUD"));
    // Placed first in the card so that a socket problem is read before the settings it affects. It
    // has no text until sync() supplies some.
    m_socketNotice = new GantrixLabel(GantrixType::detail);
    m_socketNotice->setColor(toneColors(SoftTone::danger).ink);
    m_socketNotice->setWordWrap(true);
    m_socketNotice->setContentsMargins(
        noticeHorizontalPadding, noticeTopPadding, noticeHorizontalPadding, noticeBottomPadding);
    m_hudCard->addRow(m_socketNotice, false);
    // The raw string is matched against every position, and only an equal one reaches the store.
    m_position = segmentedControl(settings::hudPositionOptions(), kPositionSegments, [this](const QString &raw) {
        for (HudPosition p : allHudPositions())
            if (rawValue(p) == raw)
                m_state.setHudPosition(p);
    });
    m_positionRow
        = new SettingsRow(QStringLiteral("rectangle.inset.topright.filled"), QStringLiteral("Screen Position"),
            QStringLiteral("Where the floating approval card appears on your active display."), m_position, true);
    trackStacking(m_positionRow);
    m_hudCard->addRow(m_positionRow, false);

    m_sound = settingsSwitch([this](bool on) { m_state.setApprovalSoundEnabled(on); });
    m_hudCard->addRow(new SettingsRow(QStringLiteral("speaker.wave.2"), QStringLiteral("Approval Alert Sound"),
        QStringLiteral("Play a subtle chime whenever an agent requests command approval."), m_sound));

    // The initial selection comes from the store. The trigger builder also reads the store each
    // time it runs, not the picker's own selection, so its title is the stored sound at that
    // moment.
    m_chime = new AffectDropdownPicker(
        chimeOptions(), rawValue(m_state.preferences().approvalSound), kChimePicker,
        [this](const QString &raw) {
            for (ApprovalAlertSound s : allApprovalAlertSounds())
                if (rawValue(s) == raw)
                    m_state.setApprovalSound(s);
        },
        [this](bool open) { return chimeTrigger(rawValue(m_state.preferences().approvalSound), open); });
    m_chime->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The button shows only a symbol, so the accessible name is what tells a screen reader its
    // purpose.
    m_play = new QuietSecondaryButton(QString(), buttons::kQuietIcon);
    m_play->setSymbol(QStringLiteral("play.fill"));
    m_play->setAccessibleName(QStringLiteral("Play alert sound"));
    m_play->setToolTip(QStringLiteral("Play selected alert sound"));
    m_play->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The store plays nothing without services, as in the preview run.
    connect(m_play, &QAbstractButton::clicked, this, [this] { m_state.previewApprovalSound(); });
    // The picker and play button share one row, which is kept as a member so that sync() can hide
    // both together.
    m_chimeRow = new SettingsRow(QStringLiteral("music.note"), QStringLiteral("Alert Chime"),
        QStringLiteral("Choose the chime used for incoming approval prompts."), controlGroup({m_chime, m_play}));
    m_hudCard->addRow(m_chimeRow);

    m_preview = new BeveledPrimaryButton(QStringLiteral("Preview HUD"), buttons::kPrimary);
    m_preview->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The command is handed to the store as text and is not run here. Both constants are plain
    // ASCII, so the Latin-1 conversion loses nothing.
    connect(m_preview, &QAbstractButton::clicked, this,
        [this] { m_state.simulateThreat(QString::fromLatin1(testCommand), QString::fromLatin1(testClient)); });
    m_hudCard->addRow(
        new SettingsRow(QStringLiteral("sparkles.rectangle.stack"), QStringLiteral("Test Approval Prompt"),
            QStringLiteral("Trigger a safe simulated destructive command to preview position and sound."), m_preview));
    addCard(m_hudCard);

    // Critical actions are confirmed through polkit here: the desktop asks for the account password.
    auto *confirm = new SettingsCard(QStringLiteral("Password Confirmation"));
    // Writes a policy flag, not a preference, which is why sync() reads this switch from policy()
    // and not from prefs.
    m_confirm = settingsSwitch([this](bool on) { m_state.updateToggle(PolicyFlag::touchIdCritical, on); });
    confirm->addRow(
        new SettingsRow(QStringLiteral("touchid"), QStringLiteral("Require Confirmation for Critical Actions"),
            QStringLiteral("Ask for your account password (through the desktop's polkit agent) before "
                           "allowing critical shell or force-push actions."),
            m_confirm),
        false);
    addCard(confirm);
    sync();
}

void HudSettings::sync()
{
    const AppPreferences &prefs = m_state.preferences();
    m_hudCard->setBadge(settings::hudBadge(m_state.status(), m_state.approvalSocketFailure()));
    // An empty optional means there is nothing to report: the text is then cleared and the label
    // hidden, so an old message does not linger after the socket recovers.
    const std::optional<QString> notice = settings::approvalSocketNotice(m_state.approvalSocketFailure(),
        AppState::abbreviateHome(m_state.dataDirectory() + QStringLiteral("/approval.sock"), m_state.homeDirectory()));
    m_socketNotice->setText(notice.value_or(QString()));
    m_socketNotice->setVisible(notice.has_value());
    m_position->setSelection(rawValue(prefs.hudPosition));
    m_sound->setOn(prefs.approvalSoundEnabled);
    // Only the row's visibility follows the sound switch. The chosen chime stays in the
    // preferences and is there again when sound is turned back on.
    m_hudCard->setRowVisible(m_chimeRow, prefs.approvalSoundEnabled);
    // Unlike the other controls, the picker is updated only when its selection really differs, so
    // a sync() caused by some unrelated change leaves it alone.
    if (m_chime->selection() != rawValue(prefs.approvalSound))
        m_chime->setSelection(rawValue(prefs.approvalSound));
    m_confirm->setOn(m_state.policy().requireTouchIdCritical);
}

} // namespace gantrix
