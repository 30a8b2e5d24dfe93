#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <net/if.h>
#include <net/route.h>

#include <optional>

namespace gantrix::test {

// Whether the routing table, as /proc/net/route and /proc/net/ipv6_route show it, has a default
// route in use on an interface that is up (from /sys/class/net). Empty when /proc cannot be read.
inline std::optional<bool> onlineFromRouteTable()
{
    const auto interfaceUp = [](const QString &name) {
        QFile flags(QStringLiteral("/sys/class/net/%1/flags").arg(name));
        if (!flags.open(QIODevice::ReadOnly))
            return false;
        bool ok = false;
        const uint value = QString::fromLatin1(flags.readAll().trimmed()).toUInt(&ok, 16);
        return ok && (value & IFF_UP);
    };
    QFile v4(QStringLiteral("/proc/net/route"));
    if (!v4.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool online = false;
    v4.readLine(); // the column names
    while (!v4.atEnd()) {
        // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
        const QStringList f = QString::fromLatin1(v4.readLine()).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (f.size() >= 8 && f[1] == QLatin1String("00000000") && f[7].trimmed() == QLatin1String("00000000")
            && (f[3].toUInt(nullptr, 16) & RTF_UP) && interfaceUp(f[0].trimmed()))
            online = true;
    }
    QFile v6(QStringLiteral("/proc/net/ipv6_route"));
    if (v6.open(QIODevice::ReadOnly)) {
        while (!v6.atEnd()) {
            // dest prefix source source-prefix next-hop metric refs use flags device
            const QStringList f = QString::fromLatin1(v6.readLine()).simplified().split(QLatin1Char(' '));
            if (f.size() < 10 || f[0] != QString(32, QLatin1Char('0')) || f[1] != QLatin1String("00"))
                continue;
            const uint flags = f[8].toUInt(nullptr, 16);
            constexpr uint kCache = 0x01000000; // RTF_CACHE: a clone, not a route of the table
            if ((flags & RTF_UP) && !(flags & RTF_REJECT) && !(flags & kCache) && interfaceUp(f[9]))
                online = true;
        }
    }
    return online;
}

} // namespace gantrix::test
