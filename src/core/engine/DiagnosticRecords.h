#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace gantrix {

// One external tool the engine's doctor looked for.
struct DoctorToolInfo
{
    QString name;
    std::optional<QString> path; // no value: not found

    QString id() const { return name; }

    bool operator==(const DoctorToolInfo &) const = default;
};

// The reply of "doctor --json". Durations are milliseconds.
struct DoctorReport
{
    QString binary;
    QString os;
    qint64 cpus = 0;
    std::optional<QString> storageRoot;
    std::optional<QString> storageFs;
    double builtinMedianMs = 0;
    quint64 parallelBurstMs = 0;
    double externalMedianMs = 0;
    QString shellBaselineLabel;
    std::optional<double> shellBaselineMs;
    bool pipeRgPass = false;
    bool cacheEnabled = false;
    qint64 cacheTrees = 0;
    qint64 cacheEntries = 0;
    qint64 cacheLruKb = 0;
    quint64 cacheHits = 0;
    quint64 cacheMisses = 0;
    bool hudConnected = false;
    QList<DoctorToolInfo> tools;
    quint64 totalMs = 0;

    bool operator==(const DoctorReport &) const = default;
};

// The reply of "redact --stdin --json".
struct RedactionReport
{
    QString text;
    quint32 count = 0;
    QList<QString> categories;

    bool operator==(const RedactionReport &) const = default;
};

} // namespace gantrix
