#pragma once

#include <cstdint>

#include "platform/runtime/clock.h"

namespace dedurovaz {

// Shows frames at a steady rate: a frame that is ready early waits for its
// slot, one that is late is shown at once and the slots start again from
// then, so a slow frame is never followed by hurried ones. Slots are counted
// from the last new start, so kFramesPerSecond of them make exactly one
// second, with no rounding carried from slot to slot. No wait is longer than
// one slot, whatever the clock does: a clock that goes back starts the slots
// again as a late frame does.
class FramePacer {
public:
    static constexpr int kFramesPerSecond = 60;

    FramePacer(SteadyClock &clock, Sleeper &sleeper) : clock_(clock), sleeper_(sleeper) {}

    // Waits for the next frame's slot; returns the time the frame is shown.
    // The first frame is shown at once.
    SteadyTime waitForSlot();

private:
    // The time of the slot with this index, counted from the last start.
    SteadyTime slot(std::int64_t index) const;

    SteadyClock &clock_;
    Sleeper &sleeper_;
    bool started_ = false;
    SteadyTime start_{};
    std::int64_t slots_ = 0;
};

} // namespace dedurovaz
