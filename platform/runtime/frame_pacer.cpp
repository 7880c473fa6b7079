#include "platform/runtime/frame_pacer.h"

namespace dedurovaz {

SteadyTime FramePacer::slot(std::int64_t index) const
{
    constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
    return start_ + SteadyTime(index * kNanosecondsPerSecond / kFramesPerSecond);
}

SteadyTime FramePacer::waitForSlot()
{
    const SteadyTime now = clock_.now();
    // A reading before the last slot means the clock went back (a faked or
    // virtualised clock); waiting for the next slot could then take hours,
    // so the slots start again from now, as after a late frame.
    if (started_ && now <= slot(slots_) && now >= slot(slots_ - 1)) {
        const SteadyTime due = slot(slots_);
        sleeper_.sleepUntil(due);
        ++slots_;
        return due;
    }
    started_ = true;
    start_ = now;
    slots_ = 1;
    return now;
}

} // namespace dedurovaz
