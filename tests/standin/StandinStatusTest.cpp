#include "RecordShapes.h"
#include "StandinRunner.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace gantrix::test;

namespace {

// An empty list gives an empty string, so comparing the result with QString() passes when there
// are no problems and prints the problems, one to a line, when there are some.
QString joined(const QStringList &l)
{
    return l.join(QLatin1Char('\n'));
}

// A missing or non-numeric value reads as 0, so a sum over an absent key stays 0 rather than
// failing by itself.
quint64 u(const QJsonValue &v)
{
    return quint64(v.toInteger());
}

class StatusWindow : public ::testing::TestWithParam<const char *>
{
};

TEST_P(StatusWindow, PrintsTheWholePayloadWithBucketsThatAddUpToTheTotals)
{
    Standin engine;
    const QString window = QString::fromLatin1(GetParam());
    const StandinRun r = engine.run({"status", "--window", window, "--json"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject o = r.json();
    EXPECT_EQ(joined(shapeProblems(o, shapes::status)), QString());
    // This looks at the raw output because a parsed number no longer tells whether it was written
    // as 5 or 5.0.
    EXPECT_EQ(joined(nonIntegerTokens(r.out, integerKeys(shapes::status))), QString());

    const QJsonObject snap = o.value("snapshot").toObject();
    EXPECT_EQ(snap.value("window").toString(), window);
    const QJsonObject totals = snap.value("totals").toObject();
    EXPECT_GT(u(totals.value("events")), 0u) << "the demo has activity in every window";
    EXPECT_EQ(u(snap.value("filtered_events")), u(totals.value("events")));
    EXPECT_LE(u(snap.value("filtered_events")), u(snap.value("total_ledger_events")));

    // Buckets are consecutive, end at the engine's clock and add up to the totals.
    const QJsonArray buckets = snap.value("buckets").toArray();
    // Stops the test here, since buckets.last() further down needs at least one element.
    ASSERT_FALSE(buckets.isEmpty());
    quint64 events = 0, commands = 0, saved = 0, sent = 0, failures = 0, spills = 0, turns = 0;
    for (qsizetype i = 0; i < buckets.size(); ++i) {
        const QJsonObject b = buckets.at(i).toObject();
        EXPECT_LT(u(b.value("start_ms")), u(b.value("end_ms")));
        // Each bucket must start exactly where the one before it ended, so a gap or an overlap
        // fails. The first has no predecessor and is skipped.
        if (i > 0) {
            EXPECT_EQ(u(b.value("start_ms")), u(buckets.at(i - 1).toObject().value("end_ms")));
        }
        events += u(b.value("events"));
        commands += u(b.value("commands"));
        saved += u(b.value("bytes_saved"));
        sent += u(b.value("sent_b"));
        failures += u(b.value("failures"));
        spills += u(b.value("spills"));
        turns += u(b.value("turns_avoided"));
    }
    EXPECT_EQ(u(buckets.last().toObject().value("end_ms")), u(snap.value("now_ms")));
    EXPECT_EQ(events, u(totals.value("events")));
    EXPECT_EQ(commands, u(totals.value("commands")));
    EXPECT_EQ(saved, u(totals.value("bytes_saved")));
    EXPECT_EQ(sent, u(totals.value("sent_b")));
    // The same count has two names: failures in a bucket, failed_jobs in the totals.
    EXPECT_EQ(failures, u(totals.value("failed_jobs")));
    EXPECT_EQ(spills, u(totals.value("spills")));
    EXPECT_EQ(turns, u(totals.value("turns_avoided")));
    // For example, 300 bytes sent and 700 saved must give an effective_raw_b of 1000.
    EXPECT_EQ(u(totals.value("effective_raw_b")), u(totals.value("sent_b")) + u(totals.value("bytes_saved")));

    // Clients and projects split the same totals.
    quint64 clientEvents = 0, projectEvents = 0, projectCommands = 0;
    for (const QJsonValue &c : snap.value("by_client").toArray())
        clientEvents += u(c.toObject().value("events"));
    for (const QJsonValue &p : snap.value("by_project").toArray()) {
        projectEvents += u(p.toObject().value("events"));
        projectCommands += u(p.toObject().value("commands"));
    }
    // An event left out of the client split, or counted under two clients, would make this sum
    // differ from the total. The project sums below work the same way.
    EXPECT_EQ(clientEvents, u(totals.value("events")));
    EXPECT_EQ(projectEvents, u(totals.value("events")));
    EXPECT_EQ(projectCommands, u(totals.value("commands")));

    // The start of the window as a distance back from now_ms, so "7d" gives 604800000 ms. The
    // value 0 stands for "all" and turns the age check below off.
    const quint64 from = window == "24h" ? 86400000ull
        : window == "7d"                 ? 7 * 86400000ull
        : window == "30d"                ? 30 * 86400000ull
                                         : 0;
    for (const QJsonValue &e : snap.value("recent").toArray()) {
        if (from) {
            EXPECT_GE(u(e.toObject().value("ts")), u(snap.value("now_ms")) - from);
        }
    }
}

// Each value becomes a test of its own with a new engine, so the four windows do not share state.
INSTANTIATE_TEST_SUITE_P(AllWindows, StatusWindow, ::testing::Values("24h", "7d", "30d", "all"));

TEST(StandinStatus, WiderWindowsHoldAtLeastAsManyEvents)
{
    Standin engine;
    quint64 last = 0;
    // The order matters: the windows go from narrowest to widest, and each count is compared with
    // the one before. Equal counts pass, as when no event is older than the narrower window.
    for (const char *w : {"24h", "7d", "30d", "all"}) {
        const QJsonObject o = engine.run({"status", "--window", w, "--json"}).json();
        const quint64 n = u(o.value("snapshot").toObject().value("filtered_events"));
        EXPECT_GE(n, last) << w;
        last = n;
    }
}

TEST(StandinStatus, DemoStateIsVariedAndKeepsNoSecretValues)
{
    Standin engine;
    const QJsonObject o = engine.run({"status", "--window", "7d", "--json"}).json();
    QSet<QString> risks, actions;
    // Sets are enough here, because the test asks only that each level and action occurs at least
    // once, not how often or in what order.
    for (const QJsonValue &a : o.value("audit").toArray()) {
        risks.insert(a.toObject().value("risk_level").toString());
        actions.insert(a.toObject().value("action").toString());
    }
    for (const char *r : {"critical", "high", "medium", "low"})
        EXPECT_TRUE(risks.contains(r)) << r;
    for (const char *a : {"blocked", "denied", "read_only_blocked", "redacted", "approved"})
        EXPECT_TRUE(actions.contains(a)) << a;
    EXPECT_GE(o.value("agent_details").toArray().size(), 4);
    EXPECT_GE(o.value("mcp_servers").toArray().size(), 2);
    EXPECT_GE(o.value("vault_secrets").toArray().size(), 1);
    for (const QJsonValue &v : o.value("vault_secrets").toArray())
        EXPECT_TRUE(v.toObject().value("handle").toString().startsWith("gantrix_ghost_"));
    EXPECT_TRUE(o.contains("pricing_catalog"));
}

TEST(StandinStatus, StatusPadAddsAuditEvents)
{
    Standin engine;
    // The count without padding has to be taken before setEnv(), which affects the later runs of
    // this object. The padded run must then show exactly 5000 more audit events.
    const qsizetype plain = engine.run({"status", "--window", "24h", "--json"}).json().value("audit").toArray().size();
    engine.setEnv("GANTRIX_STANDIN_STATUS_PAD", "5000");
    const StandinRun r = engine.run({"status", "--window", "24h", "--json"});
    ASSERT_EQ(r.status, 0);
    const QJsonObject o = r.json();
    EXPECT_EQ(o.value("audit").toArray().size(), plain + 5000);
    EXPECT_EQ(joined(shapeProblems(o, shapes::status)), QString());
    // The padded output must pass a million bytes, far more than a pipe usually holds, so the run
    // ends only if its output is read while it is still writing.
    EXPECT_GT(r.out.size(), 1000000);
}

TEST(StandinStatus, BadWindowFailsWithUsageStatus)
{
    Standin engine;
    const StandinRun r = engine.run({"status", "--window", "1y", "--json"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("1y")) << r.err.toStdString();
}

// One policy change: the arguments that follow "policy set", the key to look up in the printed
// policy and the value it must have. The value is typed, so the boolean false does not match the
// string "false".
struct PolicyCase
{
    QStringList args;
    const char *key;
    QJsonValue expected;
};

TEST(StandinPolicy, EachFlagChangesWhatTheNextStatusShows)
{
    // Flag and key can differ by more than dashes: --touch-id-critical shows up as
    // require_touch_id_critical and --pricing as pricing_preset.
    const std::vector<PolicyCase> cases{
        {{"--mode", "strict"}, "mode", "strict"},
        {{"--mode", "read_only"}, "mode", "read_only"},
        {{"--mode", "paused"}, "mode", "paused"},
        {{"--secret-redaction", "false"}, "secret_redaction", false},
        {{"--prompt-destructive", "false"}, "prompt_destructive", false},
        {{"--guard-force-push", "false"}, "guard_force_push", false},
        {{"--guard-pipe-to-shell", "false"}, "guard_pipe_to_shell", false},
        {{"--guard-sensitive-paths", "false"}, "guard_sensitive_paths", false},
        {{"--touch-id-critical", "true"}, "require_touch_id_critical", true},
        {{"--auto-checkpoint", "false"}, "auto_checkpoint", false},
        {{"--kernel-sandbox", "false"}, "kernel_sandbox", false},
        {{"--pricing", "codex"}, "pricing_preset", "codex"},
    };
    // One engine serves all the cases, so the changes pile up. That does no harm, because each
    // case sets its own key again and checks only that one.
    Standin engine;
    for (const PolicyCase &c : cases) {
        const StandinRun set = engine.run(QStringList{"policy", "set"} + c.args);
        ASSERT_EQ(set.status, 0) << c.args.join(' ').toStdString() << ": " << set.err.toStdString();
        const QJsonObject reply = set.json();
        EXPECT_EQ(joined(shapeProblems(reply, shapes::policy)), QString());
        EXPECT_EQ(reply.value(c.key), c.expected) << c.key;
        // The status comes from a separate process, so the new value must have reached the state
        // file and not just the reply.
        const QJsonObject policy
            = engine.run({"status", "--window", "24h", "--json"}).json().value("policy").toObject();
        EXPECT_EQ(policy.value(c.key), c.expected) << c.key;
    }
}

TEST(StandinPolicy, RootsAndRulesAreAddedAndRemoved)
{
    Standin engine;
    // Without flags, policy set prints the policy, which gives the test a rule id that really
    // exists to remove later.
    const QJsonObject before = engine.run({"policy", "set"}).json();
    ASSERT_FALSE(before.value("allow_rules").toArray().isEmpty());
    const QString rule = before.value("allow_rules").toArray().first().toObject().value("id").toString();

    QJsonObject p = engine.run({"policy", "set", "--add-root", "/srv/work", "--add-root", "/srv/other"}).json();
    EXPECT_TRUE(p.value("allowed_roots").toArray().contains("/srv/work"));
    EXPECT_TRUE(p.value("allowed_roots").toArray().contains("/srv/other"));
    // One of the two roots is removed and the other must stay, so clearing the whole list would
    // fail.
    p = engine.run({"policy", "set", "--remove-root", "/srv/work", "--remove-rule", rule}).json();
    EXPECT_FALSE(p.value("allowed_roots").toArray().contains("/srv/work"));
    EXPECT_TRUE(p.value("allowed_roots").toArray().contains("/srv/other"));
    for (const QJsonValue &r : p.value("allow_rules").toArray())
        EXPECT_NE(r.toObject().value("id").toString(), rule);
    // The reply to the last change and the policy in a new status must agree in every field.
    EXPECT_EQ(engine.run({"status", "--json"}).json().value("policy").toObject(), p);
}

TEST(StandinPolicy, BadValuesFailWithStatusTwoAndChangeNothing)
{
    // Values are matched exactly, so "Active" and "TRUE" are refused for their case. The last
    // entry puts a valid flag before a bad one: the whole call must fail, without the mode being
    // applied first.
    const std::vector<QStringList> cases{
        {"--mode", "Active"},
        {"--mode", "off"},
        {"--secret-redaction", "yes"},
        {"--guard-force-push", "1"},
        {"--kernel-sandbox", "TRUE"},
        {"--pricing", "no-such-tool"},
        {"--add-root", "relative/path"},
        {"--mode"},
        {"--no-such-flag", "true"},
        {"--mode", "strict", "--auto-checkpoint", "maybe"},
    };
    Standin engine;
    const QJsonObject before = engine.run({"policy", "set"}).json();
    for (const QStringList &args : cases) {
        const StandinRun r = engine.run(QStringList{"policy", "set"} + args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.trimmed().isEmpty()) << args.join(' ').toStdString();
    }
    // One comparison after the loop covers all the cases, since a change made by any of them would
    // still be in the state file.
    EXPECT_EQ(engine.run({"policy", "set"}).json(), before) << "a rejected call must leave the policy as it was";
}

TEST(StandinCommandLine, UnknownCommandsAndFlagsFail)
{
    Standin engine;
    // The first entry is an empty argument list. Only a non-zero status is asked for here, not a
    // particular one.
    for (const QStringList &args : std::vector<QStringList>{
             {}, {"frobnicate"}, {"policy"}, {"policy", "get"}, {"status", "--verbose"}, {"agent", "enable"}}) {
        const StandinRun r = engine.run(args);
        EXPECT_NE(r.status, 0) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.trimmed().isEmpty()) << args.join(' ').toStdString();
    }
}

} // namespace
