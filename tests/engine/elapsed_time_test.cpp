#include "engine/elapsed_time.h"

#include <gtest/gtest.h>

#include <vector>

namespace dedurovaz {
namespace {

TEST(ElapsedTime, CountsWholeSecondsThroughHourAndMidnight)
{
    struct Case {
        const char *name;
        LocalTime start;
        std::vector<LocalTime> readings;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"within a minute", {10, 0, 5}, {{10, 0, 5}, {10, 0, 6}, {10, 0, 8}}, {0, 1, 3}},
        {"turn of the hour", {10, 59, 58}, {{10, 59, 59}, {11, 0, 0}, {11, 0, 1}}, {1, 2, 3}},
        {"midnight", {23, 59, 59}, {{0, 0, 0}, {0, 0, 1}}, {1, 2}},
        {"clock set back", {12, 0, 10}, {{12, 0, 12}, {11, 59, 0}, {11, 59, 1}}, {2, 2, 3}},
        {"a long run", {8, 0, 0}, {{8, 16, 39}}, {999}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ElapsedTime elapsed(c.start);
        EXPECT_EQ(elapsed.seconds(), 0);
        for (std::size_t i = 0; i < c.readings.size(); ++i)
            EXPECT_EQ(elapsed.update(c.readings[i]), c.expected[i]) << "reading " << i;
    }
}

} // namespace
} // namespace dedurovaz
