/*
 * Paces frames by sleeping until slots counted from a start time.
 */
#include "app/frame_pacer.h"

namespace dedurovaz {

SteadyTime FramePacer::slot() const
{
    constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
    // Derived from the whole count, so rounding does not build up.
    return start_ + SteadyTime(slots_ * kNanosecondsPerSecond / kFramesPerSecond);
}

SteadyTime FramePacer::waitForSlot()
{
    const SteadyTime now = clock_.now();
    if (started_ && now <= slot()) {
        const SteadyTime due = slot();
        sleeper_.sleepUntil(due);
        ++slots_;
        return due;
    }
    // A late call restarts the schedule here, so missed slots cause no burst.
    started_ = true;
    start_ = now;
    slots_ = 1;
    return now;
}

} // namespace dedurovaz
