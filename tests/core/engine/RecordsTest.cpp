/*
 * Checks the text forms of the engine's records: titles made from project names, enum raw values,
 * JSON output, and the line messages that carry approval requests and responses. Exact byte
 * comparisons fix the output format, while round trips encode a record, decode the bytes and
 * compare the result with the original through operator==. Those round trips are only as strong as
 * that operator, which has a test of its own. The tests share no fixture or state, so they can run
 * in any order.
 */
#include "core/engine/EngineRecords.h"
#include "core/engine/JsonWriter.h"
#include "core/engine/RecordDecoder.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

using namespace gantrix;
using namespace Qt::StringLiterals;

TEST(ProjectRowDisplayTitle, Table)
{
    // A name is split at '-' and '_' and each word gets a capital, but some names come back whole:
    // an empty word (my--app, -app, app-), a digit (web-app2), a space or a dot is enough. Words
    // that already hold a capital keep their spelling, so iOS-app gives "iOS App". Capitalising
    // can lengthen a word, as ßig becomes SSig, and a combining accent stays attached to its
    // letter.
    const std::pair<QString, QString> rows[] = {
        {u"my-project"_s, u"My Project"_s},
        {u"my-cool_app"_s, u"My Cool App"_s},
        {u"billing"_s, u"Billing"_s},
        {u"README"_s, u"README"_s},
        {u"iOS-app"_s, u"iOS App"_s},
        {u"web-app2"_s, u"web-app2"_s},
        {u"my--app"_s, u"my--app"_s},
        {u"-app"_s, u"-app"_s},
        {u"app-"_s, u"app-"_s},
        {u"my app"_s, u"my app"_s},
        {QString(), QString()},
        {u"données-test"_s, u"Données Test"_s},
        {u"straße"_s, u"Straße"_s},
        {u"ßig-x"_s, u"SSig X"_s},
        {u"e\u0301cole"_s, u"E\u0301cole"_s},
        {u"a.b"_s, u"a.b"_s},
    };
    for (const auto &[name, title] : rows) {
        ProjectRow row;
        row.project = name;
        EXPECT_EQ(row.displayTitle(), title) << name.toStdString();
    }
}

TEST(RecordIdentity, EqualityAndHashFollowEveryField)
{
    AllowRule a{u"r"_s, std::nullopt, u"p"_s, 1};
    AllowRule b = a;
    // Only the creation time differs here, so rules that match in everything else are still
    // unequal.
    b.createdMs = 2;
    EXPECT_NE(a, b);
    AllowRule c = a;
    c.scopeProject = QString();
    EXPECT_NE(a, c); // an absent optional equals only an absent optional

    AuditEvent e1{u"a"_s, 1, u"x"_s, u"c"_s, u"p"_s, u"low"_s, u"ls"_s, {u"r1"_s, u"r2"_s}, {}, 0};
    AuditEvent e2 = e1;
    // The same reasons in another order make a different event, because the list is compared in
    // sequence.
    e2.reasons = {u"r2"_s, u"r1"_s};
    EXPECT_NE(e1, e2);
    // The second e1 is dropped only if equal events also hash alike. e2 stays because equality
    // tells it apart, even if the hashes were to collide.
    QSet<AuditEvent> set{e1, e1, e2};
    EXPECT_EQ(set.size(), 2);

    EXPECT_EQ(rawValue(ProtectionMode::readOnly), u"read_only"_s);
    EXPECT_EQ(protectionModeFromRawValue(u"paused"), ProtectionMode::paused);
    // Raw values match by exact case, and an unknown one gives an empty optional rather than a
    // default mode.
    EXPECT_FALSE(protectionModeFromRawValue(u"Paused").has_value());
    EXPECT_EQ(allProtectionModes.front(), ProtectionMode::active);
}

TEST(AuditExport, SortedKeysOneKeyPerLine)
{
    // An empty export is just the two brackets, with no line break between them.
    EXPECT_EQ(encodeAuditExport({}), QByteArray("[]"));

    const AuditEvent e{u"a1"_s, 1700000000000ULL, u"blocked"_s, u"claude-code"_s, u"my \"project\""_s, u"high"_s,
        u"rm -rf /tmp/x"_s, {u"destructive"_s}, {}, 7};
    const QByteArray text = encodeAuditExport({e, e});
    // The layout is compared byte for byte: keys in alphabetical order, two spaces per level, a
    // space on both sides of the colon, and '/' written as "\/". An empty list stays on one line,
    // while a filled one puts its items on lines of their own.
    const QByteArray expectedObject = "  {\n"
                                      "    \"action\" : \"blocked\",\n"
                                      "    \"categories\" : [],\n"
                                      "    \"client\" : \"claude-code\",\n"
                                      "    \"command_preview\" : \"rm -rf \\/tmp\\/x\",\n"
                                      "    \"id\" : \"a1\",\n"
                                      "    \"project\" : \"my \\\"project\\\"\",\n"
                                      "    \"reasons\" : [\n"
                                      "      \"destructive\"\n"
                                      "    ],\n"
                                      "    \"risk_level\" : \"high\",\n"
                                      "    \"secret_count\" : 7,\n"
                                      "    \"ts\" : 1700000000000\n"
                                      "  }";
    EXPECT_EQ(text, "[\n" + expectedObject + ",\n" + expectedObject + "\n]");

    // It reads back as the same events.
    QByteArray one = text;
    const auto parsed = QJsonDocument::fromJson(text);
    ASSERT_TRUE(parsed.isArray());
    const QByteArray firstObject = QJsonDocument(parsed.array().at(0).toObject()).toJson(QJsonDocument::Compact);
    const auto back = decodeRecord<AuditEvent>(firstObject);
    // The ASSERT ends the test here on failure, so the dereference below never touches an empty
    // value.
    ASSERT_TRUE(back.value) << back.error.toStdString();
    EXPECT_EQ(*back.value, e);
}

TEST(JsonWriter, EscapesAndNumbers)
{
    JsonWriter w;
    // The extreme integers must come out digit for digit, which a detour through double would
    // spoil. A whole double loses its fraction (3.0 gives 3), and infinity becomes null because
    // JSON has no such number.
    w.beginObject()
        .key(u"s")
        .value(u"q\" b\\ n\n t\t c\x01 / é 😀"_s)
        .key("max")
        .value(quint64(18446744073709551615ULL))
        .key("min")
        .value(qint64(std::numeric_limits<qint64>::min()))
        .key("d")
        .value(0.1)
        .key("whole")
        .value(3.0)
        .key("inf")
        .value(std::numeric_limits<double>::infinity())
        .key("e")
        .beginArray()
        .endArray()
        .key("o")
        .beginObject()
        .endObject()
        .endObject();
    // The UTF-8 bytes of é and the emoji sit in an ordinary literal because a raw string would not
    // interpret the \x escapes.
    EXPECT_EQ(w.take(),
        QByteArray(R"({"s":"q\" b\\ n\n t\t c\u0001 / )") + "\xc3\xa9 \xf0\x9f\x98\x80"
            + R"(","max":18446744073709551615,"min":-9223372036854775808,"d":0.1,"whole":3,)"
              R"("inf":null,"e":[],"o":{}})");
}

// Long texts are copied eight units at a time; a unit that needs care may sit anywhere in them.
TEST(JsonWriter, EscapesAUnitWhereverItSitsInALongText)
{
    const QString specials[] = {
        u"\""_s, u"\\"_s, u"/"_s, u"\n"_s, u"\x01"_s, u"\x1f"_s, u"\x7f"_s, u"\u00e9"_s, u"\u20ac"_s, u"\U0001F600"_s};
    for (const bool escapeSolidus : {false, true}) {
        for (const QString &special : specials) {
            // Positions 0 to 18 cover each slot of the first two blocks of eight and the start of
            // the third. The emoji takes two UTF-16 units, so at 7 it fills units 7 and 8 and
            // straddles a block boundary.
            for (qsizetype at = 0; at <= 18; ++at) {
                const QString text = QString(24, u'a').insert(at, special);
                JsonWriter w;
                w.setEscapeSolidus(escapeSolidus).beginArray().value(text).endArray();
                const QByteArray json = w.take();
                const QString where = special + u" at "_s + QString::number(at);
                EXPECT_EQ(QJsonDocument::fromJson(json).array().at(0).toString(), text) << where.toStdString();
                EXPECT_EQ(json.contains("\\/"), escapeSolidus && special == u"/"_s) << where.toStdString();
                // Control characters must not appear raw in the output. The cast matters where
                // char is signed, since UTF-8 bytes from 0x80 up would otherwise compare as
                // negative.
                for (const char c : json)
                    EXPECT_GE(static_cast<unsigned char>(c), 0x20) << where.toStdString();
            }
        }
    }
}

TEST(ApprovalMessages, RequestLineDecoding)
{
    const QByteArray full
        = R"({"id":"q1","client":"claude-code","cmd":"rm -rf build","raw_cmd":"rm -rf ./build",)"
          R"("cwd":"/w","project":"p","risk_level":"High","reasons":["destructive"],)"
          R"("suggested_pattern":"rm -rf build","timeout_ms":30000,"ts":5,"requires_touch_id":true,"x":1})";
    // Leading empty lines are skipped and decoding stops at the next line feed, so the broken text
    // after it does no harm. The unknown key "x" is ignored too.
    auto r = decodeApprovalRequestLine("\n\n" + full + "\n{garbage after the line");
    ASSERT_TRUE(r.request) << r.error.toStdString();
    EXPECT_EQ(*r.request,
        (ApprovalRequest{u"q1"_s, u"claude-code"_s, u"rm -rf build"_s, u"rm -rf ./build"_s, u"/w"_s, u"p"_s, u"High"_s,
            {u"destructive"_s}, u"rm -rf build"_s, 30000, 5, true}));

    const QByteArray bare = R"({"id":"q","client":"c","cmd":"x","raw_cmd":"x","cwd":"/","project":"p",)"
                            R"("risk_level":"low","timeout_ms":1,"ts":2})";
    // Optional keys may be missing or null, and both forms must decode to the same empty or false
    // defaults.
    for (const QByteArray &line : {bare,
             QByteArray(bare).replace("}", R"(,"reasons":null,"suggested_pattern":null,"requires_touch_id":null})")}) {
        auto d = decodeApprovalRequestLine(line);
        ASSERT_TRUE(d.request) << d.error.toStdString();
        EXPECT_TRUE(d.request->reasons.isEmpty());
        EXPECT_TRUE(d.request->suggestedPattern.isEmpty());
        EXPECT_FALSE(d.request->requiresTouchId);
    }

    // Required keys accept neither null nor a number written as a string. A line of spaces counts
    // as the line and is rejected, unlike an empty one. The UTF-8 check covers the whole input, so
    // a bad byte after the first line still drops the request.
    const std::pair<QByteArray, const char *> dropped[] = {
        {QByteArray(bare).replace(R"("raw_cmd":"x",)", ""), "raw_cmd: required key is missing"},
        {QByteArray(bare).replace(R"("ts":2)", R"("ts":null)"), "ts: expected"},
        {QByteArray(bare).replace(R"("timeout_ms":1)", R"("timeout_ms":"1")"), "timeout_ms: expected"},
        {"   \t\r\n" + bare, "blank line"},
        {"", "blank line"},
        {"{\"id\":\n\"q\"}", "not valid JSON"},
        {"\xff" + bare, "not valid UTF-8"},
        {bare + "\n\xff", "not valid UTF-8"},
    };
    for (const auto &[line, error] : dropped) {
        auto d = decodeApprovalRequestLine(line);
        EXPECT_FALSE(d.request) << line.toStdString();
        EXPECT_TRUE(d.error.contains(QString::fromUtf8(error))) << d.error.toStdString();
    }
}

TEST(ApprovalMessages, ResponseLineIsCompactWithOneLineFeed)
{
    // An absent optional leaves its key out altogether instead of writing null.
    EXPECT_EQ(encodeApprovalResponseLine({ApprovalDecision::deny, std::nullopt, u"Blocked by user"_s}),
        QByteArray(R"({"decision":"deny","reason":"Blocked by user"})"
                   "\n"));
    EXPECT_EQ(encodeApprovalResponseLine({ApprovalDecision::allowRepo, u"rm -rf"_s, u"Allowlisted 'rm -rf' in p"_s}),
        QByteArray(R"({"decision":"allow_repo","pattern":"rm -rf","reason":"Allowlisted 'rm -rf' in p"})"
                   "\n"));
    EXPECT_EQ(encodeApprovalResponseLine({ApprovalDecision::lockReadOnly, std::nullopt, std::nullopt}),
        QByteArray(R"({"decision":"lock_read_only"})"
                   "\n"));

    const ApprovalResponse tricky{ApprovalDecision::allowOnce, u"a\"b\\c\nd"_s, u"line1\nline2\r"_s};
    const QByteArray line = encodeApprovalResponseLine(tricky);
    // Line feeds inside the pattern and reason must be escaped, since a raw one would end the
    // message early for a reader that splits on lines.
    EXPECT_EQ(line.count('\n'), 1);
    EXPECT_TRUE(line.endsWith('\n'));
    EXPECT_EQ(decodeApprovalResponseLine(line), tricky);

    QString error;
    // An unknown decision yields no response, and the error text starts with the key at fault. The
    // error pointer can be omitted, as in the call above.
    EXPECT_FALSE(decodeApprovalResponseLine(R"({"decision":"maybe"})", &error));
    EXPECT_TRUE(error.startsWith(u"decision: expected one of"_s)) << error.toStdString();
}
