/*
 * Feeds made-up put times to a frame counter and compares the per-second reports with the expected
 * pairs of frames put and slots missed. Times are built as slots of 1000/60 ms, altered for each
 * case, then replayed through a fresh counter, so no case depends on the real clock or on another
 * case.
 */
#include "platform/screen/frame_count.h"

#include <vector>

#include <gtest/gtest.h>

namespace dedurovaz {
namespace {

using std::chrono::milliseconds;

// Puts at the given times (milliseconds); the seconds they reported.
std::vector<FrameCount::Second> secondsOf(const std::vector<double> &puts)
{
    FrameCount count;
    std::vector<FrameCount::Second> seconds;
    for (const double at : puts) {
        // Most puts return nothing; a report comes with the put that completes a second.
        if (const auto second = count.framePut(std::chrono::duration_cast<SteadyTime>(
                std::chrono::duration<double, std::milli>(at))))
            seconds.push_back(*second);
    }
    return seconds;
}

// Puts every slot from start for the given number of slots, skipping every
// skip-th (none for 0).
std::vector<double> paced(double start, int slots, int skip = 0)
{
    std::vector<double> puts;
    for (int slot = 0; slot < slots; ++slot) {
        // With skip 3, slots 2, 5, 8 and so on are left out. Slots 0, 60 and 120 stay, so each
        // second still has a put at both ends.
        if (skip == 0 || slot % skip != skip - 1)
            puts.push_back(start + slot * 1000.0 / 60);
    }
    return puts;
}

TEST(FrameCountTest, CountsFramesAndMissedSlotsEachSecond)
{
    struct Case {
        const char *name;
        std::vector<double> puts;
        std::vector<std::pair<int, int>> expected; // frames put, slots missed
    };
    // The put at 0 only starts the count, so 61 puts, up to 1000 ms, make one second of 60 frames.
    std::vector<double> lateByATenth = paced(0, 61);
    lateByATenth[1] += 1.7;
    std::vector<double> gapOfThreeSlots = paced(0, 61);
    // Removes slots 1 and 2: the next put after 0 comes at 50 ms, three slots on, which gives 58
    // frames and 2 missed.
    gapOfThreeSlots.erase(gapOfThreeSlots.begin() + 1, gapOfThreeSlots.begin() + 3);
    std::vector<double> clockBack = {0, 16.7};
    for (const double at : paced(10, 61))
        clockBack.push_back(at);
    // The 4000 ms between the two runs would be 239 missed slots if it were counted as a gap.
    std::vector<double> withPause = paced(0, 61);
    for (const double at : paced(5000, 61))
        withPause.push_back(at);
    const Case cases[] = {
        {"on time", paced(0, 121), {{60, 0}, {60, 0}}},
        {"every third slot empty", paced(0, 121, 3), {{40, 20}, {40, 20}}},
        {"a frame a tenth of a slot late", lateByATenth, {{60, 0}}},
        {"a gap of three slots", gapOfThreeSlots, {{58, 2}}},
        {"a pause is no missed slot", withPause, {{60, 0}, {60, 0}}},
        {"under a second reports nothing", paced(0, 59), {}},
        {"a clock that goes back starts again", clockBack, {{60, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<FrameCount::Second> seconds = secondsOf(c.puts);
        // Stops here on a different size, as the loop indexes both lists.
        ASSERT_EQ(seconds.size(), c.expected.size());
        for (std::size_t index = 0; index < seconds.size(); ++index) {
            EXPECT_EQ(seconds[index].framesPut, c.expected[index].first) << "second " << index;
            EXPECT_EQ(seconds[index].slotsMissed, c.expected[index].second) << "second " << index;
        }
    }
}

} // namespace
} // namespace dedurovaz
