#pragma once

#include <cstdint>

#include "engine/figure_set.h"

namespace dedurovaz {

class Canvas;
class RunHost;
struct RunServices;

// One frame's vertex step: turns every figure and computes its vertices,
// keeping the previous ones in oldvert.
void computeVertices(FigureSet &figures);

// Erases every chord of the previous frame and draws every chord of the new
// one, old and new by turns, figure by figure.
void drawChords(const FigureSet &figures, Canvas &canvas);

// One frame of the animation, the step every host drives: a run, a
// benchmark, a screensaver. The frame is a function of the figure set, the
// settings and the canvas alone; the canvas's size is read afresh, so the
// figures bounce within a surface that has just been resized.
//
// A frame comes in two halves because a run looks at its stop flag between
// them: the first turns every figure, computes its vertices and pulses the
// radii (settings.dilate); the second moves the centres (settings.movement)
// and then erases the old chords and draws the new ones. drawFrame is both.
void beginFrame(FigureSet &figures, const RunSettings &settings);
void finishFrame(FigureSet &figures, const RunSettings &settings, Canvas &canvas);
void drawFrame(FigureSet &figures, const RunSettings &settings, Canvas &canvas);

// How the frames of a run ended.
enum class RunOutcome {
    TimeUp,      // the elapsed whole seconds went past the run time
    Stopped,     // the host's stop flag was found set
    SurfaceGone, // the host was abandoned (the window closed): no end steps
    FrameLimit,  // the frame limit was reached
};

struct RunResult {
    RunOutcome outcome = RunOutcome::TimeUp;
    long frames = 0; // frames drawn; a frame left at the stop flag is not drawn
};

// The frame phase of a run: frames until the elapsed whole seconds exceed
// runTime or the host's stop flag is found set. The stop button is shown in
// every frame of the half-time second, or at the first frame after it when
// none fell in it. maxFrames > 0 also stops after that many frames (for the
// frame runner). The end steps of a run are the caller's, after it knows the
// outcome.
RunResult runFrames(FigureSet &figures, const RunSettings &settings, const std::int16_t &runTime,
                    const RunServices &services, RunHost &host, long maxFrames = 0);

} // namespace dedurovaz
