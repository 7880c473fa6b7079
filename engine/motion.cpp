// Radius pulsing and movement with collisions.
//
// Range rule. Every value these functions keep is a 16-bit integer, but a
// manual table may hold radii up to 32767 (or a radius of 0 that pulses down
// to -1), and a figure taller than the surface drifts sideways for as long as
// the run lasts. So that nothing can wrap, trap or become undefined:
// - every intermediate value (cx + rad, cy - rad, a difference of centres,
//   its absolute value, a sum of radii and the scaled threshold sums) is
//   formed in 32-bit int, where it is always exact; the tests therefore
//   compare the true values, which are the 16-bit results whenever those do
//   not overflow;
// - a centre step that would carry a centre past -32768 or 32767 stops at
//   that limit, so an endlessly drifting figure ends up parked at the edge of
//   the 16-bit plane, still a valid and drawable figure;
// - a radius step that would leave the 16-bit range is not taken (the radius
//   stays at the limit; the turn itself still happens);
// - a reversal of a code outside 1..12 is formed in 32-bit int as well; it
//   is c - 6 or c + 6, which always fits again.
// Within the 16-bit range all of this gives the plain 16-bit arithmetic.

#include "engine/motion.h"

#include <array>
#include <cstdint>

#include "platform/runtime/canvas.h"
#include "platform/runtime/numeric.h"

namespace dedurovaz {

namespace {

int absolute(int value) { return value < 0 ? -value : value; }

enum class Edge { Top, Bottom, Left, Right };

// One direction code: its step, and the edge test with the code it reflects
// to, first for the top or bottom edge it heads for, then for the left or
// right one.
struct Direction {
    int dx;
    int dy;
    Edge firstEdge;
    std::int16_t afterFirst;
    Edge secondEdge;
    std::int16_t afterSecond;
};

// Indexed by code; row 0 is unused. Codes run clockwise from just right of
// straight up, and k and k + 6 are opposite.
constexpr std::array<Direction, 13> kDirections{{
    {0, 0, Edge::Top, 0, Edge::Left, 0},
    {+1, -2, Edge::Top, 6, Edge::Right, 12},
    {+1, -1, Edge::Top, 5, Edge::Right, 11},
    {+2, -1, Edge::Top, 4, Edge::Right, 10},
    {+2, +1, Edge::Bottom, 3, Edge::Right, 9},
    {+1, +1, Edge::Bottom, 2, Edge::Right, 8},
    {+1, +2, Edge::Bottom, 1, Edge::Right, 7},
    {-1, +2, Edge::Bottom, 12, Edge::Left, 6},
    {-1, +1, Edge::Bottom, 11, Edge::Left, 5},
    {-2, +1, Edge::Bottom, 10, Edge::Left, 4},
    {-2, -1, Edge::Top, 9, Edge::Left, 3},
    {-1, -1, Edge::Top, 8, Edge::Left, 2},
    {-1, -2, Edge::Top, 7, Edge::Left, 1},
}};

// True when the figure has crossed the edge. A figure touching an edge has
// not crossed it. The surface size is read at each test that needs it, since
// the window may change size during a run.
bool crossed(Edge edge, int x, int y, int radius, const Canvas &canvas)
{
    switch (edge) {
    case Edge::Top:
        return y - radius < 0;
    case Edge::Bottom:
        return static_cast<double>(y + radius) > canvas.scaleHeight();
    case Edge::Left:
        return x - radius < 0;
    case Edge::Right:
        return static_cast<double>(x + radius) > canvas.scaleWidth();
    }
    return false;
}

// The opposite code for 1..12; any other code is moved by 6 the same way.
std::int16_t reversed(std::int16_t code)
{
    int result = code - 6;
    if (result < 1)
        result += 12;
    return static_cast<std::int16_t>(result);
}

} // namespace

void dilateshrink(const std::int16_t &figs, PerFigure<std::int16_t> &rad, PerFigure<std::int16_t> &raddir,
                  const PerFigure<std::int16_t> &minrad, const PerFigure<std::int16_t> &maxrad)
{
    const int count = heldFigureCount(figs);
    for (int i = 1; i <= count; ++i) {
        // The turn and the first step in the new direction happen together,
        // so the radius changes in every call.
        if (raddir[i] == -1) {
            if (rad[i] <= minrad[i]) {
                raddir[i] = 1;
                rad[i] = saturate16(rad[i] + 1);
            } else {
                rad[i] = saturate16(rad[i] - 1);
            }
        } else {
            if (rad[i] < maxrad[i]) {
                rad[i] = saturate16(rad[i] + 1);
            } else {
                raddir[i] = -1;
                rad[i] = saturate16(rad[i] - 1);
            }
        }
    }
}

void movecalc(const std::int16_t &figs, PerFigure<std::int16_t> &cx, PerFigure<std::int16_t> &cy,
              PerFigure<std::int16_t> &movedir, const PerFigure<std::int16_t> &rad, const Canvas &canvas)
{
    const int count = heldFigureCount(figs);
    for (int i = 1; i <= count; ++i) {
        const int code = movedir[i];
        if (code >= 1 && code <= 12) {
            const Direction &direction = kDirections[static_cast<std::size_t>(code)];
            cx[i] = saturate16(cx[i] + direction.dx);
            cy[i] = saturate16(cy[i] + direction.dy);
            if (crossed(direction.firstEdge, cx[i], cy[i], rad[i], canvas))
                movedir[i] = direction.afterFirst;
            else if (crossed(direction.secondEdge, cx[i], cy[i], rad[i], canvas))
                movedir[i] = direction.afterSecond;
        }

        // Figure i sees figures before it where this call has moved them and
        // those after it where the previous call left them. Each close figure
        // reverses it once, so two close figures cancel out.
        for (int j = 1; j <= count; ++j) {
            if (j == i)
                continue;
            const int reach = 9 * (rad[i] + rad[j]);
            if (10 * absolute(cx[i] - cx[j]) < reach && 10 * absolute(cy[i] - cy[j]) < reach)
                movedir[i] = reversed(movedir[i]);
        }
    }
}

} // namespace dedurovaz
