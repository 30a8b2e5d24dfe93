#pragma once

#include <gtest/gtest.h>

#include "ui/platform/WindowCompositing.h"
#include "core/foundation/GantrixMotion.h"

namespace gantrix::test {

// A window test run twice: with translucent windows forced on (a compositor) and off (a bare
// X server), animations settled so the first frame is the resting one.
class CompositingTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        GantrixMotion::setAnimationsSettled(true);
        platform::setTranslucentWindowsSupportedForTesting(GetParam());
    }
    void TearDown() override
    {
        platform::setTranslucentWindowsSupportedForTesting(std::nullopt);
        GantrixMotion::setAnimationsSettled(false);
    }
};

} // namespace gantrix::test
