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

// The frame phase of a run: frames until the elapsed whole seconds exceed
// runTime or the host's stop flag is found set, then the host's end steps.
// The stop button is shown in every frame of the half-time second, or at the
// first frame after it when none fell in it. maxFrames > 0 also stops after
// that many frames (for the frame runner). Returns the number of frames
// drawn; a frame left at the stop flag is not drawn and not counted.
long runFrames(FigureSet &figures, const RunSettings &settings, const std::int16_t &runTime,
               const RunServices &services, RunHost &host, long maxFrames = 0);

} // namespace dedurovaz
