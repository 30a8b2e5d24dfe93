// Every tab while the engine is unavailable: each says so under its header, and none shows an
// engine-fed list's "nothing yet" note when nothing has come at all, as the tabs are built by
// the shell, on the preview's demo picture or on no status.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>

#include "ui/commandcenter/CommandTabFactory.h"
#include "ui/commandcenter/agents/TabRenderSupport.h"
#include "ui/commandcenter/CommandTabView.h"
#include "ui/commandcenter/TabParts.h"
#include "core/store/AppState.h"
#include "core/preview/PreviewData.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixLabel.h"
#include "ui/foundation/GantrixTheme.h"

#include <memory>

using namespace gantrix;

namespace {

// What an engine-fed list says when the engine reported it empty: never the right words when
// the engine reported nothing at all.
const char *const kNothingYet[] = {
    "No supported AI coding clients detected",
    "No third-party MCP servers discovered",
    "No fence folders set",
    "Check \"Always allow\"",
    "No workspace checkpoints yet",
    "No proxied MCP traffic recorded yet",
    "No audit events recorded yet",
    "No ghost secrets stored",
};

QStringList labelTexts(const QWidget *root)
{
    QStringList texts;
    for (const GantrixLabel *label : root->findChildren<GantrixLabel *>())
        texts << label->text();
    return texts;
}

struct TabCase
{
    CommandTab tab;
    const char *defaultsNote; // the notice's last sentence with no status at all, if any
    bool hasLists; // engine-fed lists that would show a "nothing yet" note
};

const TabCase kTabs[] = {
    {CommandTab::Agents, "", true},
    {CommandTab::Firewall, " Until the engine answers, the controls below show the default policy.", true},
    {CommandTab::Rewind, "", true},
    {CommandTab::Vault, "", true},
    {CommandTab::Settings, " Until the engine answers, the settings it holds show their defaults.", false},
};

struct Harness
{
    explicit Harness(CommandTab tab)
        : window(std::make_unique<QWidget>())
    {
        view = CommandTabFactory::makeTab(store, {tab, std::nullopt}, {}, window.get());
        view->setContentWidth(760);
        window->resize(760, 1400);
        view->setGeometry(0, 0, 760, 1400);
        window->show();
        QApplication::processEvents();
    }

    tabparts::EngineNotice *notice() const { return view->findChild<tabparts::EngineNotice *>(); }

    AppState store{false};
    std::unique_ptr<QWidget> window;
    CommandTabView *view = nullptr;
};

const StatusFailure kUnreachable{false, QStringLiteral("corvantix engine binary not found at /opt/x"), QString()};
const StatusFailure kUnreadable{true, QStringLiteral("The engine\u2019s reply could not be read."),
    QStringLiteral("audit[0].secret_count: expected an unsigned 32-bit integer")};

} // namespace

TEST(EngineUnavailable, EveryTabSaysSoAndClaimsNoEmptyList)
{
    struct State
    {
        const char *name;
        bool status;
        StatusFailure failure;
        const char *sentence;
    };
    const State states[] = {
        {"never answered, out of reach", false, kUnreachable, "Couldn\u2019t reach the local engine."},
        {"never answered, unreadable", false, kUnreadable, "The engine\u2019s reply could not be read."},
        {"answered before, now out of reach", true, kUnreachable, "Couldn\u2019t reach the local engine."},
        {"answered before, now unreadable", true, kUnreadable, "The engine\u2019s reply could not be read."},
    };
    const preview::PreviewData demo = preview::makeDemoData(QStringLiteral("/home/dev"), preview::demoClockNow());
    for (const TabCase &t : kTabs) {
        for (const State &s : states) {
            SCOPED_TRACE(std::string(rawValue(t.tab).toStdString()) + ": " + s.name);
            Harness h(t.tab);
            ASSERT_TRUE(h.notice());
            EXPECT_FALSE(h.notice()->isVisibleTo(h.view)) << "no notice while the engine answers";
            if (s.status)
                h.store.seed().setStatus(demo.status);
            h.store.seed().setStatusUnavailable(true, s.failure);
            QApplication::processEvents();

            EXPECT_TRUE(h.notice()->isVisibleTo(h.view));
            const QString expected = QString::fromUtf8(s.sentence)
                + (s.status ? QStringLiteral(" Showing the last state it reported.")
                            : QString::fromUtf8(t.defaultsNote));
            EXPECT_EQ(h.notice()->detailLabel()->text(), expected);
            // The decoder's own words, or the engine's, are a tooltip away.
            EXPECT_TRUE(h.notice()->detailLabel()->toolTip().contains(s.failure.toolTip()));

            if (!s.status) {
                const QStringList texts = labelTexts(h.view);
                for (const char *claim : kNothingYet)
                    for (const QString &text : texts)
                        EXPECT_FALSE(text.contains(QString::fromUtf8(claim))) << text.toStdString();
                if (t.hasLists)
                    EXPECT_TRUE(texts.contains(tabparts::unansweredText()));
            }

            // The first answer takes the notice away, and an empty list is empty again.
            h.store.seed().setStatusUnavailable(false);
            QApplication::processEvents();
            EXPECT_FALSE(h.notice()->isVisibleTo(h.view));
            if (!s.status && t.hasLists)
                EXPECT_FALSE(labelTexts(h.view).contains(tabparts::unansweredText()));
        }
    }
}

TEST(EngineUnavailable, RetryRefreshesAndWaitsWhileARefreshRuns)
{
    Harness h(CommandTab::Firewall);
    h.store.seed().setStatusUnavailable(true, kUnreachable);
    QAbstractButton *retry = h.notice()->retryButton();
    // What the button's face shows, not only its text property.
    const auto shown = [&] {
        QStringList texts;
        for (GantrixLabel *label : retry->findChildren<GantrixLabel *>())
            if (label->isVisibleTo(retry))
                texts << label->text();
        return texts.join(QLatin1Char('|'));
    };
    EXPECT_TRUE(retry->isEnabled());
    EXPECT_EQ(shown(), QStringLiteral("Retry"));
    h.store.seed().setIsRefreshing(true);
    EXPECT_FALSE(retry->isEnabled());
    EXPECT_EQ(shown(), QStringLiteral("Refreshing…"));
    h.store.seed().setIsRefreshing(false);
    EXPECT_TRUE(retry->isEnabled());
    EXPECT_EQ(shown(), QStringLiteral("Retry"));
}

// The notice on every tab, drawn in both variants (for people to look at, under the artefact
// directory's "engine-unavailable"): its card takes the theme's surface, dark and light.
TEST(EngineUnavailable, NoticeDrawsInBothVariants)
{
    const preview::PreviewData demo = preview::makeDemoData(QStringLiteral("/home/dev"), preview::demoClockNow());
    // The shell's narrowest content width and a roomy one.
    for (const int width : {532, 760})
        for (const TabCase &t : kTabs) {
            for (const bool stale : {false, true}) {
                SCOPED_TRACE(rawValue(t.tab).toStdString() + (stale ? " stale" : " never answered") + " at "
                    + std::to_string(width));
                AppState store(false);
                const auto restore = [&] {
                    store.seed().setStatus(stale ? std::optional(demo.status) : std::nullopt);
                    store.seed().setStatusUnavailable(true, stale ? kUnreadable : kUnreachable);
                };
                restore();
                const QString name = QString(rawValue(t.tab)).replace(u' ', u'-').replace(u'&', u'n')
                    + (stale ? QStringLiteral("-stale") : QStringLiteral("-unanswered"))
                    + QStringLiteral("-%1").arg(width);
                const QList<QImage> images = test::renderTab(
                    QStringLiteral("engine-unavailable"), name, width,
                    [&]() -> CommandTabView * {
                        return CommandTabFactory::makeTab(store, {t.tab, std::nullopt}, {}, nullptr);
                    },
                    restore);
                ASSERT_EQ(images.size(), 2);
                ASSERT_FALSE(images[0].isNull());
                ASSERT_FALSE(images[1].isNull());
                EXPECT_NE(
                    images[0].pixelColor(images[0].width() / 2, 8), images[1].pixelColor(images[1].width() / 2, 8));
            }
        }
}
