#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/route.h>

#include <cstring>
#include <random>

#include "core/platform/RouteWatch.h"
#include "support/TestSupport.h"
#include "ProcRoutes.h"

using namespace gantrix;
using platform::RouteWatch;

namespace {

constexpr quint32 kSeq = 41;

// Builds rtnetlink messages the way the kernel lays them out, to hand to readDump.
struct Message
{
    QByteArray bytes;

    template <typename T> Message &body(const T &value)
    {
        bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
        bytes.append(QByteArray(NLMSG_ALIGN(sizeof value) - sizeof value, '\0'));
        return *this;
    }
    Message &attribute(unsigned short type, const QByteArray &value)
    {
        rtattr attr{};
        attr.rta_len = RTA_LENGTH(value.size());
        attr.rta_type = type;
        bytes.append(reinterpret_cast<const char *>(&attr), sizeof attr);
        bytes.append(value);
        bytes.append(QByteArray(RTA_ALIGN(attr.rta_len) - attr.rta_len, '\0'));
        return *this;
    }
    // The whole message with its header in front.
    QByteArray framed(unsigned short type, quint32 seq = kSeq) const
    {
        nlmsghdr header{};
        header.nlmsg_len = NLMSG_HDRLEN + bytes.size();
        header.nlmsg_type = type;
        header.nlmsg_flags = NLM_F_MULTI;
        header.nlmsg_seq = seq;
        QByteArray out(reinterpret_cast<const char *>(&header), sizeof header);
        return out + bytes;
    }
};

template <typename T> QByteArray raw(const T &value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

QByteArray link(int index, bool up)
{
    ifinfomsg info{};
    info.ifi_index = index;
    info.ifi_flags = up ? IFF_UP : 0;
    return Message().body(info).attribute(IFLA_IFNAME, QByteArray("eth9\0", 5)).framed(RTM_NEWLINK);
}

rtmsg defaultRoute(unsigned char family = AF_INET)
{
    rtmsg route{};
    route.rtm_family = family;
    route.rtm_table = RT_TABLE_MAIN;
    route.rtm_type = RTN_UNICAST;
    return route;
}

QByteArray route(const rtmsg &header, int oif)
{
    return Message()
        .body(header)
        .attribute(RTA_TABLE, raw(quint32(header.rtm_table)))
        .attribute(RTA_OIF, raw(oif))
        .framed(RTM_NEWROUTE);
}

QByteArray done(quint32 seq = kSeq)
{
    return Message().body(int(0)).framed(NLMSG_DONE, seq);
}

RouteWatch::Table read(const QByteArray &datagram, bool *whole = nullptr)
{
    RouteWatch::Table table;
    const bool ok = RouteWatch::readDump(datagram.constData(), datagram.size(), kSeq, table);
    if (whole)
        *whole = ok;
    return table;
}

// Sets a 16-bit length field at offset, to forge what a hostile peer would send.
QByteArray withLength16(QByteArray bytes, int offset, quint16 length)
{
    std::memcpy(bytes.data() + offset, &length, sizeof length);
    return bytes;
}

} // namespace

// Which routes count: a default unicast route of the main table, IPv4 or IPv6, on an interface
// that is up (or naming none); nothing else makes the machine online.
TEST(RouteWatch, ReadsWhichRoutesMakeTheMachineOnline)
{
    rtmsg v6 = defaultRoute(AF_INET6);
    rtmsg narrow = defaultRoute();
    narrow.rtm_dst_len = 24;
    rtmsg otherTable = defaultRoute();
    otherTable.rtm_table = 100;
    rtmsg unreachable = defaultRoute(AF_INET6);
    unreachable.rtm_type = RTN_UNREACHABLE;
    rtmsg cloned = defaultRoute();
    cloned.rtm_flags = RTM_F_CLONED;
    rtnexthop hops[2]{};
    hops[0].rtnh_len = sizeof(rtnexthop);
    hops[0].rtnh_ifindex = 3;
    hops[1].rtnh_len = sizeof(rtnexthop);
    hops[1].rtnh_ifindex = 7;
    const QByteArray multipath
        = Message()
              .body(defaultRoute())
              .attribute(RTA_MULTIPATH, QByteArray(reinterpret_cast<const char *>(hops), sizeof hops))
              .framed(RTM_NEWROUTE);
    const QByteArray noInterface = Message().body(defaultRoute()).framed(RTM_NEWROUTE);

    const struct
    {
        const char *name;
        QByteArray datagram;
        bool online;
    } cases[] = {
        {"IPv4 default on an up link", link(7, true) + route(defaultRoute(), 7), true},
        {"IPv6 default on an up link", link(7, true) + route(v6, 7), true},
        {"default on a down link", link(7, false) + route(defaultRoute(), 7), false},
        {"default on an unknown link", link(7, true) + route(defaultRoute(), 8), false},
        {"a /24 only", link(7, true) + route(narrow, 7), false},
        {"default in another table", link(7, true) + route(otherTable, 7), false},
        {"unreachable default", link(7, true) + route(unreachable, 7), false},
        {"cached clone", link(7, true) + route(cloned, 7), false},
        {"multipath with one hop up", link(3, false) + link(7, true) + multipath, true},
        {"multipath with every hop down", link(3, false) + link(7, false) + multipath, false},
        {"default naming no interface", noInterface, true},
        {"the reply to another request", link(7, true) + route(defaultRoute(), 7).replace(8, 4, raw(kSeq + 1)), false},
        {"no routes", link(7, true), false},
    };
    for (const auto &c : cases) {
        bool whole = false;
        const RouteWatch::Table table = read(c.datagram + done(), &whole);
        EXPECT_TRUE(whole) << c.name;
        EXPECT_TRUE(table.done) << c.name;
        EXPECT_EQ(table.online(), c.online) << c.name;
    }

    nlmsgerr refused{};
    refused.error = -EBUSY;
    const RouteWatch::Table failed = read(Message().body(refused).framed(NLMSG_ERROR));
    EXPECT_TRUE(failed.done);
    EXPECT_TRUE(failed.failed);
}

// A truncated or forged reply is dropped, never read past its end (the sanitizers watch every
// read) and never counted as a route; the good messages before it are kept.
TEST(RouteWatch, DropsTruncatedAndForgedMessages)
{
    const QByteArray good = link(7, true);
    const QByteArray wanted = route(defaultRoute(), 7);
    const int routeAttrs = NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(rtmsg));
    const int oifAttr = routeAttrs + RTA_ALIGN(RTA_LENGTH(sizeof(quint32)));
    QByteArray shortOif = Message().body(defaultRoute()).attribute(RTA_OIF, QByteArray(2, '\1')).framed(RTM_NEWROUTE);
    rtnexthop badHop{};
    badHop.rtnh_len = 2;
    badHop.rtnh_ifindex = 7;
    const QByteArray badMultipath
        = Message().body(defaultRoute()).attribute(RTA_MULTIPATH, raw(badHop)).framed(RTM_NEWROUTE);

    const struct
    {
        const char *name;
        QByteArray forged;
    } cases[] = {
        {"message length below its header", withLength16(wanted, 0, 4)},
        {"message length past the buffer", withLength16(wanted, 0, 0xfff0)},
        {"route body cut short", withLength16(wanted.left(NLMSG_HDRLEN + 4), 0, NLMSG_HDRLEN + 4)},
        {"attribute length zero", withLength16(wanted, routeAttrs, 0)},
        {"attribute length past the message", withLength16(wanted, oifAttr, 0x400)},
        {"interface index of two bytes", shortOif},
        {"next hop of two bytes", badMultipath},
    };
    for (const auto &c : cases) {
        bool whole = true;
        const RouteWatch::Table table = read(good + c.forged, &whole);
        EXPECT_FALSE(whole) << c.name;
        EXPECT_TRUE(table.linkUp.value(7)) << c.name << ": the good message before it is kept";
        EXPECT_TRUE(table.defaultRouteLinks.isEmpty()) << c.name;
        EXPECT_FALSE(table.online()) << c.name;
    }

    // Every cut of a good reply: a route counts only when its message arrived whole.
    const QByteArray reply = good + wanted + done();
    for (int cut = 0; cut < reply.size(); ++cut) {
        bool whole = true;
        const RouteWatch::Table table = read(reply.left(cut), &whole);
        const bool atBoundary = cut == 0 || cut == good.size() || cut == good.size() + wanted.size();
        EXPECT_EQ(whole, atBoundary) << "cut at " << cut;
        EXPECT_EQ(table.online(), cut >= good.size() + wanted.size()) << "cut at " << cut;
        EXPECT_FALSE(table.done) << "cut at " << cut;
    }

    // The same reply one byte off alignment reads the same.
    QByteArray shifted = QByteArray(1, '\0') + reply;
    RouteWatch::Table table;
    EXPECT_TRUE(RouteWatch::readDump(shifted.constData() + 1, reply.size(), kSeq, table));
    EXPECT_TRUE(table.online());

    // Noise shaped like replies: random lengths and types over real headers.
    std::mt19937 random(2026);
    for (int round = 0; round < 3000; ++round) {
        QByteArray noise = reply;
        for (int flips = 1 + int(random() % 4); flips > 0; --flips)
            noise[int(random() % noise.size())] = char(random());
        noise.truncate(int(random() % (noise.size() + 1)));
        RouteWatch::Table ignored;
        RouteWatch::readDump(noise.constData(), noise.size(), kSeq, ignored);
    }
}

// With the real kernel: the first answer is the routing table as /proc shows it, given once and
// not inside start(); a stopped watch says nothing more, and a restarted one answers afresh.
TEST(RouteWatch, FirstAnswerIsTheKernelsTableAndStopEndsAnswers)
{
    const std::optional<bool> expected = test::onlineFromRouteTable();
    ASSERT_TRUE(expected.has_value()) << "/proc/net/route is not readable here";

    RouteWatch stopped;
    QList<bool> stoppedAnswers;
    QObject::connect(&stopped, &RouteWatch::onlineChanged, [&](bool online) { stoppedAnswers << online; });
    ASSERT_TRUE(stopped.start()) << "no rtnetlink here";
    stopped.stop();
    EXPECT_FALSE(stopped.isRunning());

    RouteWatch watch;
    QList<bool> answers;
    QObject::connect(&watch, &RouteWatch::onlineChanged, [&](bool online) { answers << online; });
    ASSERT_TRUE(watch.start());
    EXPECT_TRUE(answers.isEmpty()) << "the first answer comes from the event loop, not start()";
    ASSERT_TRUE(test::pumpUntil([&] { return !answers.isEmpty(); })) << "no answer from the kernel";
    EXPECT_EQ(answers, QList<bool>{*expected});
    // The kernel answered the stopped watch's request before this one's.
    EXPECT_TRUE(stoppedAnswers.isEmpty()) << "a stopped watch answered";

    watch.stop();
    ASSERT_TRUE(watch.start());
    ASSERT_TRUE(test::pumpUntil([&] { return answers.size() == 2; })) << "a restarted watch did not answer";
    EXPECT_EQ(answers.last(), *expected);
}

namespace {

// Runs ip(8) in this process's network namespace; true when it succeeds.
bool ip(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ip"), arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Set in the copy of this test that runs in a network namespace of its own.
constexpr char kInNamespace[] = "GANTRIX_TEST_ROUTE_NAMESPACE";

} // namespace

// With the real kernel, in a network namespace of this test's own (unshare -rn, where it may
// change the routes): each change of the answer is reported once, a change that does not move
// it (a route that is not a default, IPv4 or IPv6) is not, and a stopped watch is silent.
TEST(RouteWatch, ReportsEachChangeOfTheDefaultRoute)
{
    if (!qEnvironmentVariableIsSet(kInNamespace)) {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty())
            GTEST_SKIP() << "needs unshare and ip";
        if (QProcess::execute(unshare, {QStringLiteral("-rn"), QStringLiteral("true")}) != 0)
            GTEST_SKIP() << "no user and network namespaces here";
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kInNamespace), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(unshare,
            {QStringLiteral("-rn"), QCoreApplication::applicationFilePath(),
                QStringLiteral("--gtest_filter=RouteWatch.ReportsEachChangeOfTheDefaultRoute")});
        ASSERT_TRUE(child.waitForFinished(-1));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.constData();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
        return;
    }

    ASSERT_TRUE(ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")}));
    RouteWatch watch;
    QList<bool> answers;
    QObject::connect(&watch, &RouteWatch::onlineChanged, [&](bool online) { answers << online; });
    ASSERT_TRUE(watch.start());
    ASSERT_TRUE(test::pumpUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers, QList<bool>{false}) << "a new namespace has no default route";

    const auto route = [](const char *family, const char *change, const char *to) {
        return ip({QString::fromLatin1(family), QStringLiteral("route"), QString::fromLatin1(change),
            QString::fromLatin1(to), QStringLiteral("dev"), QStringLiteral("lo")});
    };
    ASSERT_TRUE(route("-4", "add", "default"));
    ASSERT_TRUE(test::pumpUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers.last(), true);

    // Neither the route nor the link going down and up again in between is a change of the
    // answer until the default route is gone with the link.
    ASSERT_TRUE(route("-4", "add", "10.0.0.0/8"));
    ASSERT_TRUE(ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("down")}));
    ASSERT_TRUE(test::pumpUntil([&] { return answers.size() == 3; }));
    EXPECT_EQ(answers, (QList<bool>{false, true, false})) << "the added /8 was reported";

    ASSERT_TRUE(ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")}));
    ASSERT_TRUE(route("-6", "add", "default"));
    ASSERT_TRUE(test::pumpUntil([&] { return answers.size() == 4; }));
    EXPECT_EQ(answers.last(), true) << "an IPv6 default route";

    // Stopped, the watch misses the route's removal; a second watch started after it answers
    // only once the kernel has sent everything before.
    watch.stop();
    ASSERT_TRUE(route("-6", "del", "default"));
    RouteWatch gate;
    QList<bool> gateAnswers;
    QObject::connect(&gate, &RouteWatch::onlineChanged, [&](bool online) { gateAnswers << online; });
    ASSERT_TRUE(gate.start());
    ASSERT_TRUE(test::pumpUntil([&] { return !gateAnswers.isEmpty(); }));
    EXPECT_EQ(gateAnswers, QList<bool>{false});
    EXPECT_EQ(answers.size(), 4) << "a stopped watch reported";
}
