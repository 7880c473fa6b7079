#include "platform/video/yuv_conversion.h"

namespace dedurovaz {

namespace {

// BT.709's weights (red 0.2126, green 0.7152, blue 0.0722) scaled to the
// limited range (219 steps of luma, 224 of chroma, of 255) in 16 bits.
constexpr int kYRed = 11966;
constexpr int kYGreen = 40254;
constexpr int kYBlue = 4064;
constexpr int kURed = -6596;
constexpr int kUGreen = -22189;
constexpr int kUBlue = 28785;
constexpr int kVRed = 28785;
constexpr int kVGreen = -26145;
constexpr int kVBlue = -2640;

inline int redOf(std::uint32_t pixel) { return int((pixel >> 16) & 0xFF); }
inline int greenOf(std::uint32_t pixel) { return int((pixel >> 8) & 0xFF); }
inline int blueOf(std::uint32_t pixel) { return int(pixel & 0xFF); }

// Chroma from the sums of four pixels' components: two more bits of scale.
inline std::uint8_t chroma(int red, int green, int blue, int kRed, int kGreen, int kBlue)
{
    return std::uint8_t((kRed * red + kGreen * green + kBlue * blue + (128 << 18) + (1 << 17)) >> 18);
}

} // namespace

// The loops in the vectors of the processor there is: AVX2's multiply
// eight 32-bit products at once, where SSE2 has none.
[[gnu::target_clones("avx2", "default")]] void convertToYuv420(const std::uint32_t *pixels, std::ptrdiff_t stride,
                                                              int width, int height, const YuvPlanes &planes)
{
    for (int row = 0; row < height; ++row) {
        const std::uint32_t *in = pixels + row * stride;
        std::uint8_t *out = planes.y + row * planes.yStride;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = in[x];
            out[x] = std::uint8_t(
                (kYRed * redOf(pixel) + kYGreen * greenOf(pixel) + kYBlue * blueOf(pixel) + (16 << 16) + (1 << 15)) >>
                16);
        }
    }
    // Each block's sums, a row of blocks at a time: the columns' pairs of
    // pixels summed over the two rows first, in loops without a branch.
    const int blocks = (width + 1) / 2;
    for (int row = 0; row < (height + 1) / 2; ++row) {
        const std::uint32_t *top = pixels + 2 * row * stride;
        const std::uint32_t *bottom = 2 * row + 1 < height ? top + stride : top;
        std::uint8_t *u = planes.u + row * planes.uStride;
        std::uint8_t *v = planes.v + row * planes.vStride;
        for (int x = 0; x < width / 2; ++x) {
            const std::uint32_t a = top[2 * x], b = top[2 * x + 1], c = bottom[2 * x], d = bottom[2 * x + 1];
            // Red and blue side by side in one word, green alone: four
            // pixels' sums keep them apart.
            const std::uint32_t redBlue = (a & 0xFF00FF) + (b & 0xFF00FF) + (c & 0xFF00FF) + (d & 0xFF00FF);
            const std::uint32_t green = ((a >> 8) & 0xFF) + ((b >> 8) & 0xFF) + ((c >> 8) & 0xFF) + ((d >> 8) & 0xFF);
            const int red = int(redBlue >> 16);
            const int blue = int(redBlue & 0xFFFF);
            u[x] = chroma(red, int(green), blue, kURed, kUGreen, kUBlue);
            v[x] = chroma(red, int(green), blue, kVRed, kVGreen, kVBlue);
        }
        if (width % 2 != 0) {
            const std::uint32_t a = top[width - 1], c = bottom[width - 1];
            const int red = 2 * (redOf(a) + redOf(c));
            const int green = 2 * (greenOf(a) + greenOf(c));
            const int blue = 2 * (blueOf(a) + blueOf(c));
            u[blocks - 1] = chroma(red, green, blue, kURed, kUGreen, kUBlue);
            v[blocks - 1] = chroma(red, green, blue, kVRed, kVGreen, kVBlue);
        }
    }
}

} // namespace dedurovaz
