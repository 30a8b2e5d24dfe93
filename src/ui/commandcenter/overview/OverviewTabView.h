/*
 * Declares the tab as a view over one AppState: besides pointers to the widgets it updates, it
 * remembers just the inputs of the current pricing picker. The build methods run once, from the
 * constructor, and fill those pointers; the sync methods and applyWidth run again when the store
 * or the width changes. The widget accessors return objects that belong to the view's Qt parent
 * chain, so callers must not delete them.
 */
#pragma once

#include "ui/commandcenter/CommandTabView.h"
#include "core/commandcenter/sidebar/WorkspaceRoute.h"
#include "core/engine/PricingRecords.h"

#include <functional>

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace gantrix {

class AgentSavingsCard;
class AppState;
class ConnectedWorkspacesCard;
class ContextSplit;
class FitPairLayout;
class GantrixLabel;
class OverviewLoadingView;
class PricingModelPicker;
class QuietSecondaryButton;
class BeveledPrimaryButton;
class RecentFirewallCard;
class SavingsOverview;
class TraySegmentedControl;

// The Command Center's first tab: the header with the pricing tool and the time window, the
// first-run banner, the engine-unavailable card, and the dashboard of the chosen window (or its
// loading placeholder). Every part is made once and updated in place from the store; sections
// show and hide by the store's state.
class OverviewTabView : public CommandTabView
{
    Q_OBJECT
public:
    // `state` is kept by reference and must outlive the view. `openWorkspace` is called with the
    // route picked in the workspaces card and may be empty, in which case a pick does nothing.
    OverviewTabView(
        AppState &state, std::function<void(const WorkspaceRoute &)> openWorkspace, QWidget *parent = nullptr);

    // The parts, for tests and previews.
    QWidget *header() const { return m_header; }
    FitPairLayout *headerLayout() const { return m_headerLayout; }
    QWidget *banner() const { return m_banner; }
    FitPairLayout *bannerLayout() const { return m_bannerLayout; }
    GantrixLabel *bannerTitle() const { return m_bannerTitle; }
    QuietSecondaryButton *bannerTestPopup() const { return m_bannerTestPopup; }
    BeveledPrimaryButton *connectAgentsButton() const { return m_connectAgents; }
    QWidget *offlineCard() const { return m_offline; }
    GantrixLabel *offlineDetail() const { return m_offlineDetail; }
    QuietSecondaryButton *retryButton() const { return m_retry; }
    OverviewLoadingView *loadingView() const { return m_loading; }
    QWidget *dashboard() const { return m_dashboard; }
    SavingsOverview *savingsOverview() const { return m_savings; }
    ConnectedWorkspacesCard *workspacesCard() const { return m_workspaces; }
    ContextSplit *contextSplit() const { return m_split; }
    bool workspacesSideBySide() const;
    AgentSavingsCard *agentSavingsCard() const { return m_agentSavings; }
    RecentFirewallCard *firewallCard() const { return m_firewall; }
    // Do not hold on to this pointer: a change of preset or tool list puts a new picker in place
    // and schedules the old one for deletion.
    PricingModelPicker *pricingPicker() const { return m_picker; }
    TraySegmentedControl *windowControl() const { return m_windowControl; }

protected:
    void contentWidthDidChange(qreal width) override;

private:
    QWidget *buildHeader();
    QWidget *buildBanner();
    QWidget *buildOfflineCard();
    QWidget *buildDashboard();
    void syncPricingPicker();
    void syncSections();
    void syncDashboard();
    void applyWidth(double width);

    AppState &m_state;
    std::function<void(const WorkspaceRoute &)> m_openWorkspace;

    QVBoxLayout *m_column;
    QWidget *m_header = nullptr;
    FitPairLayout *m_headerLayout = nullptr;
    QWidget *m_controls = nullptr;
    PricingModelPicker *m_picker = nullptr;
    // What the current picker was built from, compared with the store to tell whether it has to be
    // rebuilt.
    QString m_pickerPreset;
    QList<ToolPricingEntry> m_pickerTools;
    TraySegmentedControl *m_windowControl = nullptr;

    QWidget *m_banner = nullptr;
    // Kept so that a new banner title can make it measure again.
    FitPairLayout *m_bannerLayout = nullptr;
    GantrixLabel *m_bannerTitle = nullptr;
    QuietSecondaryButton *m_bannerTestPopup = nullptr;
    BeveledPrimaryButton *m_connectAgents = nullptr;

    QWidget *m_offline = nullptr;
    GantrixLabel *m_offlineDetail = nullptr;
    QuietSecondaryButton *m_retry = nullptr;

    OverviewLoadingView *m_loading = nullptr;

    QWidget *m_dashboard = nullptr;
    SavingsOverview *m_savings = nullptr;
    // A layout and not a widget, so changing its direction moves the two cards without remaking
    // them.
    QBoxLayout *m_workspacesRow = nullptr;
    ConnectedWorkspacesCard *m_workspaces = nullptr;
    ContextSplit *m_split = nullptr;
    AgentSavingsCard *m_agentSavings = nullptr;
    RecentFirewallCard *m_firewall = nullptr;
};

} // namespace gantrix
