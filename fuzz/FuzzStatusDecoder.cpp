// Any bytes as a status reply (and as the smaller whole replies): decode or fail, never crash.
#include "core/engine/EngineRecords.h"
#include "core/engine/RecordDecoder.h"

#include <cstdint>
#include <cstdlib>

using namespace gantrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto status = decodeRecord<GantrixStatusPayload>(bytes);
    // Exactly one of a value and an error.
    if (status.value.has_value() == !status.error.isEmpty())
        std::abort();
    (void)decodeRecord<UsageScanReport>(bytes);
    (void)decodeRecord<PolicyConfig>(bytes);
    (void)decodeRecord<DoctorReport>(bytes);
    if (status.value) {
        for (const ProjectRow &row : status.value->snapshot.byProject)
            (void)row.displayTitle();
        (void)encodeAuditExport(status.value->audit);
    }
    return 0;
}
