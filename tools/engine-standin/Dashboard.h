#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace standin {

// One measured engine operation. The state keeps these as compact rows (arrays, not objects):
// "status" reads hundreds of them on every poll.
struct Metric
{
    quint64 ts = 0;
    QString client, project, tool;
    QStringList ops;
    quint64 builtin = 0, external = 0, failed = 0, timedOut = 0;
    quint64 rawB = 0, sentB = 0, ms = 0;
    quint64 secretsRedacted = 0, threatsBlocked = 0;
    bool spilled = false, hostSpillRisk = false, webCached = false;

    static Metric fromRow(const QJsonArray &row);
    QJsonArray toRow() const;
};

bool isWindow(const QString &w);
// Start of the window ("all": 0).
quint64 windowStartMs(const QString &window, quint64 nowMs);

// The measured activity of one window, computed from the state's metric events so that the
// buckets, clients and projects always add up to the totals.
QJsonObject dashboardSnapshot(const QJsonObject &root, const QString &window, quint64 nowMs);

// The whole reply of "status", as an object and as the printed line; `padEvents` extra audit
// events make large payloads.
QJsonObject statusPayload(const QJsonObject &root, const QString &window, quint64 nowMs);
QByteArray statusJson(const QJsonObject &root, const QString &window, quint64 nowMs, int padEvents);

// The catalogue as the engine reports it (shared by status, pricing sync and set-auto).
QJsonObject pricingCatalogSummary(const QJsonObject &root, quint64 nowMs);

double toolRate(const QJsonObject &root, const QString &toolId);
bool approvalDisplayListening();

} // namespace standin
