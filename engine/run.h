#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/figure_set.h"
#include "engine/frame_loop.h"
#include "engine/entry_rules.h"
#include "engine/generation.h"
#include "engine/run_host.h"
#include "platform/runtime/colour.h"

// One run of the animation as plain C++: the set-up (clear the surface,
// seed the random source, fill the tables, make the figures) and the frames
// that follow, until the run time is over, the stop button is pressed or
// the surface goes. The window and the headless frame runner both run it
// through animate, each with its own host.
namespace dedurovaz {

// The window's colours: the surface, in which lines are also erased, and
// the printed text.
constexpr Colour kBackColor = rgb(64, 0, 64);
constexpr Colour kForeColor = rgb(255, 255, 192);

// What a run needs to be told when it starts.
struct RunRequest {
    RunSettings settings;
    // The run lasts while its elapsed whole seconds do not exceed this.
    std::int16_t runTime = kDefaultRunTime;
    // A Manual run's figures: the table's rows 0 to settings.figs - 1 as
    // checked before the run.
    std::vector<FigureNumbers> rows;
    // The random source's seed; without one, the seconds since midnight of
    // the local clock, as every run of the program takes it.
    std::optional<std::uint64_t> seed;
    // Stops after this many frames when above 0 (the frame runner).
    long maxFrames = 0;
};

// The set-up of a run, in order: clears the surface, seeds the random
// source, fills the tables and makes the figures; a Manual run then lets
// the host hide the table and clears the surface again. Ends with the
// host's setUpDone.
void setUp(FigureSet &figures, const RunRequest &request, const RunServices &services, RunHost &host);

// A whole run: the set-up, then the frames (runFrames) for the request's run
// time. Returns how the frames ended and how many were drawn.
RunResult animate(const RunRequest &request, const RunServices &services, RunHost &host);

} // namespace dedurovaz
