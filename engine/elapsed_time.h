#pragma once

#include "platform/runtime/clock.h"

namespace dedurovaz {

// Whole seconds of the local clock since a start reading. Readings carry only
// the time of day, so the count is kept by adding the change from one reading
// to the next: it goes on through the turn of an hour and of midnight. A clock
// set back counts as no time passing, so the elapsed time never goes back.
class ElapsedTime {
public:
    explicit ElapsedTime(const LocalTime &start) : last_(start.secondsSinceMidnight()) {}

    // Takes a new reading and returns the elapsed whole seconds.
    int update(const LocalTime &now);
    int seconds() const { return seconds_; }

private:
    int last_;
    int seconds_ = 0;
};

} // namespace dedurovaz
