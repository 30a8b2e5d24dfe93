#include "core/hud/HudClock.h"

#include "support/TestSupport.h"

#include <QEventLoop>

#include <gtest/gtest.h>

using namespace gantrix;

// The system clock's timers fire once each, in order, whatever their timeouts do to the clock:
// start the next timer, cancel themselves, wait in a loop of their own for another to fire, or
// end the clock. Built with AddressSanitizer, a timer freed while its own timeout still runs
// shows here.
TEST(SystemHudClock, TimersFireOnceWhateverTheirTimeoutsDo)
{
    auto clock = systemHudClock();
    QStringList fired;
    HudClock::TimerId self = 0;
    self = clock->startTimer(0, [&] {
        fired << QStringLiteral("first");
        clock->cancelTimer(self); // already fired: harmless
        clock->startTimer(0, [&] {
            fired << QStringLiteral("second");
            // A loop of its own, in which another timer fires and starts one more.
            QEventLoop inner;
            clock->startTimer(0, [&] {
                fired << QStringLiteral("inner");
                clock->startTimer(0, [&] { fired << QStringLiteral("after inner"); });
                inner.quit();
            });
            inner.exec();
        });
    });
    ASSERT_TRUE(test::pumpUntil([&] { return fired.size() >= 4; }));
    test::pumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(fired, (QStringList{"first", "second", "inner", "after inner"}));

    // A timeout that ends the clock it came from.
    bool ended = false;
    clock->startTimer(0, [&] {
        clock.reset();
        ended = true;
    });
    ASSERT_TRUE(test::pumpUntil([&] { return ended; }));
    test::pumpFor(std::chrono::milliseconds(20));
}
