#include "core/platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>

#include "core/platform/Paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace gantrix::platform {

namespace {

const QByteArray kActivate = QByteArrayLiteral("activate\n");

QString runtimeDirectory()
{
    const QString dir = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!dir.isEmpty() && QDir::isAbsolutePath(dir))
        return QDir::cleanPath(dir);
    return QDir::tempPath();
}

} // namespace

SingleInstance::SingleInstance(QObject *parent)
    : SingleInstance(
        paths::dataDirectory() + QStringLiteral("/app.lock"), defaultSocketPath(paths::dataDirectory()), parent)
{ }

SingleInstance::SingleInstance(QString lockPath, QString socketPath, QObject *parent)
    : QObject(parent)
    , m_lockPath(std::move(lockPath))
    , m_socketPath(std::move(socketPath))
{ }

QString SingleInstance::defaultSocketPath(const QString &dataDirectory)
{
    const QByteArray digest
        = QCryptographicHash::hash(dataDirectory.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return runtimeDirectory() + QStringLiteral("/gantrix-") + QString::fromLatin1(digest) + QStringLiteral(".sock");
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

bool SingleInstance::tryNotifyPrimary()
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(300))
        return false;
    socket.write(kActivate);
    socket.waitForBytesWritten(500);
    // The first instance closes the connection once it has read the request.
    socket.waitForDisconnected(500);
    return true;
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, any socket file left here belongs to a process that is gone.
    QLocalServer::removeServer(socketPath());
    if (!m_server->listen(socketPath()))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *client = m_server->nextPendingConnection()) {
            QPointer<QLocalSocket> guard(client);
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, guard] {
                if (!guard)
                    return;
                if (guard->bytesAvailable() > 256) {
                    guard->abort();
                    return;
                }
                if (!guard->canReadLine())
                    return;
                const bool activate = guard->readLine(64) == kActivate;
                guard->disconnectFromServer();
                if (activate)
                    emit activationRequested();
            });
        }
    });
    return true;
}

SingleInstance::Role SingleInstance::acquire(std::chrono::milliseconds wait)
{
    if (m_lockFd < 0) {
        QDir().mkpath(QFileInfo(m_lockPath).absolutePath());
        m_lockFd = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    }
    QDeadlineTimer deadline(wait);
    for (;;) {
        if (tryNotifyPrimary())
            return Role::Secondary;
        if (m_lockFd < 0) {
            // No usable runtime directory: nothing to coordinate with.
            listen();
            return Role::Primary;
        }
        if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0) {
            // A first instance that cannot listen still owns the lock, so later launches
            // wait for it and then leave rather than start a second copy.
            listen();
            return Role::Primary;
        }
        if (deadline.hasExpired())
            return Role::Secondary; // the first instance holds the lock but does not answer
        QThread::msleep(50);
    }
}

} // namespace gantrix::platform
