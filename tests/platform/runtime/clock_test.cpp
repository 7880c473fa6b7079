/*
 * Checks the two time patterns that formatTime accepts, the rejection of another one, and the
 * ranges of the system clock's fields.
 */
#include "platform/runtime/clock.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace dedurovaz {
namespace {

TEST(ClockFormats, HoursMinutesAndSeconds)
{
    struct Case {
        LocalTime time;
        const char *hhmm;
        const char *s;
    };
    // "hhmm" pads each part to two digits and "s" does not pad: 9:30:07 gives "0930" and "7".
    const Case cases[] = {
        {{9, 30, 7}, "0930", "7"},
        {{0, 0, 0}, "0000", "0"},
        {{23, 59, 42}, "2359", "42"},
        {{12, 5, 59}, "1205", "59"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hhmm);
        EXPECT_EQ(formatTime(c.time, "hhmm"), c.hhmm);
        EXPECT_EQ(formatTime(c.time, "s"), c.s);
    }
    // An unsupported pattern must throw rather than yield a partly formatted text.
    EXPECT_THROW(formatTime({}, "hh:mm"), std::invalid_argument);
}

TEST(SystemClock, ReadsAPlausibleTimeOfDay)
{
    SystemClock clock;
    const LocalTime now = clock.now();
    EXPECT_GE(now.hour, 0);
    EXPECT_LE(now.hour, 23);
    EXPECT_GE(now.minute, 0);
    EXPECT_LE(now.minute, 59);
    EXPECT_GE(now.second, 0);
    EXPECT_LE(now.second, 59);
}

} // namespace
} // namespace dedurovaz
