/*
 * Checks that ElapsedTime starts its seconds where the local clock's second starts, then counts by
 * steady time and never goes down.
 */
#include "engine/elapsed_time.h"

#include <gtest/gtest.h>

#include <vector>

namespace dedurovaz {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(ElapsedTime, CountsWholeSecondsOfSteadyTimeFromTheLocalSecond)
{
    struct Case {
        const char *name;
        int startMillisecond;             // of the local start reading
        std::vector<SteadyTime> readings; // steady time since the start reading
        std::vector<int> expected;
    };
    // The start's milliseconds are added to the steady time that has passed. From 700, a reading
    // at 299 ms makes 999 and is still second 0, while 300 ms makes 1000 and is second 1.
    const Case cases[] = {
        {"start on the second", 0, {milliseconds(999), seconds(1), seconds(3)}, {0, 1, 3}},
        {"the first second ends when the local second changes", 700,
         {milliseconds(299), milliseconds(300), milliseconds(1299), milliseconds(1300)}, {0, 1, 1, 2}},
        {"a long run", 250, {seconds(998) + milliseconds(749), seconds(998) + milliseconds(750)}, {998, 999}},
        {"a test clock going back does not take seconds back", 0, {seconds(5), seconds(2), seconds(6)}, {5, 5, 6}},
        {"a reading before the start", 0, {-seconds(3)}, {0}},
    };
    const SteadyTime start = seconds(1000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One object takes a case's readings in turn, so its highest count carries over: 5, 2 and
        // 6 seconds give 5, 5 and 6.
        ElapsedTime elapsed(LocalTime{23, 59, 59, c.startMillisecond}, start);
        EXPECT_EQ(elapsed.seconds(), 0);
        for (std::size_t i = 0; i < c.readings.size(); ++i)
            EXPECT_EQ(elapsed.update(start + c.readings[i]), c.expected[i]) << "reading " << i;
    }
}

} // namespace
} // namespace dedurovaz
