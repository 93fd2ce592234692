/*
 * Checks nothing at run time: it passes once the program links.
 */
#include <gtest/gtest.h>

TEST(StoreBuild, Links) { SUCCEED(); }
