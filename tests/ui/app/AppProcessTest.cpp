// The real application binary, run as the desktop would run it.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "core/preview/PreviewManifest.h"
#include "support/ApprovalClient.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace gantrix;

namespace {

using test::pumpUntil;

ino_t inodeOf(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// A home of its own with the stand-in installed where the engine is looked for.
struct AppHome
{
    QString home = test::makeTempDir(QStringLiteral("apphome"));
    QString socket = home + QStringLiteral("/Library/Application Support/Gantrix/approval.sock");

    AppHome()
    {
        QDir().mkpath(home + QStringLiteral("/.local/bin"));
        QFile::link(test::standinPath(), home + QStringLiteral("/.local/bin/gantrix"));
        QDir().mkpath(home + QStringLiteral("/run"));
        QFile::setPermissions(home + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    // The app dies with the test process, so an aborted test leaves nothing running.
    static std::unique_ptr<QProcess> process()
    {
        auto p = std::make_unique<QProcess>();
        p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        return p;
    }

    std::unique_ptr<QProcess> launch(
        const QStringList &args = {QStringLiteral("--background")}, const QString &runtimeDir = {}) const
    {
        auto p = process();
        QProcessEnvironment env = environment();
        if (!runtimeDir.isEmpty())
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(GANTRIX_APP_PATH), args);
        p->waitForStarted(10000);
        return p;
    }
};

// Holds the order without a clock: once the server has dropped two unreadable requests sent one
// after the other, it has read every request sent (not just started) before them and handed it to the main
// thread; a second launch, which the first answers from its main thread's event loop (after
// the calls already queued there), then has them in the store. The second launch leaves.
void settle(const AppHome &home)
{
    for (int i = 0; i < 2; ++i) {
        test::ApprovalClient junk(home.socket, "not a request\n");
        EXPECT_EQ(junk.reply(), QByteArray()) << "an unreadable request is dropped";
    }
    auto second = home.launch({});
    ASSERT_TRUE(second->waitForFinished(15000)) << "the second launch exits by itself";
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
}

// What a fitted image shows of its view. A fitted image takes its view's own size (never less than
// its minimum), so the painted content spans it edge to edge; only an image held at its minimum may
// leave an even margin on either side, of a view narrower or shorter than that. And a view ends in
// its own background or frame: an outermost painted row or column that crosses other content means
// the view was cut there.
QStringList fittedImageFaults(const QImage &image, QSize minimumPixels)
{
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    QRect painted;
    for (int y = 0; y < img.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(line[x]) > 0)
                painted |= QRect(x, y, 1, 1);
    }
    if (painted.isEmpty())
        return {QStringLiteral("nothing is painted")};
    QStringList faults;
    const auto checkSpan = [&](const char *axis, int length, int minimum, int low, int high) {
        const int before = low;
        const int after = length - 1 - high;
        if (before == 0 && after == 0)
            return;
        if (length > minimum || std::abs(before - after) > 2)
            faults << QStringLiteral("the painted content leaves %1 px and %2 px of its %3 of %4 px empty")
                          .arg(before)
                          .arg(after)
                          .arg(QLatin1String(axis))
                          .arg(length);
    };
    checkSpan("width", img.width(), minimumPixels.width(), painted.left(), painted.right());
    checkSpan("height", img.height(), minimumPixels.height(), painted.top(), painted.bottom());

    // Rounded corners are left out: 20 pt from each end of the line.
    constexpr int cornerPixels = 40;
    const auto plain = [&](auto pixelAt, int from, int to) {
        QHash<QRgb, int> counts;
        int total = 0;
        for (int i = from + cornerPixels; i <= to - cornerPixels; ++i, ++total)
            ++counts[pixelAt(i)];
        if (total <= 0)
            return true;
        const QRgb common = [&] {
            QRgb best = 0;
            int most = -1;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                if (it.value() > most)
                    best = it.key(), most = it.value();
            return best;
        }();
        int alike = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            const QRgb c = it.key();
            if (std::abs(qRed(c) - qRed(common)) <= 6 && std::abs(qGreen(c) - qGreen(common)) <= 6
                && std::abs(qBlue(c) - qBlue(common)) <= 6 && std::abs(qAlpha(c) - qAlpha(common)) <= 6)
                alike += it.value();
        }
        return alike * 100 >= total * 97;
    };
    const auto column = [&](int x) { return [&img, x](int y) { return img.pixel(x, y); }; };
    const auto row = [&](int y) { return [&img, y](int x) { return img.pixel(x, y); }; };
    const struct
    {
        const char *edge;
        bool plain;
    } edges[] = {
        {"left", plain(column(painted.left()), painted.top(), painted.bottom())},
        {"right", plain(column(painted.right()), painted.top(), painted.bottom())},
        {"top", plain(row(painted.top()), painted.left(), painted.right())},
        {"bottom", plain(row(painted.bottom()), painted.left(), painted.right())},
    };
    for (const auto &e : edges)
        if (!e.plain)
            faults << QStringLiteral("content runs into the %1 edge: the view is cut there").arg(QLatin1String(e.edge));
    return faults;
}
// The lightest grey along a dark image's right edge, where a scroll view's bar sits: the app draws
// its own slim bar in the theme's colours; the platform's is a pale trough on dark views.
int lightestAtRightEdge(const QImage &image)
{
    constexpr int strip = 16; // 8 pt
    constexpr int ends = 40; // 20 pt at the top and bottom are left out (rounded corners)
    int lightest = 0;
    for (int y = ends; y < image.height() - ends; ++y)
        for (int x = std::max(0, image.width() - strip); x < image.width(); ++x)
            lightest = std::max(lightest, qGray(image.pixel(x, y)));
    return lightest;
}

} // namespace

TEST(AppProcess, SecondLaunchLeavesAndKeepsTheFirstOnesSocket)
{
    AppHome home;
    auto first = home.launch();
    ASSERT_TRUE(pumpUntil([&] { return test::listens(home.socket); })) << "the first instance listens";
    const ino_t inode = inodeOf(home.socket);

    test::ApprovalClient probe(home.socket, test::ApprovalClient::requestLine(QStringLiteral("pending")));
    ASSERT_TRUE(pumpUntil([&] { return probe.sent(); }));
    settle(home);

    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(inodeOf(home.socket), inode) << "the first one's socket is neither removed nor replaced";
    test::ApprovalClient late(home.socket, "not a request\n");
    EXPECT_EQ(late.reply(), QByteArray());
    EXPECT_TRUE(late.connected()) << "and it still serves";

    ::kill(pid_t(first->processId()), SIGTERM);
    ASSERT_TRUE(first->waitForFinished(15000));
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_EQ(probe.reply(), QByteArray(R"({"decision":"deny","reason":"corvantix app is quitting"})"));
    EXPECT_FALSE(QFileInfo::exists(home.socket));
}

TEST(AppProcess, SecondLaunchFromAnotherRuntimeDirectoryAlsoLeaves)
{
    AppHome home;
    auto first = home.launch();
    ASSERT_TRUE(pumpUntil([&] { return test::listens(home.socket); }));
    const ino_t inode = inodeOf(home.socket);
    const QString otherRuntime = test::makeTempDir(QStringLiteral("runtime"));
    QFile::setPermissions(otherRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    auto second = home.launch({}, otherRuntime);
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(inodeOf(home.socket), inode);
    ::kill(pid_t(first->processId()), SIGTERM);
    ASSERT_TRUE(first->waitForFinished(15000));
}

TEST(AppProcess, TermAndIntAnswerPendingApprovalsBeforeTheSocketGoes)
{
    for (int sig : {SIGTERM, SIGINT}) {
        AppHome home;
        auto app = home.launch();
        ASSERT_TRUE(pumpUntil([&] { return test::listens(home.socket); }));
        test::ApprovalClient active(home.socket, test::ApprovalClient::requestLine(QStringLiteral("a")));
        test::ApprovalClient queued(home.socket, test::ApprovalClient::requestLine(QStringLiteral("b")));
        ASSERT_TRUE(pumpUntil([&] { return active.sent() && queued.sent(); }));
        settle(home);

        ::kill(pid_t(app->processId()), sig);
        const QByteArray quitting = R"({"decision":"deny","reason":"corvantix app is quitting"})";
        EXPECT_EQ(active.reply(), quitting) << "signal " << sig;
        EXPECT_EQ(queued.reply(), quitting) << "signal " << sig;
        ASSERT_TRUE(app->waitForFinished(15000));
        EXPECT_EQ(app->exitStatus(), QProcess::NormalExit) << "signal " << sig;
        EXPECT_EQ(app->exitCode(), 0);
        EXPECT_FALSE(QFileInfo::exists(home.socket));
    }
}

TEST(AppProcess, RenderPreviewsWritesEveryImageOfTheManifestAndTouchesNothingElse)
{
    AppHome home;
    const QString out = home.home + QStringLiteral("/previews/nested");
    const QString log = home.home + QStringLiteral("/engine.log");
    auto p = AppHome::process();
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("GANTRIX_STANDIN_LOG"), log);
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(GANTRIX_APP_PATH), {QStringLiteral("--render-previews"), out});
    ASSERT_TRUE(p->waitForFinished(120000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(home.socket));
    EXPECT_FALSE(QFileInfo::exists(log)) << "no engine process was started";
    EXPECT_FALSE(QFileInfo::exists(home.home + QStringLiteral("/.config/gantrix"))) << "no preference was written";

    QStringList expected = preview::expectedPreviewFiles({QStringLiteral("dark"), QStringLiteral("light")}, true);
    QStringList written = QDir(out).entryList(QDir::Files);
    std::sort(expected.begin(), expected.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, expected);
    for (const QList<preview::PreviewImage> *set : {&preview::mainPreviewImages(), &preview::stressPreviewImages()}) {
        for (const preview::PreviewImage &image : *set) {
            for (const QString &prefix : {QStringLiteral("dark"), QStringLiteral("light")}) {
                if (image.darkOnly && prefix != QLatin1String("dark"))
                    continue;
                const QString name = image.fileName(prefix);
                QImageReader reader(out + QLatin1Char('/') + name);
                EXPECT_EQ(reader.format(), "png") << name.toStdString();
                const QImage png = reader.read();
                ASSERT_FALSE(png.isNull()) << name.toStdString();
                EXPECT_TRUE(png.hasAlphaChannel()) << name.toStdString();
                const QSize twice = (image.size * 2).toSize();
                // The whole-window images end in a scroll view's bar.
                if (prefix == QLatin1String("dark") && !image.fitted) {
                    EXPECT_LT(lightestAtRightEdge(png), 192) << name.toStdString() << ": a pale bar at the right edge";
                }
                if (image.fitted) {
                    EXPECT_GE(png.width(), twice.width()) << name.toStdString();
                    EXPECT_GE(png.height(), twice.height()) << name.toStdString();
                    const QStringList faults = fittedImageFaults(png, twice);
                    EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << ": " << faults.join("; ").toStdString();
                } else {
                    EXPECT_EQ(png.size(), twice) << name.toStdString();
                }
            }
        }
    }
}

// Two runs side by side draw the same images: nothing in them follows how far a view's layout
// or animation got on a busy machine, and the relative times read as their fixed ages. The
// demo times are ages before the run's clock and some images print them as clock times, so a
// pair is only judged when both runs began and ended within one minute.
TEST(AppProcess, TwoRenderRunsAtOnceWriteIdenticalFiles)
{
    const auto minute = [] { return QDateTime::currentSecsSinceEpoch() / 60; };
    for (int attempt = 0; attempt < 5; ++attempt) {
        AppHome home;
        const QStringList outs{home.home + QStringLiteral("/run-a"), home.home + QStringLiteral("/run-b")};
        const qint64 began = minute();
        std::vector<std::unique_ptr<QProcess>> runs;
        for (const QString &out : outs) {
            runs.push_back(AppHome::process());
            runs.back()->setProcessEnvironment(home.environment());
            runs.back()->start(QStringLiteral(GANTRIX_APP_PATH), {QStringLiteral("--render-previews"), out});
        }
        for (auto &run : runs) {
            ASSERT_TRUE(run->waitForFinished(120000));
            EXPECT_EQ(run->exitCode(), 0);
        }
        if (minute() != began)
            continue;
        const QStringList names = QDir(outs[0]).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(names, QDir(outs[1]).entryList(QDir::Files, QDir::Name));
        EXPECT_EQ(names.size(),
            preview::expectedPreviewFiles({QStringLiteral("dark"), QStringLiteral("light")}, true).size());
        for (const QString &name : names) {
            QFile a(outs[0] + QLatin1Char('/') + name);
            QFile b(outs[1] + QLatin1Char('/') + name);
            ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << name.toStdString();
            EXPECT_TRUE(a.readAll() == b.readAll()) << name.toStdString() << " differs between the runs";
        }
        return;
    }
    GTEST_SKIP() << "no pair of runs fitted within one minute";
}

TEST(AppProcess, RenderPreviewsIntoAFolderThatCannotBeMadeEndsCleanly)
{
    AppHome home;
    QFile blocker(home.home + QStringLiteral("/a-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto p = AppHome::process();
    p->setProcessEnvironment(home.environment());
    p->start(QStringLiteral(GANTRIX_APP_PATH), {QStringLiteral("--render-previews"), blocker.fileName() + "/out"});
    ASSERT_TRUE(p->waitForFinished(120000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_TRUE(QFileInfo(blocker.fileName()).isFile());
    EXPECT_FALSE(QFileInfo::exists(home.socket));
}

// Quitting while an engine run that changes state is half-way (a pricing sync of the start-up
// has saved the state and not yet written its catalogue): the app exits promptly, and the
// engine finishes the sync on its own instead of being killed in the middle.
TEST(AppProcess, QuitLeavesAChangeInProgressToFinish)
{
    using namespace std::chrono_literals;
    AppHome home;
    const QString state = home.home + QStringLiteral("/standin-state.json");
    const QString catalogue = home.home + QStringLiteral("/pricing.json");
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("GANTRIX_STANDIN_STATE"), state);
    const auto lastCheck = [&] {
        QFile f(state);
        if (!f.open(QIODevice::ReadOnly))
            return qint64(-1);
        return QJsonDocument::fromJson(f.readAll())
            .object()
            .value(QStringLiteral("pricing"))
            .toObject()
            .value(QStringLiteral("checked_at_ms"))
            .toInteger();
    };
    {
        // The demo state first, so that a sync's save shows as a new check time.
        QProcess status;
        status.setProcessEnvironment(env);
        status.start(test::standinPath(), {QStringLiteral("status"), QStringLiteral("--json")});
        ASSERT_TRUE(status.waitForFinished(30000));
    }
    const qint64 before = lastCheck();
    ASSERT_GE(before, 0);
    ASSERT_FALSE(QFileInfo::exists(catalogue));

    env.insert(QStringLiteral("GANTRIX_STANDIN_FAULT_ONLY"), QStringLiteral("pricing sync"));
    env.insert(QStringLiteral("GANTRIX_STANDIN_PAUSE_AFTER_SAVE_MS"), QStringLiteral("2500"));
    auto app = AppHome::process();
    app->setProcessEnvironment(env);
    app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app->start(QStringLiteral(GANTRIX_APP_PATH), {QStringLiteral("--background")});
    ASSERT_TRUE(app->waitForStarted(10000));
    ASSERT_TRUE(test::pumpUntil([&] { return lastCheck() != before; }, 30s)) << "a sync saved its first change";
    ASSERT_FALSE(QFileInfo::exists(catalogue)) << "and is paused before the rest";

    ::kill(pid_t(app->processId()), SIGTERM);
    ASSERT_TRUE(app->waitForFinished(15000));
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->exitCode(), 0);
    EXPECT_TRUE(test::pumpUntil([&] { return QFileInfo::exists(catalogue); }, 30s)) << "the sync was stopped half-way";
}

namespace {

int connectRaw(const QString &path)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    std::memcpy(a.sun_path, p.constData(), size_t(p.size()));
    // A full accept queue refuses or defers a connection for a moment while the server catches
    // up; that is the load under test, not a failure, so such a connect is tried again (bounded).
    QDeadlineTimer limit(std::chrono::seconds(10));
    while (true) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
            return fd;
        const int error = errno;
        ::close(fd);
        if ((error != EAGAIN && error != ECONNREFUSED && error != EINTR) || limit.hasExpired()) {
            ADD_FAILURE() << "connect: " << std::strerror(error);
            return -1;
        }
        std::this_thread::yield();
    }
}

// The first line the peer sends, or what came before it closed (bounded wait).
QByteArray firstLine(int fd)
{
    QByteArray got;
    char buf[4096];
    while (!got.contains('\n')) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0)
            break;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, n);
    }
    return got.left(got.indexOf('\n'));
}

} // namespace

// A same-user flood (requests dropped at once, requests trickled a byte at a time, requests
// waiting for their reply) leaves quitting prompt, keeps a real request in the queue, and
// leaves nothing that asked without an answer: the requests still waiting at quit (the store's
// and those on their way to it) get the quit answer; those past the queue's bound were
// answered at once.
TEST(AppProcess, QuitStaysPromptUnderAFloodAndAnswersEveryWaitingRequest)
{
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
    ::setrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 4096)
        GTEST_SKIP() << "needs 4096 descriptors";

    AppHome home;
    auto app = home.launch();
    ASSERT_TRUE(test::pumpUntil([&] { return test::listens(home.socket); }));
    const QByteArray line = test::ApprovalClient::requestLine(QStringLiteral("flood"), 120000);
    std::vector<int> trickling, waiting;
    // First the requests that cannot be answered (dropped at once) and those that never end.
    for (int i = 0; i < 2000; ++i) {
        const int fd = connectRaw(home.socket);
        ASSERT_GE(fd, 0) << i;
        if (i % 2 == 0) {
            ::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL);
            ::close(fd);
        } else {
            ::send(fd, line.constData(), 1, MSG_NOSIGNAL);
            trickling.push_back(fd);
        }
    }
    // The real request is not kept out by them; the live ones after it fill the queue.
    test::ApprovalClient real(home.socket, test::ApprovalClient::requestLine(QStringLiteral("real"), 120000));
    ASSERT_TRUE(test::pumpUntil([&] { return real.sent(); }));
    for (int i = 0; i < 1000; ++i) {
        const int fd = connectRaw(home.socket);
        ASSERT_GE(fd, 0) << i;
        ::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL);
        waiting.push_back(fd);
    }

    ::kill(pid_t(app->processId()), SIGTERM);
    ASSERT_TRUE(app->waitForFinished(15000)) << "quit under the flood";
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->exitCode(), 0);

    const QByteArray quitting = R"({"decision":"deny","reason":"corvantix app is quitting"})";
    const QByteArray overflow = R"({"decision":"deny","reason":"Too many approval requests are waiting"})";
    EXPECT_EQ(real.reply(), quitting);
    int answeredAtQuit = 0;
    for (int fd : waiting) {
        const QByteArray reply = firstLine(fd);
        EXPECT_TRUE(reply == quitting || reply == overflow) << reply.toStdString();
        answeredAtQuit += reply == quitting ? 1 : 0;
        ::close(fd);
    }
    EXPECT_GT(answeredAtQuit, 0);
    for (int fd : trickling)
        ::close(fd);
}
