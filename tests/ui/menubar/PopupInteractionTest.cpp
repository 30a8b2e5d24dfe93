// The popover beside the approval panel: a request closes the popover, and a click on another of
// the app's windows while the popover is open reaches that window.
#include "core/store/AppState.h"
#include "ui/menubar/MenuBarPopup.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <QVBoxLayout>

using namespace gantrix;

namespace {

ApprovalRequest request(const QString &id)
{
    ApprovalRequest r;
    r.id = id;
    r.client = QStringLiteral("claude-code");
    r.cmd = QStringLiteral("git push --force origin main");
    r.timeoutMs = 30000;
    return r;
}

} // namespace

TEST(PopupInteraction, AnArrivingRequestClosesThePopover)
{
    AppState store(false);
    MenuBarPopup popup(&store);
    popup.showAt(QRect(600, 0, 24, 24));
    ASSERT_TRUE(test::pumpUntil([&] { return popup.isVisible(); }));
    store.enqueueApproval(request("a"), [](const ApprovalResponse &) { return true; });
    EXPECT_FALSE(popup.isVisible());

    // A request queued behind the one shown changes nothing the user sees: the popover opened
    // again stays open.
    popup.showAt(QRect(600, 0, 24, 24));
    ASSERT_TRUE(test::pumpUntil([&] { return popup.isVisible(); }));
    store.enqueueApproval(request("b"), [](const ApprovalResponse &) { return true; });
    EXPECT_TRUE(popup.isVisible());
    popup.hide();
}

TEST(PopupInteraction, AClickOnAnotherWindowIsNotSwallowed)
{
    AppState store(false);
    QWidget other(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    auto *layout = new QVBoxLayout(&other);
    auto *block = new QPushButton(QStringLiteral("Block"), &other);
    layout->addWidget(block);
    other.setGeometry(100, 400, 200, 80);
    other.show();
    int clicks = 0;
    QObject::connect(block, &QPushButton::clicked, [&] { ++clicks; });
    ASSERT_TRUE(test::pumpUntil([&] { return other.windowHandle() && other.windowHandle()->isExposed(); }));

    MenuBarPopup popup(&store);
    popup.showAt(QRect(600, 0, 24, 24));
    ASSERT_TRUE(test::pumpUntil([&] { return popup.isVisible(); }));
    ASSERT_FALSE(popup.geometry().intersects(other.geometry()));

    // Through the window system, as a real click arrives (the popover's grab sees it first).
    QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, block->geometry().center());
    ASSERT_TRUE(test::pumpUntil([&] { return clicks == 1; })) << "the first click only closed the popover";
    EXPECT_FALSE(popup.isVisible());
}
