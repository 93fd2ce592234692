/*
 * Passes once the test program has linked and started; checks no behaviour.
 */
#include <gtest/gtest.h>

TEST(ChmregtoolBuild, Links) { SUCCEED(); }
