/*
 * Measures steady readings from an origin fixed at construction and keeps the highest whole-second
 * count.
 */
#include "engine/elapsed_time.h"

#include <algorithm>
#include <limits>

namespace dedurovaz {

// With a start millisecond of 700, the first second ends 300 ms later.
ElapsedTime::ElapsedTime(const LocalTime &start, SteadyTime steadyStart)
    : origin_(steadyStart - std::chrono::milliseconds(std::clamp(start.millisecond, 0, 999)))
{
}

int ElapsedTime::update(SteadyTime now)
{
    if (now > origin_) {
        const auto whole = std::chrono::duration_cast<std::chrono::seconds>(now - origin_).count();
        // Capped first so that the narrowing to int cannot overflow.
        const auto held = std::min<long long>(whole, std::numeric_limits<int>::max());
        seconds_ = std::max(seconds_, static_cast<int>(held));
    }
    return seconds_;
}

} // namespace dedurovaz
