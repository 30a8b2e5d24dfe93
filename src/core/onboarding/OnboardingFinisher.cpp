#include "core/onboarding/OnboardingFinisher.h"

#include "core/store/AppState.h"
#include "core/engine/EngineBridge.h"
#include "core/engine/EngineError.h"
#include "core/onboarding/OnboardingRules.h"

#include <QFutureWatcher>

#include <exception>

namespace gantrix {

namespace {

QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EngineError &e) {
        return e.message;
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) { }
    return QStringLiteral("Unknown error");
}

// Runs `done` on this thread with the error text, empty on success. A watcher parented to
// `context` goes with it, so nothing runs once the finisher is gone.
template <typename T> void onFinished(QFuture<T> future, QObject *context, std::function<void(QString)> done)
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
        QString error;
        QFuture<T> f = watcher->future();
        // A failed run also reads as cancelled; its error, rethrown here, carries the engine's
        // own message, so it is asked for first.
        try {
            f.waitForFinished();
            if (f.isCanceled() && f.resultCount() == 0)
                error = QStringLiteral("The engine run was cancelled");
        } catch (...) {
            error = describe(std::current_exception());
        }
        watcher->deleteLater();
        done(error);
    });
    watcher->setFuture(future);
}

} // namespace

struct OnboardingFinisher::Run
{
    FinishPlan plan;
    std::optional<QString> root;
    int next = 0;
    int connected = 0;
    std::optional<QString> policyError;
    QStringList failedAgents;
};

OnboardingFinisher::OnboardingFinisher(AppState &state, EngineBridge *engine, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_engine(engine)
{ }

OnboardingFinisher::~OnboardingFinisher() = default;

void OnboardingFinisher::start(FinishPlan plan)
{
    if (m_run)
        return;
    m_run = std::make_unique<Run>();
    m_run->plan = std::move(plan);
    emit runningChanged(true);
    if (!m_state.servicesEnabled() || !m_engine) {
        m_state.setShowOnboarding(false);
        end();
        return;
    }
    sendPolicy();
}

void OnboardingFinisher::sendPolicy()
{
    onFinished(m_engine->updatePolicy(m_run->plan.policyArguments), this, [this](const QString &error) {
        if (!error.isEmpty())
            m_run->policyError = error;
        // The root is the store's policy as it stands now, before the refresh below.
        const QList<QString> roots = m_state.policy().allowedRoots;
        if (!roots.isEmpty())
            m_run->root = roots.constFirst();
        enableNext();
    });
}

void OnboardingFinisher::enableNext()
{
    if (m_run->next >= m_run->plan.agentIds.size()) {
        complete();
        return;
    }
    const QString id = m_run->plan.agentIds.at(m_run->next++);
    // The install defaults are read again before each agent: the user may flip them meanwhile.
    onFinished(m_engine->enableAgent(id, m_state.installWithRules(), !m_state.installHooks(), m_run->root), this,
        [this, id](const QString &error) {
            if (error.isEmpty())
                ++m_run->connected;
            else
                m_run->failedAgents.append(id);
            enableNext();
        });
}

void OnboardingFinisher::complete()
{
    AppPreferences prefs = m_state.preferences();
    prefs.hasCompletedOnboarding = true;
    m_state.setPreferences(prefs);
    m_state.savePreferences();
    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_state.visit(CommandTab::Overview);
        m_state.setShowOnboarding(false);
        const Run &run = *m_run;
        QStringList failures;
        if (run.policyError)
            failures.append(QStringLiteral("the policy update failed (") + *run.policyError + QLatin1Char(')'));
        if (!run.failedAgents.isEmpty())
            failures.append(QStringLiteral("could not connect ") + run.failedAgents.join(QStringLiteral(", ")));
        if (failures.isEmpty())
            m_state.showToast(onboarding::closingToast(run.plan.mode, run.connected),
                onboarding::closingAccent(run.plan.mode, run.connected));
        else
            m_state.showToast(QStringLiteral("Setup finished with errors: ") + failures.join(QStringLiteral("; ")),
                ToastAccent::crimson);
        end();
    });
    watcher->setFuture(m_state.refresh(true, true));
}

void OnboardingFinisher::end()
{
    m_run.reset();
    emit runningChanged(false);
}

} // namespace gantrix
