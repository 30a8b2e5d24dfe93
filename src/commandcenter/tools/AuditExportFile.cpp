#include "commandcenter/tools/AuditExportFile.h"

#include <QSaveFile>

namespace gantrix {

QByteArray encodeAuditSelection(const QList<AuditEvent> &events, const QList<qsizetype> &selection)
{
    if (selection.size() == events.size())
        return encodeAuditExport(events);
    QList<AuditEvent> chosen;
    chosen.reserve(selection.size());
    for (const qsizetype i : selection)
        chosen.append(events.at(i));
    return encodeAuditExport(chosen);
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
