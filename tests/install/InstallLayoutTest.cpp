/*
 * Installs the build tree into a temporary folder and checks the result as a desktop and a user
 * would meet it. The first test compares the exact list of installed files, runs the desktop
 * validators, and cross-checks the app id, program path and names between the desktop entry, the
 * autostart entry, the metainfo and the icons. The second runs the installed binary with a fresh
 * home and compares the previews it writes with the expected list. Both go through Installed,
 * which stages the files on construction and removes them on destruction, and through run(), which
 * gathers a program's exit code and output.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <sys/prctl.h>

#include <algorithm>
#include <csignal>

#include "core/platform/AppIdentity.h"
#include "core/platform/LoginItem.h"
#include "core/preview/PreviewManifest.h"
#include "support/TestSupport.h"

using namespace gantrix;

namespace {

// These sizes drive both the expected file list and the pixel checks, so a size added here must
// also be installed. 16 stands for share/icons/hicolor/16x16/apps/<id>.png.
const int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

struct ProcessResult
{
    // Stays -1 when the program cannot be started or dies from a signal, so a check for 0 fails in
    // both cases.
    int exitCode = -1;
    QString output;
};

ProcessResult run(const QString &program, const QStringList &args,
    const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    // Runs in the child before the program is loaded, and the setting survives the exec: if the
    // test process dies, the kernel kills the child too, and no validator or app is left running.
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    p.setProcessEnvironment(env);
    // Both streams land in one output, so a validator's message is seen whichever stream it uses.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ProcessResult result;
    if (!p.waitForStarted(int(test::scaled(std::chrono::seconds(30)).count()))) {
        // The reason takes the place of the output, so the caller's failed assertion prints why
        // nothing ran.
        result.output = program + QStringLiteral(": ") + p.errorString();
        return result;
    }
    p.waitForFinished(int(test::scaled(std::chrono::minutes(4)).count()));
    result.output = QString::fromLocal8Bit(p.readAll());
    if (p.exitStatus() == QProcess::NormalExit)
        result.exitCode = p.exitCode();
    return result;
}

// The build tree installed as `cmake --install --prefix <prefix>` with DESTDIR, into a folder
// removed afterwards (the binary is large under the sanitizers).
struct Installed
{
    // Declared before the install runs, since the constructor body passes this folder on to CMake.
    QString destdir = test::makeTempDir(QStringLiteral("destdir"));
    QString prefix;
    ProcessResult install;

    explicit Installed(const QString &prefix)
        : prefix(prefix)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // CMake puts DESTDIR in front of the prefix when it copies, while the prefix itself stays
        // the real one. With /tmp/d and /usr the binary lands in /tmp/d/usr/bin/gantrix-app, yet
        // paths written into installed files should still begin with /usr.
        env.insert(QStringLiteral("DESTDIR"), destdir);
        install = run(QStringLiteral(GANTRIX_CMAKE_COMMAND),
            {QStringLiteral("--install"), QStringLiteral(GANTRIX_BUILD_DIR), QStringLiteral("--prefix"), prefix}, env);
    }
    ~Installed() { QDir(destdir).removeRecursively(); }

    // Where a file installed as `<prefix>/<relative>` is now.
    QString staged(const QString &relative) const { return destdir + prefix + u'/' + relative; }

    // Every file and empty folder under the prefix, relative to it.
    QStringList entries() const
    {
        const QString root = destdir + prefix;
        QStringList out;
        QDirIterator it(
            root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            // A folder with content is already represented by its files. An empty one has nothing
            // to stand for it, so it is listed itself, with a trailing slash, as "share/gantrix/"
            // is in the expected list.
            if (info.isDir() && !QDir(info.filePath()).isEmpty())
                continue;
            // The extra 1 drops the slash after the root: for /tmp/d/usr, 10 characters long, the
            // cut at 11 turns /tmp/d/usr/bin/gantrix-app into bin/gantrix-app.
            out << info.filePath().mid(root.size() + 1) + (info.isDir() ? QStringLiteral("/") : QString());
        }
        // The iterator's order depends on the file system; sorting makes the list comparable with
        // the expected one, which is sorted the same way.
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The [Desktop Entry] keys of a desktop file, with the string escapes undone.
QHash<QString, QString> desktopKeys(const QString &path)
{
    // An unreadable file gives an empty map, so the callers' comparisons fail on missing values.
    // Each value is cut at the first "=" only and keeps any later ones, and keys of other groups,
    // such as desktop actions, are skipped because any other header ends the collecting.
    QHash<QString, QString> keys;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return keys;
    bool inGroup = false;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(u'['))
            inGroup = line == QStringLiteral("[Desktop Entry]");
        else if (inGroup && line.contains(u'='))
            keys.insert(
                line.section(u'=', 0, 0), line.section(u'=', 1).replace(QStringLiteral("\\\\"), QStringLiteral("\\")));
    }
    return keys;
}

QString tool(const char *name)
{
    // Empty when the program is not on the PATH, which the test reports as a missing setup step.
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

} // namespace

// Under the package's prefix and under one no path-handling shortcut survives, the whole app
// and nothing else lands, every file the desktop reads passes its validator, and the desktop
// entry, the autostart entry, the icon, the metainfo and the window class name one app.
TEST(Install, LaysOutTheWholeAppUnderAnyPrefix)
{
    const QString validateDesktop = tool("desktop-file-validate");
    const QString appstreamcli = tool("appstreamcli");
    ASSERT_FALSE(validateDesktop.isEmpty()) << "scripts/setup installs desktop-file-utils";
    ASSERT_FALSE(appstreamcli.isEmpty()) << "scripts/setup installs appstream";

    const QString id = platform::appId();
    QStringList expected = {
        QStringLiteral("bin/gantrix-app"),
        QStringLiteral("lib/gantrix/libgantrix-sound.so"),
        QStringLiteral("share/applications/") + id + QStringLiteral(".desktop"),
        QStringLiteral("share/gantrix/"),
        QStringLiteral("share/icons/hicolor/scalable/apps/") + id + QStringLiteral(".svg"),
        QStringLiteral("share/metainfo/") + id + QStringLiteral(".metainfo.xml"),
        QStringLiteral("share/polkit-1/actions/io.gantrix.approve-critical.policy"),
    };
    for (int size : kIconSizes)
        expected << QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size) + id + QStringLiteral(".png");
    std::sort(expected.begin(), expected.end());

    // The second prefix has a space, a "$" and a "%f", each special in an Exec line: unquoted, the
    // space would split the path, and "%f" would be read as a file argument. The program read back
    // must still equal the plain path.
    for (const QString prefix : {QStringLiteral("/usr"), QStringLiteral("/opt/corv antix/$HOME%f")}) {
        SCOPED_TRACE(prefix.toStdString());
        const Installed installed(prefix);
        // A failed ASSERT leaves the test at once, but the destructor still removes the staged
        // tree.
        ASSERT_EQ(installed.install.exitCode, 0) << installed.install.output.toStdString();
        // The stand-in engine is a test double and stays out.
        EXPECT_EQ(installed.entries(), expected);
        EXPECT_TRUE(QFileInfo(installed.staged(QStringLiteral("bin/gantrix-app"))).isExecutable());

        const QString entry = installed.staged(QStringLiteral("share/applications/") + id + QStringLiteral(".desktop"));
        const ProcessResult validEntry = run(validateDesktop, {entry});
        EXPECT_EQ(validEntry.exitCode, 0) << validEntry.output.toStdString();
        // The validator can print warnings or hints and still exit with 0, so the output has to be
        // empty as well.
        EXPECT_EQ(validEntry.output.trimmed(), QString()) << "no warnings or hints";
        const auto keys = desktopKeys(entry);
        // The path without the staging folder: the entry must name where the binary will be once
        // the package is in place, not where it lies during the test.
        const QString binary = prefix + QStringLiteral("/bin/gantrix-app");
        EXPECT_EQ(platform::LoginItem::execProgram(keys.value(QStringLiteral("Exec"))), binary);
        EXPECT_EQ(keys.value(QStringLiteral("Name")), platform::displayName());
        EXPECT_EQ(keys.value(QStringLiteral("StartupWMClass")), platform::applicationName());
        EXPECT_EQ(keys.value(QStringLiteral("Icon")), id);
        EXPECT_EQ(keys.value(QStringLiteral("Terminal")), QStringLiteral("false"));

        // The autostart entry the app writes for the installed binary: same id, same program,
        // started in the background, and valid as well.
        const platform::LoginItem login(platform::appId(), binary);
        EXPECT_EQ(QFileInfo(login.entryPath()).fileName(), QFileInfo(entry).fileName());
        // Written to a temporary folder instead of the entry's own path, so the autostart settings
        // of whoever runs the test stay untouched.
        const QString autostart = test::makeTempDir(QStringLiteral("autostart")) + u'/' + QFileInfo(entry).fileName();
        {
            // The inner scope closes the file and so flushes it before the validator opens it.
            QFile f(autostart);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(login.entryText().toUtf8());
        }
        const ProcessResult validAutostart = run(validateDesktop, {autostart});
        EXPECT_EQ(validAutostart.exitCode, 0) << validAutostart.output.toStdString();
        const auto autostartKeys = desktopKeys(autostart);
        EXPECT_EQ(platform::LoginItem::execProgram(autostartKeys.value(QStringLiteral("Exec"))), binary);
        EXPECT_TRUE(autostartKeys.value(QStringLiteral("Exec")).endsWith(QStringLiteral(" --background")));
        EXPECT_EQ(autostartKeys.value(QStringLiteral("Icon")), id);
        EXPECT_EQ(autostartKeys.value(QStringLiteral("Name")), keys.value(QStringLiteral("Name")));

        const QString metainfo
            = installed.staged(QStringLiteral("share/metainfo/") + id + QStringLiteral(".metainfo.xml"));
        // Without network access the result does not depend on whether the addresses in the
        // metainfo can be reached.
        const ProcessResult validMetainfo
            = run(appstreamcli, {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
        EXPECT_EQ(validMetainfo.exitCode, 0) << validMetainfo.output.toStdString();
        QFile xml(metainfo);
        ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
        QXmlStreamReader reader(&xml);
        QHash<QString, QString> elements;
        // readNextStartElement() also returns false at each closing tag, so the loop goes on until
        // the document ends, and the isStartElement() test passes over those stops. A parse error
        // counts as the end too, leaving the values found so far to be compared.
        while (reader.readNextStartElement() || !reader.atEnd()) {
            if (reader.isStartElement() && (reader.name() == u"id" || reader.name() == u"launchable"))
                elements.insert(reader.name().toString(), reader.readElementText());
        }
        EXPECT_EQ(elements.value(QStringLiteral("id")), id);
        EXPECT_EQ(elements.value(QStringLiteral("launchable")), QFileInfo(entry).fileName());

        // Every size the theme is given is that size, transparent at the corners and drawn in
        // the middle; the scalable one renders.
        for (int size : kIconSizes) {
            const QImage png(installed.staged(
                QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size) + id + QStringLiteral(".png")));
            ASSERT_FALSE(png.isNull()) << size;
            EXPECT_EQ(png.size(), QSize(size, size));
            // The corner catches an icon with a filled background, the middle an empty image: for
            // size 16 these are the pixels (0, 0) and (8, 8).
            EXPECT_EQ(qAlpha(png.pixel(0, 0)), 0) << size;
            EXPECT_EQ(qAlpha(png.pixel(size / 2, size / 2)), 255) << size;
        }
        QSvgRenderer svg(
            installed.staged(QStringLiteral("share/icons/hicolor/scalable/apps/") + id + QStringLiteral(".svg")));
        ASSERT_TRUE(svg.isValid());
        // A square view box keeps the drawing undistorted when it is rendered into a square icon.
        EXPECT_EQ(svg.viewBoxF().width(), svg.viewBoxF().height());
        QImage drawn(64, 64, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined content, so without the fill the corner check below would
        // read random pixels.
        drawn.fill(Qt::transparent);
        {
            // The painter must be gone before the pixels are read; its scope ends the painting.
            QPainter painter(&drawn);
            svg.render(&painter);
        }
        EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(drawn.pixel(32, 32)), 255);
    }
}

// The installed binary, away from the build tree, finds its resources folder beside it and
// draws every preview.
TEST(Install, InstalledBinaryRendersThePreviewsFromItsPlace)
{
    // The space in the prefix also tests that the binary copes with one in its own path.
    const Installed installed(QStringLiteral("/opt/corv antix"));
    ASSERT_EQ(installed.install.exitCode, 0) << installed.install.output.toStdString();
    const QString binary = installed.staged(QStringLiteral("bin/gantrix-app"));
    // The engine lookup's first candidate is the resources folder's bin/gantrix, taken from the
    // binary's own folder.
    EXPECT_TRUE(QFileInfo(QFileInfo(binary).absolutePath() + QStringLiteral("/../share/gantrix")).isDir());

    // A fresh home keeps the run away from the user's settings and keeps those settings from
    // changing the previews.
    const QString home = test::makeTempDir(QStringLiteral("home"));
    QDir().mkpath(home + QStringLiteral("/run"));
    // The XDG base directory specification wants the runtime folder open to its owner alone, hence
    // mode 0700.
    QFile::setPermissions(home + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    // A leak report at exit would turn the exit code non-zero in a sanitizer build, although this
    // test asks only about the rendering.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    // With the platform choice and both display variables gone, the binary has to render without a
    // display server.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const QString out = home + QStringLiteral("/previews");
    const ProcessResult previews = run(binary, {QStringLiteral("--render-previews"), out}, env);
    ASSERT_EQ(previews.exitCode, 0) << previews.output.toStdString();

    QStringList expected = preview::expectedPreviewFiles({QStringLiteral("dark"), QStringLiteral("light")}, true);
    QStringList written = QDir(out).entryList(QDir::Files);
    std::sort(expected.begin(), expected.end());
    std::sort(written.begin(), written.end());
    // Equality catches a missing preview as well as an unexpected extra file.
    EXPECT_EQ(written, expected);
}
