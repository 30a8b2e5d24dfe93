/*
 * Turns a navigation place into a concrete widget, so that callers can work with base-class
 * pointers alone. Each call builds a new widget on the caller's AppState and hands `parent` on to
 * it; nothing is cached here. Only the Overview tab takes the `openWorkspace` callback, which is
 * dropped unused for the other tabs.
 */
#include "ui/commandcenter/CommandTabFactory.h"

#include "ui/commandcenter/CommandTabView.h"
#include "ui/commandcenter/agents/AgentsTabView.h"
#include "ui/commandcenter/firewall/FirewallTabView.h"
#include "ui/commandcenter/overview/OverviewTabView.h"
#include "ui/commandcenter/sidebar/WorkspaceBrowser.h"
#include "ui/commandcenter/tools/RewindMcpTabView.h"
#include "ui/commandcenter/tools/VaultSystemTabView.h"
#include "core/store/AppState.h"
#include "ui/onboarding/OnboardingFlowView.h"
#include "ui/settings/SettingsTabView.h"

#include <QDialog>

namespace gantrix {

namespace CommandTabFactory {

CommandTabView *makeTab(AppState &state, const CommandHistory::Location &location,
    std::function<void(const WorkspaceRoute &)> openWorkspace, QWidget *parent)
{
    switch (location.tab) {
    case CommandTab::Overview:
        return new OverviewTabView(state, std::move(openWorkspace), parent);
    case CommandTab::Agents:
        return new AgentsTabView(state, parent);
    case CommandTab::Firewall:
        return new FirewallTabView(state, parent);
    case CommandTab::Settings:
        return new SettingsTabView(state, SettingsSection::General, parent);
    case CommandTab::Rewind:
        return new RewindMcpTabView(state, parent);
    case CommandTab::Vault:
        // Vault leaves the switch rather than returning inside it, so the return below also
        // catches a value that matches no case, and the function cannot end without a widget.
        break;
    }
    return new VaultSystemTabView(state, parent);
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
