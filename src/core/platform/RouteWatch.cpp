/*
 * Works out from rtnetlink dumps whether a default route has a usable interface, and signals when
 * that answer changes. One socket delivers change notices, the other carries requests and replies.
 * A dump runs in two steps, links then routes, and both fill the same table before it is judged. A
 * notice starts a dump when none is running; otherwise it sets a flag that makes the finished dump
 * be thrown away and repeated.
 */
#include "core/platform/RouteWatch.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

namespace gantrix::platform {

namespace {

// The kernel's messages are read by copying each header out: a buffer handed in need not be
// aligned for the structs.
template <typename T> T readAt(const char *at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

constexpr qsizetype kRouteHeader = NLMSG_ALIGN(sizeof(rtmsg));
constexpr qsizetype kLinkHeader = NLMSG_ALIGN(sizeof(ifinfomsg));

// Calls each(type, value, length) for every attribute after offset; false when one does not fit.
template <typename Each> bool forEachAttribute(const char *payload, qsizetype size, qsizetype offset, Each each)
{
    // The arithmetic is signed on purpose: aligning the last attribute may move the offset past
    // the end, and the negative remainder then ends the loop. A length of 7, for example, advances
    // by 8. Leftover bytes too few for an attribute header are ignored.
    qsizetype at = offset;
    while (size - at >= qsizetype(sizeof(rtattr))) {
        const auto attr = readAt<rtattr>(payload + at);
        // A length below the header size must be refused: zero would never advance the loop.
        if (attr.rta_len < sizeof(rtattr) || attr.rta_len > size - at)
            return false;
        if (!each(attr.rta_type, payload + at + RTA_LENGTH(0), qsizetype(attr.rta_len - RTA_LENGTH(0))))
            return false;
        at += RTA_ALIGN(attr.rta_len);
    }
    return true;
}

bool readRoute(const char *payload, qsizetype size, RouteWatch::Table &table)
{
    if (size < qsizetype(sizeof(rtmsg)))
        return false;
    const auto route = readAt<rtmsg>(payload);
    // This header field has 8 bits; an RTA_TABLE attribute, when present, replaces it with the
    // full 32-bit id.
    quint32 tableId = route.rtm_table;
    QList<int> links;
    // Tells a route that names no interface from one whose next-hop list turned out empty: the
    // first is recorded as link 0, the second adds nothing.
    bool named = false;
    const bool whole
        = forEachAttribute(payload, size, kRouteHeader, [&](int type, const char *value, qsizetype length) {
              if (type == RTA_TABLE) {
                  if (length < qsizetype(sizeof(quint32)))
                      return false;
                  tableId = readAt<quint32>(value);
              } else if (type == RTA_OIF) {
                  if (length < qsizetype(sizeof(int)))
                      return false;
                  links << readAt<int>(value);
                  named = true;
              } else if (type == RTA_MULTIPATH) {
                  named = true;
                  qsizetype at = 0;
                  while (length - at >= qsizetype(sizeof(rtnexthop))) {
                      const auto hop = readAt<rtnexthop>(value + at);
                      if (hop.rtnh_len < sizeof(rtnexthop) || hop.rtnh_len > length - at)
                          return false;
                      links << hop.rtnh_ifindex;
                      // The hop's length includes its own nested attributes, so this steps over
                      // them to the next hop.
                      at += RTNH_ALIGN(hop.rtnh_len);
                  }
              }
              return true;
          });
    // Links were collected locally until now, so a malformed message leaves the table untouched.
    if (!whole)
        return false;
    // A prefix length of 0 matches every address. The type test leaves out unreachable and
    // blackhole routes, and RTM_F_CLONED marks cached entries rather than configured ones.
    const bool isDefault = (route.rtm_family == AF_INET || route.rtm_family == AF_INET6) && route.rtm_dst_len == 0
        && route.rtm_type == RTN_UNICAST && tableId == RT_TABLE_MAIN && !(route.rtm_flags & RTM_F_CLONED);
    if (isDefault) {
        if (!named)
            links << 0;
        table.defaultRouteLinks << links;
    }
    return true;
}

bool readLink(const char *payload, qsizetype size, RouteWatch::Table &table)
{
    if (size < qsizetype(sizeof(ifinfomsg)))
        return false;
    const auto link = readAt<ifinfomsg>(payload);
    // The attributes are not needed, but a message whose attributes do not fit is not trusted.
    if (!forEachAttribute(payload, size, kLinkHeader, [](int, const char *, qsizetype) { return true; }))
        return false;
    table.linkUp.insert(link.ifi_index, (link.ifi_flags & IFF_UP) != 0);
    return true;
}

} // namespace

bool RouteWatch::Table::online() const
{
    // An interface missing from the link dump counts as down. With link 2 up and 3 down, routes
    // over 3 and 2 give true, while a route over 5 alone gives false. Link 0 needs no lookup.
    for (int link : defaultRouteLinks) {
        if (link == 0 || linkUp.value(link, false))
            return true;
    }
    return false;
}

bool RouteWatch::readDump(const char *data, qsizetype size, quint32 seq, Table &table)
{
    bool whole = true;
    qsizetype at = 0;
    while (size - at >= qsizetype(NLMSG_HDRLEN)) {
        const auto header = readAt<nlmsghdr>(data + at);
        if (header.nlmsg_len < NLMSG_HDRLEN || header.nlmsg_len > size - at)
            return false;
        const char *payload = data + at + NLMSG_HDRLEN;
        const qsizetype length = qsizetype(header.nlmsg_len) - NLMSG_HDRLEN;
        // Advances before the sequence test, so that skipping a foreign message still moves on.
        at += NLMSG_ALIGN(header.nlmsg_len);
        if (header.nlmsg_seq != seq)
            continue; // left over from an earlier request
        switch (header.nlmsg_type) {
        case NLMSG_DONE:
            table.done = true;
            break;
        case NLMSG_ERROR:
            // The payload begins with an error code; zero is an acknowledgement and does not end
            // the dump.
            if (length < qsizetype(sizeof(int))) {
                whole = false;
            } else if (readAt<int>(payload) != 0) {
                table.failed = true;
                table.done = true;
            }
            break;
        case RTM_NEWLINK:
            // The reader stands before the && so that it still runs after an earlier message was
            // dropped.
            whole = readLink(payload, length, table) && whole;
            break;
        case RTM_NEWROUTE:
            whole = readRoute(payload, length, table) && whole;
            break;
        default:
            break;
        }
    }
    // Bytes left after the last message count as dropped: one 36-byte message in a 40-byte
    // datagram gives false. Alignment padding may carry the offset past the size, hence >=.
    return whole && at >= size;
}

RouteWatch::RouteWatch(QObject *parent)
    : QObject(parent)
{ }

RouteWatch::~RouteWatch()
{
    stop();
}

bool RouteWatch::start()
{
    if (isRunning())
        return true;
    m_events = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    m_dump = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    // The subscription is in place before the first request goes out, so a change during that dump
    // is noticed.
    if (m_events < 0 || m_dump < 0 || ::bind(m_events, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        stop();
        return false;
    }
    m_stage = Stage::Links;
    if (!request(RTM_GETLINK)) {
        stop();
        return false;
    }
    m_eventNotifier = new QSocketNotifier(m_events, QSocketNotifier::Read, this);
    connect(m_eventNotifier, &QSocketNotifier::activated, this, &RouteWatch::readEvents);
    m_dumpNotifier = new QSocketNotifier(m_dump, QSocketNotifier::Read, this);
    connect(m_dumpNotifier, &QSocketNotifier::activated, this, &RouteWatch::readReplies);
    return true;
}

void RouteWatch::stop()
{
    // Later: stop() may be called from a receiver while a notifier is delivering.
    for (QSocketNotifier *notifier : {m_eventNotifier, m_dumpNotifier}) {
        if (notifier) {
            // Disabled before the descriptors are closed below, so neither notifier goes on
            // watching a closed number.
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    m_eventNotifier = nullptr;
    m_dumpNotifier = nullptr;
    if (m_events >= 0)
        ::close(m_events);
    if (m_dump >= 0)
        ::close(m_dump);
    m_events = -1;
    m_dump = -1;
    m_stage = Stage::Idle;
    m_again = false;
    m_table = {};
    // Forgets the last answer, so the next start() reports again even if nothing changed.
    m_reported = -1;
}

bool RouteWatch::request(int type)
{
    struct
    {
        nlmsghdr header;
        // Large enough for either request's header; the kernel reads the family first.
        union {
            ifinfomsg link;
            rtmsg route;
        } body;
    } message{};
    // The length covers the body in use, not the whole union: 16 + 16 bytes for links, 16 + 12 for
    // routes. The zeroed family asks for all address families.
    message.header.nlmsg_len = NLMSG_LENGTH(type == RTM_GETLINK ? sizeof(ifinfomsg) : sizeof(rtmsg));
    message.header.nlmsg_type = type;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    // A fresh number for each request lets readDump() pass over late replies to an abandoned dump.
    message.header.nlmsg_seq = ++m_seq;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    return ::sendto(m_dump, &message, message.header.nlmsg_len, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel)
        == ssize_t(message.header.nlmsg_len);
}

void RouteWatch::restartDump()
{
    m_again = false;
    // Starts from an empty table, so interfaces and routes that have gone do not linger.
    m_table = {};
    m_stage = Stage::Links;
    if (!request(RTM_GETLINK))
        m_stage = Stage::Idle; // the next change tries again
}

void RouteWatch::readEvents()
{
    // What changed does not matter: the whole table is asked for again.
    bool changed = false;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::recv(m_events, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == ENOBUFS) {
            changed = true; // messages were lost: something changed
            continue;
        }
        if (got <= 0)
            break;
        changed = true;
    }
    if (!changed)
        return;
    // A running dump may mix old and new state, so it is repeated once it ends; a burst of changes
    // during it costs one extra dump, not one each.
    if (m_stage == Stage::Idle)
        restartDump();
    else
        m_again = true;
}

void RouteWatch::readReplies()
{
    alignas(nlmsghdr) char buffer[32768];
    for (;;) {
        sockaddr_nl from{};
        iovec part{buffer, sizeof buffer};
        msghdr header{};
        header.msg_name = &from;
        header.msg_namelen = sizeof from;
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        const ssize_t got = ::recvmsg(m_dump, &header, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == ENOBUFS) {
            m_again = true; // replies were lost: this dump cannot be trusted
            continue;
        }
        if (got <= 0)
            return;
        // Reading goes on while idle, which drains late replies without using them.
        if (from.nl_pid != 0 || m_stage == Stage::Idle)
            continue; // only the kernel's answers to our own requests
        if (header.msg_flags & MSG_TRUNC)
            m_again = true;
        readDump(buffer, got, m_seq, m_table);
        if (!m_table.done)
            continue;
        if (m_table.failed) {
            m_stage = Stage::Idle;
            m_table = {};
            continue; // no answer this time; the next change asks again
        }
        if (m_stage == Stage::Links) {
            // Clears the end mark but keeps linkUp, which the routes read next are judged against.
            m_table.done = false;
            m_stage = Stage::Routes;
            if (!request(RTM_GETROUTE))
                m_stage = Stage::Idle;
            continue;
        }
        m_stage = Stage::Idle;
        // Checked before reporting, so an answer from a lossy or outdated dump is not announced.
        if (m_again) {
            restartDump();
            continue;
        }
        const bool online = m_table.online();
        if (m_reported != int(online)) {
            // Set before the signal: a receiver calling stop() resets it to -1, and assigning
            // afterwards would undo that. The initial -1 equals neither 0 nor 1, so the first
            // answer is always sent.
            m_reported = int(online);
            emit onlineChanged(online);
            if (!isRunning())
                return; // stopped by a receiver
        }
    }
}

} // namespace gantrix::platform
