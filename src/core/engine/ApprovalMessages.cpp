/*
 * Decodes approval requests and responses from raw bytes, and maps decisions to and from their
 * stored names through one table. Both decoders cut out a single line and pass it to decodeRecord.
 * Failures come back as an empty optional with error text.
 */
#include "core/engine/ApprovalMessages.h"

#include "core/engine/EnumTable.h"
#include "core/engine/RecordDecoder.h"

#include <QStringDecoder>

namespace gantrix {

namespace {

constexpr EnumTable<ApprovalDecision, const char *, 4> kDecisions{{
    {ApprovalDecision::allowOnce, "allow_once", "allow_once"},
    {ApprovalDecision::allowRepo, "allow_repo", "allow_repo"},
    {ApprovalDecision::deny, "deny", "deny"},
    {ApprovalDecision::lockReadOnly, "lock_read_only", "lock_read_only"},
}};

// An empty view counts as blank.
bool isBlank(QByteArrayView line)
{
    for (char c : line) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\v' && c != '\f')
            return false;
    }
    return true;
}

} // namespace

QString rawValue(ApprovalDecision decision)
{
    return enumStoredText(kDecisions, decision);
}

std::optional<ApprovalDecision> approvalDecisionFromRawValue(QStringView raw)
{
    return enumFromStored(kDecisions, raw);
}

ApprovalRequestDecodeResult decodeApprovalRequestLine(QByteArrayView received)
{
    ApprovalRequestDecodeResult result;
    // Decoding is lazy, so the conversion to QString is what sets the error state. Stateless makes
    // a character cut off at the end an error.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(utf8.decode(received));
    if (utf8.hasError()) {
        result.error = QStringLiteral("request: not valid UTF-8");
        return result;
    }
    qsizetype start = 0;
    while (start < received.size() && received.at(start) == '\n')
        ++start;
    // For "\n\n{}\nrest", start is 2 and end is 4, giving "{}". Without a closing line feed the
    // line runs to the end.
    const qsizetype end = received.indexOf('\n', start);
    const QByteArrayView line = received.sliced(start, (end < 0 ? received.size() : end) - start);
    if (isBlank(line)) {
        result.error = QStringLiteral("request: blank line");
        return result;
    }
    DecodeResult<ApprovalRequest> decoded = decodeRecord<ApprovalRequest>(line);
    result.request = std::move(decoded.value);
    result.error = decoded.error;
    return result;
}

std::optional<ApprovalResponse> decodeApprovalResponseLine(QByteArrayView line, QString *error)
{
    // Takes off one line feed at most.
    if (line.endsWith('\n'))
        line.chop(1);
    DecodeResult<ApprovalResponse> decoded = decodeRecord<ApprovalResponse>(line);
    if (error)
        *error = decoded.error;
    return decoded.value;
}

} // namespace gantrix
