#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace gantrix {

// One approval request the engine sends on the approval socket.
struct ApprovalRequest
{
    QString id;
    QString client;
    QString cmd; // shown to the user
    QString rawCmd; // as the agent issued it; never shown
    QString cwd;
    QString project;
    QString riskLevel; // "critical", "high", "medium", "low", compared without regard to case
    QList<QString> reasons;
    QString suggestedPattern; // empty: the engine suggests none
    quint64 timeoutMs = 0;
    quint64 ts = 0;
    bool requiresTouchId = false;

    bool operator==(const ApprovalRequest &) const = default;
};

enum class ApprovalDecision { allowOnce, allowRepo, deny, lockReadOnly };

inline constexpr std::array<ApprovalDecision, 4> allApprovalDecisions{
    ApprovalDecision::allowOnce, ApprovalDecision::allowRepo, ApprovalDecision::deny, ApprovalDecision::lockReadOnly};

// "allow_once", "allow_repo", "deny", "lock_read_only"
QString rawValue(ApprovalDecision decision);
std::optional<ApprovalDecision> approvalDecisionFromRawValue(QStringView raw);

inline size_t qHash(ApprovalDecision decision, size_t seed = 0)
{
    return qHash(rawValue(decision), seed);
}

// The answer to one request.
struct ApprovalResponse
{
    ApprovalDecision decision = ApprovalDecision::deny;
    std::optional<QString> pattern; // only with allowRepo
    std::optional<QString> reason;

    bool operator==(const ApprovalResponse &) const = default;
};

// Outcome of reading a request; `error` says why nothing was decoded.
struct ApprovalRequestDecodeResult
{
    std::optional<ApprovalRequest> request;
    QString error;
};

// Decodes what a connection delivered: the bytes must be UTF-8; the first non-empty line (text
// before the first line feed, leading empty lines skipped) must be a JSON object decoding as a
// request. Anything after that line's line feed is ignored. A blank line is an error.
ApprovalRequestDecodeResult decodeApprovalRequestLine(QByteArrayView received);

// The response line: compact JSON, "decision" first, then "pattern" and "reason" when present,
// followed by exactly one line feed.
QByteArray encodeApprovalResponseLine(const ApprovalResponse &response);

// Reads a response line back (the app never needs it; tests and the stand-in do).
std::optional<ApprovalResponse> decodeApprovalResponseLine(QByteArrayView line, QString *error = nullptr);

} // namespace gantrix
