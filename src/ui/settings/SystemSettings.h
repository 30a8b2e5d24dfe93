/*
 * Declares a settings page whose path rows are addressed by a string id, which the accessors use
 * to look widgets up in hashes. One member names the row currently marked as copied, and a timer
 * stands beside it for the limited life of that mark. The accessors return the page's own widget
 * pointers, so a caller can inspect or press a control directly.
 */
#pragma once

#include "ui/settings/SettingsSection.h"

#include <QHash>
#include <chrono>

class QTimer;

namespace gantrix {

class GantrixLabel;
class QuietSecondaryButton;
class SettingsCard;
class SoftBadge;
class LicensesSheet;

// The command-line link, the runtime paths with copy and reveal, the engine version, the
// open-source notices and resetting the preferences.
class SystemSettings : public SettingsSectionView
{
    Q_OBJECT
public:
    explicit SystemSettings(AppState &state, QWidget *parent = nullptr);
    ~SystemSettings() override;
    void sync() override;

    // How long a row says "Copied" after its copy; tests shorten it.
    void setCopiedMarkDuration(std::chrono::milliseconds duration);
    // The row showing "Copied", or empty.
    QString copiedKey() const { return m_copiedKey; }

    SoftBadge *installedBadge() const { return m_installed; }
    QuietSecondaryButton *installButton() const { return m_install; }
    // An id without a row gives nullptr, because QHash::value returns a default-constructed
    // pointer for a missing key.
    QuietSecondaryButton *copyButton(const QString &rowId) const { return m_copyButtons.value(rowId); }
    GantrixLabel *pathLabel(const QString &rowId) const { return m_pathLabels.value(rowId); }
    QuietSecondaryButton *revealButton() const { return m_reveal; }
    SettingsCard *aboutCard() const { return m_about; }
    QuietSecondaryButton *licensesButton() const { return m_licenses; }
    QuietSecondaryButton *resetButton() const { return m_reset; }
    LicensesSheet *licensesSheet() const { return m_sheet; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *pathRow(const QString &id, const QString &icon, const QString &title, QuietSecondaryButton *extra);
    void copyPath(const QString &id, const QString &title);
    void setCopied(const QString &id);
    QString pathFor(const QString &id) const;
    void showLicenses();

    // This pointer has no initializer, so the constructor has to set it before an accessor reads
    // it.
    SoftBadge *m_installed;
    QuietSecondaryButton *m_install;
    QuietSecondaryButton *m_reveal;
    QHash<QString, QuietSecondaryButton *> m_copyButtons;
    QHash<QString, GantrixLabel *> m_copyTexts;
    QHash<QString, GantrixLabel *> m_pathLabels;
    QHash<QString, QWidget *> m_copyIcons;
    SettingsCard *m_about;
    QuietSecondaryButton *m_licenses;
    QuietSecondaryButton *m_reset;
    // Starts as null, so licensesSheet() can return nullptr.
    LicensesSheet *m_sheet = nullptr;
    // A single id rather than a flag per row, so at most one row counts as copied.
    QString m_copiedKey;
    QTimer *m_copyReset;
};

} // namespace gantrix
