#include "engine/elapsed_time.h"

namespace dedurovaz {

namespace {
constexpr int kSecondsPerDay = 24 * 3600;
}

int ElapsedTime::update(const LocalTime &now)
{
    const int reading = now.secondsSinceMidnight();
    int step = reading - last_;
    // A step back of less than half a day is the clock being set back; a
    // larger one is the turn of midnight.
    if (step < 0)
        step = step > -kSecondsPerDay / 2 ? 0 : step + kSecondsPerDay;
    last_ = reading;
    seconds_ += step;
    return seconds_;
}

} // namespace dedurovaz
