#pragma once

#include <QObject>
#include <QString>

#include "core/platform/PrivateSocket.h"

#include <chrono>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace gantrix::platform {

// One running application per data directory. The first process takes an exclusive lock in
// the data directory (where the approval socket lives, whatever runtime directory a launch
// was given) and listens on a local socket in the runtime directory; a later launch finds
// the socket, asks the first one to bring its window forward, and exits before it starts
// anything of its own (above all, before it could touch the approval socket).
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Role {
        Primary, // this process is the one; activation requests arrive as a signal
        Secondary, // another one runs (and was asked to come forward): exit now
    };

    // The application's: the lock in the data directory, the socket in the runtime directory
    // under a name derived from the data directory.
    explicit SingleInstance(QObject *parent = nullptr);
    SingleInstance(QString lockPath, QString socketPath, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Decides the role, waiting at most `wait` for a starting first instance to listen.
    Role acquire(std::chrono::milliseconds wait = std::chrono::milliseconds(3000));

    QString socketPath() const { return m_socketPath; }
    QString lockPath() const { return m_lockPath; }

    // Where the application's socket goes for a data directory.
    static QString defaultSocketPath(const QString &dataDirectory);

signals:
    // A second launch asked this (first) instance to show itself.
    void activationRequested();

private:
    // A connection that has not yet sent its line.
    struct Client
    {
        int fd = -1;
        QSocketNotifier *notifier = nullptr;
        QByteArray received;
    };

    bool tryNotifyPrimary();
    bool listen();
    void acceptClients();
    void readClient(int fd);
    void dropClient(int fd);
    void closeServer();

    QString m_lockPath;
    QString m_socketPath;
    int m_lockFd = -1;
    int m_serverFd = -1;
    QSocketNotifier *m_serverNotifier = nullptr;
    std::vector<Client> m_clients;
    // The socket file this process bound (device, inode): the only one it removes.
    std::optional<SocketFileId> m_boundFile;
};

} // namespace gantrix::platform
