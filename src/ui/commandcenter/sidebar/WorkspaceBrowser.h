#pragma once

#include "core/commandcenter/sidebar/WorkspaceRoute.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <functional>
#include <optional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace gantrix {

class AppState;
class BeveledPrimaryButton;
class FacedButton;
class GantrixLabel;
class SoftBadge;
class TraySegmentedControl;
class WorkspaceRowButton;

// The workspace browser: a sheet over the Command Center window. On `WorkspaceRoute::all()`
// it lists the connected workspaces (or, switched to History, every recorded folder) with a
// filter, and opens one workspace's figures; on a project route it shows only that
// workspace. Everything it shows is read from the store on each change. Closing it (Done,
// Return, Escape) ends the dialog; the host deletes it later, never inside its own click.
class WorkspaceBrowser : public QDialog
{
    Q_OBJECT
public:
    WorkspaceBrowser(AppState &state, WorkspaceRoute route, std::function<void()> openFence, QWidget *parent = nullptr);

    // What the sheet shows now, for tests and the host.
    bool isHistorical() const { return m_historical; }
    QString query() const;
    std::optional<ProjectRow> shownRow() const;
    QString titleText() const;
    QString emptyText() const;
    bool isEmptyTextShown() const;
    bool isBackShown() const;
    bool isPinShown() const;
    QString pinSymbol() const;
    QList<WorkspaceRowButton *> rowButtons() const;

    // The user's actions, as the controls run them.
    void setHistorical(bool historical);
    void setQuery(const QString &query);
    void select(const ProjectRow &row);
    void back();
    void togglePin();
    void openFence();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QList<ProjectRow> baseList() const;
    void sync();
    void syncList(const QList<ProjectRow> &rows);
    void syncDetail(const ProjectRow &row);
    void fadeBody();

    AppState &m_state;
    WorkspaceRoute m_route;
    std::function<void()> m_openFence;
    std::optional<ProjectRow> m_selection;
    bool m_historical = false;

    FacedButton *m_back;
    GantrixLabel *m_title;
    QWidget *m_pin;
    SoftBadge *m_window;
    QWidget *m_body;
    QWidget *m_listPage;
    QWidget *m_detailPage;
    TraySegmentedControl *m_mode;
    QLineEdit *m_filter;
    QScrollArea *m_scroll;
    QVBoxLayout *m_rows;
    QWidget *m_emptyBox;
    GantrixLabel *m_empty;
    QList<GantrixLabel *> m_figureValues;
    BeveledPrimaryButton *m_done;
    // The rows on screen by project, each with its divider, so a refresh updates them in place.
    struct ListEntry
    {
        QPointer<WorkspaceRowButton> button;
        QPointer<QWidget> divider;
    };
    QHash<QString, ListEntry> m_entries;
    bool m_entriesHistorical = false;
};

} // namespace gantrix
