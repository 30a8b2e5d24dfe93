#pragma once

#include <QObject>
#include <QString>

#include <chrono>

class QLocalServer;

namespace gantrix::platform {

// One running application per data directory. The first process takes an exclusive lock
// in the runtime directory and listens on a local socket beside it; a later launch finds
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

    // key distinguishes unrelated copies: the data directory's path by default.
    explicit SingleInstance(const QString &key = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Decides the role, waiting at most `wait` for a starting first instance to listen.
    Role acquire(std::chrono::milliseconds wait = std::chrono::milliseconds(3000));

    QString socketPath() const { return m_base + QStringLiteral(".sock"); }
    QString lockPath() const { return m_base + QStringLiteral(".lock"); }

signals:
    // A second launch asked this (first) instance to show itself.
    void activationRequested();

private:
    bool tryNotifyPrimary();
    bool listen();

    QString m_base;
    int m_lockFd = -1;
    QLocalServer *m_server = nullptr;
};

} // namespace gantrix::platform
