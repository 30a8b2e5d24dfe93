#pragma once

#include "core/engine/RecordHash.h"

#include <QList>
#include <QString>

#include <optional>

namespace gantrix {

// One tool's rate, in US dollars per million tokens.
struct ToolPricingEntry
{
    QString id; // the value "policy set --pricing" takes; "all-tools" names the rate across all tools
    QString name;
    QString shortName;
    double usdPerMillion = 0;
    QString derivation;

    bool operator==(const ToolPricingEntry &) const = default;
};

inline size_t qHash(const ToolPricingEntry &t, size_t seed = 0)
{
    return detail::RecordHasher(seed)
        .add(t.id)
        .add(t.name)
        .add(t.shortName)
        .add(t.usdPerMillion)
        .add(t.derivation)
        .result();
}

// One recorded change of a tool's rate.
struct PricingChangeRecord
{
    quint64 tsMs = 0;
    QString trigger;
    QString source;
    QString toolId;
    QString toolName;
    double oldUsdPerMillion = 0;
    double newUsdPerMillion = 0;

    // "<tsMs>-<toolId>"
    QString id() const { return QString::number(tsMs) + QLatin1Char('-') + toolId; }

    bool operator==(const PricingChangeRecord &) const = default;
};

inline size_t qHash(const PricingChangeRecord &c, size_t seed = 0)
{
    return detail::RecordHasher(seed)
        .add(c.tsMs)
        .add(c.trigger)
        .add(c.source)
        .add(c.toolId)
        .add(c.toolName)
        .add(c.oldUsdPerMillion)
        .add(c.newUsdPerMillion)
        .result();
}

// The state of the engine's model-pricing catalogue.
struct PricingCatalogSummary
{
    QString source; // "embedded-baseline" while the built-in rates are in force
    QString sourceUrl;
    std::optional<QString> etag;
    quint64 checkedAtMs = 0;
    quint64 updatedAtMs = 0;
    quint64 ttlHours = 0;
    bool autoSync = false;
    bool stale = false;
    QString lastTrigger;
    qint64 trackedModels = 0;
    QList<ToolPricingEntry> tools;
    QList<PricingChangeRecord> recentChanges; // the first is the latest

    bool operator==(const PricingCatalogSummary &) const = default;
};

// The outcome of one "pricing sync".
struct PricingSyncResult
{
    QString status; // "error" marks a failed sync
    bool changed = false;
    QString trigger;
    QString source;
    quint64 checkedAtMs = 0;
    quint64 updatedAtMs = 0;
    qint64 trackedModels = 0;
    QList<PricingChangeRecord> changes;
    QString message;
    PricingCatalogSummary summary;

    bool operator==(const PricingSyncResult &) const = default;
};

} // namespace gantrix
