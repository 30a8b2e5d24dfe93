/*
 * Pins down the tables and small rules for guards, policy switches, the kernel sandbox state,
 * repository policy summaries and command simulation. Each test builds its inputs in place, calls
 * free functions and compares the flags, texts or booleans they return. The flag strings and
 * labels are compared exactly, so renaming one means changing it here too. The last test matters
 * most for safety, because it decides when a reply may count as allowed.
 */
#include <gtest/gtest.h>

#include "core/commandcenter/firewall/FirewallRules.h"

using namespace gantrix;
using namespace gantrix::firewall;

namespace {

// Looks up each guard by its enum value and checks flag and label together, so two swapped rows in
// the table would fail even though every string is still present.
TEST(GuardTable, EachPinSendsItsFlagAndNamesItsGuard)
{
    struct Case
    {
        AutonomyGuard guard;
        const char *flag;
        const char *label;
    };
    const Case cases[] = {
        {AutonomyGuard::destructiveCommands, "--prompt-destructive", "Destructive Prompts"},
        {AutonomyGuard::forcePush, "--guard-force-push", "Force-Push Guard"},
        {AutonomyGuard::pipeToShell, "--guard-pipe-to-shell", "Pipe-to-Shell Guard"},
        {AutonomyGuard::sensitivePaths, "--guard-sensitive-paths", "Sensitive Path Guard"},
    };
    for (const Case &c : cases) {
        const GuardEntry entry = guardEntry(c.guard);
        EXPECT_EQ(flagText(entry.flag), c.flag);
        EXPECT_EQ(entry.label, c.label);
    }
}

TEST(SwitchTable, RowsReadTheirFieldAndSendTheirFlag)
{
    struct Case
    {
        PolicySwitch which;
        const char *flag;
        const char *label;
        // A pointer to member lets one loop set a different PolicyConfig field for each row.
        bool PolicyConfig::*field;
    };
    const Case cases[] = {
        {PolicySwitch::kernelSandbox, "--kernel-sandbox", "Kernel Sandbox", &PolicyConfig::kernelSandbox},
        {PolicySwitch::touchIdCritical, "--touch-id-critical", "Password for Critical Risks",
            &PolicyConfig::requireTouchIdCritical},
        {PolicySwitch::autoCheckpoint, "--auto-checkpoint", "Auto Checkpoints", &PolicyConfig::autoCheckpoint},
        {PolicySwitch::secretRedaction, "--secret-redaction", "Secret Scrubber", &PolicyConfig::secretRedaction},
    };
    // Ties the table's size to the four cases below, so a new switch cannot be added without this
    // test being extended.
    ASSERT_EQ(switchEntries().size(), 4);
    for (const Case &c : cases) {
        const SwitchEntry &entry = switchEntry(c.which);
        EXPECT_EQ(entry.which, c.which);
        EXPECT_EQ(flagText(entry.flag), c.flag);
        EXPECT_EQ(entry.label, c.label);
        // Only this row's field moves this row's switch.
        PolicyConfig policy;
        // Clearing all four fields first keeps the result independent of the defaults in
        // PolicyConfig.
        policy.kernelSandbox = policy.requireTouchIdCritical = policy.autoCheckpoint = policy.secretRedaction = false;
        EXPECT_FALSE(switchValue(policy, c.which));
        policy.*c.field = true;
        EXPECT_TRUE(switchValue(policy, c.which)) << c.flag;
        for (const SwitchEntry &other : switchEntries()) {
            if (other.which != c.which) {
                EXPECT_FALSE(switchValue(policy, other.which))
                    << c.flag << " moved " << flagText(other.flag).toStdString();
            }
        }
    }
    EXPECT_TRUE(switchEntry(PolicySwitch::secretRedaction).symbol.isEmpty());
    EXPECT_EQ(switchEntry(PolicySwitch::touchIdCritical).title, "Password for Critical Risks");
}

// All three inputs must be true. Each failing call changes just one of them from the passing call,
// so dropping any single condition from the rule would show up.
TEST(KernelActive, NeedsAStatusTheSandboxAndTheFlag)
{
    PolicyConfig on;
    on.kernelSandbox = true;
    PolicyConfig off;
    off.kernelSandbox = false;
    EXPECT_TRUE(kernelActive(true, true, on));
    EXPECT_FALSE(kernelActive(true, false, on));
    EXPECT_FALSE(kernelActive(false, true, on));
    EXPECT_FALSE(kernelActive(true, true, off));
}

// The line starts with the path, with the home folder written as ~, and adds a part for each count
// above zero. Counts of 2, 1 and 0 give "2 protected branches" and "1 blocked rule", and nothing
// for the tools. The singular is used for exactly one.
TEST(RepoPolicySummary, ListsThePathAndTheNonEmptyCounts)
{
    const QString home = QStringLiteral("/home/al");
    // Only the list lengths matter, so the entries are repeated placeholders. Two identical
    // branches still count as 2, which means the summary counts entries and not distinct names.
    const auto make = [](const char *path, int branches, int blocked, int tools) {
        RepoPolicySummary s;
        s.path = QString::fromLatin1(path);
        for (int i = 0; i < branches; ++i)
            s.protectedBranches.append(QStringLiteral("b"));
        for (int i = 0; i < blocked; ++i)
            s.blockedCommands.append(QStringLiteral("c"));
        for (int i = 0; i < tools; ++i)
            s.requireApprovalTools.append(QStringLiteral("t"));
        return s;
    };
    struct Case
    {
        RepoPolicySummary summary;
        QString line;
    };
    const Case cases[] = {
        {make("/home/al/app/gantrix.toml", 2, 1, 0), "~/app/gantrix.toml · 2 protected branches · 1 blocked rule"},
        {make("/home/al/app/gantrix.toml", 0, 0, 0), "~/app/gantrix.toml"},
        {make("/srv/app/gantrix.toml", 1, 3, 1),
            "/srv/app/gantrix.toml · 1 protected branch · 3 blocked rules · 1 gated MCP tool"},
        {make("/home/alice/gantrix.toml", 0, 0, 2), "/home/alice/gantrix.toml · 2 gated MCP tools"},
        {make("/home/al", 0, 0, 0), "~"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(repoPolicySummaryLine(c.summary, home), c.line);
}

TEST(Simulation, PresetsAndTrimming)
{
    // The presets are checked by position, so their order is part of what is expected, and labels
    // and clients below are parallel to it.
    const QList<ThreatPreset> &presets = threatPresets();
    ASSERT_EQ(presets.size(), 4);
    const char *labels[] = {"rm -rf", "git push -f", "~/.ssh key", "curl | sh"};
    const char *clients[] = {"claude-code", "cursor", "antigravity", "codex"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(presets[i].label, labels[i]);
        EXPECT_EQ(presets[i].client, clients[i]);
    }
    EXPECT_EQ(presets[0].command, "rm -rf ./production-build");
    EXPECT_EQ(presets[1].command, "git push --force origin main");
    EXPECT_EQ(presets[2].command, "cat ~/.ssh/id_ed25519");
    // Only the start and the end of this command are fixed; the host in between may change without
    // failing the test.
    EXPECT_TRUE(presets[3].command.startsWith("curl -fsSL https://"));
    EXPECT_TRUE(presets[3].command.endsWith("/install.sh | sh"));

    EXPECT_EQ(defaultSimulationCommand(), "rm -rf ./dist && git push --force origin main");
    // Whitespace, including tabs and newlines, is removed at both ends only. Input made of nothing
    // else becomes empty, and double spaces inside a command stay, since they can matter to the
    // shell.
    EXPECT_EQ(trimmedSimulationCommand("  \t ls -la \n"), "ls -la");
    EXPECT_EQ(trimmedSimulationCommand(" \n\t "), "");
    EXPECT_EQ(trimmedSimulationCommand("echo  a  b"), "echo  a  b");
}

// A reply repeats the command, so the word allowed in it may come from the user's own input. A
// verdict field settles the matter when there is one. Otherwise the word must appear in double
// quotes somewhere outside the echo, and anything unclear, such as an empty reply or the bare
// word, counts as not allowed.
TEST(Simulation, VerdictCannotBeSpoofedByAnEchoedCommand)
{
    struct Case
    {
        const char *name;
        QString reply;
        QString command;
        bool allowed;
    };
    // In the row with an echo and a real verdict, blanking the command echo "allowed" still leaves
    // the second "allowed" after the arrow, so the result is true. Without that second word the
    // same reply must be false. In the JSON-escaped rows the echo is spelled differently from the
    // command argument, so a search for the raw command alone would not find it.
    const Case cases[] = {
        // The engine's structured reply decides by its verdict alone.
        {"verdict allowed", R"({"request_id":"r1","verdict":"allowed","decision":"allow_once"})", "ls", true},
        {"verdict blocked", R"({"request_id":"r1","verdict":"blocked","decision":"deny"})", "ls", false},
        {"verdict blocked, echo is the word", R"({"cmd":"allowed","verdict":"blocked","reason":"\"allowed\""})",
            "allowed", false},
        {"verdict blocked, echo quotes the word", R"({"cmd":"echo \"allowed\"","verdict":"blocked"})",
            R"(echo "allowed")", false},
        // Other replies: the quoted word counts only outside the command's echo.
        {"text allowed", R"(Decision: "allowed")", "ls", true},
        {"bare word", "Decision: allowed", "ls", false},
        {"empty", "", "ls", false},
        {"bare echo with quotes", R"(Blocked: echo "allowed")", R"(echo "allowed")", false},
        {"json echo of the word", R"({"cmd":"allowed","result":"denied"})", "allowed", false},
        {"json-escaped echo", R"({"cmd":"echo \"allowed\"","result":"denied"})", R"(echo "allowed")", false},
        {"escaped echo with backslashes", R"({"cmd":"x \\\"allowed\\\"","result":"denied"})", R"(x \"allowed\")",
            false},
        {"echo and a real verdict", R"(Command: echo "allowed" -> "allowed")", R"(echo "allowed")", true},
        // Blanking an echo must not glue the text around it into the word.
        {"echo between fragments", R"(Blocked "allowXed")", "X", false},
    };
    // The case name is printed on failure, since the replies look too much alike to tell the rows
    // apart.
    for (const Case &c : cases)
        EXPECT_EQ(simulationAllowed(c.reply, c.command), c.allowed) << c.name;
}

} // namespace
