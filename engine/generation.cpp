#include "engine/generation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/runtime/canvas.h"
#include "platform/runtime/numeric.h"
#include "platform/runtime/random_source.h"

namespace dedurovaz {

namespace {

// The products below are of a draw (24 significant bits) and a small whole
// number, so 8-byte reals hold them exactly and the rounding sees the true
// value.
std::int16_t nearest(double value) { return roundToInt16(value); }

// The same rounding, but a value beyond the 16-bit range is held at its end
// instead of raising Overflow. Used where the operands come from outside the
// program's own bounds: a typed radius up to 32767 whose maxrad would not
// fit, or a surface wider than 32767 pixels.
std::int16_t nearestHeld(double value)
{
    return nearest(std::clamp(value, -32768.0, 32767.0));
}

Colour drawColour(RandomSource &random)
{
    const int red = nearest(random.next() * 200.0 + 56.0);
    const int green = nearest(random.next() * 200.0 + 56.0);
    const int blue = nearest(random.next() * 200.0 + 56.0);
    return rgb(red, green, blue);
}

std::int16_t drawDirection(RandomSource &random)
{
    return static_cast<std::int16_t>(1 + static_cast<int>(std::floor(random.next() * 12.0)));
}

std::int16_t drawRadiusDirection(RandomSource &random) { return random.next() < 0.5F ? -1 : 1; }

void setLimits(FigureSet &figures, int i)
{
    figures.minrad[i] = nearestHeld(figures.rad[i] * 0.75);
    figures.maxrad[i] = nearestHeld(figures.rad[i] * 1.5);
}

void setAngles(FigureSet &figures, int i)
{
    figures.ang[i] = 0;
    figures.angstep[i] = static_cast<float>(360.0 / figures.npts[i]);
}

bool clearOfEarlier(const FigureSet &figures, int i)
{
    // Only the new figure's radius counts, and a centre must keep clear in X
    // and in Y separately. The differences are taken in int: two centres
    // far apart on a huge surface differ by more than 16 bits hold.
    for (int j = 1; j < i; ++j) {
        if (std::abs(figures.cx[i] - figures.cx[j]) <= figures.rad[i] ||
            std::abs(figures.cy[i] - figures.cy[j]) <= figures.rad[i])
            return false;
    }
    return true;
}

} // namespace

void fillTables(FigureSet &figures)
{
    for (int d = 0; d <= 360; ++d) {
        const double radians = d * kAngleConstant / 180.0;
        figures.costab[d] = static_cast<float>(std::cos(radians));
        figures.sintab[d] = static_cast<float>(std::sin(radians));
    }
}

void generateAutomatic(FigureSet &figures, const RunSettings &settings, RandomSource &random,
                       const Canvas &canvas)
{
    figures.figs = static_cast<std::int16_t>(heldFigureCount(settings.figs));
    for (int i = 1; i <= figures.figs; ++i) {
        figures.npts[i] = nearest(random.next() * 7.0 + 6.0);
        figures.figcolor[i] = drawColour(random);
        figures.movedir[i] = drawDirection(random);
        setAngles(figures, i);
        // The sign is drawn even when the step is 0, so that a seed makes
        // the same figures with rotation on and off.
        const bool reverse = random.next() < 0.5F;
        figures.rotstep[i] = static_cast<float>(reverse ? -settings.rotationStep : settings.rotationStep);

        for (int attempt = 1; attempt <= kMaxPlacementAttempts; ++attempt) {
            figures.rad[i] = nearest(random.next() * 70.0 + 20.0);
            setLimits(figures, i);
            figures.raddir[i] = drawRadiusDirection(random);
            const double rad = figures.rad[i];
            figures.cx[i] = nearestHeld(random.next() * (canvas.scaleWidth() - 2 * rad) + rad);
            figures.cy[i] = nearestHeld(random.next() * (canvas.scaleHeight() - 2 * rad) + rad);
            if (clearOfEarlier(figures, i))
                break;
        }
    }
}

void generateManual(FigureSet &figures, const RunSettings &settings,
                    std::span<const FigureNumbers> rows, RandomSource &random)
{
    const int figs = std::min<int>(heldFigureCount(settings.figs), static_cast<int>(rows.size()));
    figures.figs = static_cast<std::int16_t>(figs);
    for (int i = 1; i <= figs; ++i) {
        const FigureNumbers &row = rows[static_cast<std::size_t>(i - 1)];
        figures.npts[i] = cappedPoints(row.points);
        figures.cx[i] = row.x;
        figures.cy[i] = row.y;
        figures.rad[i] = row.radius;
        setLimits(figures, i);
        figures.raddir[i] = drawRadiusDirection(random);
        setAngles(figures, i);
        figures.rotstep[i] = static_cast<float>(settings.rotationStep);
        figures.figcolor[i] = drawColour(random);
        figures.movedir[i] = drawDirection(random);
    }
}

} // namespace dedurovaz
