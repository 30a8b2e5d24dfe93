#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace gantrix {

// Decodes one engine reply (a single JSON document, white space around it allowed, nothing
// else) into a record, under the engine's record conventions: snake_case keys, unknown keys
// ignored, required / optional / defaulted presence, strict types and integer widths, exact
// unsigned 64-bit values, UTF-8 validated. Never a partial record: on failure `value` is empty
// and `error` names the path of the bad key, e.g.
// "snapshot.totals.events: expected an unsigned 64-bit integer".
//
// Implemented for every engine record type (GantrixStatusPayload, PolicyConfig, DoctorReport,
// RedactionReport, CheckpointRecord, CheckpointDiff, RewindResult, VaultSecretEntry,
// PricingSyncResult, PricingCatalogSummary, UsageScanReport, ApprovalRequest and every nested
// record). Thread-safe; call it off the main thread for large replies.
template <typename R> struct DecodeResult
{
    std::optional<R> value;
    QString error;

    explicit operator bool() const { return value.has_value(); }
};

template <typename R> DecodeResult<R> decodeRecord(QByteArrayView json);

// Like decodeRecord, but throws EngineError (Kind::Decode): the message says in plain words that
// the reply could not be read, `detail` holds the error above, which is also logged.
template <typename R> R decodeRecordOrThrow(QByteArrayView json);

} // namespace gantrix
