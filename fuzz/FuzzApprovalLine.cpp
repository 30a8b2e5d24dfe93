// Any bytes as what an approval connection delivered. A request that decodes must survive a
// response written from its own texts and read back unchanged.
#include "core/engine/ApprovalMessages.h"

#include <cstdint>
#include <cstdlib>

using namespace gantrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ApprovalRequestDecodeResult result
        = decodeApprovalRequestLine(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (result.request.has_value() == !result.error.isEmpty())
        std::abort();
    if (!result.request)
        return 0;
    const ApprovalResponse response{
        ApprovalDecision::allowRepo, result.request->suggestedPattern, result.request->cmd + result.request->rawCmd};
    const QByteArray line = encodeApprovalResponseLine(response);
    if (line.count('\n') != 1 || !line.endsWith('\n'))
        std::abort();
    if (decodeApprovalResponseLine(line) != response)
        std::abort();
    return 0;
}
