#pragma once

#include "core/hud/HudClock.h"
#include "core/hud/ResolvedOutcome.h"
#include "core/hud/RiskLevel.h"
#include "core/engine/ApprovalMessages.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace gantrix {

// One pending approval as the HUD shows it.
struct HudItem
{
    ApprovalRequest request;
    RiskLevel risk; // the request's risk word, normalised once
    // Both on the HUD clock's monotonic time, so a change of the wall clock moves neither.
    qint64 receivedMs = 0; // when the store received it; the countdown runs from here
    qint64 deadlineMs = 0; // when the socket stops waiting and answers the time-out itself
    quint64 serial = 0; // tells apart two pending requests that share an id

    static HudItem make(ApprovalRequest request, qint64 receivedMs, qint64 deadlineMs, quint64 serial = 0);
};

// What the HUD needs of the store's approval queue.
class HudHost
{
public:
    virtual ~HudHost() = default;
    virtual std::optional<HudItem> activeApproval() const = 0;
    virtual int queuedCount() const = 0;
    virtual bool requireTouchIdCritical() const = 0;
    // Answers the active request. True only when the answer reached the waiting connection
    // before the server gave up on it.
    virtual bool respondToActive(const ApprovalResponse &response) = 0;
    virtual void advanceAfterResolution(const QString &id) = 0;
    // Holds the active request's time-out still (true) or lets it run on (false), so that the
    // server answers "Approval timed out" no sooner than the card's own count ends. The card
    // calls it in pairs, and only while the request waits.
    virtual void holdDeadline(bool /*hold*/) { }
};

// The device-owner check (the desktop's polkit agent asks for the account password): asks, and
// later calls `done` once on this thread; a refusal says why ("No authentication agent answered").
class HudPresence
{
public:
    virtual ~HudPresence() = default;
    virtual void check(const QString &reason, std::function<void(bool confirmed, const QString &failure)> done) = 0;
    // The answer is no longer wanted (the request was blocked or ran out meanwhile).
    virtual void cancel() { }
};

// The approval HUD's state machine: the countdown with its pauses, the outcome and its one
// answer, the device-owner check with its failure shake, and the hand-over to the queue.
// Widgets read its state and call its operations; it never touches a widget.
class ApprovalHUDModel : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        bool skipEntranceAnimation = false; // preview rendering: no countdown, no check, no shake
        bool staticPreview = false; // the process renders previews
        bool reduceMotion = false;
    };

    // Timings, in milliseconds.
    static constexpr qint64 tickMs = 200;
    static constexpr qint64 outcomePauseMs = 480;
    static constexpr qint64 shortOutcomePauseMs = 320;
    // Approve (its button, Return and Ctrl+Return) does nothing until the request at the head has
    // been on screen this long, so a keystroke or click meant for another window cannot approve.
    static constexpr qint64 approveGuardMs = 1000;
    static constexpr qint64 shakeStepMs = 45;
    static constexpr qint64 authErrorMs = 3500;
    static constexpr int shakeOffsets[] = {-6, 5, -3, 2, 0};

    ApprovalHUDModel(HudHost &host, HudPresence *presence, std::shared_ptr<HudClock> clock, Options options,
        QObject *parent = nullptr);
    ~ApprovalHUDModel() override;

    // --- what the card shows
    const std::optional<HudItem> &displayedItem() const { return m_displayed; }
    const std::optional<ResolvedOutcome> &resolvedOutcome() const { return m_resolved; }
    bool isResolved() const { return m_resolved.has_value(); }
    int secondsLeft() const;
    bool isHovering() const { return m_hovering; }
    bool isAuthenticating() const { return m_authenticating; }
    bool isPaused() const { return m_hovering || m_authenticating; }
    bool countdownWarning() const;
    QString pauseLabel() const;
    bool alwaysAllow() const { return m_alwaysAllow; }
    const std::optional<QString> &authErrorMessage() const { return m_authError; }
    int shakeOffset() const { return m_shakeOffset; }
    int queuedCount() const { return m_host.queuedCount(); }
    bool needsPresenceCheck() const;
    bool canApprove() const { return m_displayed && !m_resolved && !m_authenticating && !isApproveGuarded(); }
    bool isApproveGuarded() const;
    bool canDecide() const { return m_displayed && !m_resolved; }
    const Options &options() const { return m_options; }
    void setReduceMotion(bool on);
    // Tells whether the pointer is over the card now. While the card is hovered it is asked on
    // every countdown tick, so a leave the window system never reported cannot hold the pause.
    void setPointerProbe(std::function<bool()> probe) { m_pointerProbe = std::move(probe); }

    // --- what the user does
    void sync(); // the store's active approval may have changed
    void setHovering(bool hovering);
    void setAlwaysAllow(bool on);
    void approve(); // the Approve button, Return and Ctrl+Return: ignored just after a request appears
    void approveFromKeyboard() { approve(); }
    void block();
    void lockReadOnly();
    void escape(); // blocks while pending, continues once resolved
    void continueNow(); // the outcome card: hand over at once
    // The server wrote the answer to request `id` whole (true) or could not (false: the engine
    // got the time-out deny instead). An answer that did not arrive is not shown as made.
    void answerSettled(const QString &id, bool delivered);
    void reset(); // the view went away

signals:
    void changed();

private:
    void syncState(const HudItem &item);
    void arm(const HudItem &item);
    void capToDeadline();
    void updateCountdown();
    void startTicking();
    void stopTicking();
    void tick();
    void triggerResolution(const ResolvedOutcome &outcome);
    QString m_resolvedId;
    void completeResolution(const QString &id);
    void onPresenceResult(
        quint64 generation, const ResolvedOutcome &outcome, const QString &requestId, bool ok, const QString &failure);
    void showAuthFailure(const QString &message);
    void shakeStep(int index);
    void cancelAuth();
    void cancel(HudClock::TimerId &timer);
    bool displayedIsActive() const;
    bool isPending() const;
    bool isCounting() const;
    void onDeadline();
    void holdServerDeadline(bool hold);
    void probePointer();

    HudHost &m_host;
    HudPresence *m_presence;
    std::shared_ptr<HudClock> m_clock;
    Options m_options;

    std::optional<HudItem> m_displayed;
    std::optional<ResolvedOutcome> m_resolved;
    bool m_hovering = false;
    bool m_alwaysAllow = false;
    bool m_authenticating = false;
    std::optional<QString> m_authError;
    int m_shakeOffset = 0;

    // Countdown memory: survives pauses; only another request re-arms it.
    std::optional<QString> m_clockId;
    quint64 m_clockSerial = 0;
    qint64 m_remainingMs = 0;
    qint64 m_deadlineMs = 0;
    std::optional<int> m_displayedSeconds;
    qint64 m_lastTickMono = 0;
    qint64 m_activeSinceMono = 0;
    quint64 m_authGeneration = 0;
    bool m_deadlineHeld = false; // the server's time-out is held while the card is paused
    qint64 m_heldSinceMono = 0;
    std::function<bool()> m_pointerProbe;

    HudClock::TimerId m_tickTimer = 0;
    HudClock::TimerId m_deadlineTimer = 0;
    HudClock::TimerId m_resolutionTimer = 0;
    HudClock::TimerId m_shakeTimer = 0;
    HudClock::TimerId m_errorResetTimer = 0;
    HudClock::TimerId m_guardTimer = 0;
    HudClock::TimerId m_pointerTimer = 0;
};

} // namespace gantrix
