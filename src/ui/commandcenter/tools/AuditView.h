#pragma once

#include "core/commandcenter/tools/AuditSearch.h"

#include <QWidget>

class QLineEdit;

namespace gantrix {

class AppState;
class GantrixLabel;
class KeyedRowList;
class QuietSecondaryButton;
class SoftBadge;
class TraySegmentedControl;

// The Audit Log sub-tab: the project row while the location names a project, the action filter,
// the search and Export JSON, and the ledger card of at most 40 rows. The filter and the search
// live as long as the widget: the tab is built anew for every location.
class AuditView : public QWidget
{
    Q_OBJECT
public:
    explicit AuditView(AppState &state, QWidget *parent = nullptr);

    const QString &filterAction() const { return m_filterAction; }
    void setFilterAction(const QString &value);
    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    AuditFilter auditFilter() const;
    // The matching events' indexes into the status's audit list, shared by the count, the rows,
    // the footer and the export.
    const QList<qsizetype> &filteredEvents() const { return m_search.matches(); }
    void clearFilters();
    void showAllProjects();
    void exportAuditJson();

    // For tests.
    KeyedRowList *list() const { return m_list; }
    QWidget *card() const { return m_card; }
    GantrixLabel *footer() const { return m_footer; }
    GantrixLabel *emptyLabel() const { return m_emptyText; }
    QuietSecondaryButton *clearFiltersButton() const { return m_clearFilters; }
    SoftBadge *countBadge() const { return m_count; }
    QLineEdit *searchField() const { return m_searchField; }
    TraySegmentedControl *filterControl() const { return m_filter; }
    QuietSecondaryButton *exportButton() const { return m_export; }
    QWidget *searchClearButton() const { return m_searchClear; }

private:
    QWidget *buildProjectRow();
    QWidget *buildToolRow();
    QWidget *buildLedgerCard();
    void refilter();
    void refreshList();
    // Says so while the engine has never answered.
    void refreshEmptyNote();

    AppState &m_state;
    QString m_filterAction = QStringLiteral("all");
    QString m_searchText;
    AuditSearch m_search;

    TraySegmentedControl *m_filter = nullptr;
    QuietSecondaryButton *m_export = nullptr;
    QLineEdit *m_searchField = nullptr;
    QWidget *m_searchClear = nullptr;
    QWidget *m_card = nullptr;
    SoftBadge *m_count = nullptr;
    QWidget *m_empty = nullptr;
    GantrixLabel *m_emptyText = nullptr;
    QuietSecondaryButton *m_clearFilters = nullptr;
    KeyedRowList *m_list = nullptr;
    QWidget *m_footerBox = nullptr;
    GantrixLabel *m_footer = nullptr;
};

} // namespace gantrix
