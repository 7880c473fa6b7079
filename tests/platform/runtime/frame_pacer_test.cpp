/*
 * Checks at which times waitForSlot lets frames through at sixty a second, with clocks and
 * sleepers handed to the pacer by the tests. The first two tests use TestTime, which is expected
 * to stand at the slot once the call returns; the last uses SetClock, whose reading stays put
 * during a sleep and may go backwards. Expected times come from slot(), which multiplies before it
 * divides so that rounding does not add up: frames 1, 2 and 3 fall at 16,666,666, 33,333,333 and
 * 50,000,000 ns.
 */
#include "platform/runtime/frame_pacer.h"

#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_time.h"

namespace dedurovaz {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// The slot of frame n after a start at `from`: n sixtieths of a second on.
SteadyTime slot(SteadyTime from, long long n) { return from + nanoseconds(n * 1'000'000'000LL / 60); }

TEST(FramePacer, FramesWaitForTheirSlotsAndALateOneStartsThemAgain)
{
    struct Frame {
        SteadyTime ready; // when the frame's drawing is done
        SteadyTime shown; // when the pacer lets it be shown
    };
    struct Case {
        const char *name;
        std::vector<Frame> frames;
    };
    // Past slot 2 at 33.3 ms, where the third frame was due. The next frame must then wait until
    // 66.7 ms; on the old slots it would go out at once, as slot 3 is exactly 50 ms.
    const SteadyTime late = milliseconds(50);
    const Case cases[] = {
        {"the first frame is shown at once", {{milliseconds(3), milliseconds(3)}}},
        {"early frames wait for their slots",
         {{milliseconds(0), milliseconds(0)},
          {milliseconds(5), slot(milliseconds(0), 1)},
          {milliseconds(20), slot(milliseconds(0), 2)},
          {slot(milliseconds(0), 2), slot(milliseconds(0), 3)}}},
        {"a frame exactly on its slot keeps the slots",
         {{milliseconds(0), milliseconds(0)},
          {slot(milliseconds(0), 1), slot(milliseconds(0), 1)},
          {slot(milliseconds(0), 1), slot(milliseconds(0), 2)}}},
        {"a late frame is shown at once and is not followed by hurried ones",
         {{milliseconds(0), milliseconds(0)},
          {milliseconds(5), slot(milliseconds(0), 1)},
          {late, late},
          {late, slot(late, 1)},
          {late, slot(late, 2)}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestTime time;
        // A new pacer for each case, since the slots carry over from one call to the next.
        FramePacer pacer(time.steady(), time.sleeper());
        for (std::size_t n = 0; n < c.frames.size(); ++n) {
            SCOPED_TRACE("frame " + std::to_string(n));
            time.advanceTo(c.frames[n].ready);
            EXPECT_EQ(pacer.waitForSlot(), c.frames[n].shown);
            EXPECT_EQ(time.now(), c.frames[n].shown);
        }
    }
}

TEST(FramePacer, SixtySlotsMakeExactlyOneSecond)
{
    TestTime time;
    time.advanceTo(milliseconds(7));
    FramePacer pacer(time.steady(), time.sleeper());
    SteadyTime shown{};
    // 301 calls: the first returns at once at 7 ms, the other 300 each sleep once. Adding a
    // truncated 16,666,666 ns each time would end 200 ns short of five seconds.
    for (int frame = 0; frame <= 60 * 5; ++frame)
        shown = pacer.waitForSlot();
    EXPECT_EQ(shown, milliseconds(7) + std::chrono::seconds(5));
    EXPECT_EQ(time.sleeps(), 60 * 5);
}

// A steady clock the test sets, going back if it likes, and a sleeper that
// only notes how long each sleep would have been.
struct SetClock final : SteadyClock, Sleeper {
    SteadyTime reading{};
    std::vector<SteadyTime> sleeps;
    SteadyTime now() override { return reading; }
    // Keeps the length, not the deadline, and leaves the reading alone, so only the test moves
    // time.
    void sleepUntil(SteadyTime deadline) override { sleeps.push_back(deadline - reading); }
};

TEST(FramePacer, NoSleepIsLongerThanOneFrameWhateverTheClockDoes)
{
    // A sixtieth of a second, rounded up.
    const SteadyTime frame = nanoseconds(16'666'667);
    struct Case {
        const char *name;
        std::vector<SteadyTime> readings; // one per frame
    };
    // Each case would put a slot counted from the first frame more than one frame ahead: with
    // readings 100, 110 and 90 ms, the third slot at 133.3 ms is 43.3 ms away.
    const Case cases[] = {
        {"13 hours back after the first frame", {std::chrono::hours(13), milliseconds(0), milliseconds(1)}},
        {"a few milliseconds back between slots", {milliseconds(100), milliseconds(110), milliseconds(90)}},
        {"a clock that stands still", {milliseconds(100), milliseconds(100), milliseconds(100)}},
        {"back below zero", {milliseconds(5), milliseconds(-40), milliseconds(-39)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetClock clock;
        FramePacer pacer(clock, clock);
        for (const SteadyTime reading : c.readings) {
            clock.reading = reading;
            const SteadyTime shown = pacer.waitForSlot();
            EXPECT_GE(shown, reading);
            EXPECT_LE(shown - reading, frame);
        }
        // The sleeps are checked apart from the returned times, as a bounded result alone would
        // not rule out a long sleep.
        for (const SteadyTime sleep : clock.sleeps)
            EXPECT_LE(sleep, frame);
    }
}

} // namespace
} // namespace dedurovaz
