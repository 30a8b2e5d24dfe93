/*
 * Opens a dropdown picker in a shown window and drives it with keys, clicks, window moves and
 * direct controller calls, checking when the menu closes and which value it reports. The fixture
 * builds the window and collects the reported values, while the picker's controller gives access
 * to the panel, the keyboard highlight and the open state. Closing is either immediate or faded,
 * and during a fade the controller already says it is closed though the panel is still visible.
 * Tests that check a panel's deletion deliver the deferred deletes themselves.
 */
#include "core/platform/AccessibilitySettings.h"
#include "ui/foundation/Dropdown.h"
#include "core/foundation/GantrixMotion.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace gantrix;

namespace {
// Tests address these by position, so the order matters: a is 0, b is 1, c is 2.
QList<DropdownOption> threeOptions()
{
    return {{"a", "Alpha", QString("1"), DropdownLeadingIcon::systemImage("folder")},
        {"b", "Beta", std::nullopt, DropdownLeadingIcon::brandLogo("codex")},
        {"c", "Gamma", QString("$3.00/M"), DropdownLeadingIcon::none()}};
}

// The window owns both child widgets through its layout. The picker's callback holds this, so a
// fixture must stay where it was built.
struct Fixture
{
    QWidget window;
    AffectDropdownPicker *picker = nullptr;
    QPushButton *other = nullptr;
    QStringList chosen;

    explicit Fixture(const QString &selection = "b")
    {
        auto *layout = new QVBoxLayout(&window);
        picker = new AffectDropdownPicker(
            threeOptions(), selection, dropdowns::kPicker, [this](const QString &v) { chosen.append(v); },
            [](bool) { return new QWidget; });
        other = new QPushButton("elsewhere");
        layout->addWidget(picker);
        layout->addWidget(other);
        window.resize(300, 200);
        window.move(200, 200);
        window.show();
        // Lets the window be shown and laid out, so that later clicks land on real positions.
        QApplication::processEvents();
    }
};
} // namespace

class DropdownWidget : public ::testing::Test
{
protected:
    // Both settings are static and could carry over from another test, so each test starts from
    // known values.
    void SetUp() override
    {
        GantrixMotion::setAnimationsSettled(false);
        AccessibilitySettings::setReduceMotion(false);
    }
    void TearDown() override { GantrixMotion::setAnimationsSettled(false); }
};

TEST_F(DropdownWidget, KeyboardMovesCommitsAndCloses)
{
    Fixture f("b");
    f.picker->toggleDropdown();
    auto *c = f.picker->controller();
    ASSERT_TRUE(c->isPresented());
    EXPECT_EQ(c->keyboardState()->highlightedIndex(), 1) << "starts on the selection";
    // Keys are sent to the parent window, not to the panel, and the open menu must still act on
    // them.
    QTest::keyClick(&f.window, Qt::Key_Down);
    EXPECT_EQ(c->keyboardState()->highlightedIndex(), 2);
    QTest::keyClick(&f.window, Qt::Key_Down);
    // From 2, the last of three rows, Down goes to 0, so Return then commits "a".
    EXPECT_EQ(c->keyboardState()->highlightedIndex(), 0) << "wraps";
    QTest::keyClick(&f.window, Qt::Key_Return);
    EXPECT_FALSE(c->isPresented());
    EXPECT_EQ(f.chosen, QStringList{"a"});

    f.picker->toggleDropdown();
    ASSERT_TRUE(c->isPresented());
    QTest::keyClick(&f.window, Qt::Key_Escape);
    EXPECT_FALSE(c->isPresented());
    // Escape closes without a report, so "a" is still the only value.
    EXPECT_EQ(f.chosen.size(), 1);
}

TEST_F(DropdownWidget, ReturnWithoutHighlightOnlyCloses)
{
    Fixture f("b");
    f.picker->toggleDropdown();
    // Return must not fall back to the current selection "b" when no row is highlighted.
    f.picker->controller()->keyboardState()->setHighlightedIndex(std::nullopt);
    QTest::keyClick(&f.window, Qt::Key_Return);
    EXPECT_FALSE(f.picker->controller()->isPresented());
    EXPECT_TRUE(f.chosen.isEmpty());
}

TEST_F(DropdownWidget, ClicksOutsideCloseAndStillLand)
{
    Fixture f;
    int otherClicks = 0;
    QObject::connect(f.other, &QPushButton::clicked, [&] { ++otherClicks; });
    f.picker->toggleDropdown();
    ASSERT_TRUE(f.picker->controller()->isPresented());
    // One click has to do both: close the menu and reach the button under it.
    QTest::mouseClick(f.other, Qt::LeftButton);
    EXPECT_FALSE(f.picker->controller()->isPresented());
    EXPECT_EQ(otherClicks, 1);

    // The trigger's own click closes the menu without reopening it.
    f.picker->toggleDropdown();
    ASSERT_TRUE(f.picker->controller()->isPresented());
    QTest::mouseClick(f.picker, Qt::LeftButton);
    // Runs queued events before the check, so that a delayed reopening would be caught.
    QApplication::processEvents();
    EXPECT_FALSE(f.picker->controller()->isPresented());
}

TEST_F(DropdownWidget, ChoosingARowReportsItsValueOnce)
{
    Fixture f("a");
    f.picker->toggleDropdown();
    auto *panel = f.picker->controller()->panel();
    ASSERT_TRUE(panel);
    auto *card = panel->findChild<AffectDropdownMenuCard *>();
    ASSERT_TRUE(card);
    // Row 2 is "c"; the rectangle is in the card's coordinates, which is why the click goes to the
    // card and not to the panel.
    const QPoint row = card->rowRect(2).center().toPoint();
    QTest::mouseClick(card, Qt::LeftButton, {}, row);
    EXPECT_EQ(f.chosen, QStringList{"c"});
    EXPECT_FALSE(f.picker->controller()->isPresented());
}

TEST_F(DropdownWidget, AnInterruptedFadeRemovesTheOldPanelAtOnce)
{
    Fixture f;
    auto *c = f.picker->controller();
    f.picker->toggleDropdown();
    // A QPointer turns null when the widget is deleted, so it can be tested after the panel is
    // gone.
    QPointer<QWidget> first = c->panel();
    c->dismiss(true);
    ASSERT_TRUE(c->fadingPanel());
    EXPECT_EQ(c->fadingPanel(), first.data());
    // Reopening before the fade ends must not leave the faded panel alive and invisible.
    f.picker->toggleDropdown();
    EXPECT_EQ(c->fadingPanel(), nullptr);
    EXPECT_TRUE(!first || !first->isVisible());
    // Deferred deletes wait for the event loop to take them up; this call delivers them now, so
    // that the next check can expect null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(c->isPresented());
    c->dismiss(false);
}

TEST_F(DropdownWidget, AnimatedCloseOrdersThePanelOutAfterTheFade)
{
    // Even with motion reduced, an animated dismissal still fades.
    AccessibilitySettings::setReduceMotion(true);
    Fixture f;
    auto *c = f.picker->controller();
    f.picker->toggleDropdown();
    QPointer<QWidget> panel = c->panel();
    c->dismiss(true);
    EXPECT_FALSE(c->isPresented()) << "closed at once for the store";
    EXPECT_TRUE(panel && panel->isVisible()) << "still fading";
    // The fade's end deletes the panel (later), whatever the machine's speed.
    EXPECT_TRUE(test::pumpUntil([&] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return panel.isNull();
    }));
    AccessibilitySettings::setReduceMotion(false);
}

TEST_F(DropdownWidget, MovingTheParentWindowCloses)
{
    Fixture f;
    f.picker->toggleDropdown();
    ASSERT_TRUE(f.picker->controller()->isPresented());
    // The move may be reported later by the window system, so the test pumps events until the menu
    // has closed.
    f.window.move(260, 240);
    EXPECT_TRUE(test::pumpUntil([&] { return !f.picker->controller()->isPresented(); }));
}
