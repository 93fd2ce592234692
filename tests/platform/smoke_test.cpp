/*
 * Passes once the test program has been linked and starts.
 */
#include <gtest/gtest.h>

TEST(PlatformBuild, Links) { SUCCEED(); }
