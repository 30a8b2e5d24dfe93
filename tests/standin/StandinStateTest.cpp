#include "StandinRunner.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <memory>

using namespace gantrix::test;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TEST(StandinState, ConcurrentChangesAreAllKept)
{
    Standin engine;
    ASSERT_EQ(engine.run({"status", "--json"}).status, 0); // the demo state exists before the race
    // Standin::run() blocks until its child ends, so overlapping runs need processes started by
    // hand. They get the same state path as the engine object, or the last status would look at
    // another file.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("GANTRIX_STANDIN_STATE", engine.statePath());
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < 8; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(standinPath(),
            {"vault", "set", "--name", QString("race-%1").arg(i), "--env", QString("RACE_%1").arg(i), "--value-stdin",
                "--json"});
        ASSERT_TRUE(p->waitForStarted());
        p->write("value");
        p->closeWriteChannel();
        runs.push_back(std::move(p));
    }
    // Waiting starts only after all eight children have been launched and fed, which lets their
    // changes overlap.
    for (auto &p : runs) {
        ASSERT_TRUE(p->waitForFinished(30000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    // A lost update shows here: if two runs read the same old state and each wrote it back whole,
    // one of the two names would be missing.
    QSet<QString> names;
    for (const QJsonValue &v : engine.run({"status", "--json"}).json().value("vault_secrets").toArray())
        names.insert(v.toObject().value("name").toString());
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(names.contains(QString("race-%1").arg(i))) << i;
}

TEST(StandinState, ACorruptStateFileIsReportedAndLeftAlone)
{
    Standin engine;
    writeFile(engine.statePath(), "{\"policy\": {\"mode\": ");
    // One command reads the state and the other changes it; neither may replace the broken file
    // with a new one.
    for (const QStringList &args :
        std::vector<QStringList>{{"status", "--json"}, {"policy", "set", "--mode", "strict"}}) {
        const StandinRun r = engine.run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.contains("state")) << r.err.toStdString();
    }
    EXPECT_EQ(readFile(engine.statePath()), "{\"policy\": {\"mode\": ");
}

// A demo state left alone for days still shows activity in the short windows.
TEST(StandinState, OldDemoTimesMoveForwardWithTheClock)
{
    Standin engine;
    const quint64 day = 86400000ull;
    const QJsonObject fresh = engine.run({"status", "--window", "24h", "--json"}).json();
    const quint64 events = quint64(fresh.value("snapshot").toObject().value("filtered_events").toInteger());
    ASSERT_GT(events, 0u);

    QJsonObject state = QJsonDocument::fromJson(readFile(engine.statePath())).object();
    const quint64 clock = quint64(state.value("clock_ms").toInteger());
    // The clock and the first column of each metrics row go back by the same 3 days (259200000
    // ms), so the distance between them stays the same. Without the engine moving them forward,
    // those rows would be too old for the 24h window.
    state.insert("clock_ms", qint64(clock - 3 * day));
    QJsonArray metrics = state.value("metrics").toArray();
    for (qsizetype i = 0; i < metrics.size(); ++i) {
        QJsonArray row = metrics.at(i).toArray();
        row[0] = qint64(quint64(row.at(0).toInteger()) - 3 * day);
        metrics[i] = row;
    }
    state.insert("metrics", metrics);
    writeFile(engine.statePath(), QJsonDocument(state).toJson());

    const QJsonObject later = engine.run({"status", "--window", "24h", "--json"}).json();
    EXPECT_EQ(quint64(later.value("snapshot").toObject().value("filtered_events").toInteger()), events);
}

} // namespace
