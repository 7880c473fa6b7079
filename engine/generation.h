#pragma once

#include <cstdint>
#include <span>

#include "engine/figure_set.h"
#include "platform/runtime/figure_row.h"

namespace dedurovaz {

class Canvas;
class RandomSource;

// Automatic placement gives up after this many attempts at one figure and
// keeps the last attempt's radius and centre, so on a crowded or small
// surface that figure may overlap an earlier one. Every attempt, the last
// included, takes its four draws as usual. A thousand attempts find a clear
// place whenever a fair share of the surface is free, and keep the worst
// case (30 figures, none fitting) to a few thousand draws.
constexpr int kMaxPlacementAttempts = 1000;

// The number of vertices a manual figure gets for the points asked: above
// kMaxPoints it is capped to kMaxPoints (the vertex arrays hold no more),
// below kMinPoints it is raised to kMinPoints. The table can use this to
// tell the user.
constexpr std::int16_t cappedPoints(std::int16_t points)
{
    return points > kMaxPoints ? std::int16_t{kMaxPoints}
                               : (points < kMinPoints ? std::int16_t{kMinPoints} : points);
}

// Fills costab and sintab for the whole degrees 0..360.
void fillTables(FigureSet &figures);

// Makes figures 1..settings.figs at random, kept clear of each other, on a
// surface of the canvas's size.
void generateAutomatic(FigureSet &figures, const RunSettings &settings, RandomSource &random,
                       const Canvas &canvas);

// Makes figures 1..settings.figs from the given rows (at least settings.figs
// of them; with fewer, the run has one figure per row). Manual figures may
// overlap. Points go through cappedPoints; the pulsing limits of a radius
// beyond the 16-bit range (maxrad of a radius above 21844) are held at the
// range's ends.
void generateManual(FigureSet &figures, const RunSettings &settings,
                    std::span<const FigureNumbers> rows, RandomSource &random);

} // namespace dedurovaz
