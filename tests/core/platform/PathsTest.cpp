/*
 * Pins the data directory to its place under the test home, and the approval socket directly
 * inside it.
 */
#include <gtest/gtest.h>

#include "core/platform/Paths.h"
#include "support/TestSupport.h"

using namespace gantrix;

TEST(Paths, DataDirectoryFollowsHome)
{
    EXPECT_EQ(paths::dataDirectory(), test::testHome() + QStringLiteral("/Library/Application Support/Gantrix"));
    EXPECT_EQ(paths::approvalSocketPath(), paths::dataDirectory() + QStringLiteral("/approval.sock"));
}
