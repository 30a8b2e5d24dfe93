/*
 * Checks the audit export from event list to bytes on disk. Selections of list indices are encoded
 * and compared with golden files and with the encoder for whole lists, then written through
 * writers that replace the target in one step. Those writers return an optional error text, so an
 * empty result means success and ASSERT_FALSE reads as "the write worked". Failures are provoked
 * with a read-only folder, a file size limit and /dev/full, after which the old file must be
 * whole. The size limit, its signal handler and the umask belong to the whole process and are put
 * back after use.
 */
#include "core/commandcenter/tools/AuditExportFile.h"
#include "core/commandcenter/tools/ReadOnlyFolder.h"
#include "core/commandcenter/tools/VaultSystemRules.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <numeric>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace gantrix;
using namespace Qt::Literals::StringLiterals;

namespace {

// Reads from the source tree through a path fixed at build time. A file that cannot be opened
// fails the test here by name, and the comparison then goes on with empty bytes.
QByteArray golden(const char *name)
{
    QFile f(QStringLiteral(GANTRIX_TEST_SOURCE_DIR "/core/commandcenter/tools/golden/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// An unreadable file gives empty bytes, which cannot be mistaken for any of the non-empty contents
// expected below.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The initialiser is positional, so its order must match the fields of AuditEvent; several
// neighbours are strings and would swap without a compile error.
AuditEvent event(QString id, quint64 ts, QString action, QString client, QString project, QString risk, QString preview,
    QList<QString> reasons, QList<QString> categories, quint32 secrets)
{
    return AuditEvent{std::move(id), ts, std::move(action), std::move(client), std::move(project), std::move(risk),
        std::move(preview), std::move(reasons), std::move(categories), secrets};
}

const AuditEvent kOne = event(u"evt-1"_s, 1700000000000ULL, u"blocked"_s, u"claude-code"_s, u"web"_s, u"critical"_s,
    u"rm -rf /srv/app"_s, {u"Deletes a folder outside the workspace"_s}, {u"destructive"_s}, 0);

// Values that are hard to encode: the largest 64-bit timestamp, which a double would turn into
// ...616, quotes, a tab, a backslash, a control character and an emoji outside the 16-bit range.
// The second event is empty throughout apart from its id, and the third holds markup and two
// reasons.
QList<AuditEvent> manyEvents()
{
    return {
        event(u"evt-2"_s, 18446744073709551615ULL, u"redacted"_s, u"cursor"_s, u"api / \"quoted\""_s, u"high"_s,
            u"echo \"tab\there\" \\ back\nline \x01 caf\u00e9 \U0001F600"_s, {}, {u"api_key"_s, u"aws_access_key"_s},
            4294967295U),
        event(u"evt-3"_s, 0, {}, {}, {}, {}, {}, {}, {}, 0),
        event(u"evt-4"_s, 1700000000001ULL, u"approved"_s, u"codex"_s, u"web"_s, u"low"_s, u"<b>make</b> deploy"_s,
            {u"allowlisted"_s, u"second"_s}, {}, 1),
    };
}

// The disk is "full" past `bytes` for this process: writes beyond fail with EFBIG.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // By default SIGXFSZ ends the process. Ignoring it lets the write return an error that the
        // code under test can report.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Lowers the soft limit alone. The hard limit stays, so the destructor may raise the soft
        // one again without special rights.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        // The signal is restored after the limit, so there is no moment with the low limit and the
        // default, fatal handler.
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

TEST(AuditExport, MatchesTheGoldenFilesByteForByte)
{
    EXPECT_EQ(encodeAuditSelection({}, {}), golden("audit-export-empty.json"));
    EXPECT_EQ(encodeAuditSelection({kOne}, {0}), golden("audit-export-one.json"));
    const QList<AuditEvent> many = manyEvents();
    EXPECT_EQ(encodeAuditSelection(many, {0, 1, 2}), golden("audit-export-many.json"));
    // A selection exports only the chosen events, in the list's order.
    QList<AuditEvent> withOne = many;
    // The event now sits between others at index 1, and picking it must give the same bytes as
    // exporting it alone.
    withOne.insert(1, kOne);
    EXPECT_EQ(encodeAuditSelection(withOne, {1}), golden("audit-export-one.json"));
    EXPECT_FALSE(encodeAuditSelection(many, {0}).endsWith('\n'));
}

TEST(AuditExport, ExportsExactlyWhatTheFilterKeeps)
{
    QList<AuditEvent> events;
    for (int i = 0; i < 120; ++i)
        events.append(event(u"e"_s + QString::number(i), quint64(i), i % 2 ? u"blocked"_s : u"approved"_s, u"codex"_s,
            u"web"_s, u"low"_s, u"cmd "_s + QString::number(i), {}, {}, 0));
    // The filter returns positions in the list, not copies. With odd numbers blocked, 60 of the
    // 120 remain, starting at e1.
    const QList<qsizetype> picked = filterAuditEvents(events, {std::nullopt, u"blocked"_s, {}});
    ASSERT_EQ(picked.size(), 60);
    const QByteArray text = encodeAuditSelection(events, picked);
    // Counts the key with the encoder's exact spacing, once per exported event.
    EXPECT_EQ(text.count("\"id\" : "), 60);
    EXPECT_TRUE(text.contains("\"id\" : \"e1\""));
    EXPECT_FALSE(text.contains("\"id\" : \"e0\""));
}

TEST(AuditExport, WritesAtomicallyAndAFailureLeavesTheOldFile)
{
    const QString dir = test::makeTempDir(u"export"_s);
    const QString path = dir + u"/gantrix-audit.json"_s;
    ASSERT_FALSE(writeFileAtomically(path, "old contents"));
    EXPECT_EQ(readAll(path), "old contents");
    // The new text is shorter than the old, so a write over the existing bytes would leave a tail
    // behind.
    ASSERT_FALSE(writeFileAtomically(path, "[]"));
    EXPECT_EQ(readAll(path), "[]");

    // A read-only folder: the write fails with a reason, the old file is whole, and no
    // temporary file is left behind.
    ASSERT_FALSE(writeFileAtomically(path, "keep me"));
    {
        test::ReadOnlyFolder readOnly(dir);
        // Some processes, such as those run by root, can write despite the folder's mode, and the
        // failure could then not be provoked.
        ASSERT_TRUE(readOnly.effective()) << "cannot make a read-only folder here";
        const auto error = writeFileAtomically(path, "new");
        ASSERT_TRUE(error);
        EXPECT_FALSE(error->isEmpty());
        EXPECT_EQ(readAll(path), "keep me");
    }
    // Hidden entries are included because a temporary file may have a name starting with a dot.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A write that stops past a size limit: the old file is whole, the partial temporary file is
    // gone, and the reason is the system's own.
    {
        FileSizeLimit full(4096);
        // 65,536 bytes against a limit of 4096, so the write starts and then fails part of the way
        // through.
        const auto error = writeFileAtomically(path, QByteArray(1 << 16, 'x'));
        EXPECT_EQ(error, u"File too large"_s);
    }
    EXPECT_EQ(readAll(path), "keep me");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A folder that does not exist.
    EXPECT_TRUE(writeFileAtomically(dir + u"/missing/x.json"_s, "[]"));
}

// Writing through a link would change a file the user did not choose. The link's own name must
// become a regular file, while the file it pointed at keeps its contents and mode. The final count
// of three is victim.txt, link.json and dangling.json.
TEST(AuditExport, ReplacesASymlinkItselfAndNeverWritesThroughIt)
{
    const QString dir = test::makeTempDir(u"export-link"_s);
    const QString elsewhere = test::makeTempDir(u"export-victim"_s);
    struct Case
    {
        const char *name;
        QString victim; // what the link points at
    };
    const Case cases[] = {
        {"a link to a file beside it", dir + u"/victim.txt"_s},
        {"a link to a file in another folder", elsewhere + u"/victim.txt"_s},
    };
    for (const Case &k : cases) {
        QFile victim(k.victim);
        ASSERT_TRUE(victim.open(QIODevice::WriteOnly | QIODevice::Truncate)) << k.name;
        victim.write("the user's own file");
        victim.close();
        ::chmod(QFile::encodeName(k.victim).constData(), 0600);
        const QString link = dir + u"/link.json"_s;
        // After the first round this name is a regular file, and creating a link fails if the name
        // is taken.
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(k.victim, link)) << k.name;

        ASSERT_FALSE(writeFileAtomically(link, "[]")) << k.name;
        EXPECT_EQ(readAll(k.victim), "the user's own file") << k.name;
        EXPECT_FALSE(QFileInfo(link).isSymLink()) << k.name;
        EXPECT_EQ(readAll(link), "[]") << k.name;
        struct stat st
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(k.victim).constData(), &st), 0);
        // The mask keeps the permission bits and drops the file type, which st_mode also holds.
        EXPECT_EQ(st.st_mode & 07777, 0600u) << k.name;
    }
    // A dangling link is replaced the same way, and nothing appears where it pointed.
    const QString dangling = dir + u"/dangling.json"_s;
    ASSERT_TRUE(QFile::link(elsewhere + u"/nothing-here"_s, dangling));
    ASSERT_FALSE(writeFileAtomically(dangling, "[]"));
    EXPECT_FALSE(QFileInfo(dangling).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(elsewhere + u"/nothing-here"_s));
    // Only the files the test made are left: no temporary file.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
}

// Replacing puts a new file in the old one's place, so the mode has to be carried over on purpose.
// 0640 is used because a new file under the usual umask of 022 would get 0644 and reveal a lost
// mode.
TEST(AuditExport, AReplacedFileKeepsItsModeAndANewOneFollowsTheUmask)
{
    const QString dir = test::makeTempDir(u"export-mode"_s);
    const QString kept = dir + u"/kept.json"_s;
    ASSERT_FALSE(writeFileAtomically(kept, "old"));
    ::chmod(QFile::encodeName(kept).constData(), 0640);
    ASSERT_FALSE(writeFileAtomically(kept, "new"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A fixed umask makes the result independent of the environment: 0666 without 022 is 0644.
    const mode_t old = ::umask(022);
    const QString fresh = dir + u"/fresh.json"_s;
    ASSERT_FALSE(writeFileAtomically(fresh, "[]"));
    ::umask(old);
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(AuditExport, AFullDiskIsNamedInPlainWords)
{
    // /dev/full fails every write with ENOSPC, as a full disk does.
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << "no /dev/full here";
    EXPECT_EQ(writeAllBytes(fd, QByteArray(1 << 16, 'x')), u"No space left on device"_s);
    // With no bytes there is nothing to write, so even a full device gives no error.
    EXPECT_FALSE(writeAllBytes(fd, QByteArray()));
    ::close(fd);
}

// The list is long enough to be encoded in parts, and the joints between parts must not show. The
// encoder for whole lists serves as the reference, and the quotes in each preview bring escaping
// into every part.
TEST(AuditExport, ALongExportEncodedInPartsIsTheSameText)
{
    QList<AuditEvent> events;
    QList<qsizetype> all;
    for (int i = 0; i < 20000; ++i) {
        events.append(event(u"e"_s + QString::number(i), quint64(i) * 977, i % 3 ? u"blocked"_s : u"redacted"_s,
            u"codex"_s, u"web/app"_s, u"low"_s, u"cmd \""_s + QString::number(i) + u"\""_s, {u"r"_s}, {}, quint32(i)));
        all.append(i);
    }
    EXPECT_EQ(encodeAuditSelection(events, all), encodeAuditExport(events));
    QList<qsizetype> some;
    QList<AuditEvent> chosen;
    // Takes every second event, both as an index and as a copy, so the selection can be compared
    // with a plain list of the same 10,000 events.
    for (qsizetype i = 0; i < events.size(); i += 2) {
        some.append(i);
        chosen.append(events[i]);
    }
    EXPECT_EQ(encodeAuditSelection(events, some), encodeAuditExport(chosen));
}

TEST(AuditExport, AStreamedExportIsTheSameTextAndAFailureLeavesTheOldFile)
{
    QList<AuditEvent> events;
    for (int i = 0; i < 20000; ++i)
        events.append(
            event(u"e"_s + QString::number(i), quint64(i) * 977, i % 3 ? u"blocked"_s : u"redacted"_s, u"codex"_s,
                u"web/app"_s, u"low"_s, u"cmd \u00e9 \""_s + QString::number(i) + u"\""_s, {u"r"_s}, {}, quint32(i)));
    // The short selection is deliberately out of order, 3 before 1; the streamed text must treat
    // it just as the in-memory encoder does.
    QList<qsizetype> all(events.size()), odd, few{3, 1};
    std::iota(all.begin(), all.end(), 0);
    for (qsizetype i = 1; i < events.size(); i += 2)
        odd.append(i);
    const QString dir = test::makeTempDir(u"export-stream"_s);
    const QString path = dir + u"/gantrix-audit.json"_s;
    // Several parts, parts of a selection, one part, and none.
    for (const QList<qsizetype> &selection : {all, odd, few, QList<qsizetype>{}}) {
        // The same path is used for each selection, so a long file is replaced by shorter ones and
        // finally by the export of nothing.
        ASSERT_FALSE(writeAuditSelectionAtomically(path, events, selection));
        EXPECT_EQ(readAll(path), encodeAuditSelection(events, selection)) << selection.size();
    }

    // The disk fills while the first part is written: the reason is the system's, the old file
    // stays whole, the partial temporary file is gone.
    ASSERT_FALSE(writeFileAtomically(path, "keep me"));
    {
        // The full export is far larger than 64 KiB, so the limit is reached while it is being
        // written.
        FileSizeLimit full(64 * 1024);
        EXPECT_EQ(writeAuditSelectionAtomically(path, events, all), u"File too large"_s);
    }
    EXPECT_EQ(readAll(path), "keep me");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 1);
}
