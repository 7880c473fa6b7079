#pragma once

#include <cstddef>
#include <cstdint>

namespace dedurovaz {

// The geometry of the surface's lines, shared by the canvas's fast drawing
// and the plain one-pixel-at-a-time drawing that it is checked against.
//
// A line is given in logical pixels (the units the program works in) and
// drawn on an image of device pixels, ratio device pixels to a logical one.
// It is drawn weight = round(ratio) device pixels wide (at least one), so
// that it keeps the weight of one logical pixel on a HiDPI screen while its
// ends and steps are placed to the device pixel. What it sets, exactly:
// - Each coordinate v becomes the device coordinate of the band's first
//   pixel, nearest((v + 1/2) x ratio - weight / 2), a half going to the
//   even neighbour: the band of weight pixels is centred on the middle of
//   the logical pixel round v. At ratio 1 that is nearest(v), the pixel
//   the program has always drawn. A line with a NaN or infinite coordinate
//   is not drawn.
// - Between the two device points so found runs a one-pixel base line:
//   along its major axis (x when |dx| >= |dy|, otherwise y) every column
//   gets the pixel nearest to the ideal line; when the line passes exactly
//   half-way, the smaller minor coordinate wins. The end with the larger
//   major coordinate is first moved weight - 1 pixels further along the
//   major axis, so that the line covers its end pixels' whole band.
// - Each base pixel is drawn with the weight - 1 pixels after it across
//   the major axis (below it for an x-major line, to its right for a steep
//   one): every column of the line gets exactly weight pixels.
// So a horizontal or vertical line covers whole logical pixels at a whole
// ratio, as it would blown up, while slanted lines step in device pixels.
// At a fractional ratio a line is round(ratio) device pixels wide wherever
// it lies (1 at 1.25, 2 at 1.5): the weight stays even although logical
// pixels are alternately one and two device pixels wide there.
// The pixels depend only on the two ends, not on which is given first, so
// an erase in the background colour clears exactly what the draw set.
// Clipping is exact: the visible pixels are those of the whole line, and
// only they are visited. Coordinates beyond 2^60 device pixels are first cut
// back to that range in floating point.

// The device pixels of a logical one drawn across: round(ratio), at least 1.
int lineWeight(double ratio);

// A line's visible part on a device surface as the drawing loops walk it:
// count steps along the major axis from (major, minor), the base pixel of
// each step followed by weight - 1 more across. After each step the minor
// coordinate moves by sign when remainder, grown by twoRise, reaches
// twoLength (which it then loses). Base minor coordinates lie in
// -(weight - 1) .. minorSize - 1; only the pixels on the surface are drawn.
struct LineSteps {
    bool xMajor = true;
    int weight = 1;
    std::int64_t count = 0; // 0: nothing visible
    std::int64_t major = 0;
    std::int64_t minor = 0;
    int sign = 1;
    std::int64_t remainder = 0;
    std::int64_t twoRise = 0;
    std::int64_t twoLength = 1;
    // The base minor coordinate of the last visible step.
    std::int64_t lastMinor = 0;
    // Every band pixel of every visible step is on the surface, so no test
    // is needed across the major axis.
    bool wholeAcross = false;
};

// The visible steps of the line (x1, y1) - (x2, y2), in logical pixels, on a
// width x height image of device pixels at the given ratio and weight.
LineSteps lineSteps(float x1, float y1, float x2, float y2, double ratio, int weight, int width,
                    int height);

// The steps of a line whose ends' bands both lie on the surface, so that
// every pixel of it does: what lineSteps gives for it, found with no
// clipping. False, leaving steps as they were, for any other line (a
// NaN, an end off the surface or its band reaching past an edge); the
// line is then lineSteps's to find. Most of a frame's lines take this way.
bool lineStepsWithin(float x1, float y1, float x2, float y2, double ratio, int weight, int width, int height,
                     LineSteps &steps);

// The steps of a line that reach the rows top .. top + rows - 1 of a
// surface width pixels wide, as steps on that band of rows alone (its row 0
// is the surface's row top): the same pixels of the line in the band, in
// the same order, the first of them jumped to as the clipping jumps to a
// surface's edge. wholeAcross says whether every band pixel of those steps
// lies within the band.
LineSteps bandSteps(const LineSteps &steps, int top, int rows, int width);

// A line's steps cut where their band pixels reach past an edge across the
// major axis (minorSize pixels: the surface's or a band's): the steps
// before, those whose every band pixel is within the edges (wholeAcross),
// and those after. The minor coordinate only moves one way, so any steps
// that reach past an edge are at the ends. Together they are the steps,
// in the same order; a line wholly across is all whole.
struct CutSteps {
    LineSteps before;
    LineSteps whole;
    LineSteps after;
};
CutSteps cutAtEdges(const LineSteps &steps, int minorSize);

// Draws the steps one pixel at a time, testing each band pixel against the
// surface: the plain drawing the fast one is compared with, into 32-bit
// pixels (0xAARRGGBB, as a QImage holds them) or into a plane of one-byte
// palette indices.
void drawStepsPlainly(const LineSteps &steps, std::uint32_t *bits, std::ptrdiff_t stride, int width,
                      int height, std::uint32_t pixel);
void drawStepsPlainly(const LineSteps &steps, std::uint8_t *bits, std::ptrdiff_t stride, int width,
                      int height, std::uint8_t pixel);

} // namespace dedurovaz
