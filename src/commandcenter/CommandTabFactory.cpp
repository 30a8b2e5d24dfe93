/*
 * Chooses which widget the command center shows: a tab page for a location, the onboarding flow,
 * or a workspace sheet. The three functions build a new object on each call and hand it the shared
 * AppState, keeping no record of what they made. The caller's parent is passed on to the new
 * widget; with a null parent the caller has to own the result.
 */
#include "commandcenter/CommandTabFactory.h"

#include "commandcenter/CommandTabView.h"
#include "commandcenter/agents/AgentsTabView.h"
#include "commandcenter/firewall/FirewallTabView.h"
#include "commandcenter/overview/OverviewTabView.h"
#include "commandcenter/sidebar/WorkspaceBrowser.h"
#include "core/AppState.h"
#include "onboarding/OnboardingFlowView.h"
#include "settings/SettingsTabView.h"
#include "ui/foundation/GantrixType.h"

#include <QDialog>
#include <QVBoxLayout>

namespace gantrix {

namespace {

// A tab whose own view is still to come: its title, as a tab header would show it.
class PlaceholderTab : public CommandTabView
{
public:
    PlaceholderTab(CommandTab tab, QWidget *parent)
        : CommandTabView(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        auto *title = new GantrixLabel(rawValue(tab), GantrixType::pageTitle, std::nullopt, this);
        title->setObjectName(QStringLiteral("tabTitle"));
        layout->addWidget(title);
    }
};

} // namespace

namespace CommandTabFactory {

CommandTabView *makeTab(AppState &state, const CommandHistory::Location &location,
    std::function<void(const WorkspaceRoute &)> openWorkspace, QWidget *parent)
{
    // The switch has no default, so a compiler that warns about unhandled enum values can point
    // out a newly added tab. Rewind and Vault leave the switch and get the placeholder.
    switch (location.tab) {
    case CommandTab::Overview:
        // Overview alone receives the callback; for the other tabs it is dropped unused.
        return new OverviewTabView(state, std::move(openWorkspace), parent);
    case CommandTab::Agents:
        return new AgentsTabView(state, parent);
    case CommandTab::Firewall:
        return new FirewallTabView(state, parent);
    case CommandTab::Settings:
        return new SettingsTabView(state, SettingsSection::General, parent);
    case CommandTab::Rewind:
    case CommandTab::Vault:
        break;
    }
    return new PlaceholderTab(location.tab, parent);
}

QWidget *makeOnboarding(AppState &state, QWidget *parent)
{
    return new OnboardingFlowView(state, OnboardingStep::audit, parent);
}

QDialog *makeWorkspaceSheet(
    AppState &state, const WorkspaceRoute &route, std::function<void()> openFence, QWidget *parent)
{
    return new WorkspaceBrowser(state, route, std::move(openFence), parent);
}

} // namespace CommandTabFactory

} // namespace gantrix
