#pragma once

#include "ui/commandcenter/CommandTabView.h"
#include "ui/commandcenter/tools/AuditView.h"
#include "ui/commandcenter/tools/DiagnosticsView.h"
#include "ui/commandcenter/tools/GhostVaultView.h"
#include "ui/commandcenter/tools/ScrubberView.h"
#include "core/commandcenter/tools/VaultSystemRules.h"

namespace gantrix {

class AppState;
class TraySegmentedControl;

// The "Vault & System" tab: the page header, the sub-tab switch and, below it, one of the audit
// log with its filters and JSON export, the secret scrubber, the ghost vault and diagnostics.
// Their view state (sub-tab, filter, search, vault form, copied handle) lives exactly as long as
// the widget: the shell builds a new one per location.
class VaultSystemTabView : public CommandTabView
{
    Q_OBJECT
public:
    explicit VaultSystemTabView(AppState &state, QWidget *parent = nullptr);

    VaultSubTab subTab() const { return m_subTab; }
    void setSubTab(VaultSubTab tab);

    // ---- Audit log ----
    const QString &filterAction() const { return m_audit->filterAction(); }
    void setFilterAction(const QString &value) { m_audit->setFilterAction(value); }
    const QString &searchText() const { return m_audit->searchText(); }
    void setSearchText(const QString &text) { m_audit->setSearchText(text); }
    AuditFilter auditFilter() const { return m_audit->auditFilter(); }
    // The matching events' indexes into the status's audit list; worked out once per change of
    // the list, the project, the action filter or the search, and shared by everything below.
    const QList<qsizetype> &filteredEvents() const { return m_audit->filteredEvents(); }
    void clearFilters() { m_audit->clearFilters(); }
    void showAllProjects() { m_audit->showAllProjects(); }
    void exportAuditJson() { m_audit->exportAuditJson(); }

    // ---- Ghost vault ----
    void setVaultFields(const QString &name, const QString &envVar, const QString &value)
    {
        m_vault->setFields(name, envVar, value);
    }
    QString vaultName() const { return m_vault->name(); }
    QString vaultEnvVar() const { return m_vault->envVar(); }
    bool vaultValueEmpty() const { return m_vault->valueEmpty(); }
    void submitVaultSecret() { m_vault->submitVaultSecret(); }
    void copyHandle(const VaultSecretEntry &entry) { m_vault->copyHandle(entry); }
    const std::optional<QString> &copiedHandleId() const { return m_vault->copiedHandleId(); }

    // ---- Diagnostics ----
    void setShowLicenses(bool on) { m_diagnostics->setShowLicenses(on); }
    bool showLicenses() const { return m_diagnostics->showLicenses(); }

    // For tests.
    TraySegmentedControl *subTabControl() const { return m_subTabs; }
    TraySegmentedControl *narrowSubTabControl() const { return m_subTabsNarrow; }
    KeyedRowList *auditList() const { return m_audit->list(); }
    KeyedRowList *vaultList() const { return m_vault->list(); }
    QWidget *auditCard() const { return m_audit->card(); }
    QWidget *scrubberCard() const { return m_scrubber->card(); }
    QWidget *vaultCard() const { return m_vault->card(); }
    QWidget *diagnosticsView() const { return m_diagnostics; }
    GantrixLabel *auditFooter() const { return m_audit->footer(); }
    GantrixLabel *auditEmptyLabel() const { return m_audit->emptyLabel(); }
    QuietSecondaryButton *clearFiltersButton() const { return m_audit->clearFiltersButton(); }
    SoftBadge *auditCountBadge() const { return m_audit->countBadge(); }
    QLineEdit *searchField() const { return m_audit->searchField(); }
    TraySegmentedControl *auditFilterControl() const { return m_audit->filterControl(); }
    QuietSecondaryButton *exportButton() const { return m_audit->exportButton(); }
    QList<QLineEdit *> vaultFormFields() const { return m_vault->formFields(); }
    // The env-var chips of the ghost vault's rows shown now.
    QList<QWidget *> vaultEnvChips() const { return m_vault->envChips(); }
    const QList<GantrixLabel *> &benchTileValues() const { return m_diagnostics->tileValues(); }
    QWidget *searchClearButton() const { return m_audit->searchClearButton(); }
    BeveledPrimaryButton *saveButton() const { return m_vault->saveButton(); }
    BeveledPrimaryButton *benchmarkButton() const { return m_diagnostics->benchmarkButton(); }
    QWidget *benchTileRow() const { return m_diagnostics->tileRow(); }
    SoftBadge *installedBadge() const { return m_diagnostics->installedBadge(); }
    LicensesSheet *licensesDialog() const { return m_diagnostics->licensesDialog(); }
    QPlainTextEdit *scrubberInput() const { return m_scrubber->input(); }
    BeveledPrimaryButton *scrubButton() const { return m_scrubber->scrubButton(); }
    QPlainTextEdit *scrubberOutput() const { return m_scrubber->output(); }
    SoftBadge *scrubberBadge() const { return m_scrubber->badge(); }
    QWidget *scrubberCategories() const { return m_scrubber->categories(); }

protected:
    void contentWidthDidChange(qreal width) override;

private:
    VaultSubTab m_subTab = VaultSubTab::audit;
    TraySegmentedControl *m_subTabs = nullptr;
    TraySegmentedControl *m_subTabsNarrow = nullptr;
    AuditView *m_audit = nullptr;
    ScrubberView *m_scrubber = nullptr;
    GhostVaultView *m_vault = nullptr;
    DiagnosticsView *m_diagnostics = nullptr;
};

} // namespace gantrix
