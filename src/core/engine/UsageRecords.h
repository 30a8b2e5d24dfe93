#pragma once

#include <QList>
#include <QString>

namespace gantrix {

// One model's usage inside a provider.
struct ModelUsageEntry
{
    QString model;
    quint64 totalTokens = 0;
    quint64 inputTokens = 0;
    quint64 cachedReadTokens = 0;
    quint64 cacheWriteTokens = 0;
    quint64 outputTokens = 0;
    double estSpendUsd = 0;

    QString id() const { return model; }

    bool operator==(const ModelUsageEntry &) const = default;
};

// Usage per model provider.
struct ProviderUsageEntry
{
    QString id;
    QString name;
    quint64 totalTokens = 0;
    quint64 inputTokens = 0;
    quint64 cachedReadTokens = 0;
    quint64 cacheWriteTokens = 0;
    quint64 outputTokens = 0;
    double estSpendUsd = 0;
    quint64 estGantrixSavedTokens = 0;
    double estGantrixSavedUsd = 0;
    quint64 sessions = 0;
    QList<ModelUsageEntry> models;

    bool operator==(const ProviderUsageEntry &) const = default;
};

// Usage per coding tool whose logs were read.
struct SourceUsageEntry
{
    QString id;
    QString name;
    quint64 sessions = 0;
    quint64 totalTokens = 0;
    quint64 inputTokens = 0;
    quint64 cachedReadTokens = 0;
    quint64 cacheWriteTokens = 0;
    quint64 outputTokens = 0;
    double usageSharePct = 0;
    double estSpendUsd = 0;
    quint64 estGantrixSavedTokens = 0;
    double estGantrixSavedUsd = 0;
    double usageSavedPct = 0;

    bool operator==(const SourceUsageEntry &) const = default;
};

// The host of the public model-pricing registry: the pricing source of a report that names none.
inline constexpr char kDefaultUsagePricingSource[] = "models.dev";

// The reply of "usage-scan". Every key has a default; value-initialised, it equals the reply {}.
struct UsageScanReport
{
    QString window = QStringLiteral("all");
    quint64 scanMs = 0;
    quint64 sessionsScanned = 0;
    quint64 daysObserved = 0;
    quint64 totalTokens = 0;
    quint64 totalInputTokens = 0;
    quint64 totalCachedReadTokens = 0;
    quint64 totalCacheWriteTokens = 0;
    quint64 totalOutputTokens = 0;
    double estTotalSpendUsd = 0;
    quint64 estGantrixSavedTokens = 0;
    double estGantrixSavedUsd = 0;
    quint64 gantrixAlreadySavedTokens = 0;
    double gantrixAlreadySavedUsd = 0;
    double contextSharePct = 0;
    double measuredCompressionPct = 75.0;
    double savingsRatePct = 22.5;
    double totalUsageSavedPct = 0;
    double quotaRunwayGainPct = 0;
    QString pricingSource = QString::fromLatin1(kDefaultUsagePricingSource);
    quint64 pricingUpdatedAtMs = 0;
    QList<QString> unknownModelsSeen;
    QList<ProviderUsageEntry> providers;
    QList<SourceUsageEntry> sources;

    bool operator==(const UsageScanReport &) const = default;
};

} // namespace gantrix
