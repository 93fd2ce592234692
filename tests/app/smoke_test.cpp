/*
 * Passes once the test program links and runs; nothing else is checked.
 */
#include <gtest/gtest.h>

TEST(AppBuild, Links) { SUCCEED(); }
