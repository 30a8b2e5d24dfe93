// The two tool tabs on a store with services, driving the stand-in engine as a real child: what
// each control sends (argument vector and standard input) and what the user sees afterwards.

#include "ui/commandcenter/KeyedRowList.h"
#include "core/commandcenter/tools/AuditExportFile.h"
#include "core/commandcenter/tools/ReadOnlyFolder.h"
#include "ui/commandcenter/tools/RewindMcpTabView.h"
#include "ui/commandcenter/tools/ToolWidgets.h"
#include "ui/commandcenter/tools/VaultSystemTabView.h"
#include "support/StoreFixture.h"
#include "ui/platform/FileDialogs.h"
#include "ui/foundation/Buttons.h"
#include "core/foundation/GantrixFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>

using namespace gantrix;
using namespace gantrix::test;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

// One line of the engine log. An unset stdinText means that no input was recorded, which is
// different from an empty string, and the comparisons below rely on that difference.
struct EngineRun
{
    QStringList argv;
    std::optional<QString> stdinText;
};

// Answers the folder and save dialogs at once with what the test set.
struct FakeDialogs : platform::FileDialogs
{
    // Unset is the answer of a cancelled dialog, for this field and for saveFile alike.
    std::optional<QString> folder;
    std::optional<QString> saveFile;
    QString suggestedName;
    // What happens elsewhere while the save dialog is open.
    std::function<void()> whileSaveOpen;
    std::optional<QString> chooseFolder(QWidget *, const QString &, const QString &, const QString &) override
    {
        return folder;
    }
    std::optional<QString> chooseSaveFile(
        QWidget *, const QString &, const QString &suggested, const QString &) override
    {
        suggestedName = suggested;
        // Runs before the answer is returned, so its effects fall between the tab's question and
        // the tab's use of the path.
        if (whileSaveOpen)
            whileSaveOpen();
        return saveFile;
    }
};

class ToolsStore : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        platform::FileDialogs::install(&dialogs);
        makeStore();
        waitForStartup();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can dereference
        // status() without asking again.
        ASSERT_TRUE(store->status().has_value());
    }
    void TearDown() override
    {
        // Withdrawn first, while the dialogs member that the pointer refers to still exists.
        platform::FileDialogs::install(nullptr);
        StoreFixture::TearDown();
    }

    // Every engine run so far with its standard input (absent when the run read none).
    QList<EngineRun> runsWithInput() const
    {
        QList<EngineRun> out;
        QFile f(dir() + u"/engine-log.jsonl"_s);
        // A missing log counts as no runs, as when nothing has been started since it was cleared.
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray &line : f.readAll().split('\n')) {
            // The newline that ends the last record leaves an empty piece after the split.
            if (line.trimmed().isEmpty())
                continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            EngineRun r;
            for (const QJsonValue &v : o.value(u"argv"_s).toArray())
                r.argv.append(v.toString());
            // A missing or null entry is not a string and leaves stdinText unset, while an empty
            // string is kept as input that was read but empty.
            if (o.value(u"stdin"_s).isString())
                r.stdinText = o.value(u"stdin"_s).toString();
            out.append(r);
        }
        return out;
    }

    // The runs other than the refreshes that follow an action.
    QList<EngineRun> actionRuns() const
    {
        QList<EngineRun> out;
        for (const EngineRun &r : runsWithInput()) {
            // value(0) is an empty string for an empty vector, so such a run is kept as an action
            // instead of causing an index error.
            if (r.argv.value(0) != u"status")
                out.append(r);
        }
        return out;
    }

    // Lets refreshes, a rewind and a doctor run finish, so that none of them writes to the log
    // after the next case has cleared it. The assertion here marks the test as failed but returns
    // only from this helper.
    void waitIdle()
    {
        ASSERT_TRUE(pumpUntil([&] {
            return !store->isRefreshInFlight() && !store->rewindingCheckpointId() && !store->isRunningDoctor();
        }));
    }

    FakeDialogs dialogs;
};

} // namespace

// Works through a table of controls on one store and one pair of tabs. The order of the table
// matters: the vault delete needs the row made by the vault save, and the rewind comes last
// because it drops the diff that the diff case loaded.
TEST_F(ToolsStore, EveryControlSendsItsVectorAndInputOnly)
{
    const QString folder = makeTempDir(u"snap"_s);
    // The temporary QFile closes at the end of the statement and leaves an empty file, so the
    // folder has something to capture.
    QFile(folder + u"/a.txt"_s).open(QIODevice::WriteOnly);
    // A copy, since the refreshes after each action replace the status. With no checkpoints
    // value(0) gives a default record, which the check of the id catches.
    const CheckpointRecord first = store->status()->checkpoints.value(0);
    ASSERT_FALSE(first.id.isEmpty());
    // Outer spaces, both kinds of quotes and a line break: the value has to arrive on standard
    // input unchanged, although the name and variable typed beside it are trimmed.
    const QString secret = u"  sk-live \"quoted\" 'x'\nsecond line  "_s;
    const QString scrubText = u"OPENAI_API_KEY=sk-proj-abcdefghijklmnopqrstuvwx\n"_s;

    // act uses the control, done tells when its effect can be seen, and argv and stdinText are
    // what the single logged run must match exactly.
    struct Case
    {
        const char *name;
        std::function<void(RewindMcpTabView &, VaultSystemTabView &)> act;
        QStringList argv;
        std::optional<QString> stdinText;
        std::function<bool()> done;
    };
    const QList<Case> cases = {
        {"snapshot",
            [&](RewindMcpTabView &rewind, VaultSystemTabView &) {
                // The folder goes to the engine exactly as chosen, never trimmed.
                dialogs.folder = folder;
                rewind.pickFolderForCheckpoint();
            },
            {u"checkpoint"_s, u"create"_s, u"--cwd"_s, folder, u"--cmd"_s, u"Manual snapshot"_s, u"--client"_s,
                u"gantrix-app"_s, u"--json"_s},
            std::nullopt, [&] { return store->toastText().value_or(QString()).startsWith(u"Captured "_s); }},
        {"diff", [&](RewindMcpTabView &rewind, VaultSystemTabView &) { rewind.pressDiff(first.id); },
            {u"checkpoint"_s, u"diff"_s, first.id, u"--json"_s}, std::nullopt,
            [&] { return store->checkpointDiffs().contains(first.id); }},
        {"vault save",
            [&](RewindMcpTabView &, VaultSystemTabView &vault) {
                vault.setSubTab(VaultSubTab::ghostVault);
                // Only the outer spaces go: the engine receives "name with spaces" with its inner
                // spaces, as one argument, and "DEMO_TOKEN".
                vault.setVaultFields(u" name with spaces "_s, u" DEMO_TOKEN "_s, secret);
                vault.saveButton()->click();
            },
            {u"vault"_s, u"set"_s, u"--name"_s, u"name with spaces"_s, u"--env"_s, u"DEMO_TOKEN"_s, u"--value-stdin"_s,
                u"--json"_s},
            secret, [&] { return store->toastText() == u"Saved DEMO_TOKEN to the keyring"_s; }},
        {"vault delete",
            [&](RewindMcpTabView &, VaultSystemTabView &vault) {
                // Rows are keyed by the trimmed name. This one exists because the save case ran
                // before and the refresh after it was waited for.
                ASSERT_TRUE(vault.vaultList()->row(u"name with spaces"_s));
                const auto button
                    = vault.vaultList()->row(u"name with spaces"_s)->findChildren<QuietSecondaryButton *>();
                ASSERT_FALSE(button.isEmpty());
                // The row can hold several buttons of this type, and the one that deletes is the
                // last.
                button.last()->click();
            },
            {u"vault"_s, u"delete"_s, u"--name"_s, u"name with spaces"_s, u"--json"_s}, std::nullopt,
            [&] { return store->toastText() == u"Removed name with spaces from the keyring"_s; }},
        {"scrub",
            [&](RewindMcpTabView &, VaultSystemTabView &vault) {
                vault.setSubTab(VaultSubTab::scrubber);
                vault.scrubberInput()->setPlainText(scrubText);
                vault.scrubButton()->click();
            },
            {u"redact"_s, u"--stdin"_s, u"--json"_s}, scrubText, [&] { return store->redactReport().has_value(); }},
        {"benchmark", [&](RewindMcpTabView &, VaultSystemTabView &vault) { vault.benchmarkButton()->click(); },
            {u"doctor"_s, u"--json"_s}, std::nullopt, [&] { return store->doctorReport().has_value(); }},
        {"rewind",
            [&](RewindMcpTabView &rewind, VaultSystemTabView &) {
                QWidget *row = rewind.checkpointList()->row(first.id);
                ASSERT_TRUE(row);
                // The row's primary button starts the rewind; pressing it goes through the same
                // path as a user's click.
                BeveledPrimaryButton *button = row->findChild<BeveledPrimaryButton *>();
                ASSERT_TRUE(button);
                button->click();
            },
            {u"checkpoint"_s, u"rewind"_s, first.id, u"--json"_s}, std::nullopt,
            [&] { return store->toastText().value_or(QString()).startsWith(u"Rewound "_s); }},
    };

    RewindMcpTabView rewind(*store);
    VaultSystemTabView vault(*store);
    for (const Case &c : cases) {
        // Cleared before each action, so the log afterwards holds this case's runs and the status
        // refreshes, which actionRuns() leaves out.
        clearLog();
        c.act(rewind, vault);
        ASSERT_TRUE(pumpUntil(c.done)) << c.name;
        // The visible effect can come before the follow-up refresh has ended, and that refresh
        // must not reach into the next case.
        waitIdle();
        const QList<EngineRun> runs = actionRuns();
        // Exactly one, so a control that sends its command twice fails as surely as one that sends
        // nothing.
        ASSERT_EQ(runs.size(), 1) << c.name;
        EXPECT_EQ(runs[0].argv, c.argv) << c.name;
        EXPECT_EQ(runs[0].stdinText, c.stdinText) << c.name;
        // A secret or scrubbed text never shows in any argument vector.
        for (const EngineRun &r : runsWithInput()) {
            // Reads all runs, refreshes included, and looks for the prefixes that occur in the
            // secret and in the scrubbed text.
            for (const QString &word : r.argv) {
                EXPECT_FALSE(word.contains(u"sk-live"_s)) << c.name;
                EXPECT_FALSE(word.contains(u"sk-proj"_s)) << c.name;
            }
        }
    }
    // The vault form was emptied by the save, before the engine answered.
    EXPECT_TRUE(vault.vaultValueEmpty());
    // The rewound checkpoint's row now shows the badge; its cached diff is gone.
    EXPECT_FALSE(store->checkpointDiffs().contains(first.id));
}

TEST_F(ToolsStore, DeletingASecretTheEngineDidNotHaveIsNotReportedAsRemoved)
{
    clearLog();
    // Called on the store directly, because a name that was never saved has no row to press.
    store->deleteVaultSecret(u"never-saved"_s);
    ASSERT_TRUE(pumpUntil([&] { return store->toastText() == u"never-saved was not in the keyring"_s; }))
        << store->toastText().value_or(QString()).toStdString();
    // The command is still sent once. The difference lies in how the answer is reported: an amber
    // toast with its own wording.
    EXPECT_EQ(countRuns(u"vault delete"_s), 1);
    EXPECT_EQ(store->toastAccent(), ToastAccent::amber);
}

TEST_F(ToolsStore, OnlyTheNewestScrubIsShown)
{
    // The first scrub answers late; the second, started after it, answers first.
    {
        // Delays redact runs by 600 ms. The knobs have to stay set until the first run appears in
        // the log, and they end with the block so that the second run is not delayed.
        StandinKnobs knobs;
        knobs.set("GANTRIX_STANDIN_FAULT_ONLY", "redact").set("GANTRIX_STANDIN_DELAY_MS", "600");
        store->seed().setRedactInput(u"old text"_s);
        store->runRedactPlayground();
        ASSERT_TRUE(pumpUntil([&] { return countRuns(u"redact"_s) == 1; }));
    }
    store->seed().setRedactInput(u"new text"_s);
    store->runRedactPlayground();
    ASSERT_TRUE(pumpUntil([&] { return store->redactReport().has_value(); }));
    EXPECT_EQ(store->redactReport()->text, u"new text"_s);
    // The late answer to the old text arrives and is dropped.
    pumpFor(1500ms);
    // The 1500 ms pumped outlast the 600 ms delay, so the answer to the old text has come by now
    // and must not have replaced the newer one.
    EXPECT_EQ(store->redactReport()->text, u"new text"_s);
}

TEST_F(ToolsStore, AFailedDiffStopsWaitingAndLoadsAgainOnReopening)
{
    const QString id = store->status()->checkpoints.value(0).id;
    RewindMcpTabView rewind(*store);
    // Looks the row up on each call and counts visible labels only, so a message left in a closed
    // box does not match.
    const auto boxSays = [&](const QString &text) {
        for (GantrixLabel *l : rewind.checkpointList()->row(id)->findChildren<GantrixLabel *>()) {
            if (l->isVisibleTo(&rewind) && l->text() == text)
                return true;
        }
        return false;
    };
    {
        // Makes the diff command alone fail, with exit code 1 and a message on standard error; the
        // status runs keep working.
        StandinKnobs knobs;
        knobs.set("GANTRIX_STANDIN_FAULT_ONLY", "checkpoint diff")
            .set("GANTRIX_STANDIN_EXIT", "1")
            .set("GANTRIX_STANDIN_STDERR", "no such checkpoint");
        rewind.pressDiff(id);
        // Checked before the event loop turns, so the waiting text has to be set by the press
        // itself and not by an answer.
        EXPECT_TRUE(boxSays(u"Comparing workspace against snapshot..."_s));
        ASSERT_TRUE(pumpUntil(
            [&] { return boxSays(u"Could not compare the workspace. Close and open Diff to try again."_s); }));
        // A failure is told in two places: the box says how to try again, and the toast carries
        // the "Diff failed: " message.
        EXPECT_TRUE(store->toastText().value_or(QString()).startsWith(u"Diff failed: "_s));
    }
    rewind.pressDiff(id); // close
    clearLog();
    rewind.pressDiff(id); // open: loads again
    ASSERT_TRUE(pumpUntil([&] { return store->checkpointDiffs().contains(id); }));
    // The log was cleared between closing and opening, so this one run comes from the reopening. A
    // failed load is not remembered as a result.
    EXPECT_EQ(countRuns(u"checkpoint diff"_s), 1);
    EXPECT_FALSE(boxSays(u"Could not compare the workspace. Close and open Diff to try again."_s));
}

TEST_F(ToolsStore, ExportWritesWhatTheFiltersMatchAndAFailureShowsAndKeepsTheOldFile)
{
    VaultSystemTabView vault(*store);
    vault.setFilterAction(u"blocked"_s);
    // Positions in the status's audit list, as the encoder takes them. They are taken before the
    // export and keep standing for the blocked events after the filter changes below.
    const QList<qsizetype> matching = vault.filteredEvents();
    const QString folder = makeTempDir(u"export"_s);
    const QString target = folder + u"/gantrix-audit.json"_s;

    dialogs.saveFile = target;
    // Emptied so that the next toast can only be the outcome of this export.
    store->seed().setToastText(std::nullopt);
    vault.exportAuditJson();
    EXPECT_EQ(dialogs.suggestedName, u"gantrix-audit.json"_s);
    // Encoding and writing run off the main thread, which goes on painting: the outcome comes
    // back through the event loop.
    EXPECT_FALSE(store->toastText().has_value());
    ASSERT_TRUE(pumpUntil([&] { return store->toastText().has_value(); }));
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), encodeAuditSelection(store->status()->audit, matching));
    written.close();
    EXPECT_EQ(store->toastText(), u"Exported "_s + GantrixFormat::plural(qint64(matching.size()), u"event"_s));
    EXPECT_EQ(store->toastAccent(), ToastAccent::accent);

    // Cancelled: nothing happens.
    store->seed().setToastText(std::nullopt);
    // Stands for the user cancelling. The toast was cleared just before, so it has to remain
    // empty.
    dialogs.saveFile.reset();
    vault.exportAuditJson();
    EXPECT_FALSE(store->toastText().has_value());

    // Into a read-only folder: a danger toast, and the old file is whole.
    dialogs.saveFile = target;
    // The wider filter would write different bytes. If the file still equals the blocked selection
    // afterwards, the failed export did not touch it.
    vault.setFilterAction(u"all"_s);
    store->seed().setToastText(std::nullopt);
    {
        ReadOnlyFolder readOnly(folder);
        // Folder permissions do not bind a privileged user, and the export would then succeed, so
        // the restriction is confirmed first.
        ASSERT_TRUE(readOnly.effective());
        vault.exportAuditJson();
        // The write runs off the main thread, so its outcome has to be awaited inside this block,
        // before the folder can be written to again.
        ASSERT_TRUE(pumpUntil([&] { return store->toastText().has_value(); }));
    }
    EXPECT_TRUE(store->toastText().value_or(QString()).startsWith(u"Export failed: "_s));
    EXPECT_EQ(store->toastAccent(), ToastAccent::crimson);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), encodeAuditSelection(store->status()->audit, matching));
    // Hidden files are counted too, so a temporary file left beside the target by the failed write
    // would be noticed.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(ToolsStore, ATabReplacedWhileTheExportDialogIsOpenExportsNothing)
{
    // The shell builds a new tab when the location changes; the dialog outlives the old one.
    const QString target = makeTempDir(u"export-gone"_s) + u"/gantrix-audit.json"_s;
    auto *vault = new VaultSystemTabView(*store);
    dialogs.saveFile = target;
    // Destroys the view while its own exportAuditJson() is still on the stack. After the dialog
    // returns, that method must notice this before it uses a member.
    dialogs.whileSaveOpen = [&] { delete vault; };
    store->seed().setToastText(std::nullopt);
    vault->exportAuditJson();
    // The callback refers to the local pointer, which is dangling by now, so it is removed and not
    // left in the fixture.
    dialogs.whileSaveOpen = nullptr;
    // The dialog did return a path, so the missing file is due to the vanished tab and not to a
    // cancelled dialog.
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(store->toastText().has_value());
}

TEST_F(ToolsStore, CommandLineLinkFollowsTheExecutableCheck)
{
    store->installCliSymlink();
    EXPECT_TRUE(store->cliInstalledOnPath());
    EXPECT_EQ(store->toastAccent(), ToastAccent::emerald);

    // An engine path that is not an executable file: the link is made, but it is not an
    // installed command, and neither the badge nor the toast says it is.
    const QString notExecutable = makeTempDir(u"engine"_s) + u"/gantrix-engine"_s;
    {
        // The block closes the file before the path is handed to an engine. A newly created file
        // like this has no execute permission.
        QFile f(notExecutable);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a program");
    }
    // The second store holds a pointer to this bridge. Declared first, it is destroyed last and
    // outlives that store.
    EngineBridge plain(notExecutable, std::chrono::milliseconds(5000));
    AppStateEnvironment env;
    env.engine = &plain;
    env.settings = settings;
    // Kept apart from the fixture's store, which is still running on its own data.
    env.dataDirectory = dir() + u"/data2"_s;
    env.startPricingEventMonitor = false;
    // Stretches the poll interval so far that no poll falls within the test; with the monitor off
    // as well, the second store acts only when called.
    env.timings.pollMillisecondsPerSecond = 1000000;
    AppState other(true, env);
    other.installCliSymlink();
    EXPECT_FALSE(other.cliInstalledOnPath());
    EXPECT_EQ(other.toastAccent(), ToastAccent::crimson);
    EXPECT_TRUE(other.toastText().value_or(QString()).startsWith(u"Linked "_s));
    // The link was made in spite of the crimson toast, so it has to be removed or it would still
    // be there for later tests.
    QFile::remove(EngineBridge::cliLinkPath());
}
