#include "core/hud/ApprovalHUDModel.h"

#include "core/hud/HudText.h"

#include <QPointer>

#include <algorithm>

namespace gantrix {

namespace {

int ceilSeconds(qint64 ms)
{
    return ms <= 0 ? 0 : int((ms + 999) / 1000);
}

// The HUD counts from the request's own timeout, raised to 5 s, with no upper cap; the
// server's deadline caps it separately.
qint64 countdownTotalMs(const ApprovalRequest &request)
{
    return qint64(std::max<quint64>(request.timeoutMs, 5000));
}

} // namespace

HudItem HudItem::make(ApprovalRequest request, qint64 receivedMs, qint64 deadlineMs, quint64 serial)
{
    HudItem item;
    item.risk = RiskLevel::fromEngine(request.riskLevel);
    item.request = std::move(request);
    item.receivedMs = receivedMs;
    item.deadlineMs = deadlineMs;
    item.serial = serial;
    return item;
}

ApprovalHUDModel::ApprovalHUDModel(
    HudHost &host, HudPresence *presence, std::shared_ptr<HudClock> clock, Options options, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_presence(presence)
    , m_clock(std::move(clock))
    , m_options(options)
{ }

ApprovalHUDModel::~ApprovalHUDModel()
{
    cancelAuth();
    cancel(m_tickTimer);
    cancel(m_deadlineTimer);
    cancel(m_resolutionTimer);
    cancel(m_shakeTimer);
    cancel(m_errorResetTimer);
    cancel(m_guardTimer);
    cancel(m_pointerTimer);
}

int ApprovalHUDModel::secondsLeft() const
{
    if (m_displayedSeconds)
        return std::max(0, *m_displayedSeconds);
    if (!m_displayed)
        return 0;
    const qint64 now = m_clock->monotonicMs();
    const qint64 age = now - m_displayed->receivedMs;
    qint64 left = age < 0 ? countdownTotalMs(m_displayed->request)
                          : std::max<qint64>(countdownTotalMs(m_displayed->request) - age, 0);
    if (m_displayed->deadlineMs > 0)
        left = std::min(left, std::max<qint64>(m_displayed->deadlineMs - now, 0));
    return ceilSeconds(left);
}

bool ApprovalHUDModel::countdownWarning() const
{
    return secondsLeft() <= 10 && !m_hovering && !m_authenticating;
}

QString ApprovalHUDModel::pauseLabel() const
{
    return m_authenticating ? HudText::presencePauseLabel() : QStringLiteral("Paused");
}

bool ApprovalHUDModel::isApproveGuarded() const
{
    if (!m_displayed || m_options.skipEntranceAnimation)
        return false;
    return m_clock->monotonicMs() - m_activeSinceMono < approveGuardMs;
}

bool ApprovalHUDModel::needsPresenceCheck() const
{
    return m_displayed
        && approvalNeedsPresenceCheck(
            m_displayed->request.requiresTouchId, m_host.requireTouchIdCritical(), m_displayed->risk);
}

void ApprovalHUDModel::setReduceMotion(bool on)
{
    if (m_options.reduceMotion == on)
        return;
    m_options.reduceMotion = on;
    emit changed();
}

// --- syncing with the store

void ApprovalHUDModel::sync()
{
    const std::optional<HudItem> active = m_host.activeApproval();
    if (active
        && (!m_displayed || m_displayed->request.id != active->request.id || m_displayed->serial != active->serial)) {
        syncState(*active);
    } else {
        // The request left the store (answered at quit): a check still asking about it is moot.
        if (m_authenticating && !displayedIsActive())
            cancelAuth();
        updateCountdown();
    }
    emit changed();
}

void ApprovalHUDModel::syncState(const HudItem &item)
{
    cancel(m_resolutionTimer);
    cancelAuth();
    cancel(m_shakeTimer);
    cancel(m_errorResetTimer);
    cancel(m_tickTimer);
    cancel(m_deadlineTimer);
    cancel(m_guardTimer);
    // A hold belonged to the request that left the head; the new one starts with its own.
    m_deadlineHeld = false;

    m_displayed = item;
    m_resolved.reset();
    m_alwaysAllow = false;
    m_authenticating = false;
    m_authError.reset();
    m_shakeOffset = 0;

    arm(item);
    m_activeSinceMono = m_clock->monotonicMs();
    if (!m_options.skipEntranceAnimation)
        m_guardTimer = m_clock->startTimer(approveGuardMs, [this] {
            m_guardTimer = 0;
            emit changed(); // Approve comes alive
        });
    updateCountdown();
    emit changed();
}

void ApprovalHUDModel::arm(const HudItem &item)
{
    const qint64 total = countdownTotalMs(item.request);
    const qint64 age = m_clock->monotonicMs() - item.receivedMs;
    m_remainingMs = age < 0 ? total : std::max<qint64>(total - age, 0);
    m_clockId = item.request.id;
    m_clockSerial = item.serial;
    m_deadlineMs = item.deadlineMs;
    capToDeadline();
    m_displayedSeconds = ceilSeconds(m_remainingMs);
}

void ApprovalHUDModel::capToDeadline()
{
    if (m_deadlineMs > 0)
        m_remainingMs = std::min(m_remainingMs, std::max<qint64>(m_deadlineMs - m_clock->monotonicMs(), 0));
}

bool ApprovalHUDModel::displayedIsActive() const
{
    if (!m_displayed)
        return false;
    const std::optional<HudItem> active = m_host.activeApproval();
    return active && active->request.id == m_displayed->request.id && active->serial == m_displayed->serial;
}

bool ApprovalHUDModel::isPending() const
{
    return m_displayed && !m_resolved && !m_options.skipEntranceAnimation && displayedIsActive();
}

bool ApprovalHUDModel::isCounting() const
{
    return isPending() && !m_hovering && !m_authenticating;
}

// --- the countdown

void ApprovalHUDModel::updateCountdown()
{
    const bool pending = isPending();
    const bool paused = pending && (m_hovering || m_authenticating);
    // One clock: while the card reads "Paused" the server's time-out is held too, so the
    // request never runs out under the user's eyes, and the count shown is the time truly left.
    // A pause ends here before the count resumes from the deadline it moved on.
    if (paused != m_deadlineHeld)
        holdServerDeadline(paused);
    if (isCounting()) {
        if (!m_tickTimer)
            startTicking();
    } else if (m_tickTimer) {
        stopTicking();
    }
    if (pending && m_hovering && m_pointerProbe) {
        if (!m_pointerTimer)
            m_pointerTimer = m_clock->startTimer(tickMs, [this] {
                m_pointerTimer = 0;
                probePointer();
            });
    } else {
        cancel(m_pointerTimer);
    }
    // A held deadline cannot pass; otherwise the server answers at its deadline whatever the
    // card's own count says, and the card must say so then.
    if (pending && !paused && m_deadlineMs > 0) {
        if (!m_deadlineTimer)
            m_deadlineTimer = m_clock->startTimer(std::max<qint64>(m_deadlineMs - m_clock->monotonicMs(), 0), [this] {
                m_deadlineTimer = 0;
                onDeadline();
            });
    } else {
        cancel(m_deadlineTimer);
    }
}

void ApprovalHUDModel::holdServerDeadline(bool hold)
{
    const qint64 now = m_clock->monotonicMs();
    if (hold) {
        m_heldSinceMono = now;
    } else if (m_deadlineMs > 0) {
        // The server moves its deadline on by the same held time.
        m_deadlineMs += now - m_heldSinceMono;
    }
    m_deadlineHeld = hold;
    // Holds only ever start on the request shown; a release after it left the head is moot
    // and must not touch the one that took its place.
    if (hold || displayedIsActive())
        m_host.holdDeadline(hold);
}

void ApprovalHUDModel::probePointer()
{
    if (!m_hovering || !m_pointerProbe)
        return;
    // The pointer left without a leave event (a grab, a window that moved away): resume.
    if (!m_pointerProbe()) {
        setHovering(false);
        return;
    }
    updateCountdown();
}

void ApprovalHUDModel::startTicking()
{
    if (m_clockId != m_displayed->request.id || m_clockSerial != m_displayed->serial)
        arm(*m_displayed);
    capToDeadline();
    if (m_remainingMs <= 0) {
        m_displayedSeconds = 0;
        triggerResolution(ResolvedOutcome::timedOut());
        return;
    }
    m_displayedSeconds = ceilSeconds(m_remainingMs);
    m_lastTickMono = m_clock->monotonicMs();
    m_tickTimer = m_clock->startTimer(tickMs, [this] {
        m_tickTimer = 0;
        tick();
    });
}

void ApprovalHUDModel::stopTicking()
{
    const qint64 now = m_clock->monotonicMs();
    m_remainingMs = std::max<qint64>(m_remainingMs - (now - m_lastTickMono), 0);
    m_lastTickMono = now;
    cancel(m_tickTimer);
}

void ApprovalHUDModel::tick()
{
    if (!displayedIsActive()) {
        sync();
        return;
    }
    if (!isCounting())
        return;
    const qint64 now = m_clock->monotonicMs();
    m_remainingMs = std::max<qint64>(m_remainingMs - (now - m_lastTickMono), 0);
    m_lastTickMono = now;
    capToDeadline();
    const int seconds = ceilSeconds(m_remainingMs);
    if (m_displayedSeconds != seconds) {
        m_displayedSeconds = seconds;
        emit changed();
    }
    if (m_remainingMs <= 0) {
        triggerResolution(ResolvedOutcome::timedOut());
        return;
    }
    m_tickTimer = m_clock->startTimer(tickMs, [this] {
        m_tickTimer = 0;
        tick();
    });
}

void ApprovalHUDModel::onDeadline()
{
    if (!isPending())
        return;
    m_remainingMs = 0;
    m_displayedSeconds = 0;
    triggerResolution(ResolvedOutcome::timedOut());
}

// --- resolution

void ApprovalHUDModel::triggerResolution(const ResolvedOutcome &outcome)
{
    if (m_resolved)
        return;
    const std::optional<HudItem> active = m_host.activeApproval();
    if (!active)
        return;
    // An answer is only ever for the request on screen.
    if (!displayedIsActive()) {
        sync();
        return;
    }
    const QString id = active->request.id;

    cancelAuth();
    cancel(m_shakeTimer);
    cancel(m_errorResetTimer);
    m_authError.reset();
    m_shakeOffset = 0;

    const bool delivered = m_host.respondToActive(outcome.response());
    // When the socket already gave up, the engine got the time-out deny: show that, not the choice.
    m_resolved = delivered ? outcome : ResolvedOutcome::timedOut();
    m_resolvedId = id;
    updateCountdown();

    cancel(m_resolutionTimer);
    const qint64 pause = (m_options.reduceMotion || m_host.queuedCount() > 0) ? shortOutcomePauseMs : outcomePauseMs;
    m_resolutionTimer = m_clock->startTimer(pause, [this, id] {
        m_resolutionTimer = 0;
        completeResolution(id);
    });
    emit changed();
}

void ApprovalHUDModel::completeResolution(const QString &id)
{
    const std::optional<HudItem> active = m_host.activeApproval();
    if (!active || active->request.id != id)
        return;
    m_host.advanceAfterResolution(id);
    const std::optional<HudItem> next = m_host.activeApproval();
    // The store's "presented" callback may already have synced the next request; a queued request
    // with the same id as the one just answered still needs a fresh card.
    if (next && (m_resolved || !displayedIsActive()))
        syncState(*next);
    else
        emit changed();
}

void ApprovalHUDModel::answerSettled(const QString &id, bool delivered)
{
    if (delivered || !m_resolved || m_resolvedId != id || m_resolved->kind == ResolvedOutcome::Kind::timedOut)
        return;
    m_resolved = ResolvedOutcome::timedOut();
    emit changed();
}

void ApprovalHUDModel::continueNow()
{
    if (!m_resolved || !m_displayed)
        return;
    if (!m_host.activeApproval())
        return;
    cancel(m_resolutionTimer);
    completeResolution(m_displayed->request.id);
}

// --- user actions

void ApprovalHUDModel::setHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    updateCountdown();
    emit changed();
}

void ApprovalHUDModel::setAlwaysAllow(bool on)
{
    if (m_resolved || m_authenticating || m_alwaysAllow == on)
        return;
    m_alwaysAllow = on;
    emit changed();
}

void ApprovalHUDModel::approve()
{
    // A Return or click meant for another window must not approve a request that just popped
    // up; what the guard swallows decides nothing.
    if (!m_displayed || m_resolved || m_authenticating || isApproveGuarded())
        return;
    if (!displayedIsActive()) {
        sync();
        return;
    }
    const ApprovalRequest request = m_displayed->request;
    std::optional<QString> pattern;
    if (m_alwaysAllow && !request.suggestedPattern.isEmpty())
        pattern = request.suggestedPattern;
    const ResolvedOutcome outcome = ResolvedOutcome::approved(pattern, request.project);

    if (!needsPresenceCheck() || m_options.staticPreview || m_options.skipEntranceAnimation) {
        triggerResolution(outcome);
        return;
    }
    if (!m_presence) {
        // Without a way to ask, a guarded approval fails like a refused check.
        showAuthFailure(QStringLiteral("Authentication unavailable"));
        return;
    }

    cancel(m_errorResetTimer);
    cancel(m_shakeTimer);
    m_shakeOffset = 0;
    m_authError.reset();
    m_authenticating = true;
    updateCountdown();
    emit changed();

    const QString prompt = QStringLiteral("Approve critical ") + HudText::visible(request.client)
        + QStringLiteral(" command in ") + HudText::visible(request.project);
    const quint64 generation = ++m_authGeneration;
    QPointer<ApprovalHUDModel> self(this);
    m_presence->check(prompt, [self, generation, outcome, id = request.id](bool confirmed, const QString &failure) {
        if (self)
            self->onPresenceResult(generation, outcome, id, confirmed, failure);
    });
}

void ApprovalHUDModel::onPresenceResult(
    quint64 generation, const ResolvedOutcome &outcome, const QString &requestId, bool ok, const QString &failure)
{
    if (generation != m_authGeneration || !m_authenticating)
        return;
    m_authenticating = false;
    if (m_resolved || !displayedIsActive() || m_displayed->request.id != requestId) {
        updateCountdown();
        emit changed();
        return;
    }
    if (ok) {
        triggerResolution(outcome);
        return;
    }
    updateCountdown();
    // The desktop's own reason ("No authentication agent answered"): "cancelled" would be wrong
    // when no prompt was ever shown.
    showAuthFailure(failure.isEmpty() ? QStringLiteral("Authentication cancelled") : failure);
}

void ApprovalHUDModel::showAuthFailure(const QString &message)
{
    m_authError = message;
    if (!m_options.reduceMotion && !m_options.skipEntranceAnimation && !m_options.staticPreview) {
        cancel(m_shakeTimer);
        shakeStep(0);
    }
    cancel(m_errorResetTimer);
    m_errorResetTimer = m_clock->startTimer(authErrorMs, [this] {
        m_errorResetTimer = 0;
        m_authError.reset();
        emit changed();
    });
    emit changed();
}

void ApprovalHUDModel::shakeStep(int index)
{
    if (index >= int(std::size(shakeOffsets))) {
        m_shakeOffset = 0;
        emit changed();
        return;
    }
    m_shakeOffset = shakeOffsets[index];
    emit changed();
    m_shakeTimer = m_clock->startTimer(shakeStepMs, [this, index] {
        m_shakeTimer = 0;
        shakeStep(index + 1);
    });
}

void ApprovalHUDModel::block()
{
    if (canDecide())
        triggerResolution(ResolvedOutcome::blocked());
}

void ApprovalHUDModel::lockReadOnly()
{
    if (canDecide())
        triggerResolution(ResolvedOutcome::lockedReadOnly());
}

void ApprovalHUDModel::escape()
{
    if (m_resolved)
        continueNow();
    else
        block();
}

void ApprovalHUDModel::reset()
{
    cancel(m_resolutionTimer);
    cancelAuth();
    cancel(m_shakeTimer);
    cancel(m_errorResetTimer);
    cancel(m_guardTimer);
    cancel(m_pointerTimer);
    if (m_tickTimer)
        stopTicking();
    cancel(m_deadlineTimer);
    if (m_deadlineHeld)
        holdServerDeadline(false);
    m_authenticating = false;
    m_authError.reset();
    m_shakeOffset = 0;
    // A hover belongs to the card that went; the pointer may have left it with no leave event.
    m_hovering = false;
    m_displayed.reset();
    m_resolved.reset();
    m_displayedSeconds.reset();
    emit changed();
}

void ApprovalHUDModel::cancelAuth()
{
    ++m_authGeneration;
    if (m_authenticating && m_presence)
        m_presence->cancel();
    m_authenticating = false;
}

void ApprovalHUDModel::cancel(HudClock::TimerId &timer)
{
    if (timer) {
        m_clock->cancelTimer(timer);
        timer = 0;
    }
}

} // namespace gantrix
