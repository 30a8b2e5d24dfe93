/*
 * Turns a change of setting into a new preferences value, a write to the settings store and
 * whatever side effect makes it visible. Most setters go through updatePreference, which publishes
 * and saves first; the steps after it (theme, polling, sound) read the stored preferences, so they
 * have to come second. Launch at login is the exception: its state is read back from the login
 * item and is not kept in AppPreferences. The last functions hand clipboard and folder requests to
 * the hooks.
 */
#include "core/store/AppState.h"

#include "core/store/AppStateTasks.h"
#include "core/store/KeyValueStore.h"
#include "core/platform/LoginItem.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace gantrix {

using namespace detail;

// ---- Preference setters and settings operations ----

template <typename M> void AppState::updatePreference(M AppPreferences::*member, M value)
{
    // The whole struct is copied and one member replaced, so the other preferences carry over and
    // setPreferences receives one complete value.
    AppPreferences next = m_preferences;
    next.*member = value;
    setPreferences(next);
    savePreferences();
}

void AppState::savePreferences()
{
    // With services off or no settings store, the change still holds in memory but is not written.
    if (!m_servicesEnabled || !m_settings)
        return;
    m_preferences.save(*m_settings);
}

void AppState::dismissOnboarding()
{
    markOnboardingCompleted();
    closeOnboarding();
}

void AppState::markOnboardingCompleted()
{
    updatePreference(&AppPreferences::hasCompletedOnboarding, true);
}

void AppState::closeOnboarding()
{
    setShowOnboarding(false);
}

void AppState::setAppearance(AppAppearance value)
{
    updatePreference(&AppPreferences::appearance, value);
    applyAppearance();
    showToast(QStringLiteral("Theme set to ") + displayLabel(value), ToastAccent::accent);
}

void AppState::setOpenWindowOnLaunch(bool value)
{
    updatePreference(&AppPreferences::openWindowOnLaunch, value);
    showToast(
        value ? QStringLiteral("Command Center opens on launch") : QStringLiteral("Starts quietly in the menu bar"),
        ToastAccent::slate);
}

void AppState::setShowMenuBarMetric(bool value)
{
    updatePreference(&AppPreferences::showMenuBarMetric, value);
}

void AppState::setPollInterval(PollIntervalOption value)
{
    updatePreference(&AppPreferences::pollInterval, value);
    // The poll loop reads its cadence once, when it starts. Without a restart the old interval
    // would stay in force, and a restart before the update would pick up the old value again.
    startPolling();
    showToast(QStringLiteral("Refresh cadence set to ") + displayLabel(value), ToastAccent::slate);
}

void AppState::setApprovalSoundEnabled(bool value)
{
    updatePreference(&AppPreferences::approvalSoundEnabled, value);
    if (value)
        previewApprovalSound();
}

void AppState::setApprovalSound(ApprovalAlertSound value)
{
    updatePreference(&AppPreferences::approvalSound, value);
    previewApprovalSound();
}

void AppState::setHudPosition(HudPosition value)
{
    updatePreference(&AppPreferences::hudPosition, value);
    showToast(QStringLiteral("Approval HUD moved to ") + displayLabel(value), ToastAccent::accent);
}

void AppState::setInstallWithRules(bool value)
{
    // This choice is held twice, as a field of its own and as a saved preference. Both are written
    // here, and resetPreferences copies the default back into the field for the same reason.
    setInstallWithRulesField(value);
    updatePreference(&AppPreferences::installWithRules, value);
}

void AppState::setInstallHooks(bool value)
{
    setInstallHooksField(value);
    updatePreference(&AppPreferences::installHooks, value);
}

// Does not look at approvalSoundEnabled, so picking another sound plays it even while approval
// sounds are switched off.
void AppState::previewApprovalSound()
{
    if (m_servicesEnabled && m_hooks.playSound)
        m_hooks.playSound(m_preferences.approvalSound);
}

void AppState::reloadLaunchAtLoginStatus()
{
    if (m_servicesEnabled && m_loginItem)
        setLaunchAtLoginStatus(LaunchAtLoginStatus::from(*m_loginItem));
}

void AppState::setLaunchAtLogin(bool enabled)
{
    if (!m_servicesEnabled)
        return;
    // With no executable path there is nothing to register, so the status turns to unavailable and
    // neither register nor unregister is tried.
    if (m_loginItem->executablePath().isEmpty()) {
        setLaunchAtLoginStatus(LaunchAtLoginStatus::unavailable(LaunchAtLoginStatus::notInBundleMessage()));
        showToast(QStringLiteral("Launch corvantix.app to enable launch at login"), ToastAccent::amber);
        return;
    }
    QString error;
    const bool ok = enabled ? m_loginItem->registerItem(&error) : m_loginItem->unregisterItem(&error);
    // Read back even after a failure, so the status shown is what the login item reports and not
    // what was asked for.
    const LaunchAtLoginStatus now = LaunchAtLoginStatus::from(*m_loginItem);
    setLaunchAtLoginStatus(now);
    if (!ok) {
        showToast(QStringLiteral("Login item error: ") + error, ToastAccent::crimson);
        return;
    }
    // The toast follows the status read back, not the argument: enabling an item that ends in
    // RequiresApproval asks for approval and does not announce success.
    switch (now.kind()) {
    case LaunchAtLoginStatus::Kind::Enabled:
        showToast(QStringLiteral("Launch at login enabled"), ToastAccent::emerald);
        break;
    case LaunchAtLoginStatus::Kind::Disabled:
        showToast(QStringLiteral("Launch at login disabled"), ToastAccent::slate);
        break;
    case LaunchAtLoginStatus::Kind::RequiresApproval:
        showToast(QStringLiteral("Approve corvantix in System Settings > Login Items"), ToastAccent::amber);
        break;
    case LaunchAtLoginStatus::Kind::Unavailable:
        showToast(now.message(), ToastAccent::amber);
        break;
    }
}

void AppState::resetPreferences()
{
    // Starts from the current sidebar state, so only the collapsed flag is reset here.
    SidebarVisibility sidebar = m_sidebar;
    sidebar.collapsed = false;
    setSidebar(sidebar);
    dismissSidebarOverlay();
    setSidebarWidth(208);
    setPreferences(AppPreferences{});
    // Must follow setPreferences, since the defaults are taken from m_preferences.
    setInstallWithRulesField(m_preferences.installWithRules);
    setInstallHooksField(m_preferences.installHooks);
    savePreferences();
    applyAppearance();
    startPolling();
    showToast(QStringLiteral("App preferences reset to defaults"), ToastAccent::slate);
}

void AppState::copyToClipboard(const QString &text, const QString &label)
{
    if (m_hooks.copyText)
        m_hooks.copyText(text);
    showToast(QStringLiteral("Copied ") + label, ToastAccent::accent);
}

void AppState::openDataDirectoryInFinder()
{
    if (!QFileInfo::exists(m_dataDirectory))
        QDir().mkpath(m_dataDirectory);
    openFolderInFileManager(m_dataDirectory, QStringLiteral("the data folder"));
}

void AppState::openFolderInFileManager(const QString &path, const QString &what)
{
    if (!m_hooks.openFolder)
        return;
    // Without a file manager the desktop says nothing: the user is told here.
    QPointer<AppState> self(this);
    // The callback may come after the store is gone: self is then null and the report is dropped.
    // The label is captured by value because the caller's string may no longer exist.
    m_hooks.openFolder(path, [self, what](const QString &reason) {
        if (self)
            self->showToast(
                QStringLiteral("Couldn't open ") + what + QStringLiteral(": ") + reason, ToastAccent::crimson);
    });
}

} // namespace gantrix
