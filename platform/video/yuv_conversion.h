#pragma once

#include <cstddef>
#include <cstdint>

namespace dedurovaz {

// 32-bit pixels 0xFFRRGGBB to the planes of 4:2:0 video in the limited
// range of BT.709, as the video files say they hold: one luma sample for
// each pixel, and one chroma sample of each kind for each block of 2x2
// pixels, from their mean, sited at its centre. A last column or row of an
// odd size takes its own pixels twice. Each sample is within half a step of
// the exact value, to 16 bits of precision.
struct YuvPlanes {
    std::uint8_t *y;
    std::ptrdiff_t yStride;
    std::uint8_t *u;
    std::ptrdiff_t uStride;
    std::uint8_t *v;
    std::ptrdiff_t vStride;
};

void convertToYuv420(const std::uint32_t *pixels, std::ptrdiff_t stride, int width, int height,
                     const YuvPlanes &planes);

} // namespace dedurovaz
