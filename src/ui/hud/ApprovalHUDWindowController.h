#pragma once

#include "ui/hud/ApprovalHUDPanel.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace gantrix {

class AppState;
class ApprovalHUDPanel;
class AppStateHudHost;
class ApprovalHUDModel;
class ApprovalHUDView;
class HudClock;
class HudPresence;
class PresenceCheck;

// Shows the active approval in the floating panel and fades it out when none is left.
// The application creates one with the store and calls show() from the store's "approval
// presented" callback and dismiss() from "approval dismissed". The panel is built on the
// first show() and dropped after each completed fade.
class ApprovalHUDWindowController : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        // The HUD's clock; empty: the system's.
        std::shared_ptr<HudClock> clock = {};
        // The device-owner check; empty: the platform's (polkit).
        std::shared_ptr<PresenceCheck> presenceCheck = {};
        // Replaces the clipboard (tests); empty: the application's clipboard.
        std::function<void(const QString &)> copyText = {};
    };

    explicit ApprovalHUDWindowController(AppState &store, QObject *parent = nullptr);
    ApprovalHUDWindowController(AppState &store, Options options, QObject *parent = nullptr);
    ~ApprovalHUDWindowController() override;

    // Brings the panel forward at the preferred corner of the screen under the pointer,
    // building it first, or restoring it at once while it fades.
    void show();
    // Fades the panel out (0.15 s, 0.08 s under Reduce Motion), then drops it, unless show()
    // comes first.
    void dismiss();

    ApprovalHUDPanel *panel() const { return m_panel; }
    bool isFading() const { return m_fadeGeneration != 0; }
    ApprovalHUDModel &model() { return *m_model; }

private:
    void positionPanel(ApprovalHUDPanel *panel);
    void resizeToFit(ApprovalHUDPanel *panel, bool allowShrink);
    void bringForward(ApprovalHUDPanel *panel);

    AppState &m_store;
    Options m_options;
    std::shared_ptr<HudClock> m_clock;
    std::shared_ptr<PresenceCheck> m_presenceCheck;
    std::unique_ptr<HudPresence> m_presence;
    std::unique_ptr<AppStateHudHost> m_host;
    std::unique_ptr<ApprovalHUDModel> m_model;
    QPointer<ApprovalHUDPanel> m_panel;
    quint64 m_fadeGeneration = 0;
    quint64 m_nextGeneration = 0;
};

} // namespace gantrix
