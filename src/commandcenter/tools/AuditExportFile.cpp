#include "commandcenter/tools/AuditExportFile.h"

#include <QSaveFile>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>

namespace gantrix {

namespace {

constexpr qsizetype kEventsPerPart = 8192;

} // namespace

QByteArray encodeAuditSelection(const QList<AuditEvent> &events, const QList<qsizetype> &selection)
{
    // A long export is encoded in parts on the thread pool. Each part is the array text of its
    // events, "[\n" + objects + "\n]"; the objects sit at the same depth as in the whole
    // array, so the parts' insides joined by ",\n" give the very same bytes.
    const qsizetype parts = (selection.size() + kEventsPerPart - 1) / kEventsPerPart;
    if (parts <= 1) {
        QList<AuditEvent> chosen;
        chosen.reserve(selection.size());
        for (const qsizetype i : selection)
            chosen.append(events.at(i));
        return encodeAuditExport(chosen);
    }
    QList<QByteArray> texts(parts);
    QList<qsizetype> indexes(parts);
    std::iota(indexes.begin(), indexes.end(), 0);
    QtConcurrent::blockingMap(indexes, [&](qsizetype part) {
        QList<AuditEvent> chosen;
        const qsizetype from = part * kEventsPerPart;
        const qsizetype to = std::min(selection.size(), from + kEventsPerPart);
        chosen.reserve(to - from);
        for (qsizetype k = from; k < to; ++k)
            chosen.append(events.at(selection[k]));
        texts[part] = encodeAuditExport(chosen);
    });
    qsizetype size = 4;
    for (const QByteArray &t : texts)
        size += t.size();
    QByteArray out;
    out.reserve(size);
    out.append("[\n");
    for (qsizetype part = 0; part < parts; ++part) {
        if (part > 0)
            out.append(",\n");
        const QByteArray &t = texts[part];
        out.append(t.constData() + 2, t.size() - 4);
    }
    out.append("\n]");
    return out;
}

std::optional<QString> writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace gantrix
