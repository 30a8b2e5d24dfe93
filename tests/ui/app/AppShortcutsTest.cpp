// The keyboard shortcuts in the windows the application builds: the delegate and every part it
// adds to them included, so a key bound twice in one window (which Qt then fires for neither)
// shows here.
#include <gtest/gtest.h>

#include "ui/app/AppDelegate.h"
#include "ui/app/CommandCenterWindowController.h"
#include "ui/commandcenter/CommandCenterView.h"
#include "ui/commandcenter/sidebar/ProjectSearch.h"
#include "ui/menubar/MenuBarPopup.h"
#include "support/StoreFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

#include <mutex>

using namespace gantrix;
using namespace std::chrono_literals;

namespace {

// Collects Qt's warnings while it lives.
class WarningLog
{
public:
    WarningLog()
    {
        s_log = this;
        m_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog()
    {
        qInstallMessageHandler(m_previous);
        s_log = nullptr;
    }
    QStringList containing(const QString &part) const
    {
        std::lock_guard lock(m_mutex);
        return m_lines.filter(part);
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (WarningLog *log = s_log) {
            std::lock_guard lock(log->m_mutex);
            log->m_lines.append(message);
            if (log->m_previous)
                log->m_previous(type, context, message);
        }
    }
    static inline WarningLog *s_log = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

class AppShortcuts : public test::StoreFixture
{
};

} // namespace

TEST_F(AppShortcuts, EveryCommandCenterKeyActsInTheWindowTheAppBuilds)
{
    WarningLog warnings;
    startStoreAtTestHome();
    LaunchOptions options;
    options.background = true;
    AppDelegate delegate(options, std::move(store));
    delegate.setExitFunction([] {});
    delegate.applicationDidFinishLaunching();
    AppState &state = delegate.appState();
    delegate.applicationShouldHandleReopen();
    QMainWindow *window = delegate.commandCenterController()->window();
    ASSERT_NE(window, nullptr);
    window->resize(960, 640);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto *view = window->findChild<CommandCenterView *>();
    ASSERT_NE(view, nullptr);

    const auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QTest::keyClick(window, Qt::Key(key), modifiers);
    };
    const auto tab = [&] { return rawValue(state.history().current().tab); };

    // Ctrl+1 to Ctrl+6: the tabs; Ctrl+, : Settings.
    const struct
    {
        int key;
        CommandTab tab;
    } tabKeys[] = {{Qt::Key_2, CommandTab::Agents}, {Qt::Key_3, CommandTab::Firewall}, {Qt::Key_4, CommandTab::Rewind},
        {Qt::Key_5, CommandTab::Vault}, {Qt::Key_6, CommandTab::Settings}, {Qt::Key_1, CommandTab::Overview},
        {Qt::Key_Comma, CommandTab::Settings}};
    for (const auto &k : tabKeys) {
        press(k.key);
        EXPECT_EQ(tab(), rawValue(k.tab)) << QKeySequence(Qt::CTRL | k.key).toString().toStdString();
    }

    // Ctrl+[ and Ctrl+]: back and forward.
    press(Qt::Key_BracketLeft);
    EXPECT_EQ(tab(), rawValue(CommandTab::Overview));
    press(Qt::Key_BracketRight);
    EXPECT_EQ(tab(), rawValue(CommandTab::Settings));

    // Ctrl+Meta+S: the sidebar, collapsed and back.
    const Qt::KeyboardModifiers ctrlMeta = Qt::ControlModifier | Qt::MetaModifier;
    press(Qt::Key_S, ctrlMeta);
    EXPECT_TRUE(state.sidebar().collapsed);
    press(Qt::Key_S, ctrlMeta);
    EXPECT_FALSE(state.sidebar().collapsed);

    // Ctrl+F: the project search opens; Escape in its field ends it.
    press(Qt::Key_F);
    ASSERT_TRUE(view->projectSearch()->query().has_value());
    QTest::keyClick(view->projectSearch()->field(), Qt::Key_Escape);
    EXPECT_FALSE(view->projectSearch()->query().has_value());

    // Escape: in the compact layout, the overlay sidebar goes.
    window->resize(700, 600);
    ASSERT_TRUE(test::pumpUntil([&] { return state.sidebar().compact; }));
    press(Qt::Key_S, ctrlMeta);
    ASSERT_TRUE(state.sidebar().overlayPresented);
    press(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(state.sidebar().overlayPresented);

    // Ctrl+R: a refresh runs the engine's status.
    const int statusRuns = countRuns(QStringLiteral("status"));
    press(Qt::Key_R);
    EXPECT_TRUE(test::pumpUntil([&] { return countRuns(QStringLiteral("status")) > statusRuns; }));
    EXPECT_TRUE(test::pumpUntil([&] { return !state.isRefreshInFlight(); }));

    // The popover advertises Ctrl+, for Settings: there it opens the Settings tab in the Command Center.
    press(Qt::Key_1);
    ASSERT_EQ(tab(), rawValue(CommandTab::Overview));
    window->hide();
    MenuBarPopup *popup = delegate.popover();
    ASSERT_NE(popup, nullptr);
    popup->showAt(QRect(600, 0, 24, 24));
    ASSERT_TRUE(test::pumpUntil([&] { return QApplication::activePopupWidget() == popup; }));
    QTest::keyClick(popup, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(tab(), rawValue(CommandTab::Settings));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(popup->isVisible());

    EXPECT_EQ(warnings.containing(QStringLiteral("Ambiguous")), QStringList());
    delegate.applicationWillTerminate();
}
