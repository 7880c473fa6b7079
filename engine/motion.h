#pragma once

#include <cstdint>

#include "engine/figure_set.h"

namespace dedurovaz {

class Canvas;

// One pulsing step of figures 1..figs: each radius moves one pixel towards
// its current limit, turning at the limits. No state of its own.
void dilateshrink(const std::int16_t &figs, PerFigure<std::int16_t> &rad, PerFigure<std::int16_t> &raddir,
                  const PerFigure<std::int16_t> &minrad, const PerFigure<std::int16_t> &maxrad);

// One movement step of figures 1..figs in their twelve directions, with
// reflection at the surface's edges (read from the canvas at every test) and
// reversal of a figure that has come close to another. No state of its own.
void movecalc(const std::int16_t &figs, PerFigure<std::int16_t> &cx, PerFigure<std::int16_t> &cy,
              PerFigure<std::int16_t> &movedir, const PerFigure<std::int16_t> &rad, const Canvas &canvas);

} // namespace dedurovaz
