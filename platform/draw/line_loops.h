#pragma once

#include "platform/draw/line_raster.h"

#include <cstddef>
#include <cstdint>

namespace dedurovaz {

// The loops that set a line's pixels in a plane of one-byte palette
// indices: the fast way to the pixels of platform/draw/line_raster.h. A
// shallow line is written a run of bytes at a time, a steep or wide one a
// step at a time with the offsets of its band fixed, and only the steps
// that reach past an edge test their pixels one by one.
//
// The plane is width x rows bytes, stride bytes from one row to the next
// (the whole plane or a band of its rows); the steps are those of a line
// on it, as lineSteps() or bandSteps() gives them.
void drawLineOnPlane(const LineSteps &steps, std::uint8_t index, std::uint8_t *bits, std::ptrdiff_t stride,
                     int width, int rows);

} // namespace dedurovaz
