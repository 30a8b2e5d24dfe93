/*
 * Checks how JSON replies from the engine become records. decodeRecord returns a value or an error
 * text, which for a bad value begins with its path, such as audit[0].risk_level;
 * decodeRecordOrThrow turns that text into an EngineError. Tests start from a fixture file or a
 * literal, change it as text and compare the decoded record or the error. edited and withAudit
 * build on the minimal fixture, so they rely on its exact spelling. Further tests cover large
 * replies, several threads, repeated texts, deep nesting and the smaller reply types.
 */
#include "core/engine/EngineRecords.h"
#include "core/engine/EngineError.h"
#include "core/engine/RecordDecoder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <array>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace gantrix;
using namespace Qt::StringLiterals;

namespace {

// A missing file is reported as a test failure and comes back as an empty array, so the caller
// goes on and its own decode fails as well. The folder is a string literal from the build, joined
// to the path at compile time.
QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(GANTRIX_TEST_SOURCE_DIR "/core/engine/fixtures/") + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name;
    return f.readAll();
}

// Filled by position, so the values must follow the order in which MeasuredTotals declares its
// fields and match the totals in status_full.json one for one. A field added in the middle moves
// the ones behind it.
MeasuredTotals fullTotals()
{
    return MeasuredTotals{42, 40, 7, 2, 11, 5.5, 30, 10, 75.0, 1, 0, 3, 4, 2, 900000, 1000, 300000, 600000, 500, 599500,
        3.0, 150000, 12, 80, 4000, 1, 0, 2, 1, 0.45};
}

} // namespace

TEST(RecordDecoding, FullStatusFixtureDecodesEveryField)
{
    const auto result = decodeRecord<GantrixStatusPayload>(fixture("status_full.json"));
    ASSERT_TRUE(result.value) << result.error.toStdString();
    const GantrixStatusPayload &s = *result.value;

    // Several values sit at the edge of their type: 18446744073709551615 is the largest unsigned
    // 64-bit number and would be rounded on its way through a double, 4294967295 is the largest
    // unsigned 32-bit one, and the -1 in the checkpoint must keep its sign.
    GantrixStatusPayload expected{
        .version = u"1.4.2"_s,
        .hudConnected = true,
        .socketPath = u"/home/u/Library/Application Support/Gantrix/approval.sock"_s,
        .policy = PolicyConfig{ProtectionMode::strict, false, true, false, true, false, {u"/home/u/src"_s, u"/tmp/w"_s},
            {AllowRule{u"r1"_s, u"billing"_s, u"npm test"_s, 1700000000000ULL},
                AllowRule{u"r2"_s, std::nullopt, u"git status"_s, 18446744073709551615ULL}},
            u"claude-code"_s, false, true, false},
        .snapshot = DashboardSnapshot{u"7d"_s, 1700000600000ULL, 120, 42, fullTotals(),
            {TimeBucket{1700000000000ULL, 1700000300000ULL, 20, 19, 5, 300000, 150000, 1, 0}},
            {ClientRow{u"claude-code"_s, u"Claude Code"_s, true, true, 1700000500000ULL, 30, 29, 8, 400000, 3.0, 14, 1},
                ClientRow{u"cursor"_s, u"Cursor"_s, true, false, std::nullopt, 12, 11, 3, 200000, std::nullopt, 9, 0}},
            {ProjectRow{u"my-project"_s, 42, 40, 600000, 900000, 300000, 2.5, 12}},
            {DiagnosticAlert{u"warning"_s, u"spill"_s, u"Output spilled"_s, u"One output spilled to disk"_s,
                u"cursor"_s, std::nullopt}},
            {MetricEvent{900, u"claude-code"_s, u"my-project"_s, u"Bash"_s, {u"read"_s, u"rg"_s}, u"read+rg"_s, 2, 0,
                4000, 1000, 42, 0, 0}}},
        .agentDetails = {AgentDetail{
            u"claude-code"_s, u"Claude Code"_s, true, true, u"/home/u/.claude/settings.json"_s, true, true, true}},
        .audit = {AuditEvent{u"a1"_s, 1700000100000ULL, u"blocked"_s, u"claude-code"_s, u"my-project"_s, u"critical"_s,
            u"rm -rf /"_s, {u"destructive"_s}, {u"fs"_s}, 4294967295U}},
        .checkpoints = {CheckpointRecord{u"c1"_s, 1700000200000ULL, u"gantrix-app"_s, u"my-project"_s,
            u"/home/u/src/p"_s, u"Manual snapshot"_s, -1, 12345, false, true, 1700000300000ULL}},
        .vaultSecrets
        = {VaultSecretEntry{u"OPENAI"_s, u"OPENAI_API_KEY"_s, u"gantrix_ghost_abc"_s, 1, 2, std::nullopt}},
        .mcpServers = {DiscoveredMcpServer{
            u"m1"_s, u"cursor"_s, u"Cursor"_s, u"fs"_s, u"/c.json"_s, true, u"npx"_s, {u"-y"_s, u"server-fs"_s}}},
        .mcpEvents = {McpTrafficEvent{u"e1"_s, 5, u"fs"_s, u"read_file"_s, u"cursor"_s, u"redacted"_s, 7, 100, 80, -2,
            u"{\"path\":\"a\"}"_s, u"secret in output"_s}},
        .sandboxAvailable = true,
        .repoPolicy = RepoPolicySummary{u"/home/u/src/p/gantrix.toml"_s, u"paranoid"_s, true, true, false, {u"main"_s},
            {}, {u"deploy"_s}},
        .pricingCatalog
        = PricingCatalogSummary{u"models.dev"_s, u"https://models.dev/api.json"_s, u"W/\"x\""_s, 10, 9, 24, true, false,
            u"app_launch"_s, 310, {ToolPricingEntry{u"all-tools"_s, u"All tools"_s, u"All"_s, 3.25, u"blended"_s}},
            {PricingChangeRecord{0, u"manual"_s, u"models.dev"_s, u"all-tools"_s, u"All tools"_s, 3.0, 3.25}}},
    };
    // The parts are compared before the whole, so a mismatch shows first in the smaller record it
    // belongs to; the last comparison covers what the parts leave out.
    EXPECT_EQ(s.policy, expected.policy);
    EXPECT_EQ(s.snapshot.totals, expected.snapshot.totals);
    EXPECT_EQ(s.snapshot, expected.snapshot);
    EXPECT_EQ(s.audit, expected.audit);
    EXPECT_EQ(s.pricingCatalog, expected.pricingCatalog);
    EXPECT_EQ(s, expected);

    // Ids are put together from fields: the time 900, the operations read+rg and the event's
    // eleventh value, 42, give 900-read+rg-42, and the alert joins spill with Output spilled. The
    // bucket's id is its first time stamp, and the secret's is OPENAI, not the variable
    // OPENAI_API_KEY.
    EXPECT_EQ(s.snapshot.recent.at(0).id(), u"900-read+rg-42"_s);
    EXPECT_EQ(s.snapshot.alerts.at(0).id(), u"spill-Output spilled"_s);
    EXPECT_EQ(s.snapshot.buckets.at(0).id(), 1700000000000ULL);
    EXPECT_EQ(s.pricingCatalog->recentChanges.at(0).id(), u"0-all-tools"_s);
    EXPECT_EQ(s.vaultSecrets.at(0).id(), u"OPENAI"_s);
}

TEST(RecordDecoding, MinimalStatusTakesEveryDefault)
{
    const auto result = decodeRecord<GantrixStatusPayload>(fixture("status_minimal.json"));
    ASSERT_TRUE(result.value) << result.error.toStdString();
    const GantrixStatusPayload &s = *result.value;
    // The fixture holds an empty policy object, so equality with the default shows that each key
    // in it may be left out.
    EXPECT_EQ(s.policy, PolicyConfig::defaultPolicy());
    EXPECT_TRUE(s.agentDetails.isEmpty() && s.audit.isEmpty() && s.checkpoints.isEmpty() && s.vaultSecrets.isEmpty()
        && s.mcpServers.isEmpty() && s.mcpEvents.isEmpty());
    EXPECT_FALSE(s.sandboxAvailable);
    EXPECT_FALSE(s.repoPolicy.has_value());
    EXPECT_FALSE(s.pricingCatalog.has_value());
}

TEST(RecordDecoding, PolicyDefaultIsTheDocumentedOne)
{
    const PolicyConfig d = PolicyConfig::defaultPolicy();
    EXPECT_EQ(d.mode, ProtectionMode::active);
    EXPECT_TRUE(d.secretRedaction && d.promptDestructive && d.guardForcePush && d.guardPipeToShell
        && d.guardSensitivePaths && d.kernelSandbox && d.autoCheckpoint);
    EXPECT_FALSE(d.requireTouchIdCritical);
    EXPECT_EQ(d.pricingPreset, u"all-tools"_s);
    EXPECT_TRUE(d.allowedRoots.isEmpty() && d.allowRules.isEmpty());
}

// Each row: one reply; either the error must contain `error`, or (error empty) it must decode.
struct StatusCase
{
    // Used as the suffix of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char *name;
    QByteArray reply;
    const char *error;
};

class StatusBadInput : public ::testing::TestWithParam<StatusCase>
{
};

namespace {

QByteArray minimal()
{
    return fixture("status_minimal.json").trimmed();
}

// Replaces the first match and fails the test when the fixture lacks the text, so a changed
// fixture cannot quietly turn a bad-input row into a good reply. The text has to match byte for
// byte: "version":"1.0" is found, the same with a space after the colon is not.
QByteArray edited(const char *from, const char *to)
{
    QByteArray text = minimal();
    const qsizetype at = text.indexOf(from);
    if (at < 0)
        ADD_FAILURE() << "fixture lacks " << from;
    return text.replace(at, qsizetype(qstrlen(from)), to);
}

// Cuts off the closing brace, adds one more key and puts the brace back. The last byte must
// therefore be that brace, which minimal() ensures by trimming. The list arrives as a C string and
// would end at a zero byte.
QByteArray withAudit(const char *auditJson)
{
    QByteArray text = minimal();
    text.chop(1);
    return text + ",\"audit\":" + auditJson + "}";
}

// A complete audit record of 151 bytes. Tests search it for the exact spelling of
// "secret_count":0, "reasons":[], "ls" and "id":"a", so a change here has to be followed there.
const char *kAuditOk = R"({"id":"a","ts":1,"action":"blocked","client":"c","project":"p","risk_level":"low",)"
                       R"("command_preview":"ls","reasons":[],"categories":[],"secret_count":0})";

std::vector<StatusCase> statusCases()
{
    return {
        {"Empty", "", "reply: empty"},
        {"OnlyWhiteSpace", " \n\t ", "reply: empty"},
        {"NotJson", "garbage", "not valid JSON"},
        {"LogLineBeforeJson", "INFO starting engine\n" + minimal(), "not valid JSON"},
        {"TrailingText", minimal() + " trailing", "not valid JSON"},
        {"SecondDocument", minimal() + minimal(), "not valid JSON"},
        {"WhiteSpaceAroundIsFine", "\n  " + minimal() + "\n\n", ""},
        {"Truncated", minimal().left(minimal().size() / 2), "not valid JSON"},
        {"TopLevelArray", "[]", "reply: expected an object, found an array"},
        {"MissingRequiredKey", edited(R"("version":"1.0",)", ""), "version: required key is missing"},
        {"MissingNestedList", edited(R"(,"alerts":[])", ""), "snapshot.alerts: required key is missing"},
        {"WrongType", edited(R"("hud_connected":false)", R"("hud_connected":0)"), "hud_connected: expected a boolean"},
        {"StringForBoolean", edited(R"("policy":{})", R"("policy":{"secret_redaction":"true"})"),
            "policy.secret_redaction: expected a boolean"},
        {"NullForRequired", edited(R"("version":"1.0")", R"("version":null)"),
            "version: expected a string, found null"},
        {"NullWhereDefaultApplies",
            edited(R"("policy":{})",
                R"("policy":{"mode":null,"allowed_roots":null},"audit":null,"sandbox_available":null)"),
            ""},
        {"UnknownMode", edited(R"("policy":{})", R"("policy":{"mode":"loose"})"), "policy.mode: expected one of"},
        {"NumberInStringList", edited(R"("policy":{})", R"("policy":{"allowed_roots":["/a",3]})"),
            "policy.allowed_roots[1]: expected a string, found a number"},
        {"NegativeUnsigned", edited(R"("now_ms":0)", R"("now_ms":-1)"),
            "snapshot.now_ms: expected an unsigned 64-bit integer"},
        {"FractionalUnsigned", edited(R"("now_ms":0)", R"("now_ms":1.5)"),
            "snapshot.now_ms: expected an unsigned 64-bit integer"},
        {"WholeNumberWithFraction", edited(R"("now_ms":0)", R"("now_ms":3.0)"), ""},
        {"AboveUnsigned64", edited(R"("now_ms":0)", R"("now_ms":18446744073709551616)"), "snapshot.now_ms"},
        {"Unsigned64Max", edited(R"("now_ms":0)", R"("now_ms":18446744073709551615)"), ""},
        {"NestedTotals", edited(R"("totals":{"events":0)", R"("totals":{"events":-1)"),
            "snapshot.totals.events: expected an unsigned 64-bit integer"},
        {"DoubleOutOfRange", edited(R"("avg_batch_size":0)", R"("avg_batch_size":1e400)"),
            "snapshot.totals.avg_batch_size"},
        {"InvalidUtf8", edited(R"("version":"1.0")", "\"version\":\"1\xff\xfe\""), "not valid UTF-8"},
        {"EscapedKey", edited(R"("version")", R"("\u0076ersion")"), ""},
        {"BadElementFailsWholeReply",
            withAudit(R"([{"id":"a","ts":1,"action":"blocked","client":"c","project":"p","command_preview":"x",)"
                      R"("reasons":[],"categories":[],"secret_count":0}])"),
            "audit[0].risk_level: required key is missing"},
        {"SecretCountAbove32Bits",
            withAudit(QByteArray("[")
                + QByteArray(kAuditOk).replace("\"secret_count\":0", "\"secret_count\":4294967296") + "]"),
            "audit[0].secret_count: expected an unsigned 32-bit integer"},
        // One record's bad value fails the whole reply; no record is dropped in its place.
        {"NegativeSecretCount",
            withAudit(
                QByteArray("[") + QByteArray(kAuditOk).replace("\"secret_count\":0", "\"secret_count\":-1") + "]"),
            "audit[0].secret_count: expected an unsigned 32-bit integer"},
        {"HugeSecretCount",
            withAudit(
                QByteArray("[") + QByteArray(kAuditOk).replace("\"secret_count\":0", "\"secret_count\":1e999") + "]"),
            "audit[0].secret_count"},
        {"NullListElement", withAudit("[null]"), "audit[0]: expected an object, found null"},
        // An integer too large for 64 bits is still a JSON number: a double takes it, an ignored
        // key may hold it; the rest of such a reply is checked as strictly as any other.
        {"BigIntegerInDoubleField",
            edited(R"("avg_batch_size":0)", R"("avg_batch_size":123456789012345678901234567890)"), ""},
        {"BigIntegerInUnknownKey",
            edited(R"("version":"1.0")", R"("version":"1.0","x":[123456789012345678901234567890])"), ""},
        {"BigIntegerThenBadNull",
            edited(R"("policy":{})", R"("x":123456789012345678901234567890,"policy":{"mode":nul})"), "not valid JSON"},
        {"BigIntegerThenTrailingText",
            edited(R"("version":"1.0")", R"("version":"1.0","x":123456789012345678901234567890)") + " x",
            "not valid JSON"},
        {"BigIntegerThenMissingKey", edited(R"("version":"1.0",)", R"("x":123456789012345678901234567890,)"),
            "version: required key is missing"},
        {"MalformedUnknownKey", edited(R"("version":"1.0")", R"("version":"1.0","x":[tru])"), "not valid JSON"},
        // A value no type of ours holds, under a key we ignore, is skipped unconverted; a
        // malformed number there still fails the reply.
        {"HugeDoubleInUnknownKey", edited(R"("version":"1.0")", R"("version":"1.0","x":1e400)"), ""},
        {"HugeNegativeDoubleInNestedUnknownKey",
            edited(R"("totals":{)", R"("totals":{"future":{"spread":[-1.5E+400,2e-999]},)"), ""},
        {"HugeDoubleBesideBigInteger",
            edited(R"("version":"1.0")", R"("version":"1.0","x":1e400,"y":123456789012345678901234567890)"), ""},
        {"MalformedNumberInUnknownKey", edited(R"("version":"1.0")", R"("version":"1.0","x":01,"y":1e400)"),
            "not valid JSON"},
        {"HugeDoubleInKnownKeyStillFails", edited(R"("now_ms":0)", R"("now_ms":1e400)"), "snapshot.now_ms"},
    };
}

} // namespace

TEST_P(StatusBadInput, FailsNamingItsKeyOrDecodes)
{
    const StatusCase &c = GetParam();
    const auto result = decodeRecord<GantrixStatusPayload>(c.reply);
    // An empty expectation means that the row has to decode, and then the error text must be empty
    // too.
    if (QByteArray(c.error).isEmpty()) {
        EXPECT_TRUE(result.value) << result.error.toStdString();
        EXPECT_TRUE(result.error.isEmpty());
    } else {
        EXPECT_FALSE(result.value) << "decoded although it should fail";
        EXPECT_TRUE(result.error.contains(QString::fromUtf8(c.error))) << result.error.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StatusBadInput, ::testing::ValuesIn(statusCases()),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RecordDecoding, ExactUnsignedValuesAndDefaultsSurvive)
{
    auto max = decodeRecord<GantrixStatusPayload>(edited(R"("now_ms":0)", R"("now_ms":18446744073709551615)"));
    ASSERT_TRUE(max.value);
    // The table row with the same reply only asks that it decodes; here the number itself is
    // compared. A detour through a double would round it up to 18446744073709551616, which 64 bits
    // cannot hold.
    EXPECT_EQ(max.value->snapshot.nowMs, 18446744073709551615ULL);

    auto nulls = decodeRecord<GantrixStatusPayload>(
        edited(R"("policy":{})", R"("policy":{"mode":null,"require_touch_id_critical":null,"allowed_roots":null})"));
    ASSERT_TRUE(nulls.value);
    EXPECT_EQ(nulls.value->policy, PolicyConfig::defaultPolicy());
}

TEST(RecordDecoding, TenMegabytePayloadDecodesWhole)
{
    QByteArray audit = "[";
    const QByteArray one = kAuditOk;
    int count = 0;
    // count++ yields the old value, so the first record gets no comma, and after the loop count is
    // the number of records.
    while (audit.size() < 10 * 1024 * 1024) {
        if (count++)
            audit += ',';
        audit += one;
    }
    audit += "]";
    const auto result = decodeRecord<GantrixStatusPayload>(withAudit(audit.constData()));
    ASSERT_TRUE(result.value) << result.error.toStdString();
    EXPECT_EQ(result.value->audit.size(), count);

    // One bad element at the very end still fails the whole reply.
    QByteArray bad = audit;
    // Opens the list again and adds a record that has just an id. The good records take the
    // indexes 0 to count - 1, so the bad one stands at count. The check ends at the dot and leaves
    // open which of the missing keys is named first.
    bad.chop(1);
    bad += R"(,{"id":"z"}])";
    const auto failed = decodeRecord<GantrixStatusPayload>(withAudit(bad.constData()));
    EXPECT_FALSE(failed.value);
    EXPECT_TRUE(failed.error.startsWith(QStringLiteral("audit[%1].").arg(count))) << failed.error.toStdString();
}

// A reply over a few hundred kilobytes is parsed into buffers of its own (plain pages below a
// few megabytes, huge pages from there); it must fail exactly as a small one with the same
// fault does, wherever the fault sits.
TEST(RecordDecoding, LargeRepliesFailAsSmallOnesDo)
{
    // Puts count equal records into the minimal reply, so replies of different size differ in
    // nothing but the length of the list.
    const auto auditOf = [](int count) {
        QByteArray audit = "[";
        for (int i = 0; i < count; ++i)
            audit += (i ? "," : "") + QByteArray(kAuditOk);
        return withAudit((audit + "]").constData());
    };
    const QByteArray small = auditOf(1);
    // A record has 151 bytes, so this makes 1048576 / 151 = 6944 records and, with the commas,
    // about 1.06 MB; the large reply gets 41665 records and about 6.33 MB. The assertions below
    // fail if a changed record moves a size out of its range.
    const QByteArray mid = auditOf(1024 * 1024 / int(qstrlen(kAuditOk)));
    const QByteArray large = auditOf(6 * 1024 * 1024 / int(qstrlen(kAuditOk)));
    ASSERT_GT(mid.size(), 1000 * 1000);
    ASSERT_LT(mid.size(), 4 * 1000 * 1000);
    ASSERT_GT(large.size(), 6 * 1000 * 1000);
    const auto edit = [](QByteArray reply, const char *from, const char *to) {
        return reply.replace(reply.indexOf(from), qsizetype(qstrlen(from)), to);
    };
    // Each change is applied alike to the small reply and to a big one, and the two error texts
    // are then compared directly, so a message may not carry anything that depends on the size,
    // such as a byte offset. Cutting 3 bytes removes the last }]} and leaves the reply ending in
    // "secret_count":0.
    const std::vector<std::pair<const char *, std::function<QByteArray(const QByteArray &)>>> faults = {
        {"decodes", [](const QByteArray &r) { return r; }},
        {"trailing text", [](const QByteArray &r) { return r + " x"; }},
        {"truncated", [](const QByteArray &r) { return r.left(r.size() - 3); }},
        {"invalid UTF-8 in the last text",
            [&](const QByteArray &r) {
                // The old and the new text are both 4 bytes, quotes included, so the reply keeps
                // its length and a single byte goes wrong: 0xff, which UTF-8 never uses.
                QByteArray out = r;
                return out.replace(out.lastIndexOf("\"ls\""), 4, "\"l\xff\"");
            }},
        {"a string at the very end", [](const QByteArray &r) { return r.left(r.size() - 1) + ",\"x\":\"abc\"}"; }},
        {"a bad value at the start",
            [&](const QByteArray &r) { return edit(r, R"("version":"1.0")", R"("version":1)"); }},
        {"a big integer",
            [&](const QByteArray &r) {
                return edit(r, R"("version":"1.0")", R"("version":"1.0","x":123456789012345678901234567890)");
            }},
        {"a big integer and a bad value",
            [&](const QByteArray &r) {
                // The big integer alone would be accepted. The number under version must be the
                // fault that is reported, although the integer sends the reply down the slower
                // path.
                return edit(r, R"("version":"1.0")", R"("version":2,"x":123456789012345678901234567890)");
            }},
    };
    for (const QByteArray *big : {&mid, &large}) {
        for (const auto &[name, fault] : faults) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(big->size()) + " bytes");
            const auto s = decodeRecord<GantrixStatusPayload>(fault(small));
            const auto l = decodeRecord<GantrixStatusPayload>(fault(*big));
            EXPECT_EQ(bool(s.value), bool(l.value));
            EXPECT_EQ(s.error, l.error);
            if (l.value) {
                // Each record holds this text once, so counting it in the reply gives the number
                // of records to expect.
                EXPECT_EQ(l.value->audit.size(), big->count("\"id\":\"a\""));
            }
        }
    }
}

// Large replies decoded at the same time on several threads, of sizes that take turns, each
// read whole and as its own: the parse buffers one reply leaves for the next are never shared.
TEST(RecordDecoding, LargeRepliesDecodeAtOnceOnSeveralThreads)
{
    const auto auditOf = [](int count) {
        QByteArray audit = "[";
        for (int i = 0; i < count; ++i)
            audit += (i ? "," : "") + QByteArray(kAuditOk);
        return withAudit((audit + "]").constData());
    };
    // Integer division: 1024 / 151 is 6, so the counts are 2400, 9000 and 4200 records, and the
    // replies come to roughly 365, 1368 and 638 thousand bytes.
    const int perKb = 1024 / int(qstrlen(kAuditOk));
    const std::array<int, 3> counts = {400 * perKb, 1500 * perKb, 700 * perKb};
    std::vector<QByteArray> replies;
    for (int count : counts)
        replies.push_back(auditOf(count));
    std::vector<std::thread> threads;
    // One slot per thread. No two threads write to the same one, so no lock is needed, and the
    // slots are read after the joins.
    std::array<int, 4> wrong{};
    for (size_t t = 0; t < wrong.size(); ++t) {
        // t is captured by value because the loop changes it while the threads run. The rest is
        // captured by reference and outlives them, since they are joined before the test ends.
        threads.emplace_back([&, t] {
            for (size_t n = 0; n < 6; ++n) {
                // Thread 0 takes the replies in the order 0, 1, 2, 0, 1, 2 and thread 1 starts
                // with 1, so a thread meets growing and shrinking sizes while its neighbours work
                // on other replies.
                const size_t i = (t + n) % replies.size();
                const auto r = decodeRecord<GantrixStatusPayload>(replies[i]);
                if (!r.value || r.value->audit.size() != counts[i])
                    ++wrong[t];
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(wrong, (std::array<int, 4>{}));
}

// Texts and short lists of texts that repeat through a reply are shared between its records;
// each record must still read exactly its own: texts that differ only in the middle, in the
// order or count of their items, by an escape, or past the shared length; ids that never repeat
// between texts that do; lists too long to share; and a list that was shared first, then met
// again after many others.
TEST(RecordDecoding, RepeatedTextsAndListsKeepEachRecordsOwnValues)
{
    // Near misses for the sharing. The first and fifth lists differ by one letter in the middle of
    // a text, the second has the first one's items in the other order, and the fourth repeats an
    // item. The two texts of 65 characters, one ending in x and one in y, agree in their first 64.
    const QList<QList<QString>> lists = {
        {u"force push"_s, u"outside the fence"_s},
        {u"outside the fence"_s, u"force push"_s},
        {u"force push"_s},
        {u"force push"_s, u"outside the fence"_s, u"force push"_s},
        {u"force pash"_s, u"outside the fence"_s},
        {u"a"_s, u"b"_s, u"c"_s, u"d"_s},
        {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s},
        {QString(64, u'x')},
        {QString(65, u'x')},
        {QString(64, u'x') + u"y"_s},
        {u"caf\u00e9"_s, u"\u6f22\u5b57"_s},
        {u"tab\there"_s},
        {},
    };
    // Escapes the tab and nothing else, so the texts in the table must not hold quotes,
    // backslashes or other control characters.
    const auto json = [](const QString &text) {
        QString escaped = text;
        escaped.replace(u"\t"_s, u"\\t"_s);
        return escaped.toUtf8();
    };
    QByteArray audit = "[";
    QList<AuditEvent> expected;
    for (int i = 0; i < 3000; ++i) {
        // The two lists walk through the 13 rows at different steps: record 0 takes rows 0 and 3,
        // record 1 takes rows 1 and 10. Since 7 and 13 share no factor, the second walk reaches
        // each row too. Project names come back after 17 records, while ids and previews never
        // repeat.
        AuditEvent e{u"evt-%1"_s.arg(i), quint64(i), i % 3 ? u"blocked"_s : u"allowed"_s, u"claude-code"_s,
            u"project-%1"_s.arg(i % 17), u"high"_s, u"git push # %1"_s.arg(i), lists[i % lists.size()],
            lists[(i * 7 + 3) % lists.size()], quint32(i % 3)};
        // Lists that are seen once, among the repeated ones.
        if (i % 5 == 0)
            e.categories = {u"once-%1"_s.arg(i), u"x"_s};
        const auto list = [&](const QList<QString> &l) {
            QByteArray out = "[";
            for (const QString &t : l)
                out += (out.size() > 1 ? ",\"" : "\"") + json(t) + "\"";
            return out + "]";
        };
        if (i)
            audit += ',';
        // The list texts go through json; the other texts are plain ASCII with nothing to escape.
        // The client and the risk level are written out here and must stay the same as in e.
        audit += "{\"id\":\"" + e.id.toUtf8() + "\",\"ts\":" + QByteArray::number(i) + ",\"action\":\""
            + e.action.toUtf8() + "\",\"client\":\"claude-code\",\"project\":\"" + e.project.toUtf8()
            + "\",\"risk_level\":\"high\",\"command_preview\":\"" + e.commandPreview.toUtf8()
            + "\",\"reasons\":" + list(e.reasons) + ",\"categories\":" + list(e.categories)
            + ",\"secret_count\":" + QByteArray::number(i % 3) + "}";
        expected.append(e);
    }
    audit += "]";
    const auto result = decodeRecord<GantrixStatusPayload>(withAudit(audit.constData()));
    ASSERT_TRUE(result.value) << result.error.toStdString();
    ASSERT_EQ(result.value->audit.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        ASSERT_EQ(result.value->audit[i], expected[i]) << "audit[" << i << "]";

    // A list that would be shared, with a value no list of texts takes, fails at its element.
    const QByteArray bad = QByteArray(kAuditOk).replace("\"reasons\":[]", "\"reasons\":[\"a\",true]");
    const auto failed = decodeRecord<GantrixStatusPayload>(withAudit("[" + bad + "]"));
    EXPECT_FALSE(failed.value);
    // The index is 1 because the first element, "a", is a valid text; the failure has to name the
    // element and not just the list.
    EXPECT_EQ(failed.error, u"audit[0].reasons[1]: expected a string, found a boolean"_s);
}

// One depth limit, whichever reader decodes the reply: a number no 64-bit type holds sends it
// down the slower path, and must not change what is accepted.
TEST(RecordDecoding, OneDepthLimitOnBothPaths)
{
    // The reply's own object is one level; the ignored value brings the rest.
    const auto reply = [](int levels, bool bigNumber) {
        // With levels at 512 this makes 511 nested arrays, which together with the reply's object
        // are exactly 512 levels.
        const QByteArray nested = QByteArray(levels - 1, '[') + QByteArray(levels - 1, ']');
        QByteArray extra = "\"version\":\"1.0\",\"x\":" + nested;
        if (bigNumber)
            extra += ",\"n\":123456789012345678901234567890";
        return edited(R"("version":"1.0")", extra.constData());
    };
    for (const bool bigNumber : {false, true}) {
        SCOPED_TRACE(bigNumber ? "slow path" : "fast path");
        const auto atLimit = decodeRecord<GantrixStatusPayload>(reply(512, bigNumber));
        EXPECT_TRUE(atLimit.value) << atLimit.error.toStdString();
        for (const int levels : {513, 1024}) {
            const auto over = decodeRecord<GantrixStatusPayload>(reply(levels, bigNumber));
            EXPECT_FALSE(over.value) << levels;
            EXPECT_TRUE(over.error.contains(u"nested too deeply"_s)) << over.error.toStdString();
        }
    }
}

TEST(RecordDecoding, DeepNestingIsRefusedNotRecursed)
{
    // At 100000 levels a reader that calls itself for each level could run out of stack and crash,
    // so what counts here is that an error comes back at all, whatever its text.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    const auto result = decodeRecord<GantrixStatusPayload>(
        edited(R"("version":"1.0")", ("\"version\":\"1.0\",\"x\":" + deep).constData()));
    EXPECT_FALSE(result.value);
}

// The other whole replies and the nested records with their own presence rules.
TEST(RecordDecoding, PolicyReplies)
{
    EXPECT_EQ(*decodeRecord<PolicyConfig>("{}").value, PolicyConfig::defaultPolicy());
    auto missingTouch = decodeRecord<PolicyConfig>(R"({"secret_redaction":false})");
    ASSERT_TRUE(missingTouch.value);
    EXPECT_FALSE(missingTouch.value->requireTouchIdCritical);
    EXPECT_TRUE(missingTouch.value->promptDestructive);
    EXPECT_FALSE(decodeRecord<PolicyConfig>(R"({"allow_rules":[{"id":"r","pattern":"p","created_ms":-5}]})").value);
    // Unlike PolicyConfig, this record has required lists: blocked_commands is left out, and that
    // is an error rather than an empty list.
    auto repo = decodeRecord<RepoPolicySummary>(
        R"({"path":"p","require_touch_id_for_critical":true,"kernel_sandbox":true,"auto_checkpoint":true,)"
        R"("protected_branches":[],"require_approval_tools":[]})");
    EXPECT_EQ(repo.error, u"blocked_commands: required key is missing"_s);
    EXPECT_EQ(decodeRecord<AgentDetail>(R"({"id":"a","name":"A","detected":true,"configured":true,"config_path":"c",)"
                                        R"("rules_installed":true,"hooks_installed":true})")
                  .error,
        u"supports_hooks: required key is missing"_s);
}

TEST(RecordDecoding, MetricEventWidths)
{
    // JOBS is a marker that must be replaced before decoding, as the text is not valid JSON with
    // it. 4294967295 is 2^32 - 1 and fits; the next number does not.
    const char *base = R"({"ts":1,"client":"c","project":"p","tool":"t","ops":[],"op_sig":"s","jobs":JOBS,"failed":0,)"
                       R"("effective_raw_b":0,"sent_b":0,"ms":0,"secrets_redacted":0,"threats_blocked":0})";
    EXPECT_TRUE(decodeRecord<MetricEvent>(QByteArray(base).replace("JOBS", "4294967295")).value);
    EXPECT_EQ(decodeRecord<MetricEvent>(QByteArray(base).replace("JOBS", "4294967296")).error,
        u"jobs: expected an unsigned 32-bit integer"_s);
}

TEST(RecordDecoding, CheckpointVaultAndMcpReplies)
{
    auto rewind = decodeRecord<RewindResult>(
        R"({"id":"c1","restored_files":3,"deleted_new_files":1,"safety_checkpoint_id":null})");
    ASSERT_TRUE(rewind.value);
    EXPECT_EQ(*rewind.value, (RewindResult{u"c1"_s, 3, 1, std::nullopt}));

    auto diff = decodeRecord<CheckpointDiff>(
        R"({"id":"c1","project":"p","cwd":"/w","added":["a"],"modified":[],"deleted":["d","e"],"unchanged_count":-3})");
    ASSERT_TRUE(diff.value);
    EXPECT_EQ(*diff.value, (CheckpointDiff{u"c1"_s, u"p"_s, u"/w"_s, {u"a"_s}, {}, {u"d"_s, u"e"_s}, -3}));
    // A list with nothing in it must still be sent as []: leaving out deleted is an error.
    EXPECT_EQ(decodeRecord<CheckpointDiff>(
                  R"({"id":"c1","project":"p","cwd":"/w","added":[],"modified":[],"unchanged_count":0})")
                  .error,
        u"deleted: required key is missing"_s);

    const char *checkpoint = R"({"id":"c","ts":1,"client":"c","project":"p","cwd":"/","cmd":"x","file_count":1,)"
                             R"("total_bytes":1,"apfs_cloned":APFS,"restored":false})";
    EXPECT_TRUE(decodeRecord<CheckpointRecord>(QByteArray(checkpoint).replace("APFS", "false")).value);
    EXPECT_EQ(decodeRecord<CheckpointRecord>(QByteArray(checkpoint).replace("APFS", "1")).error,
        u"apfs_cloned: expected a boolean (true or false), found a number"_s);

    // The additional key "value" does not stop the reply from decoding, and the null time of last
    // use becomes an absent value instead of 0.
    auto vault = decodeRecord<VaultSecretEntry>(
        R"({"name":"N","env_var":"E","handle":"gantrix_ghost_1","created_ms":1,"use_count":0,"last_used_ms":null,"value":"s3cret"})");
    ASSERT_TRUE(vault.value);
    EXPECT_FALSE(vault.value->lastUsedMs.has_value());
}

TEST(RecordDecoding, PricingReplies)
{
    const QByteArray summary
        = R"({"source":"embedded-baseline","source_url":"u","checked_at_ms":0,"updated_at_ms":0,)"
          R"("ttl_hours":24,"auto_sync":false,"stale":true,"last_trigger":"manual","tracked_models":0,)"
          R"("tools":[],"recent_changes":[]})";
    auto s = decodeRecord<PricingCatalogSummary>(summary);
    ASSERT_TRUE(s.value) << s.error.toStdString();
    EXPECT_FALSE(s.value->etag.has_value());
    EXPECT_EQ(decodeRecord<PricingCatalogSummary>(QByteArray(summary).replace(R"("source_url":"u",)", "")).error,
        u"source_url: required key is missing"_s);

    const QByteArray sync = R"({"status":"ok","changed":false,"trigger":"manual","source":"s","checked_at_ms":1,)"
                            R"("updated_at_ms":1,"tracked_models":2,"changes":[],"message":"Up to date","summary":)"
        + summary + "}";
    auto r = decodeRecord<PricingSyncResult>(sync);
    ASSERT_TRUE(r.value) << r.error.toStdString();
    // The same text is decoded once alone and once nested under summary, so the two records must
    // be equal.
    EXPECT_EQ(r.value->summary, *s.value);
    // Inside the sync reply the path starts with summary, where the same fault in a summary
    // decoded alone would name just the key.
    EXPECT_EQ(decodeRecord<PricingSyncResult>(QByteArray(sync).replace(R"("auto_sync":false,)", "")).error,
        u"summary.auto_sync: required key is missing"_s);

    // Rates compare as numbers: -0.0 equals 0.0 and hashes alike.
    PricingChangeRecord a{1, u"t"_s, u"s"_s, u"x"_s, u"X"_s, 0.0, 1.0};
    PricingChangeRecord b = a;
    // The two zeros are equal but differ in their sign bit, so a hash over the raw bytes would
    // break the rule that equal records have equal hashes.
    b.oldUsdPerMillion = -0.0;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.newUsdPerMillion = 2.0;
    // The id is built from the time and the tool, here 1-x. Rates play no part in it, so two
    // changes can share an id and still be unequal.
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
}

TEST(RecordDecoding, UsageScanDefaults)
{
    auto empty = decodeRecord<UsageScanReport>("{}");
    ASSERT_TRUE(empty.value);
    // Unlike the status reply, a usage report has no required key at its top level: an empty
    // object equals a default-built report.
    EXPECT_EQ(*empty.value, UsageScanReport{});
    EXPECT_EQ(empty.value->window, u"all"_s);
    EXPECT_EQ(empty.value->measuredCompressionPct, 75.0);
    EXPECT_EQ(empty.value->savingsRatePct, 22.5);
    EXPECT_FALSE(empty.value->pricingSource.isEmpty());

    EXPECT_EQ(
        decodeRecord<UsageScanReport>(R"({"measured_compression_pct":null})").value->measuredCompressionPct, 75.0);
    // An explicit 0 stays 0; it is null or a missing key that brings in the default of 75.
    EXPECT_EQ(decodeRecord<UsageScanReport>(R"({"measured_compression_pct":0})").value->measuredCompressionPct, 0.0);
    EXPECT_TRUE(decodeRecord<UsageScanReport>(R"({"unknown_models_seen":null})").value->unknownModelsSeen.isEmpty());

    // An entry of sources may leave sessions out and gets 0, while an entry of providers must
    // carry it: the same key follows two rules, depending on the record it is in.
    auto source = decodeRecord<UsageScanReport>(R"({"sources":[{"id":"claude-code","name":"Claude Code"}]})");
    ASSERT_TRUE(source.value);
    EXPECT_EQ(source.value->sources.at(0).sessions, 0U);
    EXPECT_EQ(decodeRecord<UsageScanReport>(R"({"sources":[{"id":"x"}]})").error,
        u"sources[0].name: required key is missing"_s);
    EXPECT_EQ(decodeRecord<UsageScanReport>(
                  R"({"providers":[{"id":"a","name":"A","total_tokens":0,"input_tokens":0,"cached_read_tokens":0,)"
                  R"("cache_write_tokens":0,"output_tokens":0,"est_spend_usd":0,"est_gantrix_saved_tokens":0,)"
                  R"("est_gantrix_saved_usd":0,"models":[]}]})")
                  .error,
        u"providers[0].sessions: required key is missing"_s);
    EXPECT_EQ(decodeRecord<UsageScanReport>(R"({"scan_ms":"5"})").error,
        u"scan_ms: expected an unsigned 64-bit integer, found a string"_s);
}

TEST(RecordDecoding, DoctorAndRedaction)
{
    // Leaves out the values for storageRoot, storageFs and shellBaselineMs, which have to come out
    // absent instead of failing the reply. The first tool has no path either.
    const QByteArray doctor
        = R"({"binary":"/b","os":"linux x86_64","cpus":8,"builtin_median_ms":0.2,"parallel_burst_ms":3,)"
          R"("external_median_ms":1.5,"shell_baseline_label":"sh -c true","pipe_rg_pass":true,)"
          R"("cache_enabled":true,"cache_trees":1,"cache_entries":2,"cache_lru_kb":3,"cache_hits":4,)"
          R"("cache_misses":5,"hud_connected":false,"tools":[{"name":"rg"},{"name":"git","path":"/usr/bin/git"}],"total_ms":40})";
    auto d = decodeRecord<DoctorReport>(doctor);
    ASSERT_TRUE(d.value) << d.error.toStdString();
    EXPECT_FALSE(d.value->storageRoot || d.value->storageFs || d.value->shellBaselineMs);
    EXPECT_EQ(d.value->tools, (QList<DoctorToolInfo>{{u"rg"_s, std::nullopt}, {u"git"_s, u"/usr/bin/git"_s}}));
    EXPECT_EQ(decodeRecord<DoctorReport>(QByteArray(doctor).replace(R"("cache_lru_kb":3,)", "")).error,
        u"cache_lru_kb: required key is missing"_s);
    EXPECT_EQ(decodeRecord<DoctorReport>(QByteArray(doctor).replace(R"({"name":"rg"})", R"({"path":"/x"})")).error,
        u"tools[0].name: required key is missing"_s);

    // count is an unsigned 32-bit number: 4294967295 is the last value that fits, and one more or
    // a minus sign fails the reply.
    EXPECT_EQ(
        decodeRecord<RedactionReport>(R"({"text":"t","count":4294967295,"categories":[]})").value->count, 4294967295U);
    EXPECT_FALSE(decodeRecord<RedactionReport>(R"({"text":"t","count":4294967296,"categories":[]})").value);
    EXPECT_FALSE(decodeRecord<RedactionReport>(R"({"text":"t","count":-1,"categories":[]})").value);
}

// The user reads plain words; the decoder's account of what was wrong travels beside them.
TEST(RecordDecoding, OrThrowSaysInPlainWordsAndKeepsTheDecodersAccount)
{
    try {
        decodeRecordOrThrow<RedactionReport>(R"({"text":"t","categories":[]})");
        FAIL() << "no throw";
    } catch (const EngineError &e) {
        EXPECT_EQ(e.kind, EngineError::Kind::Decode);
        EXPECT_EQ(e.message, u"The engine\u2019s reply could not be read."_s);
        EXPECT_EQ(e.localizedDescription(), e.message);
        EXPECT_EQ(e.detail, u"count: required key is missing"_s);
    }
}
