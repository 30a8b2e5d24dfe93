/*
 * Builds one card for appearance and tray choices and one for startup and polling, and keeps both
 * in step with the store. Control callbacks only write to m_state, while sync() goes the other way
 * and pushes stored preferences and the login status into the controls. The constructor has to
 * create every control before its closing sync() call, because sync() uses the pointers without
 * checking them. Showing the page also asks the store to read the login status again.
 */
#include "ui/settings/GeneralSettings.h"

#include "core/store/AppState.h"
#include "ui/foundation/PopoverSwitch.h"
#include "ui/settings/SettingsForms.h"
#include "ui/settings/SettingsOptions.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/SegmentedControls.h"

#include <QDir>
#include <QStandardPaths>

namespace gantrix {

GeneralSettings::GeneralSettings(AppState &state, QWidget *parent)
    : SettingsSectionView(state, parent)
{
    auto *look = new SettingsCard(QStringLiteral("Appearance & Menu Bar"));
    // The control reports a choice as a raw string, so the callback walks the enum values and
    // passes on the one whose rawValue() is equal. A string that matches none changes nothing.
    m_theme = segmentedControl(settings::appearanceOptions(), segmented::kCompact, [this](const QString &raw) {
        for (AppAppearance a : allAppAppearances())
            if (rawValue(a) == raw)
                m_state.setAppearance(a);
    });
    look->addRow(
        new SettingsRow(QStringLiteral("circle.lefthalf.filled"), QStringLiteral("Theme"),
            QStringLiteral("Follow the desktop's appearance or lock corvantix to light or dark mode."), m_theme),
        false);
    m_metric = settingsSwitch([this](bool on) { m_state.setShowMenuBarMetric(on); });
    look->addRow(new SettingsRow(QStringLiteral("menubar.rectangle"), QStringLiteral("Show Status in Menu Bar"),
        QStringLiteral("Display active mode or saved token count with the tray shield (in its tooltip here)."),
        m_metric));
    m_openOnLaunch = settingsSwitch([this](bool on) { m_state.setOpenWindowOnLaunch(on); });
    look->addRow(new SettingsRow(QStringLiteral("macwindow"), QStringLiteral("Open Command Center on Launch"),
        QStringLiteral("Turn off to start quietly in the system tray."), m_openOnLaunch));
    addCard(look);

    // Kept as a member because sync() later sets this card's badge; the first card is never
    // touched again and stays a local.
    m_startup = new SettingsCard(QStringLiteral("Startup & Sync"));
    m_openLoginItems = new QuietSecondaryButton(QStringLiteral("Open Login Items"), buttons::kQuietTall);
    m_openLoginItems->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The desktop's startup applications live in the autostart folder.
    connect(m_openLoginItems, &QAbstractButton::clicked, this, [this] {
        m_state.openFolderInFileManager(
            QDir(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation)).filePath("autostart"),
            QStringLiteral("the autostart folder"));
    });
    m_launch = settingsSwitch([this](bool on) { m_state.setLaunchAtLogin(on); });
    // The subtitle starts empty because it depends on the login status, which sync() fills in. The
    // button and the switch share the row's one control slot.
    m_launchRow = new SettingsRow(QStringLiteral("power.circle"), QStringLiteral("Launch corvantix at Login"),
        QString(), controlGroup({m_openLoginItems, m_launch}));
    m_startup->addRow(m_launchRow, false);
    // Segment values are strings, so the interval's number is compared as decimal text: a raw
    // value of 5 would match "5" and not "05". sync() must use the same QString::number conversion
    // to select the right segment.
    m_cadence = segmentedControl(settings::pollOptions(), segmented::kCompact, [this](const QString &raw) {
        for (PollIntervalOption p : allPollIntervals())
            if (QString::number(rawValue(p)) == raw)
                m_state.setPollInterval(p);
    });
    m_startup->addRow(new SettingsRow(QStringLiteral("arrow.clockwise"), QStringLiteral("Live Telemetry Refresh"),
        QStringLiteral("How often Command Center polls the local engine for new events and savings."), m_cadence));
    m_runSetup = quietActionButton(QStringLiteral("Run Setup"), [this] { m_state.openOnboarding(); });
    m_startup->addRow(new SettingsRow(QStringLiteral("sparkles"), QStringLiteral("Setup Wizard & Token Spend Audit"),
        QStringLiteral("Re-scan local coding agent sessions, review savings payback, and update agent permissions."),
        m_runSetup));
    addCard(m_startup);
    // Fills in what was left blank above. A virtual call made in a constructor runs this class's
    // own version, even if a subclass overrides it.
    sync();
}

void GeneralSettings::sync()
{
    const AppPreferences &prefs = m_state.preferences();
    m_theme->setSelection(rawValue(prefs.appearance));
    m_metric->setOn(prefs.showMenuBarMetric);
    m_openOnLaunch->setOn(prefs.openWindowOnLaunch);
    m_cadence->setSelection(QString::number(rawValue(prefs.pollInterval)));

    // Badge, subtitle, switch state, enabled state and button visibility all come from one
    // presentation of one status, so the parts of the row cannot contradict each other.
    const settings::LaunchAtLoginPresentation launch
        = settings::launchAtLoginPresentation(m_state.launchAtLoginStatus());
    m_startup->setBadge(launch.badge);
    m_launchRow->setSubtitle(launch.subtitle);
    m_launch->setOn(launch.switchOn);
    m_launch->setEnabled(launch.switchEnabled);
    m_openLoginItems->setVisible(launch.showOpenLoginItems);
}

// Only requests the reload and does not call sync() itself, so new values reach the row at the
// next sync().
void GeneralSettings::showEvent(QShowEvent *event)
{
    SettingsSectionView::showEvent(event);
    // The autostart entry can change behind our back (another tool, the user's file manager).
    if (m_state.servicesEnabled())
        m_state.reloadLaunchAtLoginStatus();
}

} // namespace gantrix
