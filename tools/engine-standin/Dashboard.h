#pragma once

#include <QJsonObject>
#include <QString>

namespace standin {

bool isWindow(const QString &w);
// Start of the window ("all": 0).
quint64 windowStartMs(const QString &window, quint64 nowMs);

// The measured activity of one window, computed from the state's metric events so that the
// buckets, clients and projects always add up to the totals.
QJsonObject dashboardSnapshot(const QJsonObject &root, const QString &window, quint64 nowMs);

// The whole reply of "status"; `padEvents` extra audit events make large payloads.
QJsonObject statusPayload(const QJsonObject &root, const QString &window, quint64 nowMs, int padEvents);

// The catalogue as the engine reports it (shared by status, pricing sync and set-auto).
QJsonObject pricingCatalogSummary(const QJsonObject &root, quint64 nowMs);

double toolRate(const QJsonObject &root, const QString &toolId);
bool approvalDisplayListening();

} // namespace standin
