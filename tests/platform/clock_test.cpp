/*
 * Installs a fixed clock for one scope and checks that the real date comes back when it ends.
 */
#include "platform/clock.h"
#include "platform/service.h"

#include <gtest/gtest.h>

TEST(Clock, InstalledClockGivesTodayAndIsRemovedAfterwards)
{
    qm::FixedClock fixed(QDate(2024, 2, 29));
    {
        qm::ServiceInstall<qm::Clock> install(fixed);
        EXPECT_EQ(qm::Today(), QDate(2024, 2, 29));
    }
    EXPECT_FALSE(qm::hasService<qm::Clock>());
    EXPECT_EQ(qm::Today(), QDate::currentDate());
}
