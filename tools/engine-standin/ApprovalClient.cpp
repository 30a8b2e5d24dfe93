// "test-approval": plays the engine's side of the approval socket. It classifies the command,
// sends one request line, waits for the answer line and prints the verdict.
#include "Commands.h"
#include "Faults.h"
#include "State.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace standin {

namespace {

// Used twice: sent to the display as timeout_ms and, with the grace added, as the limit for the
// wait on this side.
constexpr quint64 kRequestTimeoutMs = 60000;
// The display may take the request's whole timeout; allow a little on top for the reply.
constexpr int kReplyGraceMs = 10000;

// The defaults describe a command that no rule matches: low risk and no reasons. Reasons and
// categories grow together, so entries with the same index belong to the same rule.
struct Assessment
{
    QString risk = QStringLiteral("low");
    QStringList reasons;
    QStringList categories;
    QString suggestedPattern;
};

struct Rule
{
    const char *pattern;
    const char *risk;
    const char *reason;
    const char *category;
};

// Turns the names into numbers that can be compared. A name it does not know ranks as 0, the same
// as low.
int riskRank(const QString &r)
{
    return r == QLatin1String("critical") ? 3 : r == QLatin1String("high") ? 2 : r == QLatin1String("medium") ? 1 : 0;
}

// Collects the matching rules and keeps the highest risk among them. The order of the table
// matters where rules share a category: the first match takes it and later ones are skipped, which
// is why the delete of a root path stands before the plain recursive delete. "rm -rf /" ends up
// critical, with the categories destructive and write.
Assessment assess(const QString &cmd)
{
    static const Rule rules[] = {
        {"\\brm\\s+-[a-zA-Z]*[rR][a-zA-Z]*\\s+(/|~|\\*|\\$HOME)(\\s|$|/)", "critical",
            "Recursive delete of a root, home or wildcard path", "destructive"},
        {"\\brm\\s+-[a-zA-Z]*[rR]", "high", "Recursive delete", "destructive"},
        {"\\b(mkfs|dd\\s+if=)", "critical", "Writes to a raw device or file system", "destructive"},
        {"(?i)\\bdrop\\s+(table|database)\\b", "critical", "Drops a database object", "destructive"},
        {"\\bterraform\\s+destroy\\b|\\bkubectl\\s+delete\\b", "critical", "Destroys managed infrastructure",
            "infrastructure"},
        {"\\bgit\\s+push\\b.*(--force\\b|\\s-f\\b|--force-with-lease)", "high", "Force push rewrites shared history",
            "force_push"},
        {"\\b(curl|wget)\\b[^|]*\\|\\s*(sudo\\s+)?(sh|bash|zsh)\\b", "high", "Pipes a download into a shell",
            "pipe_to_shell"},
        {"(~|\\$HOME)/\\.(ssh|aws|gnupg|kube)\\b|\\.env\\b|id_(rsa|ed25519)", "high", "Touches a sensitive path",
            "sensitive_path"},
        {"\\bgit\\s+reset\\s+--hard\\b|\\bgit\\s+clean\\s+-[a-z]*f", "high", "Discards local work", "git_history"},
        {"\\b(npm|cargo|twine)\\s+publish\\b", "high", "Publishes a package", "publish"},
        {"\\bsudo\\b|\\bchmod\\s+-R\\s+777\\b", "high", "Raises privileges or opens permissions", "privilege"},
        {"\\bgit\\s+push\\b", "medium", "Pushes to a remote", "network"},
        {"\\b(curl|wget|scp|rsync)\\b", "medium", "Talks to the network", "network"},
        {"\\b(rm|mv)\\s", "medium", "Removes or moves files", "write"},
        {"\\b(npm|pnpm|yarn|pip)\\s+(install|add|i)\\b", "medium", "Installs packages", "dependencies"},
    };
    Assessment a;
    for (const Rule &r : rules) {
        if (!QRegularExpression(QString::fromLatin1(r.pattern)).match(cmd).hasMatch())
            continue;
        const QString category = QString::fromLatin1(r.category);
        if (a.categories.contains(category))
            continue;
        a.reasons << QString::fromLatin1(r.reason);
        a.categories << category;
        // The risk can only rise. "git push --force" is high through its first match, and the
        // medium rule for a push adds its reason without lowering that.
        if (riskRank(QString::fromLatin1(r.risk)) > riskRank(a.risk))
            a.risk = QString::fromLatin1(r.risk);
    }
    // A repository allowlist entry is offered for everything short of critical.
    if (a.risk != QLatin1String("critical")) {
        // Longer commands keep their first two words: "git push origin main" becomes "git push *".
        // One or two words stay as they are, so "make test" is offered unchanged. A critical
        // command leaves the pattern empty.
        const QStringList words = cmd.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        a.suggestedPattern = words.size() > 2 ? words.mid(0, 2).join(QLatin1Char(' ')) + QStringLiteral(" *")
                                              : words.join(QLatin1Char(' '));
    }
    return a;
}

// Starts out as a refusal, so a failed send, a timeout or an unreadable line all end as deny with
// received still false.
struct Answer
{
    bool received = false;
    QString decision = QStringLiteral("deny");
    QString reason;
    QString pattern;
};

int connectTo(const QString &path)
{
    // The limit of sun_path is counted in bytes, so the path is encoded first and measured
    // afterwards.
    const QByteArray p = QFile::encodeName(path);
    sockaddr_un addr{};
    // The extra byte is for the closing zero. The code relies on fail() not returning, since the
    // copy below would otherwise run past the array.
    if (size_t(p.size()) + 1 > sizeof(addr.sun_path))
        fail(1, QStringLiteral("test-approval: the approval socket path is too long: ") + path);
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, p.constData(), size_t(p.size()) + 1);
    // SOCK_CLOEXEC keeps the descriptor from being passed on to a program started from this
    // process.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        fail(1, QStringLiteral("test-approval: cannot create a socket"));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        fail(1,
            QStringLiteral("test-approval: no approval display is listening at ") + path
                + QStringLiteral(" (is the app running?)"));
    }
    return fd;
}

// send() may take just part of the data, so the loop goes on from the first unsent byte.
// MSG_NOSIGNAL turns a display that has gone away into an error result; without it SIGPIPE would
// end the process.
bool sendAll(int fd, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// Reads up to the first line feed, the end of the stream, or the deadline.
QByteArray readLine(int fd, int timeoutMs)
{
    QByteArray data;
    QElapsedTimer t;
    t.start();
    while (!data.contains('\n') && data.size() < 1024 * 1024) {
        // Worked out anew on each pass, so signals and small pieces of data cannot stretch the
        // wait beyond the deadline.
        const qint64 left = timeoutMs - t.elapsed();
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, int(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buf, n);
    }
    // Anything after the line feed is dropped. Without a line feed the bytes received so far are
    // returned, possibly none, and parseAnswer decides whether they make an answer.
    const qsizetype nl = data.indexOf('\n');
    return nl >= 0 ? data.left(nl) : data;
}

// Accepts a JSON object with one of the four known decisions and treats all else as no answer. A
// missing reason or pattern reads as an empty string and does not spoil the answer.
Answer parseAnswer(const QByteArray &line)
{
    static const QStringList decisions{"allow_once", "allow_repo", "deny", "lock_read_only"};
    Answer a;
    const QJsonDocument doc = QJsonDocument::fromJson(line.trimmed());
    const QJsonObject o = doc.object();
    if (!doc.isObject() || !decisions.contains(o.value(QStringLiteral("decision")).toString()))
        return a;
    a.received = true;
    a.decision = o.value(QStringLiteral("decision")).toString();
    a.reason = o.value(QStringLiteral("reason")).toString();
    a.pattern = o.value(QStringLiteral("pattern")).toString();
    return a;
}

// Joins the time in base 36 and a random number of four hex digits, so two ids from the same
// millisecond will rarely be equal. bounded() leaves out its limit, so ffff is the highest value;
// 2f is filled up to 002f.
QString newId(const char *prefix)
{
    return QString::fromLatin1(prefix) + QString::number(nowMs(), 36) + QLatin1Char('_')
        + QString::number(QRandomGenerator::global()->bounded(0x10000), 16).rightJustified(4, QLatin1Char('0'));
}

} // namespace

// Works in three steps: read the policy and rate the command, ask the display, then record the
// outcome and print the verdict. The state is opened twice, for the first and the last step.
void cmdTestApproval(Invocation &inv, const Faults &)
{
    const QString name = QStringLiteral("test-approval");
    const Flags f = parseFlags(
        name, inv.words, {QStringLiteral("--client"), QStringLiteral("--cwd")}, {QStringLiteral("--json")});
    // The command has to arrive as a single word, so a caller must quote one that contains blanks.
    if (f.positional.size() != 1)
        usage(name + QStringLiteral(": expected the command to test as one argument"));
    const QString cmd = f.positional.first();
    if (cmd.trimmed().isEmpty())
        usage(name + QStringLiteral(": the command is empty"));
    const QString client = f.values.value(QStringLiteral("--client"), QStringLiteral("cli"));
    const QString cwd = f.values.value(QStringLiteral("--cwd"), QDir::currentPath());
    // cleanPath removes a trailing slash, so "/home/me/app/" gives "app". The root directory has
    // no file name, and then the path itself serves as the project.
    QString project = QFileInfo(QDir::cleanPath(cwd)).fileName();
    if (project.isEmpty())
        project = cwd;

    // A missing policy or a missing key reads as false, so the extra confirmation is required only
    // where the policy asks for it and the risk is critical.
    bool touchId = false;
    {
        State state(State::Access::Read);
        touchId = state.root.value(QStringLiteral("policy"))
                      .toObject()
                      .value(QStringLiteral("require_touch_id_critical"))
                      .toBool();
    }
    const Assessment assessment = assess(cmd);
    const QString id = newId("req_");
    const quint64 ts = nowMs();
    const QJsonObject request{{QStringLiteral("id"), id}, {QStringLiteral("client"), client},
        {QStringLiteral("cmd"), cmd}, {QStringLiteral("raw_cmd"), cmd}, {QStringLiteral("cwd"), cwd},
        {QStringLiteral("project"), project}, {QStringLiteral("risk_level"), assessment.risk},
        {QStringLiteral("reasons"), stringArray(assessment.reasons)},
        {QStringLiteral("suggested_pattern"), assessment.suggestedPattern},
        {QStringLiteral("timeout_ms"), u64(kRequestTimeoutMs)}, {QStringLiteral("ts"), u64(ts)},
        {QStringLiteral("requires_touch_id"), touchId && assessment.risk == QLatin1String("critical")}};

    // No state lock while a person decides: the app keeps polling and acting meanwhile.
    const int fd = connectTo(approvalSocketPath());
    Answer answer;
    // The wait lasts at most 60000 + 10000 = 70000 ms. If sending fails there is no wait, and the
    // answer stays at its default refusal.
    if (sendAll(fd, jsonLine(request)))
        answer = parseAnswer(readLine(fd, int(kRequestTimeoutMs) + kReplyGraceMs));
    ::close(fd);
    if (!answer.received)
        answer.reason = QStringLiteral("No answer from the approval display");

    // Both other decisions count as denied, and so does the default left by a missing answer.
    const bool allowed
        = answer.decision == QLatin1String("allow_once") || answer.decision == QLatin1String("allow_repo");
    {
        // Opened again instead of reusing what was read before the request: the policy may have
        // changed during the wait, and writing back an old copy would undo that.
        State state(State::Access::Write);
        QJsonObject policy = state.root.value(QStringLiteral("policy")).toObject();
        if (answer.decision == QLatin1String("lock_read_only"))
            policy.insert(QStringLiteral("mode"), QStringLiteral("read_only"));
        // Without a pattern the command is still allowed this time, but no rule is stored.
        if (answer.decision == QLatin1String("allow_repo") && !answer.pattern.isEmpty()) {
            QJsonArray rules = policy.value(QStringLiteral("allow_rules")).toArray();
            rules.append(QJsonObject{{QStringLiteral("id"), newId("rule_")}, {QStringLiteral("scope_project"), project},
                {QStringLiteral("pattern"), answer.pattern}, {QStringLiteral("created_ms"), u64(nowMs())}});
            policy.insert(QStringLiteral("allow_rules"), rules);
        }
        // toObject() and toArray() return copies, so the changed policy has to be put back, as do
        // the rules above and the audit list below. Otherwise save() would write the old values.
        state.root.insert(QStringLiteral("policy"), policy);
        QJsonArray audit = state.root.value(QStringLiteral("audit")).toArray();
        // Written for every outcome, a missing answer included, which is then recorded as denied.
        audit.append(QJsonObject{{QStringLiteral("id"), newId("aud_")}, {QStringLiteral("ts"), u64(nowMs())},
            {QStringLiteral("action"), allowed ? QStringLiteral("approved") : QStringLiteral("denied")},
            {QStringLiteral("client"), client}, {QStringLiteral("project"), project},
            {QStringLiteral("risk_level"), assessment.risk}, {QStringLiteral("command_preview"), cmd},
            {QStringLiteral("reasons"), stringArray(assessment.reasons)},
            {QStringLiteral("categories"), stringArray(assessment.categories)}, {QStringLiteral("secret_count"), 0}});
        state.root.insert(QStringLiteral("audit"), audit);
        state.save();
    }

    // The app reads the verdict as the JSON string "allowed" anywhere in the reply, so no other
    // value may be exactly that word.
    QJsonObject out{{QStringLiteral("request_id"), id},
        {QStringLiteral("verdict"), allowed ? QStringLiteral("allowed") : QStringLiteral("blocked")},
        {QStringLiteral("decision"), answer.decision}, {QStringLiteral("risk_level"), assessment.risk},
        {QStringLiteral("answered"), answer.received}};
    // A reason or pattern that is exactly "allowed" would turn a refusal into an approval for the
    // reader, so it is left out. Longer texts that contain the word are kept.
    const auto mayShow = [](const QString &v) { return !v.isEmpty() && v != QLatin1String("allowed"); };
    if (mayShow(answer.reason))
        out.insert(QStringLiteral("reason"), answer.reason);
    if (mayShow(answer.pattern))
        out.insert(QStringLiteral("pattern"), answer.pattern);
    inv.out = jsonLine(out);
}

} // namespace standin
