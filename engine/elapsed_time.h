#pragma once

#include "platform/runtime/clock.h"

namespace dedurovaz {

// The whole seconds of a run since its start reading. They are counted on
// the steady clock, so whatever happens to the wall clock during a run (set
// forwards or back, a daylight-saving change, the turn of midnight) the run
// neither ends early nor goes on for ever. The local clock's reading at the
// start only sets where the seconds begin: the first one is over when the
// local clock's second changes, as someone watching the clock would count
// it. The count never goes back.
class ElapsedTime {
public:
    ElapsedTime(const LocalTime &start, SteadyTime steadyStart);

    // Takes a new steady reading and returns the elapsed whole seconds.
    int update(SteadyTime now);
    int seconds() const { return seconds_; }

private:
    // The steady time at which the start reading's second began.
    SteadyTime origin_;
    int seconds_ = 0;
};

} // namespace dedurovaz
