// Every engine action: its toast text and colour, and whether and when it refreshes, on
// success and on failure, against the stand-in engine.
#include "support/StoreFixture.h"

#include "core/approval/ApprovalSocketServer.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>

using namespace gantrix;
using namespace gantrix::test;
using namespace std::chrono_literals;

namespace {

// Says where the refresh falls relative to the toast. With after, the toast is already up when the
// new status arrives; with before, the status arrives first and the toast follows.
enum class Refreshes { no, after, before };

// One row of the action table, used by both the success and the failure test, so a new action
// added to the table is covered both ways.
struct ActionCase
{
    const char *name;
    // The folder argument is the fixture's own directory; actions that take no folder ignore it.
    std::function<void(AppState &, const QString &dir)> act;
    QString command; // leading words of the engine command it runs
    std::function<bool(const QString &)> toastMatches; // success toast; null: none
    // Colour of the success toast; it is not looked at when toastMatches is null, and failures are
    // crimson whatever it says.
    ToastAccent accent;
    Refreshes refreshes;
    // Empty when the engine's message stands alone: a failed doctor toasts "boom", a failed
    // snapshot "Snapshot failed: boom".
    QString failurePrefix; // before the engine's message on failure
    // What a success leaves in the store beyond its toast; null: nothing to look at.
    std::function<bool(const AppState &)> result = nullptr;
};

// The text is captured by value because the returned function outlives the temporary string it was
// built from.
std::function<bool(const QString &)> is(const QString &text)
{
    return [text](const QString &t) { return t == text; };
}

std::function<bool(const QString &)> startsWith(const QString &text)
{
    return [text](const QString &t) { return t.startsWith(text); };
}

// Fixture whose store has finished starting up and holds a status, which the tests below
// dereference without checking.
class Actions : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        makeStore();
        waitForStartup();
        // A fatal failure here makes GoogleTest skip the test body, so no test goes on to read an
        // absent status.
        ASSERT_TRUE(store->status().has_value());
    }

    // Runs one action to its end: its engine command, and the refresh when it has one.
    void runToEnd(const ActionCase &c, bool expectRefresh)
    {
        // A toast left by the previous action would satisfy the wait below before this action had
        // shown its own.
        store->seed().setToastText(std::nullopt);
        // The spy is attached before the action starts, so a refresh that ends early is still
        // counted.
        QSignalSpy refreshed(store.get(), &AppState::refreshEnded);
        c.act(*store, dir());
        ASSERT_TRUE(pumpUntil([&] { return countRuns(c.command) == 1; })) << "no engine run";
        if (expectRefresh) {
            ASSERT_TRUE(pumpUntil([&] { return refreshed.size() == 1; })) << "no refresh";
        }
        // Finished means that no busy marker is set and that the expected toast or result is
        // there. The pricing preset has neither, so for it the refresh awaited above is the sign
        // of completion.
        ASSERT_TRUE(pumpUntil([&] {
            return !store->isRunningDoctor() && !store->rewindingCheckpointId() && !store->busyMcpServerId()
                && (!c.toastMatches || store->toastText().has_value()) && (!c.result || c.result(*store));
        })) << "did not finish";
        ASSERT_TRUE(settle());
    }
};

QList<ActionCase> actionCases(const GantrixStatusPayload &status)
{
    // value(0) yields a default-constructed record if the list is empty, where first() would be
    // undefined.
    const AgentDetail agent = status.agentDetails.value(0);
    const CheckpointRecord checkpoint = status.checkpoints.value(0);
    const DiscoveredMcpServer server = status.mcpServers.value(0);
    // Some arguments carry padding to show that they are trimmed: the diff asked for as an id with
    // spaces and a newline must be filed under the bare id, and " DEMO_TOKEN " must read
    // DEMO_TOKEN in the toast.
    return {
        {"set mode", [](AppState &s, const QString &) { s.setMode(ProtectionMode::strict); }, "policy set",
            is("Mode switched to Strict"), ToastAccent::warningDot, Refreshes::before, ""},
        {"toggle on",
            [](AppState &s, const QString &) { s.updateToggle(PolicyFlag::guardForcePush, true, "Force-push guard"); },
            "policy set", is("Force-push guard enabled"), ToastAccent::emerald, Refreshes::before, ""},
        {"toggle off",
            [](AppState &s, const QString &) {
                // The label given here comes back in the toast: with false it reads "Secret
                // redaction disabled" in slate, while switching a flag on uses "enabled" in
                // emerald.
                s.updateToggle(PolicyFlag::secretRedaction, false, "Secret redaction");
            },
            "policy set", is("Secret redaction disabled"), ToastAccent::slate, Refreshes::before, ""},
        {"pricing preset", [](AppState &s, const QString &) { s.setPricingPreset("all-tools"); }, "policy set", nullptr,
            ToastAccent::emerald, Refreshes::before, ""},
        {"add root", [](AppState &s, const QString &dir) { s.addAllowedRoot(dir); }, "policy set",
            is("Added workspace fence root"), ToastAccent::emerald, Refreshes::before, ""},
        {"remove root", [](AppState &s, const QString &dir) { s.removeAllowedRoot(dir); }, "policy set",
            is("Removed workspace root"), ToastAccent::slate, Refreshes::before, ""},
        {"enable agent", [agent](AppState &s, const QString &) { s.toggleAgent(agent, true); }, "agent enable",
            is("Connected " + agent.name + " to corvantix (backup saved)"), ToastAccent::emerald, Refreshes::after,
            "Failed: "},
        {"disable agent", [agent](AppState &s, const QString &) { s.toggleAgent(agent, false); }, "agent disable",
            is("Disconnected " + agent.name), ToastAccent::slate, Refreshes::after, "Failed: "},
        {"doctor", [](AppState &s, const QString &) { s.runDoctorBenchmark(); }, "doctor",
            [](const QString &t) {
                // "Benchmark complete in <total_ms> ms", the number as a plain integer.
                static const QRegularExpression shape(QStringLiteral("^Benchmark complete in [0-9]+ ms$"));
                // The pattern is anchored at both ends, so "in 12 ms" matches and "in 12.5 ms"
                // does not.
                return shape.match(t).hasMatch();
            },
            ToastAccent::emerald, Refreshes::no, "", [](const AppState &s) { return s.doctorReport().has_value(); }},
        {"redact", [](AppState &s, const QString &) { s.loadSampleSecretLeak(); }, "redact", nullptr,
            ToastAccent::emerald, Refreshes::no, "", [](const AppState &s) { return s.redactReport().has_value(); }},
        {"diff", [checkpoint](AppState &s, const QString &) { s.loadCheckpointDiff("  " + checkpoint.id + "\n"); },
            "checkpoint diff", nullptr, ToastAccent::emerald, Refreshes::no,
            "Diff failed: ", [id = checkpoint.id](const AppState &s) { return s.checkpointDiffs().contains(id); }},
        {"snapshot", [](AppState &s, const QString &dir) { s.createManualCheckpoint(dir); }, "checkpoint create",
            startsWith("Captured "), ToastAccent::emerald, Refreshes::before, "Snapshot failed: "},
        {"rewind", [checkpoint](AppState &s, const QString &) { s.rewindCheckpoint(checkpoint); }, "checkpoint rewind",
            startsWith("Rewound " + checkpoint.project), ToastAccent::emerald, Refreshes::before, "Rewind failed: "},
        {"vault set", [](AppState &s, const QString &) { s.addVaultSecret(" demo ", " DEMO_TOKEN ", " s3cret "); },
            "vault set", is("Saved DEMO_TOKEN to the keyring"), ToastAccent::emerald, Refreshes::before,
            "Keyring error: "},
        {"vault delete", [](AppState &s, const QString &) { s.deleteVaultSecret(" demo "); }, "vault delete",
            is("Removed demo from the keyring"), ToastAccent::slate, Refreshes::before, "Delete failed: "},
        {"wrap", [server](AppState &s, const QString &) { s.toggleMcpProxy(server, true); }, "mcp-servers wrap",
            is("Proxying " + server.serverName + " in " + server.agentName), ToastAccent::emerald, Refreshes::before,
            "MCP proxy failed: "},
        {"unwrap", [server](AppState &s, const QString &) { s.toggleMcpProxy(server, false); }, "mcp-servers unwrap",
            is("Unwrapped " + server.serverName + " in " + server.agentName), ToastAccent::slate, Refreshes::before,
            "MCP proxy failed: "},
        {"repo policy", [](AppState &s, const QString &dir) { s.initRepoPolicy(dir); }, "policy init-repo",
            startsWith("Created ~/"), ToastAccent::emerald, Refreshes::before, "Team policy error: "},
    };
}

} // namespace

// Runs every action on one store, one after another, and samples the toast when the refreshed
// status arrives to tell which of the two came first.
TEST_F(Actions, SucceedWithTheirToastColourAndRefreshOrder)
{
    for (const ActionCase &c : actionCases(*store->status())) {
        SCOPED_TRACE(c.name);
        clearLog();
        // What the toast said at the moment the refreshed status arrived.
        std::optional<QString> toastAtStatus;
        // A separate flag is needed because an empty toastAtStatus is also a real answer: the
        // status came while no toast was up.
        bool sawStatus = false;
        const auto conn = QObject::connect(store.get(), &AppState::statusChanged, [&] {
            sawStatus = true;
            toastAtStatus = store->toastText();
        });
        runToEnd(c, c.refreshes != Refreshes::no);
        // The slot refers to locals of this pass, so it must be gone before the next pass begins.
        QObject::disconnect(conn);

        const QStringList names = commandNames();
        ASSERT_FALSE(names.isEmpty());
        EXPECT_EQ(names.count(c.command), 1);
        // Exactly one status run is allowed, so an action that refreshed twice fails as surely as
        // one that did not refresh.
        EXPECT_EQ(names.count("status"), c.refreshes == Refreshes::no ? 0 : 1) << names.join(", ").toStdString();
        if (c.toastMatches) {
            ASSERT_TRUE(store->toastText().has_value());
            EXPECT_TRUE(c.toastMatches(*store->toastText())) << store->toastText()->toStdString();
            EXPECT_EQ(store->toastAccent(), c.accent);
        } else {
            EXPECT_FALSE(store->toastText().has_value());
        }
        if (c.refreshes == Refreshes::after) {
            // For the agent toggles the toast seen when the status arrived is already the final
            // one.
            EXPECT_TRUE(sawStatus);
            EXPECT_EQ(toastAtStatus, store->toastText()) << "the toast comes before the refresh";
        } else if (c.refreshes == Refreshes::before && c.toastMatches) {
            // Here runToEnd() had emptied the toast, so at the time of the status it still differs
            // from the final text. Actions without a success toast have nothing to compare and are
            // left out.
            EXPECT_TRUE(sawStatus);
            EXPECT_NE(toastAtStatus, store->toastText()) << "the toast follows the refresh";
        }
    }
}

// Makes each action's engine run exit with 4 and "boom" on stderr, then checks the toast, the log
// and the busy markers.
TEST_F(Actions, FailuresToastTheEngineMessageInCrimsonAndDoNotRefresh)
{
    for (const ActionCase &c : actionCases(*store->status())) {
        SCOPED_TRACE(c.name);
        clearLog();
        StandinKnobs knobs;
        knobs.set("GANTRIX_STANDIN_EXIT", "4").set("GANTRIX_STANDIN_STDERR", "boom\n");
        // The fault is limited to the action's own command, so an unwanted status run would
        // succeed as usual and show up in the log.
        knobs.set("GANTRIX_STANDIN_FAULT_ONLY", c.command.toUtf8());
        store->seed().setToastText(std::nullopt);
        c.act(*store, dir());
        ASSERT_TRUE(pumpUntil([&] { return store->toastText().has_value(); }));
        ASSERT_TRUE(settle());
        // Stderr was "boom" with a newline; the toast carries it without the newline. Actions that
        // are silent on success speak up here too.
        EXPECT_EQ(store->toastText(), c.failurePrefix + "boom");
        EXPECT_EQ(store->toastAccent(), ToastAccent::crimson);
        // The whole log is compared, so this also proves that no refresh followed.
        EXPECT_EQ(commandNames(), QStringList{c.command});
        // A marker left set after a failure would block the next action of its kind.
        EXPECT_FALSE(store->isRunningDoctor());
        EXPECT_FALSE(store->rewindingCheckpointId().has_value());
        EXPECT_FALSE(store->busyMcpServerId().has_value());
    }
}

// The doctor, rewind and proxy actions each hold one marker for their kind; a second call while it
// is set is dropped, even when it names another target.
TEST_F(Actions, GuardedActionsRunOneAtATime)
{
    const GantrixStatusPayload status = *store->status();
    // first() must not be called on an empty list, so the lists are checked before it is.
    ASSERT_GE(status.checkpoints.size(), 1);
    ASSERT_GE(status.mcpServers.size(), 1);
    clearLog();
    StandinKnobs knobs;
    knobs.set("GANTRIX_STANDIN_DELAY_MS", "300");
    store->runDoctorBenchmark();
    store->runDoctorBenchmark();
    store->rewindCheckpoint(status.checkpoints.first());
    // The same checkpoint under another id, to show that the guard covers every rewind and not
    // just a repeat of the same one.
    CheckpointRecord other = status.checkpoints.first();
    other.id = "another";
    store->rewindCheckpoint(other);
    store->toggleMcpProxy(status.mcpServers.first(), true);
    DiscoveredMcpServer otherServer = status.mcpServers.first();
    otherServer.id = "another";
    store->toggleMcpProxy(otherServer, true);
    EXPECT_TRUE(store->isRunningDoctor());
    // The marker still names the first target: the refused call has not overwritten it.
    EXPECT_EQ(store->rewindingCheckpointId(), status.checkpoints.first().id);
    EXPECT_EQ(store->busyMcpServerId(), status.mcpServers.first().id);
    ASSERT_TRUE(pumpUntil(
        [&] { return !store->isRunningDoctor() && !store->rewindingCheckpointId() && !store->busyMcpServerId(); }));
    // Two calls of each kind were made, and only one engine run of each may be in the log.
    EXPECT_EQ(countRuns("doctor"), 1);
    EXPECT_EQ(countRuns("checkpoint rewind"), 1);
    EXPECT_EQ(countRuns("mcp-servers wrap"), 1);
}

// A hung read is stopped at its limit and clears its marker. A hung change is never stopped: the
// caller hears at the limit that it goes on, and its marker stays set until that engine has
// really ended, so no second run of its kind starts beside it; status reads still run meanwhile.
TEST_F(Actions, AHungChangeStaysBusyUntilItsEngineEnds)
{
    // The time limit is a bridge property, so this test builds its own store.
    store.reset();
    bridge.reset();
    // Set between dropping the old pair and makeStore(), so that the new bridge is the one that
    // gets the short limit.
    timeLimit = 500ms;
    makeStore();
    waitForStartup();
    const GantrixStatusPayload status = *store->status();
    ASSERT_GE(status.checkpoints.size(), 2);
    QStringList toasts;
    // Each toast replaces the last, so they are collected here; several arrive close together and
    // all of them have to be counted. A cleared toast is skipped.
    QObject::connect(store.get(), &AppState::toastTextChanged, [&] {
        if (store->toastText())
            toasts.append(*store->toastText());
    });
    clearLog();
    StandinKnobs knobs;
    // The doctor is the read among the hung commands and the other three are changes. Status is
    // not listed, so refreshes still get their answer.
    knobs.set("GANTRIX_STANDIN_HANG", "1")
        .set("GANTRIX_STANDIN_FAULT_ONLY", "doctor,checkpoint rewind,mcp-servers,policy set");
    store->runDoctorBenchmark();
    store->rewindCheckpoint(status.checkpoints.value(0));
    store->toggleMcpProxy(status.mcpServers.value(0), false);
    store->setMode(ProtectionMode::strict);
    // A policy change in flight is filed under its option, with the value that was asked for.
    EXPECT_EQ(store->policyChangesInFlight(), (QMap<QString, QString>{{"--mode", "strict"}}));
    // Counts the toasts that announce a change still going. The doctor is stopped at its limit
    // instead, so three are due: the rewind, the unwrap and the mode.
    const auto goesOn = [&] { return toasts.filter("; it goes on and finishes on its own.").size(); };
    ASSERT_TRUE(pumpUntil([&] { return !store->isRunningDoctor() && goesOn() == 3; }, 30s))
        << toasts.join("\n").toStdString();
    EXPECT_TRUE(toasts.contains("Rewind failed: The engine has not finished \"checkpoint rewind\" within 500 ms; it "
                                "goes on and finishes on its own."));

    ASSERT_TRUE(settle(3)) << "only the three hung runs go on";
    // The callers have been told by now, yet all three markers stand, because the engines behind
    // them are still alive.
    EXPECT_EQ(store->rewindingCheckpointId(), status.checkpoints.value(0).id);
    EXPECT_EQ(store->busyMcpServerId(), status.mcpServers.value(0).id);
    EXPECT_EQ(store->policyChangesInFlight().value("--mode"), "strict");
    // Another checkpoint and the opposite direction for the same server: both must be refused, as
    // the counts further down confirm.
    store->rewindCheckpoint(status.checkpoints.value(1));
    store->toggleMcpProxy(status.mcpServers.value(0), true);
    // The calls alternate strict, paused, strict, paused, strict, so neither the value in flight
    // nor a different one gets a second mode change started.
    for (int i = 0; i < 5; ++i)
        store->setMode(i % 2 ? ProtectionMode::paused : ProtectionMode::strict);
    EXPECT_EQ(store->toastText(), "Still switching the protection mode; try again when the engine has finished.");
    EXPECT_EQ(store->toastAccent(), ToastAccent::amber);
    // A different setting is not held up by the mode change, and Ctrl+R's refresh runs beside
    // the hung engines.
    knobs.set("GANTRIX_STANDIN_FAULT_ONLY", "doctor,checkpoint rewind,mcp-servers,policy set --mode");
    // The hang now covers only "policy set --mode", so this toggle's policy set runs to its end
    // and toasts while the mode change still hangs.
    store->updateToggle(PolicyFlag::guardForcePush, false, "Force-push guard");
    ASSERT_TRUE(pumpUntil([&] { return toasts.contains("Force-push guard disabled"); }));
    // One run is the hung mode change and the other this toggle; the five refused calls added
    // none.
    EXPECT_EQ(countRuns("policy set"), 2);
    // The toggle has already brought a status run of its own, so the refresh is measured against
    // this count and not against zero.
    const int statusRuns = countRuns("status");
    store->refresh(false, true);
    ASSERT_TRUE(pumpUntil([&] { return countRuns("status") > statusRuns && !store->isRefreshing(); }));
    EXPECT_FALSE(store->statusUnavailable());
    EXPECT_EQ(countRuns("checkpoint rewind"), 1);
    // The hung run is an unwrap and the refused call was a wrap, so the two are added up to catch
    // either one starting.
    EXPECT_EQ(countRuns("mcp-servers unwrap") + countRuns("mcp-servers wrap"), 1);

    // This test ends the engines it started; their ends then clear the markers.
    ASSERT_TRUE(endChildren());
    ASSERT_TRUE(pumpUntil([&] {
        return !store->rewindingCheckpointId() && !store->busyMcpServerId() && store->policyChangesInFlight().isEmpty();
    }));
}

// While a change runs, the same change again (the same agent, folder, secret or setting) is
// refused with a plain-words toast instead of starting a second engine beside it; another
// target is not held up.
TEST_F(Actions, TheSameChangeAgainIsRefusedWhileItsRunGoes)
{
    const GantrixStatusPayload status = *store->status();
    const AgentDetail agent = status.agentDetails.value(0);
    const AgentDetail other = status.agentDetails.value(1);
    const QString folder = dir() + "/work";
    // The snapshot and the repo policy both work on this folder, so it has to exist before they
    // run.
    QDir().mkpath(folder);
    struct Case
    {
        const char *name;
        std::function<void(AppState &)> act;
        QString command;
        // The first part of the refusal; the ending shared by all of them is added where it is
        // compared.
        QString busy;
        QString done; // how its own success toast begins
    };
    // Several rows hold references to the locals above, so the table must not outlive this test
    // body.
    const Case cases[] = {
        {"agent", [&](AppState &s) { s.toggleAgent(agent, false); }, "agent disable",
            "Still disconnecting " + agent.name, "Disconnected "},
        {"snapshot", [&](AppState &s) { s.createManualCheckpoint(folder); }, "checkpoint create",
            "Still taking a snapshot of this folder", "Captured "},
        {"vault set", [](AppState &s) { s.addVaultSecret("demo", "DEMO", "v"); }, "vault set",
            "Still the last change to demo", "Saved DEMO"},
        {"repo policy", [&](AppState &s) { s.initRepoPolicy(folder); }, "policy init-repo",
            "Still creating this folder's team policy", "Created "},
        {"toggle", [](AppState &s) { s.updateToggle(PolicyFlag::guardPipeToShell, false, "Pipe guard"); }, "policy set",
            "Still changing Pipe guard", "Pipe guard disabled"},
    };
    QStringList toasts;
    QObject::connect(store.get(), &AppState::toastTextChanged, [&] {
        if (store->toastText())
            toasts.append(*store->toastText());
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearLog();
        // finished() counts over this list, so successes from the previous case must not remain in
        // it.
        toasts.clear();
        StandinKnobs knobs;
        // The delay applies only to the command under test, which keeps its run open long enough
        // for the repeat while refreshes stay quick.
        knobs.set("GANTRIX_STANDIN_DELAY_MS", "1500").set("GANTRIX_STANDIN_FAULT_ONLY", c.command.toUtf8());
        // Counts completed runs by their success toast; the refusal that comes in between begins
        // differently and is not counted.
        const auto finished = [&] {
            return int(
                std::count_if(toasts.begin(), toasts.end(), [&](const QString &t) { return t.startsWith(c.done); }));
        };
        // The first call starts the engine and the second is refused at once: its toast is read
        // below without the event loop having run.
        c.act(*store);
        c.act(*store);
        EXPECT_EQ(store->toastText(), c.busy + "; try again when the engine has finished.");
        EXPECT_EQ(store->toastAccent(), ToastAccent::amber);
        ASSERT_TRUE(pumpUntil([&] { return finished() == 1; })) << toasts.join("|").toStdString();
        EXPECT_EQ(countRuns(c.command), 1);
        // Once it has ended, the same change runs again.
        c.act(*store);
        // A second success shows that the refusal lasts only as long as the run.
        ASSERT_TRUE(pumpUntil([&] { return finished() == 2; })) << toasts.join("|").toStdString();
        EXPECT_EQ(countRuns(c.command), 2);
        // An agent's toast comes before its refresh, so the refresh has to end here or its run
        // could land in the next case's log.
        ASSERT_TRUE(pumpUntil([&] { return !store->isRefreshInFlight(); }));
    }
    // Two agents flip at once, each its own run.
    clearLog();
    StandinKnobs knobs;
    knobs.set("GANTRIX_STANDIN_DELAY_MS", "300").set("GANTRIX_STANDIN_FAULT_ONLY", "agent disable");
    store->toggleAgent(agent, false);
    store->toggleAgent(other, false);
    ASSERT_TRUE(pumpUntil([&] { return countRuns("agent disable") == 2; }));
    // The list was last cleared for the toggle case, whose toasts speak of Pipe guard, so both
    // "Disconnected" toasts come from these two runs.
    ASSERT_TRUE(pumpUntil([&] { return toasts.filter("Disconnected ").size() >= 2 && !store->isRefreshInFlight(); }));
}

// A snapshot is of the folder exactly as chosen: "proj b " is not its sibling "proj b".
TEST_F(Actions, ASnapshotTakesTheFolderExactlyAsChosen)
{
    // Two siblings are made that differ only in the trailing space, so a trimmed path would still
    // be a valid folder, but the wrong one.
    const QString chosen = dir() + "/proj b ";
    QDir().mkpath(chosen);
    QDir().mkpath(dir() + "/proj b");
    // Only the chosen folder gets a file, so the "1 file" in the toast tells which of the two was
    // captured.
    QFile f(chosen + "/only-here.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    clearLog();
    store->seed().setToastText(std::nullopt);
    store->createManualCheckpoint(chosen);
    ASSERT_TRUE(pumpUntil([&] { return store->toastText().has_value(); }));
    // The folder is passed as one argument with its trailing space intact.
    EXPECT_EQ(runOf("checkpoint create"),
        (QStringList{
            "checkpoint", "create", "--cwd", chosen, "--cmd", "Manual snapshot", "--client", "gantrix-app", "--json"}));
    // Of the two spaces before the bracket, the first belongs to the folder's name and the second
    // separates it from the count.
    EXPECT_EQ(store->toastText(), "Captured proj b  (1 file · snapshot)");
}

// A record reply the store cannot read fails the action: the store keeps what it had, no
// refresh follows, and the busy marker is cleared. (The proxy toggle's reply is free text.)
TEST_F(Actions, AMalformedReplyChangesNothingButClearsTheBusyMarker)
{
    const GantrixStatusPayload status = *store->status();
    const CheckpointRecord checkpoint = status.checkpoints.value(0);
    // A diff is loaded first so that there is something a badly handled rewind could lose.
    store->loadCheckpointDiff(checkpoint.id);
    ASSERT_TRUE(pumpUntil([&] { return store->checkpointDiffs().contains(checkpoint.id); }));
    for (const char *output : {"garbage", "truncated", "empty"}) {
        SCOPED_TRACE(output);
        clearLog();
        const auto diffs = store->checkpointDiffs();
        StandinKnobs knobs;
        // With no command named, the bad output applies to every engine run, the doctor's and the
        // rewind's included.
        knobs.set("GANTRIX_STANDIN_OUTPUT", output);
        store->seed().setToastText(std::nullopt);
        store->runDoctorBenchmark();
        store->rewindCheckpoint(checkpoint);
        ASSERT_TRUE(pumpUntil([&] { return !store->isRunningDoctor() && !store->rewindingCheckpointId(); }));
        ASSERT_TRUE(settle());
        EXPECT_EQ(store->toastAccent(), ToastAccent::crimson);
        EXPECT_FALSE(store->doctorReport().has_value());
        EXPECT_EQ(store->checkpointDiffs(), diffs) << "a failed rewind keeps the diff";
        // A rewind refreshes when it succeeds, so a status run here would mean that the unreadable
        // reply had passed for a success.
        EXPECT_EQ(countRuns("status"), 0);
    }
}

TEST_F(Actions, BlankArgumentsDoNothing)
{
    clearLog();
    store->seed().setToastText(std::nullopt);
    // A null string and one made of whitespace must both count as blank.
    for (const QString &blank : {QString(), QStringLiteral("  \n\t ")}) {
        store->loadCheckpointDiff(blank);
        store->createManualCheckpoint(blank);
        store->deleteVaultSecret(blank);
        store->initRepoPolicy(blank);
    }
    ASSERT_TRUE(settle());
    // The log was cleared above, so its absence means that no engine was started at all.
    EXPECT_FALSE(logExists());
    // These actions ignore a blank silently, unlike addVaultSecret(), which tells the user what is
    // required.
    EXPECT_FALSE(store->toastText().has_value());
}

TEST_F(Actions, VaultSecretNeedsAllThreeFieldsButKeepsTheValueUntrimmed)
{
    struct Case
    {
        QString name, env, value;
        bool runs;
    };
    // Name and variable are blank when nothing but whitespace is left, whereas the value is
    // refused only when it is empty: three spaces are a valid secret and the last row runs.
    const Case cases[] = {
        {"  ", "TOKEN", "v", false},
        {"n", " \n", "v", false},
        {"n", "TOKEN", "", false},
        {"n", "TOKEN", "   ", true},
    };
    for (const Case &c : cases) {
        clearLog();
        store->seed().setToastText(std::nullopt);
        store->addVaultSecret(c.name, c.env, c.value);
        if (!c.runs) {
            EXPECT_EQ(store->toastText(), QStringLiteral("Name, environment variable, and secret value are required"));
            EXPECT_EQ(store->toastAccent(), ToastAccent::amber);
            // The log is checked only after settling, so that an engine started late would still
            // be noticed.
            ASSERT_TRUE(settle());
            EXPECT_FALSE(logExists());
            continue;
        }
        ASSERT_TRUE(pumpUntil([&] { return countRuns("vault set") == 1; }));
        const QStringList argv = runOf("vault set");
        EXPECT_FALSE(argv.contains(c.value)) << "the secret never goes into the arguments";
        // The log shows the run before its reply is in; waiting for the toast lets the action
        // finish.
        ASSERT_TRUE(pumpUntil([&] { return store->toastText().has_value(); }));
    }
}

// The whole approval road: the stand-in asks on a real approval socket, the store queues the
// request, the answer goes back, and the engine's verdict comes out in the toast.
TEST_F(Actions, ThreatSimulationGoesThroughTheApprovalSocket)
{
    struct Case
    {
        ApprovalDecision decision;
        QString toast;
        ToastAccent accent;
    };
    // The callback passes the request and its responder to the store, so the answer given through
    // the store travels back over the same socket.
    ApprovalSocketServer server(std::nullopt, [this](const ApprovalRequest &request, ApprovalResponder respond) {
        store->enqueueApproval(request, respond);
    });
    server.start();
    ASSERT_TRUE(server.isRunning());
    const Case cases[] = {
        {ApprovalDecision::allowOnce, "Simulation allowed: git push --force", ToastAccent::emerald},
        {ApprovalDecision::deny, "Simulation blocked: git push --force", ToastAccent::amber},
    };
    for (const Case &c : cases) {
        clearLog();
        store->seed().setToastText(std::nullopt);
        store->simulateThreat("git push --force", "claude-code");
        ASSERT_TRUE(pumpUntil([&] { return store->activeApproval().has_value(); }));
        EXPECT_EQ(store->activeApproval()->request.cmd, "git push --force");
        EXPECT_EQ(store->activeApproval()->request.client, "claude-code");
        store->respondImmediatelyToActive(ApprovalResponse{c.decision, std::nullopt, QStringLiteral("test")});
        // Answering leaves the request at the front of the queue, which is why its id can still be
        // read. Advancing takes it off; without that, the next case would see this request as its
        // own.
        store->advanceQueueAfterResolution(store->activeApproval()->id());
        ASSERT_TRUE(pumpUntil([&] { return store->toastText().has_value(); }));
        EXPECT_EQ(store->toastText(), c.toast);
        EXPECT_EQ(store->toastAccent(), c.accent);
        // The simulated command is a single argument and runs in the store's home directory.
        EXPECT_EQ(runOf("test-approval"),
            (QStringList{
                "test-approval", "git push --force", "--client", "claude-code", "--cwd", store->homeDirectory()}));
        // The refresh that follows has to end before the next case clears the log.
        ASSERT_TRUE(pumpUntil([&] { return !store->isRefreshing() && countRuns("status") >= 1; }));
    }
    server.stop();
}

TEST_F(Actions, EnablingAnAgentSendsTheInstallDefaultsAndTheFirstRoot)
{
    struct Case
    {
        bool withRules, hooks;
        QList<QString> roots;
        QStringList flags;
    };
    // Flags appear only where they depart from the engine's defaults: hooks on adds nothing, hooks
    // off adds --no-hooks. Of the roots /srv/a and /srv/b only the first is sent, and "
    // /srv/spaced" keeps its leading space.
    const Case cases[] = {
        {true, false, {}, {"--with-rules", "--no-hooks"}},
        {false, true, {"/srv/a", "/srv/b"}, {"--root", "/srv/a"}},
        {true, true, {" /srv/spaced"}, {"--with-rules", "--root", " /srv/spaced"}},
    };
    const AgentDetail agent = store->status()->agentDetails.value(0);
    for (const Case &c : cases) {
        store->setInstallWithRules(c.withRules);
        store->setInstallHooks(c.hooks);
        GantrixStatusPayload status = *store->status();
        status.policy.allowedRoots = c.roots;
        // Each run ends with a refresh that replaces the status, so the roots have to be seeded
        // again on every pass.
        store->seed().setStatus(status);
        clearLog();
        store->toggleAgent(agent, true);
        ASSERT_TRUE(pumpUntil([&] { return countRuns("agent enable") == 1; }));
        EXPECT_EQ(runOf("agent enable"), QStringList({"agent", "enable", agent.id}) + c.flags);
        // Waits for that refresh, which would otherwise overwrite the roots seeded for the next
        // case.
        ASSERT_TRUE(pumpUntil([&] { return countRuns("status") == 1 && !store->isRefreshing(); }));
        ASSERT_TRUE(settle());
    }
}

TEST_F(Actions, WindowSwitchRefreshesExplicitlyForTheNewWindow)
{
    clearLog();
    store->setWindow("24h");
    // The selection, its label and the refreshing flag change within the call itself, before the
    // event loop runs.
    EXPECT_EQ(store->selectedWindow(), "24h");
    EXPECT_EQ(store->windowLabel(), "Last 24h");
    EXPECT_TRUE(store->isRefreshing());
    ASSERT_TRUE(pumpUntil([&] { return !store->isRefreshing(); }));
    // The full log holds one run, so the switch asks once, and for the new window only.
    EXPECT_EQ(runs(), (QList<QStringList>{{"status", "--window", "24h", "--json"}}));
    EXPECT_EQ(store->status()->snapshot.window, "24h");
}

TEST_F(Actions, CliLinkInstallsSynchronously)
{
    // The checks below follow without pumping, so the link and its toast must both be there when
    // the call returns.
    store->installCliSymlink();
    EXPECT_TRUE(store->cliInstalledOnPath());
    ASSERT_TRUE(store->toastText().has_value());
    EXPECT_TRUE(store->toastText()->startsWith("Linked "));
    EXPECT_EQ(store->toastAccent(), ToastAccent::emerald);
}

TEST(ActionTexts, HomeShortening)
{
    struct Case
    {
        QString path, home, shown;
    };
    // The home must match whole path components: /home/alice is not inside /home/al. A trailing
    // slash on the home makes no difference, and a home of "/" or an empty one shortens nothing.
    const Case cases[] = {
        {"/home/al/repo/gantrix.toml", "/home/al", "~/repo/gantrix.toml"},
        {"/home/al", "/home/al", "~"},
        {"/home/alice/x", "/home/al", "/home/alice/x"},
        {"/home/al/x", "/home/al/", "~/x"},
        {"/srv/repo/gantrix.toml", "/home/al", "/srv/repo/gantrix.toml"},
        {"/x", "/", "/x"},
        {"/x", "", "/x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppState::abbreviateHome(c.path, c.home), c.shown) << c.path.toStdString();
}

TEST(ActionTexts, RewindAndSnapshotToasts)
{
    struct Case
    {
        qint64 restored, deleted;
        QString text;
    };
    // With nothing deleted the count goes in brackets; any deletion switches to the colon form,
    // even with 0 files restored. Only a count of exactly 1 takes the singular "file".
    const Case cases[] = {
        {1, 0, "Rewound web (1 file restored)"},
        {3, 0, "Rewound web (3 files restored)"},
        {0, 2, "Rewound web: restored 0 files, removed 2 new"},
        {1, 1, "Rewound web: restored 1 file, removed 1 new"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppState::rewindToast("web", c.restored, c.deleted), c.text);

    CheckpointRecord r;
    r.project = "web";
    r.fileCount = 1;
    // This flag alone picks the wording: "zero-copy clone" when set, "snapshot" when not.
    r.apfsCloned = true;
    EXPECT_EQ(AppState::checkpointToast(r), "Captured web (1 file · zero-copy clone)");
    r.fileCount = 12;
    r.apfsCloned = false;
    EXPECT_EQ(AppState::checkpointToast(r), "Captured web (12 files · snapshot)");
}

TEST(ActionTexts, SampleLeakHasItsShape)
{
    const QString sample = AppState::sampleSecretLeak();
    // The size is in UTF-8 bytes, so any edit that changes the sample's length shows up here.
    EXPECT_EQ(sample.toUtf8().size(), 590);
    const QStringList lines = sample.split('\n');
    // Splitting keeps empty parts, so a newline at the end would make a thirteenth line.
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines.first(), "# Simulated accidental .env / terminal output");
    EXPECT_EQ(lines[10], "// Normal code stays intact:");
    EXPECT_FALSE(sample.endsWith('\n'));
}

// The store may go away while engine runs, refreshes and timers are in flight: their replies
// then find no store and are dropped (the sanitizer build catches any touch of the freed one).
TEST_F(Actions, DestroyingTheStoreWithWorkInFlightIsSafe)
{
    // Copied out, since the store it came from is destroyed before the test ends.
    const GantrixStatusPayload status = *store->status();
    clearLog();
    StandinKnobs knobs;
    // Holds each engine open so that its reply comes due after the store has gone.
    knobs.set("GANTRIX_STANDIN_DELAY_MS", "200");
    // From here each kind of asynchronous work is started without pumping in between: refreshes,
    // guarded actions, a policy change, pricing, a scan, an approval and a toast.
    store->refresh(false, true);
    store->setWindow("7d");
    store->runDoctorBenchmark();
    store->rewindCheckpoint(status.checkpoints.value(0));
    store->toggleMcpProxy(status.mcpServers.value(0), true);
    store->setMode(ProtectionMode::strict);
    store->triggerPricingSync(true, false, "manual", true);
    store->runUsageScan("7d");
    store->setPricingAutoSync(true);
    store->loadLicenses();
    store->enqueueApproval(ApprovalRequest{}, [](const ApprovalResponse &) { return true; });
    store->respondImmediatelyToActive(AppState::quitResponse()); // its refresh timer is pending
    store->showToast("bye", ToastAccent::slate);
    // Waits until ten engines have really started, so that the reset below meets running processes
    // and not merely planned ones.
    ASSERT_TRUE(pumpUntil([&] { return runs().size() >= 10; }));
    store.reset();
    // The engines are left to end by themselves, and their replies arrive with no store to receive
    // them.
    ASSERT_TRUE(pumpUntil([&] { return liveChildren() == 0; }));
    ASSERT_TRUE(settle()); // the replies' hops to the main thread run, and find the store gone
}
