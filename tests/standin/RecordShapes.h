#pragma once

// The engine's record tables as key/type lists, checked against what the stand-in prints.
// Written from the tables themselves, independent of the app's decoder.

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

#include <vector>

namespace gantrix::test {

enum class Kind { Str, Bool, U64, U32, I64, Dbl, StrList, Obj, ObjList, Enum };

struct Shape;

struct FieldShape
{
    const char *key;
    Kind kind;
    bool optional = false;
    const Shape *sub = nullptr; // for Obj and ObjList
    QStringList allowed = {}; // for Enum
};

struct Shape
{
    std::vector<FieldShape> fields;
};

// Every problem found, each naming the key path; empty when the object has the shape.
QStringList shapeProblems(const QJsonObject &o, const Shape &shape, const QString &path = QString());

// Whole-number keys must be written as plain digits (no fraction, no exponent) in the raw text.
QStringList nonIntegerTokens(const QByteArray &raw, const QStringList &integerKeys);
// The keys of every whole-number field of `shape` and its nested shapes.
QStringList integerKeys(const Shape &shape);

namespace shapes {
extern const Shape policy, allowRule, agentDetail, repoPolicy;
extern const Shape status, snapshot, totals, bucket, clientRow, projectRow, alert, metricEvent;
extern const Shape auditEvent, checkpoint, checkpointDiff, rewindResult, vaultEntry, mcpServer, mcpEvent;
extern const Shape pricingCatalog, toolEntry, changeRecord, syncResult;
extern const Shape usageReport, providerEntry, modelEntry, sourceEntry;
extern const Shape doctorReport, doctorTool, redaction;
} // namespace shapes

} // namespace gantrix::test
