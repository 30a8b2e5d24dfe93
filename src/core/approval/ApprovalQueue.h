#pragma once

#include "core/approval/ActiveApproval.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace gantrix {

// The approval requests the store holds: the active one (what the approval panel shows) and
// those waiting behind it, oldest first. Widget-free and bound to the main thread; AppState
// wraps it, and plays the sound and drives the panel from what each operation returns.
//
// Signals, and when they fire:
// - activeChanged: the head changed. A request became active while nothing was, the next one
//   replaced an answered one (advance), a dead unanswered head was replaced (sweep), or
//   nothing is left. Not emitted when only the waiting list changes.
// - waitingChanged: only the waiting list changed (its count, for the panel): an append, a
//   promotion taking its first entry, a sweep dropping dead ones, or clearing at quit. A
//   promotion emits waitingChanged first, then activeChanged, both after the state is final.
// - answerSettled: an answer given through respondToActive() is known to have reached the
//   engine whole (delivered true) or not (false: cut off by the write limit, or the peer left).
//   Only for answer callbacks that report this (the approval server's do).
//
// Every operation costs O(1) in the number waiting, except sweep() and denyAll(), which walk
// it once. The waiting list is bounded: past maxWaiting() a new request is answered at once
// with overflowResponse() instead of being kept.
class ApprovalQueue : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultMaxWaiting = 128;

    explicit ApprovalQueue(QObject *parent = nullptr);

    const std::optional<ActiveApproval> &active() const { return m_active; }
    // The waiting requests, oldest first; a reference, never a copy.
    const QList<ActiveApproval> &waiting() const { return m_waiting; }
    qsizetype waitingCount() const { return m_waiting.size(); }

    int maxWaiting() const { return m_maxWaiting; }
    void setMaxWaiting(int value) { m_maxWaiting = std::max(0, value); }

    // The answer to a request that finds the waiting list full.
    static ApprovalResponse overflowResponse();
    // Whether a request's answer can still reach the engine (no liveness hook: always).
    static bool canAnswer(const ActiveApproval &approval);

    enum class Enqueued {
        activated, // it is the active request now
        queued, // it waits behind the active one
        refused, // the waiting list was full: answered with overflowResponse()
        dropped, // its connection was already gone: nothing to answer
    };
    Enqueued enqueue(ActiveApproval approval);

    // What a change of the head means for the panel.
    enum class Head {
        unchanged,
        presented, // another request is active now: show it
        emptied, // nothing is left: hide the panel
    };

    // Answers the active request once; true when the answer callback took it.
    bool respondToActive(const ApprovalResponse &response);
    // Whether the active request has been answered.
    bool activeAnswered() const;
    // After the panel has shown the outcome of `id`: the next request that can still be
    // answered becomes active (dead ones are skipped), or nothing is left.
    Head advance(const QString &id);
    // Drops waiting requests that can no longer be answered, and an unanswered active one
    // (the next live request takes its place).
    Head sweep();
    // Answers every unanswered request with `answer` and empties the queue; whether it
    // answered any.
    bool denyAll(const ApprovalResponse &answer);

    // Plain assignments (previews and tests).
    void setActive(std::optional<ActiveApproval> value);
    void setWaiting(QList<ActiveApproval> value);

signals:
    void activeChanged();
    void waitingChanged();
    void answerSettled(const QString &id, bool delivered);

private:
    // Takes the first live waiting request (dropping dead ones before it); false when none.
    bool promoteNext();

    std::optional<ActiveApproval> m_active;
    QList<ActiveApproval> m_waiting;
    QSet<QString> m_respondedIds;
    int m_maxWaiting = kDefaultMaxWaiting;
};

} // namespace gantrix
