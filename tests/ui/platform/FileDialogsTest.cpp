// The desktop's own file dialogs (Qt's, under the offscreen platform), answered by a timer the
// way a user would: where they open, what they are titled, and the name they hand back.
#include "ui/platform/FileDialogs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace gantrix;
using namespace gantrix::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Runs `act` on the next modal dialog of type T once it is up.
template <typename T> void whenShown(std::function<void(T *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

struct Seen
{
    QString title;
    QString folder;
};

// Types `name` into the dialog's name field and confirms.
void typeAndAccept(const QString &name)
{
    whenShown<QFileDialog>([name](QFileDialog *d) {
        QLineEdit *field = d->findChild<QLineEdit *>(u"fileNameEdit"_s);
        ASSERT_TRUE(field);
        field->setText(name);
        static_cast<QDialog *>(d)->accept();
    });
}

} // namespace

TEST(FileDialogs, OpenAtHomeThenWhereTheUserLastWasNeverInTheWorkingFolder)
{
    platform::FileDialogs &dialogs = platform::FileDialogs::current();
    const QString working = makeTempDir(u"working"_s);
    ASSERT_TRUE(QDir::setCurrent(working));
    const QString home = QDir::homePath();

    // Nothing used yet: the home folder, for either kind of dialog.
    Seen seen;
    whenShown<QFileDialog>([&](QFileDialog *d) {
        seen = {d->windowTitle(), d->directory().absolutePath()};
        d->reject();
    });
    EXPECT_FALSE(dialogs.chooseSaveFile(nullptr, u"Export Audit Log"_s, u"gantrix-audit.json"_s, u"JSON (*.json)"_s));
    EXPECT_EQ(seen.folder, home);
    EXPECT_EQ(seen.title, u"Export Audit Log"_s);

    // A folder dialog with no title line is titled by its prompt, never "Find Directory".
    whenShown<QFileDialog>([&](QFileDialog *d) {
        seen = {d->windowTitle(), d->directory().absolutePath()};
        d->reject();
    });
    EXPECT_FALSE(dialogs.chooseFolder(nullptr, QString(), u"Create Snapshot"_s, QString()));
    EXPECT_EQ(seen.folder, home);
    EXPECT_EQ(seen.title, u"Create Snapshot"_s);

    // After a save in another folder, the next dialog opens there; a given folder wins.
    const QString exports = makeTempDir(u"exports"_s);
    typeAndAccept(exports + u"/audit.json"_s);
    EXPECT_EQ(dialogs.chooseSaveFile(nullptr, u"Export Audit Log"_s, u"gantrix-audit.json"_s, u"JSON (*.json)"_s),
        exports + u"/audit.json"_s);
    whenShown<QFileDialog>([&](QFileDialog *d) {
        seen = {d->windowTitle(), d->directory().absolutePath()};
        d->reject();
    });
    EXPECT_FALSE(dialogs.chooseFolder(nullptr, u"Choose a workspace fence folder"_s, u"Add Fence Root"_s, QString()));
    EXPECT_EQ(seen.folder, exports);
    EXPECT_EQ(seen.title, u"Choose a workspace fence folder"_s);
    const QString given = makeTempDir(u"given"_s);
    whenShown<QFileDialog>([&](QFileDialog *d) {
        seen = {d->windowTitle(), d->directory().absolutePath()};
        d->reject();
    });
    EXPECT_FALSE(dialogs.chooseFolder(nullptr, QString(), u"Create Snapshot"_s, given));
    EXPECT_EQ(seen.folder, given);
    EXPECT_NE(seen.folder, working);
}

TEST(FileDialogs, ANameTypedWithoutASuffixIsSavedWithTheProposedOnesAndAskedAboutUnderThatName)
{
    platform::FileDialogs &dialogs = platform::FileDialogs::current();
    const QString folder = makeTempDir(u"suffix"_s);
    typeAndAccept(folder + u"/report"_s);
    EXPECT_EQ(dialogs.chooseSaveFile(nullptr, u"Export Audit Log"_s, u"gantrix-audit.json"_s, u"JSON (*.json)"_s),
        folder + u"/report.json"_s);
    // A name with a suffix of its own keeps it.
    typeAndAccept(folder + u"/report.txt"_s);
    EXPECT_EQ(dialogs.chooseSaveFile(nullptr, u"Export Audit Log"_s, u"gantrix-audit.json"_s, u"JSON (*.json)"_s),
        folder + u"/report.txt"_s);

    // "report" when report.json exists: the dialog asks about report.json before replacing it.
    {
        QFile existing(folder + u"/report.json"_s);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    }
    QString asked;
    whenShown<QFileDialog>([&](QFileDialog *d) {
        whenShown<QMessageBox>([&](QMessageBox *box) {
            asked = box->text();
            box->button(QMessageBox::No)->click();
        });
        d->findChild<QLineEdit *>(u"fileNameEdit"_s)->setText(folder + u"/report"_s);
        static_cast<QDialog *>(d)->accept();
        // Declined: the dialog stays open; give up.
        if (d->isVisible())
            d->reject();
    });
    EXPECT_FALSE(dialogs.chooseSaveFile(nullptr, u"Export Audit Log"_s, u"gantrix-audit.json"_s, u"JSON (*.json)"_s));
    EXPECT_TRUE(asked.contains(u"report.json"_s)) << asked.toStdString();
}

TEST(FileDialogs, ALinkIsHandedBackAsTheLinkNotItsTarget)
{
    const QString folder = makeTempDir(u"linkdialog"_s);
    const QString victim = makeTempDir(u"victim"_s) + u"/victim.txt"_s;
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(victim, folder + u"/link.json"_s));
    whenShown<QFileDialog>([&](QFileDialog *d) {
        whenShown<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
        d->findChild<QLineEdit *>(u"fileNameEdit"_s)->setText(folder + u"/link.json"_s);
        static_cast<QDialog *>(d)->accept();
    });
    EXPECT_EQ(platform::FileDialogs::current().chooseSaveFile(
                  nullptr, u"Export Audit Log"_s, u"gantrix-audit.json"_s, u"JSON (*.json)"_s),
        folder + u"/link.json"_s);
}
