#include "core/approval/ApprovalQueue.h"

#include <QMetaObject>
#include <QPointer>

namespace gantrix {

ApprovalQueue::ApprovalQueue(QObject *parent)
    : QObject(parent)
{ }

ApprovalResponse ApprovalQueue::overflowResponse()
{
    return ApprovalResponse{
        ApprovalDecision::deny, std::nullopt, QStringLiteral("Too many approval requests are waiting")};
}

bool ApprovalQueue::canAnswer(const ActiveApproval &approval)
{
    return !approval.isOpen || approval.isOpen();
}

ApprovalQueue::Enqueued ApprovalQueue::enqueue(ActiveApproval approval)
{
    if (!canAnswer(approval))
        return Enqueued::dropped;
    if (!m_active) {
        m_active = std::move(approval);
        emit activeChanged();
        return Enqueued::activated;
    }
    // Full: first make room by dropping those that can no longer be answered (a burst of
    // requests whose engines hung up, not yet swept).
    if (m_waiting.size() >= m_maxWaiting && m_waiting.removeIf([](const ActiveApproval &a) { return !canAnswer(a); }))
        emit waitingChanged();
    if (m_waiting.size() >= m_maxWaiting) {
        // Answered, never silently dropped: the engine hears at once instead of timing out.
        if (approval.respond)
            approval.respond(overflowResponse());
        return Enqueued::refused;
    }
    m_waiting.append(std::move(approval));
    emit waitingChanged();
    return Enqueued::queued;
}

bool ApprovalQueue::activeAnswered() const
{
    return m_active && m_respondedIds.contains(m_active->id());
}

bool ApprovalQueue::respondToActive(const ApprovalResponse &response)
{
    if (!m_active || m_respondedIds.contains(m_active->id()))
        return false;
    const QString id = m_active->id();
    m_respondedIds.insert(id);
    if (!m_active->respond)
        return false;
    if (m_active->whenWritten) {
        // Told on the server's thread; heard here, on ours.
        QPointer<ApprovalQueue> self = this;
        m_active->whenWritten([self, id](bool written) {
            QMetaObject::invokeMethod(
                self,
                [self, id, written] {
                    if (self)
                        emit self->answerSettled(id, written);
                },
                Qt::QueuedConnection);
        });
    }
    return m_active->respond(response);
}

bool ApprovalQueue::promoteNext()
{
    qsizetype skip = 0;
    while (skip < m_waiting.size() && !canAnswer(m_waiting.at(skip)))
        ++skip;
    if (skip == m_waiting.size()) {
        m_waiting.clear();
        return false;
    }
    // Removing from the front of a QList moves no element.
    m_waiting.remove(0, skip);
    m_active = m_waiting.takeFirst();
    return true;
}

ApprovalQueue::Head ApprovalQueue::advance(const QString &id)
{
    if (!m_active || m_active->id() != id)
        return Head::unchanged;
    m_respondedIds.remove(id);
    const bool hadWaiting = !m_waiting.isEmpty();
    const bool next = promoteNext();
    if (!next)
        m_active.reset();
    if (hadWaiting)
        emit waitingChanged();
    emit activeChanged();
    return next ? Head::presented : Head::emptied;
}

ApprovalQueue::Head ApprovalQueue::sweep()
{
    const qsizetype before = m_waiting.size();
    m_waiting.removeIf([](const ActiveApproval &a) { return !canAnswer(a); });
    bool waitingChangedNow = m_waiting.size() != before;

    Head head = Head::unchanged;
    // A dead head that nobody answered yet only hides the live requests behind it. One that
    // was answered is showing its outcome; the panel advances past it itself.
    if (m_active && !canAnswer(*m_active) && !m_respondedIds.contains(m_active->id())) {
        const bool hadWaiting = !m_waiting.isEmpty();
        if (promoteNext()) {
            head = Head::presented;
        } else {
            m_active.reset();
            head = Head::emptied;
        }
        waitingChangedNow = waitingChangedNow || hadWaiting;
    }
    if (waitingChangedNow)
        emit waitingChanged();
    if (head != Head::unchanged)
        emit activeChanged();
    return head;
}

bool ApprovalQueue::denyAll(const ApprovalResponse &answer)
{
    bool answeredAny = false;
    if (m_active && !m_respondedIds.contains(m_active->id())) {
        m_respondedIds.insert(m_active->id());
        if (m_active->respond)
            m_active->respond(answer);
        answeredAny = true;
    }
    // Each waiting entry is its own connection, so each gets its answer, even when its id
    // repeats one already answered; skipping it would leave that engine waiting on a socket
    // that is about to close.
    for (const ActiveApproval &queued : std::as_const(m_waiting)) {
        if (queued.respond)
            queued.respond(answer);
        answeredAny = true;
    }
    const bool hadWaiting = !m_waiting.isEmpty();
    m_active.reset();
    m_waiting.clear();
    m_respondedIds.clear();
    if (hadWaiting)
        emit waitingChanged();
    emit activeChanged();
    return answeredAny;
}

void ApprovalQueue::setActive(std::optional<ActiveApproval> value)
{
    m_active = std::move(value);
    emit activeChanged();
}

void ApprovalQueue::setWaiting(QList<ActiveApproval> value)
{
    m_waiting = std::move(value);
    emit waitingChanged();
}

} // namespace gantrix
