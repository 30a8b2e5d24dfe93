#pragma once

#include "ui/commandcenter/CommandTabView.h"
#include "core/commandcenter/tools/VaultSystemRules.h"

#include <QHash>
#include <QList>

class QDialog;
class QLineEdit;
class QPlainTextEdit;
class QTimer;
class QVBoxLayout;

namespace gantrix {

class AppState;
class BeveledPrimaryButton;
class GantrixLabel;
class LicensesSheet;
class KeyedRowList;
class QuietSecondaryButton;
class SoftBadge;
class TraySegmentedControl;

// The "Vault & System" tab: the audit log with its filters and JSON export, the secret scrubber,
// the ghost vault and diagnostics. Its view state (sub-tab, filter, search, vault form, copied
// handle) lives exactly as long as the widget: the shell builds a new one per location.
class VaultSystemTabView : public CommandTabView
{
    Q_OBJECT
public:
    explicit VaultSystemTabView(AppState &state, QWidget *parent = nullptr);
    ~VaultSystemTabView() override;

    VaultSubTab subTab() const { return m_subTab; }
    void setSubTab(VaultSubTab tab);

    // ---- Audit log ----
    const QString &filterAction() const { return m_filterAction; }
    void setFilterAction(const QString &value);
    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    AuditFilter auditFilter() const;
    // The matching events' indexes into the status's audit list; worked out once per change of
    // the list, the project, the action filter or the search, and shared by everything below.
    const QList<qsizetype> &filteredEvents() const { return m_filtered; }
    void clearFilters();
    void showAllProjects();
    void exportAuditJson();

    // ---- Ghost vault ----
    void setVaultFields(const QString &name, const QString &envVar, const QString &value);
    QString vaultName() const;
    QString vaultEnvVar() const;
    bool vaultValueEmpty() const;
    void submitVaultSecret();
    void copyHandle(const VaultSecretEntry &entry);
    const std::optional<QString> &copiedHandleId() const { return m_copiedHandleId; }

    // ---- Diagnostics ----
    void setShowLicenses(bool on);
    bool showLicenses() const { return m_showLicenses; }

    // For tests.
    TraySegmentedControl *subTabControl() const { return m_subTabs; }
    TraySegmentedControl *narrowSubTabControl() const { return m_subTabsNarrow; }
    KeyedRowList *auditList() const { return m_auditList; }
    KeyedRowList *vaultList() const { return m_vaultList; }
    QWidget *auditCard() const { return m_auditCard; }
    QWidget *scrubberCard() const { return m_scrubberCard; }
    QWidget *vaultCard() const { return m_vaultCard; }
    QWidget *diagnosticsView() const { return m_diagnostics; }
    GantrixLabel *auditFooter() const { return m_auditFooter; }
    GantrixLabel *auditEmptyLabel() const { return m_auditEmptyText; }
    QuietSecondaryButton *clearFiltersButton() const { return m_clearFilters; }
    SoftBadge *auditCountBadge() const { return m_auditCount; }
    QLineEdit *searchField() const { return m_search; }
    TraySegmentedControl *auditFilterControl() const { return m_filter; }
    QuietSecondaryButton *exportButton() const { return m_export; }
    QList<QLineEdit *> vaultFormFields() const { return {m_vaultName, m_vaultEnv, m_vaultValue}; }
    // The env-var chips of the ghost vault's rows shown now.
    QList<QWidget *> vaultEnvChips() const;
    const QList<GantrixLabel *> &benchTileValues() const { return m_tileValues; }
    QWidget *searchClearButton() const { return m_searchClear; }
    BeveledPrimaryButton *saveButton() const { return m_saveButton; }
    BeveledPrimaryButton *benchmarkButton() const { return m_benchButton; }
    QWidget *benchTileRow() const { return m_tiles; }
    SoftBadge *installedBadge() const { return m_installed; }
    LicensesSheet *licensesDialog() const { return m_licenses; }
    QPlainTextEdit *scrubberInput() const { return m_scrubInput; }
    BeveledPrimaryButton *scrubButton() const { return m_scrubButton; }
    QPlainTextEdit *scrubberOutput() const { return m_scrubOutput; }
    SoftBadge *scrubberBadge() const { return m_scrubBadge; }
    QWidget *scrubberCategories() const { return m_categories; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contentWidthDidChange(qreal width) override;

private:
    void buildHeader(QVBoxLayout *column);
    void buildAudit(QVBoxLayout *column);
    void buildScrubber(QVBoxLayout *column);
    void buildVault(QVBoxLayout *column);
    void buildDiagnostics(QVBoxLayout *column);
    void refilter();
    void refreshAuditView();
    void refreshScrubberInput();
    void refreshScrubber();
    void sendScrubberInput();
    void refreshVault();
    // The ledger's and the vault's empty notes, which say so while the engine has never answered.
    void refreshEmptyNotes();
    void refreshVaultSaveEnabled();
    void refreshDiagnostics();
    void endCopiedLook();

    AppState &m_state;
    VaultSubTab m_subTab = VaultSubTab::audit;
    QString m_filterAction = QStringLiteral("all");
    QString m_searchText;
    bool m_showLicenses = false;
    std::optional<QString> m_copiedHandleId;
    QTimer *m_copyReset = nullptr;
    QList<qsizetype> m_filtered;
    // Counts the statuses seen: the audit list the index, the cache and the matches belong to.
    quint64 m_auditGeneration = 0;
    quint64 m_lastGeneration = 0;
    AuditSearchIndex m_searchIndex;
    // What the last filter was worked out for, so a longer search narrows the last matches and a
    // shorter one (backspace) finds its earlier answer again.
    std::optional<AuditFilter> m_lastFilter;
    QHash<QString, QList<qsizetype>> m_searchCache;

    TraySegmentedControl *m_subTabs = nullptr;
    TraySegmentedControl *m_subTabsNarrow = nullptr;

    QWidget *m_projectRow = nullptr;
    GantrixLabel *m_projectName = nullptr;
    QWidget *m_toolRow = nullptr;
    TraySegmentedControl *m_filter = nullptr;
    QuietSecondaryButton *m_export = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_searchClear = nullptr;
    QWidget *m_auditCard = nullptr;
    SoftBadge *m_auditCount = nullptr;
    QWidget *m_auditEmpty = nullptr;
    GantrixLabel *m_auditEmptyText = nullptr;
    QuietSecondaryButton *m_clearFilters = nullptr;
    KeyedRowList *m_auditList = nullptr;
    QWidget *m_auditFooterBox = nullptr;
    GantrixLabel *m_auditFooter = nullptr;

    QWidget *m_scrubberCard = nullptr;
    // The editor holds text the store has not been given yet.
    bool m_scrubInputEdited = false;
    bool m_sendingScrubberInput = false;
    SoftBadge *m_scrubBadge = nullptr;
    QPlainTextEdit *m_scrubInput = nullptr;
    BeveledPrimaryButton *m_scrubButton = nullptr;
    QPlainTextEdit *m_scrubOutput = nullptr;
    QWidget *m_categories = nullptr;
    QWidget *m_categoriesRow = nullptr;

    QWidget *m_vaultCard = nullptr;
    SoftBadge *m_vaultCount = nullptr;
    QLineEdit *m_vaultName = nullptr;
    QLineEdit *m_vaultEnv = nullptr;
    QLineEdit *m_vaultValue = nullptr;
    BeveledPrimaryButton *m_saveButton = nullptr;
    GantrixLabel *m_vaultEmpty = nullptr;
    KeyedRowList *m_vaultList = nullptr;

    QWidget *m_diagnostics = nullptr;
    SoftBadge *m_benchBadge = nullptr;
    BeveledPrimaryButton *m_benchButton = nullptr;
    QWidget *m_tiles = nullptr;
    QList<GantrixLabel *> m_tileValues;
    QList<GantrixLabel *> m_tileTitles;
    SoftBadge *m_installed = nullptr;
    LicensesSheet *m_licenses = nullptr;
};

} // namespace gantrix
