#include "commandcenter/CommandTabFactory.h"

#include "commandcenter/CommandTabView.h"
#include "core/AppState.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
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

// The first-run flow's place until it lands.
class PlaceholderOnboarding : public QWidget
{
public:
    explicit PlaceholderOnboarding(QWidget *parent)
        : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setAlignment(Qt::AlignCenter);
        auto *title = new GantrixLabel(QStringLiteral("Welcome"), GantrixType::pageTitle, std::nullopt, this);
        title->setAlignment(Qt::AlignCenter);
        auto *detail = new GantrixLabel(QStringLiteral("Setup starts here."), GantrixType::detail, std::nullopt, this);
        detail->setAlignment(Qt::AlignCenter);
        layout->addWidget(title);
        layout->addWidget(detail);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), GantrixTheme::windowBg().resolve(this));
    }
};

// The workspace browser's place until it lands: the route's title, the fence link and "Done".
class PlaceholderWorkspaceSheet : public QDialog
{
public:
    PlaceholderWorkspaceSheet(const WorkspaceRoute &route, std::function<void()> openFence, QWidget *parent)
        : QDialog(parent)
    {
        setWindowTitle(QStringLiteral("Workspaces"));
        setFixedWidth(416);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(18, 18, 18, 18);
        layout->setSpacing(12);
        const QString title = route.project ? route.project->displayTitle() : QStringLiteral("Workspaces");
        layout->addWidget(new GantrixLabel(title, GantrixType::panelTitle, std::nullopt, this));
        auto *footer = new QHBoxLayout;
        auto *fence = new QuietSecondaryButton(
            QStringLiteral("Manage Workspace Fence"), QuietSecondaryButtonStyle{.ghost = true}, this);
        connect(fence, &QAbstractButton::clicked, this, [openFence] {
            if (openFence)
                openFence();
        });
        auto *done = new BeveledPrimaryButton(QStringLiteral("Done"), {}, this);
        connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
        footer->addWidget(fence);
        footer->addStretch(1);
        footer->addWidget(done);
        layout->addLayout(footer);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), GantrixTheme::windowBg().resolve(this));
    }
};

} // namespace

namespace CommandTabFactory {

CommandTabView *makeTab(AppState &state, const CommandHistory::Location &location,
    std::function<void(const WorkspaceRoute &)> openWorkspace, QWidget *parent)
{
    Q_UNUSED(state);
    Q_UNUSED(openWorkspace);
    switch (location.tab) {
    case CommandTab::Overview:
    case CommandTab::Agents:
    case CommandTab::Firewall:
    case CommandTab::Rewind:
    case CommandTab::Vault:
    case CommandTab::Settings:
        break;
    }
    return new PlaceholderTab(location.tab, parent);
}

QWidget *makeOnboarding(AppState &state, QWidget *parent)
{
    Q_UNUSED(state);
    return new PlaceholderOnboarding(parent);
}

QDialog *makeWorkspaceSheet(
    AppState &state, const WorkspaceRoute &route, std::function<void()> openFence, QWidget *parent)
{
    Q_UNUSED(state);
    return new PlaceholderWorkspaceSheet(route, std::move(openFence), parent);
}

} // namespace CommandTabFactory

} // namespace gantrix
