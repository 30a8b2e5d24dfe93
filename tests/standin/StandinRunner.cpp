#include "StandinRunner.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QProcess>

namespace gantrix::test {

QJsonObject StandinRun::json() const
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(out, &err);
    EXPECT_EQ(err.error, QJsonParseError::NoError) << err.errorString().toStdString() << "\n"
                                                   << out.left(400).toStdString();
    EXPECT_TRUE(doc.isObject()) << out.left(400).toStdString();
    return doc.object();
}

Standin::Standin()
    : m_dir(makeTempDir(QStringLiteral("standin")))
    , m_state(m_dir + QStringLiteral("/state.json"))
    , m_env(QProcessEnvironment::systemEnvironment())
{
    // keys() returns a list of its own, so entries can be removed while looping over it.
    for (const QString &k : m_env.keys()) {
        if (k.startsWith(QLatin1String("GANTRIX_STANDIN_")))
            m_env.remove(k);
    }
    m_env.insert(QStringLiteral("GANTRIX_STANDIN_STATE"), m_state);
}

StandinRun Standin::run(const QStringList &args, std::optional<QByteArray> input, int timeoutMs) const
{
    QProcess p;
    p.setProcessEnvironment(m_env);
    if (!input)
        p.setStandardInputFile(QProcess::nullDevice());
    p.start(standinPath(), args);
    StandinRun r;
    if (!p.waitForStarted(10000))
        return r;
    if (input) {
        p.write(*input);
        p.closeWriteChannel();
    }
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    // A run killed at the time-out counts as a crash exit, so its status is -1.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace gantrix::test
