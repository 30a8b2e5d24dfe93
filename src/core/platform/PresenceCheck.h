#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QProcess;

namespace gantrix {

struct PresenceResult
{
    bool success = false;
    // Why the check failed, in plain words; empty on success.
    QString message;
};

// Asks the person at the machine to prove it is the account owner (password, fingerprint:
// whatever the desktop's authentication agent offers) before a critical approval.
// Asynchronous: nothing here blocks the caller's thread.
class PresenceCheck : public QObject
{
public:
    using Completion = std::function<void(const PresenceResult &result)>;

    explicit PresenceCheck(QObject *parent = nullptr)
        : QObject(parent)
    { }

    // Whether a check can be offered at all. When false, evaluate() fails (asynchronously).
    virtual bool canEvaluate() const = 0;

    // Starts one check. `done` runs exactly once, later, on this object's thread, unless the
    // check is cancelled first. A check still running is cancelled by a new one. `reason`
    // says what is being confirmed; an agent that cannot show our text shows its own.
    virtual void evaluate(const QString &reason, Completion done) = 0;

    // Abandons the running check, if any; its completion never runs.
    virtual void cancel() = 0;

    // The platform's check: polkit here.
    static std::unique_ptr<PresenceCheck> createDefault(QObject *parent = nullptr);
};

// polkit: `pkcheck --allow-user-interaction` on our own action, whose default is auth_self
// (the user's own password, or what the agent offers instead). Without pkcheck or without
// our installed action the check is unavailable, and evaluate() fails.
class PolkitPresenceCheck : public PresenceCheck
{
public:
    static constexpr const char *kActionId = "io.gantrix.approve-critical";

    struct Config
    {
        // Empty: found on PATH.
        QString pkcheckProgram;
        QString actionId = QString::fromLatin1(kActionId);
        // Where polkit reads action files; empty: the system's folder.
        QStringList actionDirectories;
        // The process polkit asks about; 0: this process.
        qint64 pid = 0;
    };

    explicit PolkitPresenceCheck(QObject *parent = nullptr);
    explicit PolkitPresenceCheck(Config config, QObject *parent = nullptr);
    ~PolkitPresenceCheck() override;

    bool canEvaluate() const override;
    void evaluate(const QString &reason, Completion done) override;
    void cancel() override;

    // The arguments given to pkcheck for one check.
    QStringList arguments() const;

private:
    QString program() const;
    void finish(const PresenceResult &result);

    Config m_config;
    QPointer<QProcess> m_process;
    Completion m_done;
    quint64 m_generation = 0;
};

} // namespace gantrix
