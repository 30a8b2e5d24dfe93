/*
 * Parses the kernel's per-process memory summary into megabytes, line by line, for a given pid.
 */
#pragma once

#include <QFile>
#include <QList>
#include <QString>

#include <optional>

namespace gantrix::bench {

// A process's resident and private memory, from /proc/PID/smaps_rollup.
struct Memory
{
    double rssMb = 0;
    double privateMb = 0;
};

inline std::optional<Memory> readMemory(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Memory m;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Collapses the column padding; otherwise parts[1] would be an empty string.
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        // The kernel counts in kB: "Rss: 2048 kB" gives 2.0.
        const double mb = parts[1].toDouble() / 1024.0;
        if (parts[0] == "Rss:")
            m.rssMb = mb;
        else if (parts[0] == "Private_Clean:" || parts[0] == "Private_Dirty:")
            m.privateMb += mb;
    }
    // Fields whose lines never appeared stay 0.
    return m;
}

} // namespace gantrix::bench
