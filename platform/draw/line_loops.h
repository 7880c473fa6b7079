#pragma once

// The loops that set a line's pixels in a plane of one-byte palette
// indices: the fast way to the pixels of platform/draw/line_raster.h. A
// shallow line is written a run of bytes at a time, a steep or wide one a
// step at a time with the offsets of its band fixed, and only the steps
// that reach past an edge test their pixels one by one. They are all
// inline: the canvas draws a frame's thousands of lines one call each, and
// a call that takes the steps from memory costs more than many a short
// line's pixels.

#include "platform/draw/line_raster.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dedurovaz {

namespace lineLoops {

// The lines' inner loop, for a line whose every band pixel is on the
// surface: majorStep and minorStride are the offsets of a step along the
// major axis and of a pixel across it. The loop is unrolled four times,
// counting down, and the offset it moves past the last pixel is never
// used. Always inlined, so that offsets known where it is called are
// constants in the loop.
template <int kWeight, typename Pixel>
[[gnu::always_inline]] inline void drawSteps(const LineSteps &steps, Pixel *bits, std::ptrdiff_t majorStep,
                                             std::ptrdiff_t minorStride, Pixel pixel)
{
    const std::ptrdiff_t minorStep = steps.sign > 0 ? minorStride : -minorStride;
    const int weight = kWeight > 0 ? kWeight : steps.weight;
    const std::int64_t twoRise = steps.twoRise;
    const std::int64_t twoLength = steps.twoLength;
    // The remainder less twoLength: the minor step is due when it is no
    // longer negative.
    std::int64_t error = steps.remainder - twoLength;
    std::ptrdiff_t offset = std::ptrdiff_t(steps.major) * majorStep + std::ptrdiff_t(steps.minor) * minorStride;
    auto put = [&] {
        for (int k = 0; k < weight; ++k)
            bits[offset + k * minorStride] = pixel;
    };
    auto step = [&] {
        error += twoRise;
        offset += majorStep;
        if (error >= 0) {
            error -= twoLength;
            offset += minorStep;
        }
    };
    for (std::int64_t fours = steps.count / 4; fours != 0; --fours) {
        put();
        step();
        put();
        step();
        put();
        step();
        put();
        step();
    }
    for (std::int64_t left = steps.count % 4; left != 0; --left) {
        put();
        step();
    }
}

// A one-pixel line either way round: the same loop, so the line's
// direction costs no choice between loops.
template <typename Pixel>
void drawUnitSteps(const LineSteps &steps, Pixel *bits, std::ptrdiff_t stride, Pixel pixel)
{
    drawSteps<1>(steps, bits, steps.xMajor ? 1 : stride, steps.xMajor ? stride : 1, pixel);
}

// Wider bands with the axes fixed, so that the band's pixels of a step are
// set with constant offsets.
template <bool kXMajor, typename Pixel>
void drawStepsOfWeight(const LineSteps &steps, Pixel *bits, std::ptrdiff_t stride, Pixel pixel)
{
    const std::ptrdiff_t majorStep = kXMajor ? 1 : stride;
    const std::ptrdiff_t minorStride = kXMajor ? stride : 1;
    switch (steps.weight) {
    case 2: drawSteps<2>(steps, bits, majorStep, minorStride, pixel); break;
    case 3: drawSteps<3>(steps, bits, majorStep, minorStride, pixel); break;
    case 4: drawSteps<4>(steps, bits, majorStep, minorStride, pixel); break;
    default: drawSteps<0>(steps, bits, majorStep, minorStride, pixel); break;
    }
}

// Writes n >= 1 copies of a byte from p with as few stores as n allows; the
// stores may overlap, but none reaches past the n bytes.
inline void fillRun(std::uint8_t *p, std::int64_t n, std::uint64_t pattern)
{
    if (n >= 8) {
        for (std::int64_t i = 0; i + 8 <= n; i += 8)
            std::memcpy(p + i, &pattern, 8);
        std::memcpy(p + n - 8, &pattern, 8);
    } else if (n >= 4) {
        std::memcpy(p, &pattern, 4);
        std::memcpy(p + n - 4, &pattern, 4);
    } else if (n >= 2) {
        std::memcpy(p, &pattern, 2);
        std::memcpy(p + n - 2, &pattern, 2);
    } else {
        *p = std::uint8_t(pattern);
    }
}

// A shallow line a run at a time: the steps between two minor steps set
// consecutive bytes of each of the band's rows, written a word at a time.
// After the first run every run is within a step of twoLength / twoRise
// steps long, so finding where it ends takes no division.
template <int kWeight>
void drawShallowRuns(const LineSteps &steps, std::uint8_t *bits, std::ptrdiff_t stride, std::uint8_t index)
{
    const int weight = kWeight > 0 ? kWeight : steps.weight;
    const std::ptrdiff_t minorStep = steps.sign > 0 ? stride : -stride;
    const std::int64_t twoRise = steps.twoRise;
    const std::int64_t twoLength = steps.twoLength;
    const std::uint64_t pattern = 0x0101010101010101ull * index;
    // The remainder less twoLength: the minor step is due after the step
    // that makes it no longer negative.
    std::int64_t error = steps.remainder - twoLength;
    std::uint8_t *at = bits + std::ptrdiff_t(steps.minor) * stride + std::ptrdiff_t(steps.major);
    std::int64_t left = steps.count;
    const std::int64_t shortest = twoRise > 0 ? std::max<std::int64_t>(1, twoLength / twoRise - 1) : 0;
    // The first run may be shorter: counted out when runs are short, which
    // is cheaper than the division.
    std::int64_t run = 1;
    if (twoRise == 0)
        run = left;
    else if (shortest > 16)
        run = (twoRise - error - 1) / twoRise;
    else
        while (error + run * twoRise < 0)
            ++run;
    for (;;) {
        const std::int64_t n = std::min(run, left);
        for (int k = 0; k < weight; ++k)
            fillRun(at + k * stride, n, pattern);
        left -= n;
        if (left == 0)
            return;
        at += n + minorStep;
        error += n * twoRise - twoLength;
        run = shortest;
        while (error + run * twoRise < 0)
            ++run;
    }
}

inline void drawShallowRunsOfWeight(const LineSteps &steps, std::uint8_t *bits, std::ptrdiff_t stride,
                                    std::uint8_t index)
{
    switch (steps.weight) {
    case 1: drawShallowRuns<1>(steps, bits, stride, index); break;
    case 2: drawShallowRuns<2>(steps, bits, stride, index); break;
    case 4: drawShallowRuns<4>(steps, bits, stride, index); break;
    default: drawShallowRuns<0>(steps, bits, stride, index); break;
    }
}

// Lines at least this many steps along to one across are drawn a run at a
// time; steeper ones a step at a time.
constexpr std::int64_t kRunSlope = 4;

// Draws steps (at least one) whose every band pixel is on the plane,
// stride bytes from one row to the next, by the loop for their slope and
// weight.
[[gnu::always_inline]] inline void drawWhole(const LineSteps &steps, std::uint8_t *bits, std::ptrdiff_t stride,
                                             std::uint8_t index)
{
    if (steps.xMajor && steps.twoLength >= kRunSlope * steps.twoRise)
        drawShallowRunsOfWeight(steps, bits, stride, index);
    else if (steps.weight == 1)
        drawUnitSteps(steps, bits, stride, index);
    else if (steps.xMajor)
        drawStepsOfWeight<true>(steps, bits, stride, index);
    else
        drawStepsOfWeight<false>(steps, bits, stride, index);
}

// The steps of a line not wholeAcross: cut where they reach past an edge,
// so that only those steps test their pixels. Not inlined: few lines take
// this way.
[[gnu::noinline]] inline void drawCutLine(const LineSteps &steps, std::uint8_t index, std::uint8_t *bits,
                                          std::ptrdiff_t stride, int width, int rows)
{
    const CutSteps cut = cutAtEdges(steps, steps.xMajor ? rows : width);
    if (cut.before.count > 0)
        drawStepsPlainly(cut.before, bits, stride, width, rows, index);
    if (cut.whole.count > 0)
        drawWhole(cut.whole, bits, stride, index);
    if (cut.after.count > 0)
        drawStepsPlainly(cut.after, bits, stride, width, rows, index);
}

} // namespace lineLoops

// Draws a line's steps on a plane width x rows bytes, stride bytes from one
// row to the next (the whole plane or a band of its rows); the steps are
// those of the line on it, as lineSteps() or bandSteps() gives them.
[[gnu::always_inline]] inline void drawLineOnPlane(const LineSteps &steps, std::uint8_t index, std::uint8_t *bits,
                                                   std::ptrdiff_t stride, int width, int rows)
{
    if (steps.wholeAcross)
        lineLoops::drawWhole(steps, bits, stride, index);
    else
        lineLoops::drawCutLine(steps, index, bits, stride, width, rows);
}

} // namespace dedurovaz
