#pragma once

#include <QHash>
#include <QList>
#include <QObject>

class QSocketNotifier;

namespace gantrix::platform {

// Tells whether the machine has a default route (IPv4 or IPv6) on an interface that is up,
// from the kernel's routing table over rtnetlink: the network counts as available then. One
// socket listens for link and route changes; on each it asks the kernel for the links and the
// routes again on a second socket, so the answer always comes from a whole table. Never blocks:
// both sockets are non-blocking and read when a notifier says they are ready.
class RouteWatch : public QObject
{
    Q_OBJECT
public:
    // What a dump's replies have said so far.
    struct Table
    {
        QHash<int, bool> linkUp; // interface index -> up
        // Interfaces of the main table's default unicast routes; 0 where a route names none.
        QList<int> defaultRouteLinks;
        bool done = false; // the dump's end was read
        bool failed = false; // the kernel answered the request with an error
        bool online() const;
    };

    // Reads one datagram of the replies to request seq into table; messages of other requests
    // are passed over. A message header that is truncated or claims more than the buffer holds
    // ends the read (the rest of the datagram is dropped); a message whose body or attributes
    // do not fit is dropped whole. False when anything was dropped.
    static bool readDump(const char *data, qsizetype size, quint32 seq, Table &table);

    explicit RouteWatch(QObject *parent = nullptr);
    ~RouteWatch() override;

    // Opens the sockets and asks for the table; false when rtnetlink is not available here.
    bool start();
    void stop();
    bool isRunning() const { return m_events >= 0; }

signals:
    // The first answer after start(), then only when it changes.
    void onlineChanged(bool online);

private:
    enum class Stage { Idle, Links, Routes };

    void readEvents();
    void readReplies();
    bool request(int type);
    void restartDump();

    int m_events = -1; // subscribed to changes
    int m_dump = -1; // asks for and reads the table
    QSocketNotifier *m_eventNotifier = nullptr;
    QSocketNotifier *m_dumpNotifier = nullptr;
    Stage m_stage = Stage::Idle;
    bool m_again = false; // a change came during a dump: dump again after it
    quint32 m_seq = 0;
    Table m_table;
    int m_reported = -1; // -1 before the first answer
};

} // namespace gantrix::platform
