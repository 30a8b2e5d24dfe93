// The real application binary, run as the desktop would run it.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "ApprovalClient.h"
#include "preview/PreviewManifest.h"
#include "support/TestSupport.h"

#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>

using namespace gantrix;

namespace {

// Polls every 10 ms and blocks the calling thread without running an event loop, so it suits
// conditions another process or thread brings about. The condition is tested before the deadline,
// so one that came true during the last sleep still counts.
bool waitFor(const std::function<bool()> &done, int ms = 15000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

// Identifies the file behind a path, so a socket that was removed and made again under the same
// name can be told from the first. lstat looks at the entry itself rather than a link's target; a
// failed call gives 0.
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
    // Built from home, so it must stay declared after it: members are initialized in the order of
    // declaration.
    QString socket = home + QStringLiteral("/Library/Application Support/Gantrix/approval.sock");

    AppHome()
    {
        QDir().mkpath(home + QStringLiteral("/.local/bin"));
        QFile::link(test::standinPath(), home + QStringLiteral("/.local/bin/gantrix"));
        QDir().mkpath(home + QStringLiteral("/run"));
        // The XDG base directory specification wants the runtime directory open to its owner
        // alone, mode 0700.
        QFile::setPermissions(home + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Starts from the test's own environment and redirects what would lead to the real user: home,
    // configuration, cache and runtime directory. The offscreen platform needs no display, and
    // removing both display variables keeps the app off the running desktop.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A leak report at exit would change the exit code, which the tests compare with 0.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    // The app dies with the test process, so an aborted test leaves nothing running.
    static std::unique_ptr<QProcess> process()
    {
        auto p = std::make_unique<QProcess>();
        // Runs in the child between fork and exec, and the setting survives the exec. Linux ties
        // it to the thread that started the child, so that thread has to outlive the app.
        p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        return p;
    }

    std::unique_ptr<QProcess> launch(
        const QStringList &args = {QStringLiteral("--background")}, const QString &runtimeDir = {}) const
    {
        auto p = process();
        QProcessEnvironment env = environment();
        // An empty runtimeDir keeps the home's own run folder.
        if (!runtimeDir.isEmpty())
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        p->setProcessEnvironment(env);
        // The app's error output appears in the test log, while its standard output stays with the
        // QProcess.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(GANTRIX_APP_PATH), args);
        p->waitForStarted(10000);
        return p;
    }
};

} // namespace

TEST(AppProcess, SecondLaunchLeavesAndKeepsTheFirstOnesSocket)
{
    AppHome home;
    auto first = home.launch();
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(home.socket); })) << "the first instance listens";
    // Taken before the second launch, since the path alone would look the same after a
    // replacement.
    const ino_t inode = inodeOf(home.socket);

    // The explicit empty list replaces the default argument, so this launch runs without
    // --background.
    auto second = home.launch({});
    ASSERT_TRUE(second->waitForFinished(15000)) << "the second launch exits by itself";
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);

    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(inodeOf(home.socket), inode) << "the first one's socket is neither removed nor replaced";
    test::ApprovalClient probe(home.socket, test::ApprovalClient::requestLine(QStringLiteral("after-second")));
    // The probe connects on its own thread, so it gets a moment before its flag is read.
    QThread::msleep(300);
    EXPECT_TRUE(probe.connected()) << "and it still serves";

    ::kill(pid_t(first->processId()), SIGTERM);
    ASSERT_TRUE(first->waitForFinished(15000));
    EXPECT_EQ(first->exitCode(), 0);
    // The probe's request was left undecided, so quitting answers it with a denial. reply() joins
    // the client's thread and can therefore be called after the app has gone.
    EXPECT_EQ(probe.reply(), QByteArray(R"({"decision":"deny","reason":"corvantix app is quitting"})"));
    EXPECT_FALSE(QFileInfo::exists(home.socket));
}

// Both launches share HOME, and with it the socket path, but not XDG_RUNTIME_DIR. The second must
// notice the first even though nothing in its own runtime directory points to it.
TEST(AppProcess, SecondLaunchFromAnotherRuntimeDirectoryAlsoLeaves)
{
    AppHome home;
    auto first = home.launch();
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(home.socket); }));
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
        // A fresh home for each signal, so the second round can't find a socket left by the first.
        AppHome home;
        auto app = home.launch();
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(home.socket); }));
        test::ApprovalClient active(home.socket, test::ApprovalClient::requestLine(QStringLiteral("a")));
        test::ApprovalClient queued(home.socket, test::ApprovalClient::requestLine(QStringLiteral("b")));
        // sent() speaks for the client's side alone; the pause below gives the app time to take
        // both requests in before the signal.
        ASSERT_TRUE(waitFor([&] { return active.sent() && queued.sent(); }));
        // The request reaches the store through the main thread's event loop.
        QThread::msleep(800);

        ::kill(pid_t(app->processId()), sig);
        const QByteArray quitting = R"({"decision":"deny","reason":"corvantix app is quitting"})";
        EXPECT_EQ(active.reply(), quitting) << "signal " << sig;
        EXPECT_EQ(queued.reply(), quitting) << "signal " << sig;
        ASSERT_TRUE(app->waitForFinished(15000));
        // A process killed by the signal itself would report CrashExit, so NormalExit shows that
        // the app handled it and shut down.
        EXPECT_EQ(app->exitStatus(), QProcess::NormalExit) << "signal " << sig;
        EXPECT_EQ(app->exitCode(), 0);
        EXPECT_FALSE(QFileInfo::exists(home.socket));
    }
}

TEST(AppProcess, RenderPreviewsWritesEveryImageOfTheManifestAndTouchesNothingElse)
{
    AppHome home;
    // Neither folder exists yet, so the app has to create the whole path.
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
    // Sorting both lists makes the comparison independent of order, and comparing them whole
    // catches extra files as well as lacking ones.
    std::sort(expected.begin(), expected.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, expected);
    for (const QList<preview::PreviewImage> *set : {&preview::mainPreviewImages(), &preview::stressPreviewImages()}) {
        for (const preview::PreviewImage &image : *set) {
            for (const QString prefix : {QStringLiteral("dark"), QStringLiteral("light")}) {
                // A dark-only image has no light file to open.
                if (image.darkOnly && prefix != QLatin1String("dark"))
                    continue;
                const QString name = image.fileName(prefix);
                QImageReader reader(out + QLatin1Char('/') + name);
                EXPECT_EQ(reader.format(), "png") << name.toStdString();
                const QImage png = reader.read();
                ASSERT_FALSE(png.isNull()) << name.toStdString();
                EXPECT_TRUE(png.hasAlphaChannel()) << name.toStdString();
                // Images are drawn at double scale, and the size is doubled before rounding: 100.5
                // by 40 becomes 201 by 80, not twice a rounded width.
                const QSize twice = (image.size * 2).toSize();
                // For a fitted image the listed size is a lower bound, because its content may
                // need more room.
                if (image.fitted) {
                    EXPECT_GE(png.width(), twice.width()) << name.toStdString();
                    EXPECT_GE(png.height(), twice.height()) << name.toStdString();
                } else {
                    EXPECT_EQ(png.size(), twice) << name.toStdString();
                }
            }
        }
    }
}

TEST(AppProcess, RenderPreviewsIntoAFolderThatCannotBeMadeEndsCleanly)
{
    AppHome home;
    // An ordinary file stands where the output's parent folder would have to be, so creating the
    // folder fails. The app must still exit with 0 and leave the file a file.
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
